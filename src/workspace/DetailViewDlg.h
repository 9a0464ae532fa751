#pragma once

#include "model/Record.h"
#include "model/UID.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace Ui {
class CDetailViewDlg;
}
class CDatabaseObj;
class CTessarinDesktopView;
class CTypeItem;
class CUserItem;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The record editor ("Detail View"): one record's type and group, its ten
// values under the type's (or its own) labels, masks, icon, note and
// attachment, in one of three modes:
//   new:       an empty record of the given type and group;
//   edit:      a record of the safe;
//   duplicate: a copy of a record, its first value followed by " Copy".
// OK checks the right in the chosen group, writes the record and tells the main
// view; a failed write tells the user to reload and keeps the dialog open with
// everything typed, and the record in memory stays as the server has it.
// Values of masked fields are shown as they are: the editor is where they are set.
class CDetailViewDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Mode
    {
        New,
        Edit,
        Duplicate,
    };
    // The dialog's result after "Delete..." started the deletion of the record.
    static constexpr int kDeletedResult = 4;

    CDetailViewDlg(CTessarinDesktopView& view, CDatabaseObj& database, const CUserItem* user,
                   QWidget* parent = nullptr);
    ~CDetailViewDlg() override;

    // One of these before exec().
    void OpenNew(const CUID& type, const CUID& group);
    void OpenEdit(CRecord* record);
    void OpenDuplicate(const CRecord& source);

    Mode GetMode() const { return m_mode; }
    // The record being edited; for a new record null until it is written.
    CRecord* GetRecord() const;
    // "Print..." closed the editor with OK: the caller prints the record.
    bool PrintRequested() const { return m_printRequested; }

    void accept() override;
    void reject() override;

    // Replaces the file dialog of the attachment button (tests); empty: the dialog.
    static std::function<QString(QWidget*)>& FileChooser();

    // Writes the record as the controls show it (see "Saving" in the class
    // comment); true when it was written or nothing needed writing.
    bool Save();

    // The parts, for tests.
    QLineEdit* ValueBox(int index) const;
    QLabel* FieldLabel(int index) const;
    QDateEdit* DatePicker(int index) const; // fields 0 to 8; null for 9
    QPlainTextEdit* NoteBox() const;
    QLineEdit* AttachmentNameBox() const;

    // Whether a label makes its field a date field ("Date", "birthday", ...).
    static bool IsDateLabel(const QString& label);
    // The text a date picker writes into its field: the platform's short form.
    static QString PickerDateText(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opening.
    void Fill();
    void FillTypeBox();
    void FillGroupBox();
    void ShowFields();
    void ShowLabels();
    void ShowIcon();
    void ShowAttachment();
    void StartDuplicateOf(const CRecord& source);
    void UpdateButtons();

    // Reactions.
    void OnTypeChosen(int index);
    void OnDatePicked(int index, const QDate& date);
    void OnPassword();
    void OnCustom();
    void OnIcon();
    void OnAttachmentButton();
    void OnDuplicate();
    void OnDelete();
    void OnAutofill();
    void OnPrint();

    // Saving.
    bool HasSelections() const;
    bool HasValues() const;
    bool HasOtherContent() const;
    CUID ChosenType() const;
    CUID ChosenGroup() const;
    bool MayDo(int bit, const CUID& group) const;
    // The record as the controls show it; true when anything differs.
    bool TakeControls(CRecord& record) const;
    bool WriteNew();
    bool WriteEdit();
    const CTypeItem* TypeOf(const CUID& uid) const;

    // The attachment core's work, behind one seam.
    bool StoreChosenFile(CRecord& record);
    bool RemoveStoredAttachment(CRecord& record);

    std::unique_ptr<Ui::CDetailViewDlg> m_ui;
    CTessarinDesktopView& m_view;
    CDatabaseObj& m_database;
    const CUserItem* m_user;

    Mode m_mode = Mode::New;
    CRecord* m_record = nullptr; // edit mode: the safe's record
    std::unique_ptr<CRecord> m_newRecord; // new and duplicate mode, until written
    CUID m_type; // the editor's type
    FieldStrings m_labels; // as shown, without the ':'
    uint16_t m_masks = 0;
    uint16_t m_icon = kDefaultIcon;
    QString m_noteShown; // the note as opened, to tell a change
    std::string m_noteStored; // its bytes, kept when the note is unchanged
    QString m_attachmentName; // shown; empty for none
    QString m_attachmentPath; // a file chosen in this editor, stored on save
    CUID m_attachmentSource; // duplicate: the record whose stored attachment is copied
    int m_lastValueBox = 0; // the value box that had the focus last
    bool m_printRequested = false;
    std::array<bool, kFieldCount> m_isDateField {};
};
