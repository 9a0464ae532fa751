#include "app/BasicProgressBar.h"

#include "resources/Resources.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <array>
#include <atomic>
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

// A progress dialog the user cannot dismiss: it closes when the work is done.
class ProgressWindow : public QProgressDialog
{
public:
    explicit ProgressWindow(QWidget* parent)
        : QProgressDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
    }

    void reject() override { }
    void AllowClose() { m_closable = true; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_closable)
            QProgressDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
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

void CBasicProgressBar::Run(int mode, const std::function<void()>& work, QWidget* parent)
{
    ProgressWindow window(parent);
    window.setWindowTitle(Title(mode));
    window.setWindowIcon(ApplicationIcon());
    window.setLabelText(Text(mode));
    window.setCancelButton(nullptr);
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

    window.setRange(0, 1);
    window.setValue(1);
    window.AllowClose();
    window.close();
    current = outer;
    if (!current)
        releaseWaitingRequests();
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
