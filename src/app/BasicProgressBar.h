#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <utility>

class QObject;
class QWidget;

// The progress window of long operations: a modal window on the user interface
// thread with a running bar, while the work runs on a worker thread. The window
// cannot be closed by the user; it closes when the work has finished.
class CBasicProgressBar
{
public:
    enum Mode : int
    {
        ImportRecords = 0,
        ExportRecords = 1,
        ReloadDatabase = 2,
        DeleteRecords = 3,
        UpdateUser = 4,
        LoadDatabase = 5,
        EncryptDatabase = 6,
        DecryptDatabase = 7,
        OperationInProgress = 8,
    };
    static constexpr int kModeCount = 9;

    // Title and text of a mode; mode 8's for any number outside 0..8.
    static QString Title(int mode);
    static QString Text(int mode);

    // Shows the window in mode and runs work on a worker thread; returns when the
    // work is done and the window closed. Call on the user interface thread. The
    // work may reach the user interface only through blocking calls to its thread
    // (RunOnGuiThread, ShowMessage), which run while the window is up.
    static void Run(int mode, const std::function<void()>& work, QWidget* parent = nullptr);

    // The same with a Cancel button: the work asks IsCancelRequested between
    // its steps and ends early when it says so. The window stays up until the
    // work has ended, so nothing is left half done behind the user's back.
    static void RunCancellable(int mode, const std::function<void()>& work, QWidget* parent = nullptr);
    // True once the user chose Cancel in the window the work runs behind.
    static bool IsCancelRequested();
    // Turns the running bar into one of total steps with done of them made;
    // callable from the work as often as it likes (the window reads it a few
    // times a second). Ignored without a window.
    static void SetProgress(std::size_t done, std::size_t total);

    // Replaces the window's text; callable from the work. Ignored without a window.
    static void SetText(const QString& text);
    // Shows another mode's title and text in the window that is up (one job of
    // two steps, such as a backup followed by a deletion); callable from the work.
    static void SetMode(int mode);

    // True while a window is up (for tests and for code that must not start another).
    static bool IsRunning();

    // Runs request on the user interface thread once no window is up: at once
    // when none is, else after the outermost job has ended. The window's event
    // loop still delivers timers and other processes' requests; these must not
    // touch the lists a job is emptying and filling, so they wait here. The
    // request is dropped when context is destroyed first.
    static void RunWhenIdle(QObject* context, std::function<void()> request);
    // The mode of the last window shown in this process; -1 before the first.
    static int LastMode();
    // The window's title and text while it is up; empty otherwise.
    static QString CurrentTitle();
    static QString CurrentText();
    // The window's progress while it is up ({0, 0} for a running bar).
    static std::pair<std::size_t, std::size_t> CurrentProgress();
    // Chooses Cancel in the window that is up, as the user would.
    static void RequestCancel();
};
