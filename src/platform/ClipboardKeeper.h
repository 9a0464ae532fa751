#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QString;

// Everything the client puts on the clipboard goes through here, so that it
// can be taken off again: on command, every few minutes, and at exit.
// Secrets copied to the clipboard are fair game for every program of the
// desktop, so they should stay there no longer than the user needs them.
class CClipboardKeeper : public QObject
{
    Q_OBJECT

public:
    // Clipboard managers that honour this type keep the text out of their history.
    static constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";
    // A text the other clients put on the clipboard and that may always be cleared.
    static constexpr const char* kVidMarker = "Tessarin vID File -v3.0";

    explicit CClipboardKeeper(QObject* parent = nullptr);
    ~CClipboardKeeper() override;

    // The one writer of the clipboard: plain text, marked as a secret.
    void SetClipboardText(const QString& text);
    // Empties the clipboard when it holds text, whoever put it there, and the
    // primary selection when it holds the text this client copied last.
    void ClearClipboard();
    // "Clear Clipboard" is offered for the vID marker, and for any text until
    // the client has cleared the clipboard since its last copy.
    bool CanClearClipboard() const;
    bool IsCleared() const { return m_cleared; }

    // The periodic clearing, minutes apart; off when not enabled.
    void SetClipboardTimer(bool enabled, int minutes);
    bool IsTimerRunning() const { return m_timer->isActive(); }
    int TimerInterval() const { return m_timer->interval(); }

signals:
    // The clipboard changed in a way that may change CanClearClipboard.
    void StateChanged();

private:
    QTimer* m_timer = nullptr; // "clipboardTimer"
    bool m_cleared = false;
    // Of the text copied last, to recognise it in the primary selection
    // without keeping the secret itself.
    QByteArray m_lastCopied;
};
