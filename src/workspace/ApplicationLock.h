#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class CDesktopLockWatch;
class CInputWatch;
class CTessarinDesktopApp;
class QWidget;

// Locks the session when it is left alone: after so many minutes without
// input, on the Lock command, and when the desktop locks its screen or the
// computer goes to sleep. While locked, the main window shows nothing of the
// safe; the signed-in user's password unlocks it and the safe is read again,
// anything else ends the process.
class CApplicationLock : public QObject
{
    Q_OBJECT

public:
    enum class Cause
    {
        Command, // the Lock command or button
        Timer, // no input for the auto-lock minutes
        Desktop, // the screen locked, or sleep
    };

    // What asks for the password of the locked session: true when it was
    // right. The default shows the password dialog over the main window.
    using UnlockPrompt = std::function<bool()>;

    // The loop level of the application's own event loop, where the unlock
    // prompt waits until every dialog's loop has returned (1 once the
    // application's exec() runs; 0 when nothing runs one, as in tests).
    static void SetTopLoopLevel(int level);

    explicit CApplicationLock(CTessarinDesktopApp& app, QObject* parent = nullptr);
    ~CApplicationLock() override;

    // The auto-lock settings; the timer runs only while enabled, unlocked and
    // for a user with a password.
    void SetAutoLock(bool enabled, int minutes);
    bool IsAutoLockEnabled() const { return m_autoLock; }
    int SleepMinutes() const { return m_minutes; }
    // Called for every input the application sees.
    void RestartLockTimer();
    bool IsTimerRunning() const { return m_timer->isActive(); }
    int TimerInterval() const { return m_timer->interval(); }

    // Whether a screen lock or sleep of the desktop locks the application: a
    // choice kept in the local settings file (on unless turned off), since the
    // preference table is shared with the other clients of the safe.
    static bool StoredLockOnScreenLock();
    static void StoreLockOnScreenLock(bool on);
    void SetLockOnScreenLock(bool on);
    bool LocksOnScreenLock() const { return m_desktopWatch != nullptr; }

    // From the command, a user without a password is told to set one first.
    void LockApplication(Cause cause);
    bool IsLocked() const { return m_locked; }
    // True while the unlock prompt waits for open dialogs' loops to return.
    bool IsPromptPending() const { return m_promptPending; }

    void SetUnlockPrompt(UnlockPrompt prompt) { m_prompt = std::move(prompt); }

signals:
    // The workspace must show nothing of the safe.
    void Locked();
    // The right password was given; the safe is read again next.
    void Unlocked();
    // Anything but the right password: the process ends after this.
    void UnlockRefused();

private:
    bool SignedInUserHasPassword() const;
    void CloseOpenDialogs();
    void SchedulePrompt();
    bool CanPromptNow() const;
    void Prompt();
    bool ShowPasswordDialog();

    CTessarinDesktopApp& m_app;
    QTimer* m_timer = nullptr; // "lockTimer"
    QTimer* m_promptTimer = nullptr;
    bool m_autoLock = false;
    int m_minutes = 60;
    bool m_locked = false;
    bool m_promptPending = false;
    std::unique_ptr<CInputWatch> m_inputWatch;
    std::unique_ptr<CDesktopLockWatch> m_desktopWatch;
    UnlockPrompt m_prompt;
};
