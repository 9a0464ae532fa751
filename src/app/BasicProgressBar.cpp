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
