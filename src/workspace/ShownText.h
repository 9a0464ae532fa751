#pragma once

#include <QString>

// Names, labels and values in the safe are written by other clients and may
// hold anything, markup included. Wherever Qt would read such a text as rich
// text or as a menu mnemonic, these helpers make it show as the characters it
// holds.

// A tooltip that shows the text as it stands: Qt takes any tooltip that looks
// like markup for rich text, so the text goes in escaped.
QString PlainToolTip(const QString& text);

// A menu entry that shows the text as it stands: "&" would mark a mnemonic.
QString PlainMenuText(const QString& text);
