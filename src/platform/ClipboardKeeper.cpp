/*
 * Puts text on the clipboard with a type that asks clipboard managers to leave it out of their
 * history, and removes it on request or when the timer fires. m_lastCopied keeps only a SHA-256
 * digest of the last copy, so that the primary selection can be matched without keeping the
 * secret. m_cleared records whether this object has cleared the clipboard since that copy.
 * StateChanged follows every copy and every clear, and also any change of the system clipboard.
 */
#include "platform/ClipboardKeeper.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr int kMillisecondsPerMinute = 60 * 1000;
// QTimer counts milliseconds in an int.
constexpr int kMostMinutes = std::numeric_limits<int>::max() / kMillisecondsPerMinute;

QByteArray digestOf(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

QClipboard* clipboard()
{
    // Without a GUI application object there is no clipboard: copying and clearing then do
    // nothing, and CanClearClipboard is false.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

CClipboardKeeper::CClipboardKeeper(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("clipboardTimer"));
    connect(m_timer, &QTimer::timeout, this, &CClipboardKeeper::ClearClipboard);
    if (QClipboard* board = clipboard())
        connect(board, &QClipboard::dataChanged, this, &CClipboardKeeper::StateChanged);
}

CClipboardKeeper::~CClipboardKeeper() = default;

void CClipboardKeeper::SetClipboardText(const QString& text)
{
    QClipboard* board = clipboard();
    if (!board)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    data->setData(QString::fromLatin1(kPasswordManagerHint), QByteArrayLiteral("secret"));
    m_cleared = false;
    m_lastCopied = digestOf(text);
    // setMimeData takes ownership, hence the release.
    board->setMimeData(data.release(), QClipboard::Clipboard);
    emit StateChanged();
}

void CClipboardKeeper::ClearClipboard()
{
    QClipboard* board = clipboard();
    if (!board)
        return;
    const QMimeData* data = board->mimeData(QClipboard::Clipboard);
    if (data && data->hasText()) {
        // Any text is removed, not only the client's own; m_cleared turns true only when something
        // was actually cleared.
        board->clear(QClipboard::Clipboard);
        m_cleared = true;
    }
    if (board->supportsSelection() && !m_lastCopied.isEmpty()) {
        const QMimeData* selection = board->mimeData(QClipboard::Selection);
        if (selection && selection->hasText() && digestOf(selection->text()) == m_lastCopied)
            board->clear(QClipboard::Selection);
    }
    emit StateChanged();
}

bool CClipboardKeeper::CanClearClipboard() const
{
    const QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasText())
        return false;
    return !m_cleared || data->text().startsWith(QLatin1String(kVidMarker));
}

void CClipboardKeeper::SetClipboardTimer(bool enabled, int minutes)
{
    if (enabled && minutes > 0)
        m_timer->start(std::min(minutes, kMostMinutes) * kMillisecondsPerMinute);
    else
        m_timer->stop();
}
