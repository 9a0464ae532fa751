#include "workspace/EntryLimit.h"

#include "model/Cp1252.h"
#include "resources/Strings.h"
#include "storage/StoredText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QValidator>

namespace EntryLimits {

std::size_t FieldBytes()
{
    return CStoredTextCodec::ForWriting().LongestFitting(StoredTextLimit::kTinyBlobBytes);
}

std::size_t NoteBytes()
{
    return StoredTextLimit::kLongTextBytes;
}

} // namespace EntryLimits

namespace {

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Refuses in the line edit itself, before the text changes, so the cursor and
// the undo history stay as they were.
class CLimitValidator : public QValidator
{
public:
    CLimitValidator(const CEntryLimit& limit, QObject* parent)
        : QValidator(parent)
        , m_limit(limit)
    {
    }

    State validate(QString& input, int&) const override
    {
        m_message = m_limit.Check(input);
        return m_message.isEmpty() ? Acceptable : Invalid;
    }

    const QString& LastMessage() const { return m_message; }

private:
    const CEntryLimit& m_limit;
    mutable QString m_message;
};

} // namespace

CEntryLimit::CEntryLimit(QWidget* box, std::size_t maxBytes, std::size_t lineBreakBytes)
    : QObject(box)
    , m_box(box)
    , m_maxBytes(maxBytes)
    , m_lineBreakBytes(lineBreakBytes)
{
    setObjectName(QStringLiteral("entryLimit"));
}

CEntryLimit* CEntryLimit::Attach(QLineEdit* box, std::size_t maxBytes)
{
    auto* limit = new CEntryLimit(box, maxBytes, 1);
    limit->WatchLineEdit(box);
    return limit;
}

CEntryLimit* CEntryLimit::Attach(QPlainTextEdit* box, std::size_t maxBytes)
{
    auto* limit = new CEntryLimit(box, maxBytes, 2);
    limit->WatchNote(box);
    return limit;
}

CEntryLimit* CEntryLimit::Of(const QWidget* box)
{
    return box ? box->findChild<CEntryLimit*>(QStringLiteral("entryLimit"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

std::size_t CEntryLimit::Cp1252Size(const QString& text, std::size_t lineBreakBytes)
{
    std::size_t size = 0;
    for (const QChar c : text)
        size += IsLineBreak(c) ? lineBreakBytes : 1;
    return size;
}

QString CEntryLimit::Check(const QString& text) const
{
    QString plain = text;
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
    if (const auto offender = FindNonCp1252Character(plain)) {
        return LoadString(StringId::CharacterNotSupported)
            .replace(QStringLiteral("%s"), DescribeCodePoint(offender->codePoint));
    }
    if (Cp1252Size(plain, m_lineBreakBytes) <= m_maxBytes)
        return {};
    const StringId id = m_lineBreakBytes > 1 ? StringId::NoteTooLong : StringId::EntryTooLong;
    return LoadString(id).arg(qulonglong(m_maxBytes));
}

QString CEntryLimit::NoteText(const QPlainTextEdit& box)
{
    // toPlainText() would turn no-break spaces into blanks: a byte of the note lost.
    QString text = box.document()->toRawText();
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
}

void CEntryLimit::Refuse(const QString& message)
{
    if (m_showsRefusals && m_box->isVisible())
        QToolTip::showText(m_box->mapToGlobal(QPoint(0, m_box->height())), message, m_box);
    emit Refused(message);
}

void CEntryLimit::WatchLineEdit(QLineEdit* box)
{
    auto* validator = new CLimitValidator(*this, this);
    box->setValidator(validator);
    m_accepted = box->text();
    // Told with the refused text still in the box: setText() then goes on to
    // textChanged below, which must not tell the user a second time.
    connect(box, &QLineEdit::inputRejected, this, [this, validator, box] {
        m_refusedText = box->text();
        Refuse(validator->LastMessage());
    });
    // setText() goes past the validator: a text it must not hold is taken back here.
    connect(box, &QLineEdit::textChanged, this, [this, box](const QString& text) {
        if (m_restoring)
            return;
        const QString message = Check(text);
        if (message.isEmpty()) {
            m_accepted = text;
            m_refusedText.clear();
            return;
        }
        m_restoring = true;
        box->setText(m_accepted);
        m_restoring = false;
        if (text != m_refusedText)
            Refuse(message);
        m_refusedText.clear();
    });
}

void CEntryLimit::WatchNote(QPlainTextEdit* box)
{
    m_accepted = NoteText(*box);
    QTextDocument* document = box->document();
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        m_changeAt = position;
        m_removed = removed;
        m_added = added;
    });
    connect(document, &QTextDocument::contentsChanged, this, [this, box] { NoteChanged(box); });
}

void CEntryLimit::NoteChanged(QPlainTextEdit* box)
{
    if (m_restoring)
        return;
    const QString text = NoteText(*box);
    if (text == m_accepted)
        return;
    const QString message = Check(text);
    if (message.isEmpty()) {
        m_accepted = text;
        return;
    }
    // Undo exactly the refused change where the document says it happened, so
    // the cursor, the scroll position and the rest of the undo history stay;
    // when that does not give back the accepted text, put it back whole.
    m_restoring = true;
    const int scroll = box->verticalScrollBar()->value();
    QTextCursor cursor(box->document());
    const int end = box->document()->characterCount() - 1;
    const int from = std::clamp(m_changeAt, 0, end);
    cursor.setPosition(from);
    cursor.setPosition(std::clamp(m_changeAt + m_added, from, end), QTextCursor::KeepAnchor);
    cursor.insertText(m_accepted.mid(m_changeAt, m_removed));
    if (NoteText(*box) != m_accepted) {
        cursor.select(QTextCursor::Document);
        cursor.insertText(m_accepted);
        cursor.setPosition(std::clamp(from, 0, box->document()->characterCount() - 1));
    }
    box->setTextCursor(cursor);
    box->verticalScrollBar()->setValue(scroll);
    m_restoring = false;
    Refuse(message);
}
