#include "app/BasicProgressBar.h"

#include "resources/Resources.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct ModeTexts
{
    const char* title;
    const char* text;
};

constexpr std::array<ModeTexts, CBasicProgressBar::kModeCount> kModes { {
    { "Import Records", "Import is in progress..." },
    { "Export Records", "Export is in progress..." },
    { "Reload Database", "Database reload is in progress..." },
    { "Delete Records", "Deleting records..." },
    { "Update User", "Updating user..." },
    { "Load Database", "Database load is in progress..." },
    { "Set Master password", "Encrypting database..." },
    { "Set Master password", "Decrypting database..." },
    { "Operation is in progress", "Please wait..." },
} };

const ModeTexts& textsOf(int mode)
{
    if (mode < 0 || mode >= CBasicProgressBar::kModeCount)
        mode = CBasicProgressBar::OperationInProgress;
    return kModes[size_t(mode)];
}

// What the work of the window that is up reports, and what the user asked of it.
std::atomic<std::size_t> progressDone { 0 };
std::atomic<std::size_t> progressTotal { 0 };
std::atomic<bool> cancelRequested { false };

constexpr int kProgressRefreshMs = 100;

// A progress dialog the user cannot dismiss: it closes when the work is done.
// With a Cancel button, Cancel (or Escape) asks the work to stop; the window
// still waits for it.
class ProgressWindow : public QProgressDialog
{
public:
    ProgressWindow(QWidget* parent, bool cancellable)
        : QProgressDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
        , m_bar(new QProgressBar(this))
    {
        // The bar is updated directly: the dialog's own setValue runs a nested
        // event loop in a modal window.
        setBar(m_bar);
        m_refresh.setInterval(kProgressRefreshMs);
        connect(&m_refresh, &QTimer::timeout, this, [this] { ShowProgress(); });
        m_refresh.start();
        if (!cancellable) {
            setCancelButton(nullptr);
            return;
        }
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("progressCancel"));
        setCancelButton(m_cancel);
        // The dialog's own answer to Cancel would hide it while the work goes on.
        // (It is connected by name, so only a disconnect by name undoes it.)
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(this, &QProgressDialog::canceled, this, [this] { AskToCancel(); });
    }

    void reject() override
    {
        if (m_cancel)
            AskToCancel();
    }
    void AllowClose() { m_closable = true; }

    void AskToCancel()
    {
        if (!m_cancel || cancelRequested.exchange(true))
            return;
        m_cancel->setEnabled(false);
        setLabelText(QStringLiteral("Stopping after the current record..."));
    }

    void ShowProgress()
    {
        const std::size_t total = progressTotal.load();
        if (total == 0)
            return;
        // The bar counts in int: very large totals are shown scaled.
        const std::size_t scale = total / std::size_t(INT_MAX) + 1;
        const int maximum = int(total / scale);
        const int value = int(std::min(progressDone.load(), total) / scale);
        if (m_bar->maximum() != maximum) {
            m_bar->setRange(0, maximum);
            m_bar->setFormat(scale == 1 ? QStringLiteral("%v of %m") : QStringLiteral("%p%"));
        }
        m_bar->setValue(value);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_closable)
            QProgressDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    QProgressBar* m_bar;
    QPushButton* m_cancel = nullptr;
    QTimer m_refresh;
    bool m_closable = false;
};

QPointer<ProgressWindow> current;
std::atomic<int> lastMode { -1 };

struct WaitingRequest
{
    QPointer<QObject> context;
    std::function<void()> request;
};
// Only touched on the user interface thread.
std::vector<WaitingRequest> waitingRequests;

// After the job: each request runs from the event loop, once the code that ran
// the job has finished its own follow-up.
void releaseWaitingRequests()
{
    for (WaitingRequest& waiting : std::exchange(waitingRequests, {})) {
        if (waiting.context)
            QMetaObject::invokeMethod(waiting.context.data(), std::move(waiting.request),
                                      Qt::QueuedConnection);
    }
}

} // namespace

QString CBasicProgressBar::Title(int mode)
{
    return QString::fromLatin1(textsOf(mode).title);
}

QString CBasicProgressBar::Text(int mode)
{
    return QString::fromLatin1(textsOf(mode).text);
}

namespace {

void runWindow(int mode, const std::function<void()>& work, QWidget* parent, bool cancellable)
{
    // A window inside another's work keeps the outer window's figures for it.
    const std::size_t outerDone = progressDone.exchange(0);
    const std::size_t outerTotal = progressTotal.exchange(0);
    const bool outerCancel = cancelRequested.exchange(false);

    ProgressWindow window(parent, cancellable);
    window.setWindowTitle(CBasicProgressBar::Title(mode));
    window.setWindowIcon(ApplicationIcon());
    window.setLabelText(CBasicProgressBar::Text(mode));
    window.setRange(0, 0);
    window.setMinimumDuration(0);
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setWindowModality(Qt::ApplicationModal);
    window.setMinimumWidth(360);
    lastMode = mode;
    QPointer<ProgressWindow> outer = current;
    current = &window;
    window.show();

    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(work));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::DialogExec);
    worker->wait();

    window.AllowClose();
    window.close();
    current = outer;
    progressDone = outerDone;
    progressTotal = outerTotal;
    cancelRequested = outerCancel;
    if (!current)
        releaseWaitingRequests();
}

} // namespace

void CBasicProgressBar::Run(int mode, const std::function<void()>& work, QWidget* parent)
{
    runWindow(mode, work, parent, false);
}

void CBasicProgressBar::RunCancellable(int mode, const std::function<void()>& work, QWidget* parent)
{
    runWindow(mode, work, parent, true);
}

bool CBasicProgressBar::IsCancelRequested()
{
    return cancelRequested.load();
}

void CBasicProgressBar::SetProgress(std::size_t done, std::size_t total)
{
    progressTotal = total;
    progressDone = done;
}

std::pair<std::size_t, std::size_t> CBasicProgressBar::CurrentProgress()
{
    if (!current)
        return { 0, 0 };
    return { progressDone.load(), progressTotal.load() };
}

void CBasicProgressBar::RequestCancel()
{
    if (current)
        current->AskToCancel();
}

void CBasicProgressBar::RunWhenIdle(QObject* context, std::function<void()> request)
{
    if (!current) {
        request();
        return;
    }
    waitingRequests.push_back({ context, std::move(request) });
}

void CBasicProgressBar::SetText(const QString& text)
{
    QPointer<ProgressWindow> window = current;
    if (!window)
        return;
    QMetaObject::invokeMethod(
        window.data(),
        [window, text] {
            if (window)
                window->setLabelText(text);
        },
        Qt::QueuedConnection);
}

void CBasicProgressBar::SetMode(int mode)
{
    QPointer<ProgressWindow> window = current;
    if (!window)
        return;
    lastMode = mode;
    QMetaObject::invokeMethod(
        window.data(),
        [window, mode] {
            if (!window)
                return;
            window->setWindowTitle(Title(mode));
            window->setLabelText(Text(mode));
        },
        Qt::QueuedConnection);
}

int CBasicProgressBar::LastMode()
{
    return lastMode.load();
}

bool CBasicProgressBar::IsRunning()
{
    return !current.isNull();
}

QString CBasicProgressBar::CurrentTitle()
{
    return current ? current->windowTitle() : QString();
}

QString CBasicProgressBar::CurrentText()
{
    return current ? current->labelText() : QString();
}
