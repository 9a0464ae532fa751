#include "autofill/AutoFill.h"

#include "autofill/AutoFillBrowser.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <vector>

namespace {

std::chrono::milliseconds s_loadTimeLimit = CAutoFill::kDefaultLoadTimeLimit;
// Every job of the process, from its start until it is deleted; GUI thread only.
std::vector<CAutoFill*> s_jobs;

void ShowFailure(QWidget* parent)
{
    ShowMessage(parent, LoadString(StringId::AutoFillFailed));
}

} // namespace

std::chrono::milliseconds CAutoFill::LoadTimeLimit()
{
    return s_loadTimeLimit;
}

void CAutoFill::SetLoadTimeLimit(std::chrono::milliseconds limit)
{
    s_loadTimeLimit = limit;
}

CAutoFill* CAutoFill::Start(const AutoFillEntry& entry, bool submit, QWidget* messageParent)
{
    const std::optional<QUrl> address = AutoFillAddress(entry.address);
    if (!address) {
        ShowFailure(messageParent);
        return nullptr;
    }
    auto* job = new CAutoFill(entry, submit, messageParent);
    job->Open(*address);
    return job;
}

CAutoFill::CAutoFill(const AutoFillEntry& entry, bool submit, QWidget* messageParent)
    : m_entry(entry)
    , m_submit(submit)
    , m_messageParent(messageParent)
{
    s_jobs.push_back(this);
    m_limit.setSingleShot(true);
    m_limit.setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait early
    connect(&m_limit, &QTimer::timeout, this, &CAutoFill::Fail);
}

CAutoFill::~CAutoFill()
{
    std::erase(s_jobs, this);
}

std::size_t CAutoFill::RunningCount()
{
    return std::count_if(s_jobs.begin(), s_jobs.end(), [](const CAutoFill* job) { return !job->m_done; });
}

void CAutoFill::AbandonAll()
{
    for (CAutoFill* job : std::vector<CAutoFill*>(s_jobs))
        job->Abandon();
}

void CAutoFill::Open(const QUrl& address)
{
    m_browser = new CAutoFillBrowser();
    QWebEnginePage* page = m_browser->Page();
    connect(page, &QWebEnginePage::loadFinished, this, &CAutoFill::OnLoadFinished);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { Fail(); });
    // The user closed the window before the page was filled.
    connect(m_browser, &QObject::destroyed, this, [this] {
        m_browser = nullptr; // gone already, whatever the guard still says
        Finish({});
    });
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
    m_limit.start(s_loadTimeLimit);
    m_browser->Load(address);
}

void CAutoFill::OnLoadFinished(bool ok)
{
    if (m_done)
        return;
    if (!ok) {
        Fail();
        return;
    }
    // One fill per job: later loads (the submitted form's answer) are the user's.
    m_limit.stop();
    disconnect(m_browser->Page(), &QWebEnginePage::loadFinished, this, &CAutoFill::OnLoadFinished);
    QPointer<CAutoFill> self(this);
    m_browser->Page()->runJavaScript(AutoFillScript(m_entry, m_submit), QWebEngineScript::ApplicationWorld,
                                     [self](const QVariant& value) {
                                         if (self)
                                             self->OnScriptResult(value);
                                     });
}

void CAutoFill::OnScriptResult(const QVariant& value)
{
    if (m_done)
        return;
    // A script that threw, or a page that went away meanwhile, gives no object.
    const QVariantMap taken = value.toMap();
    if (value.typeId() != QMetaType::QVariantMap || !taken.contains(QStringLiteral("user"))) {
        Fail();
        return;
    }
    AutoFillResult result;
    result.filled = true;
    result.userInput = taken.value(QStringLiteral("user")).toInt();
    result.passwordInput = taken.value(QStringLiteral("password")).toInt();
    result.submittedForm = taken.value(QStringLiteral("form")).toInt();
    Finish(result);
}

void CAutoFill::Fail()
{
    if (m_done)
        return;
    m_done = true; // the message's own event loop must not finish the job twice
    m_limit.stop();
    ShowFailure(m_browser ? static_cast<QWidget*>(m_browser) : m_messageParent.data());
    m_done = false;
    Finish({});
}

void CAutoFill::Abandon()
{
    Finish({});
}

void CAutoFill::Finish(const AutoFillResult& result)
{
    if (m_done)
        return;
    m_done = true;
    m_limit.stop();
    if (m_browser) {
        disconnect(m_browser->Page(), nullptr, this, nullptr);
        disconnect(m_browser, nullptr, this, nullptr);
    }
    emit Finished(result);
    deleteLater();
}
