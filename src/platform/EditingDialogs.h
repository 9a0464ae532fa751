#pragma once

class QDialog;

// The dialogs in which the safe's items are edited (the record editor, type and
// group management) mark themselves, so that the session can ask whether one is
// open without knowing their titles: a lost connection or a reload must not
// pull the lists out from under an edit in progress.
void MarkAsEditingDialog(QDialog* dialog);
bool IsEditingDialog(const QDialog* dialog);
// A marked dialog is shown.
bool IsEditingDialogOpen();
