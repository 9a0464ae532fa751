#pragma once

#include <QObject>
#include <QString>
#include <cstddef>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The longest texts the safe stores, as Windows-1252 bytes, under its present
// setting (an encrypted safe pads every text to whole cipher blocks, so its
// limit lies below the column's size).
namespace EntryLimits {
// A field value, a label or an attachment name.
std::size_t FieldBytes();
// A record's note, its line breaks counted as the two bytes they are stored as.
std::size_t NoteBytes();
} // namespace EntryLimits

// Keeps a text box within what the safe can store: only characters that
// Windows-1252 can hold, and at most a given number of Windows-1252 bytes.
// Typing, pasting, dropping and setting the text all obey it: a change that
// would break either rule is undone as a whole and Refused() says why, so the
// box keeps the text it had. A paste that is too long is refused rather than cut,
// because a password or key cut short without notice would be stored wrong.
//
// A line edit gets a validator (do not give it another); a plain text edit is
// watched through its document. The limit object is a child of its box.
class CEntryLimit : public QObject
{
    Q_OBJECT

public:
    static CEntryLimit* Attach(QLineEdit* box, std::size_t maxBytes);
    // Each line break of the note counts two bytes, as it is stored ("\r\n").
    static CEntryLimit* Attach(QPlainTextEdit* box, std::size_t maxBytes);
    // The limit attached to a box, or null.
    static CEntryLimit* Of(const QWidget* box);

    std::size_t MaxBytes() const { return m_maxBytes; }
    void SetMaxBytes(std::size_t maxBytes) { m_maxBytes = maxBytes; }

    // Bytes the text takes in the safe; line breaks count lineBreakBytes each.
    static std::size_t Cp1252Size(const QString& text, std::size_t lineBreakBytes = 1);
    // Empty when the box may hold the text, otherwise the message that says why not.
    QString Check(const QString& text) const;

    // Whether a refusal is also shown as a tooltip at the box (on by default).
    void SetShowsRefusals(bool on) { m_showsRefusals = on; }

    // The text of a plain text box as the note it stands for: line and paragraph
    // separators as "\n", no-break spaces kept.
    static QString NoteText(const QPlainTextEdit& box);

signals:
    void Refused(const QString& message);

private:
    CEntryLimit(QWidget* box, std::size_t maxBytes, std::size_t lineBreakBytes);

    void Refuse(const QString& message);
    void WatchLineEdit(QLineEdit* box);
    void WatchNote(QPlainTextEdit* box);
    void NoteChanged(QPlainTextEdit* box);

    QWidget* m_box;
    std::size_t m_maxBytes;
    std::size_t m_lineBreakBytes;
    QString m_accepted; // the box's last text that kept the rules
    QString m_refusedText; // a line edit's text that was just refused
    int m_changeAt = 0; // where the document changed last
    int m_removed = 0;
    int m_added = 0;
    bool m_restoring = false;
    bool m_showsRefusals = true;
};
