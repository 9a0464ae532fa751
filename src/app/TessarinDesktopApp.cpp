/*
 * Runs one signed-in session. InitInstance claims the single running instance, empties the private
 * attachment folder and signs in. It then loads users, the safe's data and preferences under a
 * progress bar, and creates and places the main window. After that the object feeds record changes
 * from the views to the event log and the smart lists, and answers storage events that may come
 * from worker threads. It also reloads the whole database on request and takes command lines
 * handed over by later instances. m_acceptingEvents and m_ending gate these paths: nothing is
 * handled before the window is shown or once the process is ending.
 */
#include "app/TessarinDesktopApp.h"

#include "app/BasicProgressBar.h"
#include "app/DBConnectionDlg.h"
#include "app/MainFrame.h"
#include "app/MainViewBase.h"
#include "app/PasswordChange.h"
#include "exchange/Attachments.h"
#include "exchange/LogEvents.h"
#include "model/Cp1252.h"
#include "model/SmartTypes.h"
#include "platform/EditingDialogs.h"
#include "platform/GuiThread.h"
#include "platform/MessageBoxes.h"
#include "platform/OneInstance.h"
#include "platform/ProcessExit.h"
#include "resources/Strings.h"
#include "security/Random.h"
#include "storage/AppPrefs.h"
#include "storage/DBConnector.h"
#include "storage/DatabaseEvents.h"
#include "storage/DatabaseObj.h"
#include "storage/SmartListStore.h"
#include "storage/UserStore.h"
#include "workspace/TessarinDesktopView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QUrl>

namespace {

// The object Instance() returns. Each construction sets it, and only the destructor of the object
// it points to clears it.
CTessarinDesktopApp* theApp = nullptr;
// Atomic because ReloadWork sets it around the empty-and-load step apart from the user interface
// thread, which may ask IsReloadInProgress.
std::atomic<bool> reloadInProgress { false };

// Returns the account name in Windows-1252. A cancelled dialog gives nullopt, and so does a name
// that Windows-1252 cannot hold; InitInstance treats both as a cancelled sign-in.
std::optional<std::string> signInWithDialog()
{
    CDBConnectionDlg dialog;
    if (dialog.exec() != QDialog::Accepted) {
        // A connect still running cannot be stopped, and nothing is open yet
        // that wants saving: end at once instead of tearing down around it.
        if (dialog.IsAttempting())
            ExitProcess(0);
        return std::nullopt;
    }
    return ToCp1252(dialog.EnteredUserName());
}

// Opens the dialog in reconnect mode for the signed-in account; returns true only when the dialog
// is accepted.
bool reconnectWithDialog(QWidget* parent, const QString& userName)
{
    CDBConnectionDlg dialog(parent);
    dialog.SetReconnectMode(userName);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

CTessarinDesktopApp::CTessarinDesktopApp(QStringList arguments, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_users(std::make_unique<CUserList>())
    , m_database(std::make_unique<CDatabaseObj>())
{
    theApp = this;
}

CTessarinDesktopApp::~CTessarinDesktopApp()
{
    // A session ended without closing the window (quit from elsewhere) keeps
    // the placement as well.
    if (!m_placementSaved)
        SaveWindowPlacement();
    if (m_ownsAttachmentFolder)
        CleanPrivateTempFolder();
    m_acceptingEvents = false;
    SetDatabaseEventHook({});
    CDBConnector::GetInstance()->SetCurrentUser(nullptr);
    m_mainFrame.reset();
    if (theApp == this)
        theApp = nullptr;
}

CTessarinDesktopApp* CTessarinDesktopApp::Instance()
{
    return theApp;
}

// Must come before InitInstance; otherwise CheckSingleInstance makes its own channel.
void CTessarinDesktopApp::SetInstanceChannel(std::unique_ptr<COneInstance> channel)
{
    m_instance = std::move(channel);
}

bool CTessarinDesktopApp::InitInstance()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Brindlecor"));
    Random::SeedFromClockOnce();

    // A second instance hands its command line over and stops here with AnotherInstance, before it
    // touches the attachment folder.
    if (!CheckSingleInstance()) {
        m_stop = Stop::AnotherInstance;
        return false;
    }
    // Attachments opened by a session that crashed are still in the private
    // folder; only the one running instance may empty it.
    m_ownsAttachmentFolder = true;
    CleanPrivateTempFolder();
    m_locale = LocaleSettings::FromSystem();
    // The hook is installed before sign-in but ignores reports until m_acceptingEvents is set
    // below.
    InstallDatabaseEventHook();

    // A sign-in function set on the object replaces the dialog.
    const std::optional<std::string> accountName = m_signIn ? m_signIn() : signInWithDialog();
    if (!accountName) {
        m_stop = Stop::SignInCancelled;
        return false;
    }

    Stop stop = Stop::None;
    // stop is written inside the job and read after Run returns. Any value but None ends startup
    // with its message.
    CBasicProgressBar::Run(CBasicProgressBar::LoadDatabase, [&] { stop = LoadSession(*accountName); });
    if (stop != Stop::None)
        return ShowStop(stop);

    if (!CreateMainWindow())
        return ShowStop(Stop::NoMainWindow);
    UpdateWindowTitle();
    ApplyWindowPlacement(CAppPrefMgr::GetInstance()->GetWindowPos());
    m_mainFrame->show();
    // Storage events and activation requests are handled only from here on. A file handed over
    // during sign-in was kept and is passed on next.
    m_acceptingEvents = true;
    HandOverPending();
    return true;
}

bool CTessarinDesktopApp::CheckSingleInstance()
{
    if (!m_instance)
        m_instance = std::make_unique<COneInstance>();
    // Claim succeeds for the first instance, which then listens for later ones.
    if (m_instance->Claim()) {
        connect(m_instance.get(), &COneInstance::ActivationRequested, this,
                &CTessarinDesktopApp::OnActivationRequested);
        return true;
    }
    // The placement switch means nothing to the running instance: it only comes forward.
    const QString commandLine
        = IsPlacementShiftSwitch(m_arguments) ? QString() : m_arguments.join(QLatin1Char(' '));
    // For example, arguments a and b are sent as "a b". The placement switch sends an empty line,
    // which only brings the running window forward.
    m_instance->HandOver(commandLine);
    return false;
}

CTessarinDesktopApp::Stop CTessarinDesktopApp::LoadSession(const std::string& accountName)
{
    // The server administrator is refused before any user data is read.
    if (IsServerAdministrator(accountName))
        return Stop::Administrator;
    LoadUsers(*m_users);
    CUserItem* user = m_users->FindUserByName(accountName);
    if (!user)
        return Stop::UserNotFound;
    if (user->IsAccountDisabled())
        return Stop::AccountDisabled;
    // The user becomes current here and in the connector before the safe's data is loaded.
    // Preferences are read only after a successful load.
    SetCurrentUser(user);
    if (m_database->LoadDatabase() != LoadResult::Ok)
        return Stop::LoadFailed;
    CAppPrefMgr::GetInstance()->LoadPreferences(user);
    return Stop::None;
}

// Records the reason and always returns false, so callers can return its result. UserNotFound is
// shown as an unexpected error; stops with no case here show nothing.
bool CTessarinDesktopApp::ShowStop(Stop stop)
{
    m_stop = stop;
    switch (stop) {
    case Stop::Administrator:
        ShowMessage(nullptr, LoadString(StringId::AdminCannotLogin), MessageIcon::Error);
        break;
    case Stop::UserNotFound:
        ShowMessage(nullptr, LoadString(StringId::UnexpectedError), MessageIcon::Error);
        break;
    case Stop::AccountDisabled:
        ShowMessage(nullptr, LoadString(StringId::AccountDisabled), MessageIcon::Information);
        break;
    case Stop::LoadFailed:
        ShowMessage(nullptr, LoadString(StringId::UnableToLoadDatabase), MessageIcon::Information);
        break;
    default:
        break;
    }
    return false;
}

bool CTessarinDesktopApp::CreateMainWindow()
{
    m_mainFrame = std::make_unique<CMainFrame>(*this);
    // A view factory set on the object replaces the default view. If it returns null, the frame is
    // dropped and startup fails with NoMainWindow.
    CMainViewBase* view = m_viewFactory ? m_viewFactory(*this) : new CTessarinDesktopView(*this);
    if (!view) {
        m_mainFrame.reset();
        return false;
    }
    m_mainFrame->SetView(view);
    // The desktop session may end the program without closing its window.
    const auto ending = [this] {
        if (m_mainFrame && m_mainFrame->GetView())
            m_mainFrame->GetView()->OnEnding();
    };
    // Both signals may fire when the session ends, so OnEnding can run twice. With the frame as
    // context, both connections go when the frame is destroyed.
    connect(qApp, &QGuiApplication::commitDataRequest, m_mainFrame.get(), ending);
    connect(qApp, &QCoreApplication::aboutToQuit, m_mainFrame.get(), ending);
    return true;
}

QRect CTessarinDesktopApp::WorkArea() const
{
    // A work area set on the object takes precedence. Without a screen, the fallback is 1024 by
    // 768 at the origin.
    if (m_workArea)
        return *m_workArea;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void CTessarinDesktopApp::ApplyWindowPlacement(const std::string& text)
{
    if (!m_mainFrame)
        return;
    std::optional<WindowPlacement> placement = WindowPlacement::Parse(text);
    // For example, empty or unparsable text leaves the window at its constructor size of 1040 by
    // 680, centred. On a 1920 by 1040 work area at the origin, its top left is then (440, 180).
    if (!placement) {
        // No placement stored yet: the default size in the middle of the work area.
        QRect centred(QPoint(0, 0), m_mainFrame->size());
        centred.moveCenter(WorkArea().center());
        m_mainFrame->move(centred.topLeft());
        return;
    }
    // A stored placement is normalised and made to fit the current work area before use.
    placement->Normalise();
    placement->MoveIntoWorkArea(WorkArea());
    if (IsPlacementShiftSwitch(m_arguments))
        placement->ShiftForSwitch();
    m_mainFrame->setGeometry(placement->ToRect());
    const Qt::WindowStates state = m_mainFrame->windowState();
    // Only the maximised bit follows the placement; the other state bits stay.
    m_mainFrame->setWindowState(placement->maximised ? (state | Qt::WindowMaximized)
                                                     : (state & ~Qt::WindowMaximized));
}

std::string CTessarinDesktopApp::CurrentPlacementText() const
{
    if (!m_mainFrame)
        return {};
    const bool maximised = m_mainFrame->isMaximized();
    // A maximised window stores its normal rectangle, so restoring later returns to it. If Qt has
    // none, the current geometry is used.
    QRect normal = maximised ? m_mainFrame->normalGeometry() : m_mainFrame->geometry();
    if (!normal.isValid())
        normal = m_mainFrame->geometry();
    WindowPlacement placement = WindowPlacement::FromRect(normal, maximised);
    placement.Normalise();
    placement.MoveIntoWorkArea(WorkArea());
    return placement.Format();
}

void CTessarinDesktopApp::SaveWindowPlacement()
{
    // Skipped without a window or a user, and once the process is ending. The flag stops the
    // destructor from saving a second time.
    if (!m_mainFrame || !m_currentUser || m_ending)
        return;
    m_placementSaved = true;
    CAppPrefMgr::GetInstance()->SetWindowPos(m_currentUser, CurrentPlacementText());
}

void CTessarinDesktopApp::SetCurrentUser(CUserItem* user)
{
    m_currentUser = user;
    CDBConnector::GetInstance()->SetCurrentUser(user);
}

CSmartTypesMgr& CTessarinDesktopApp::GetSmartTypes()
{
    // Made on first use for the current user's id, which is empty without a user. Reloads drop it,
    // so the next use builds it for the reloaded data.
    if (!m_smartTypes) {
        const std::string userId = m_currentUser ? m_currentUser->GetUserId() : std::string();
        m_smartTypes = std::make_shared<CSmartTypesMgr>(std::make_shared<CSmartListStore>(), userId);
    }
    return *m_smartTypes;
}

void CTessarinDesktopApp::LogRecordEvent(const LogEntryKind& kind, const CRecord* record)
{
    const std::string userName = m_currentUser ? m_currentUser->GetUserName() : std::string();
    // Callers check for null first; field 0 gives the name written to the log.
    CLogEvents::GetInstance()->Log(kind, record->GetFieldText(0), userName);
}

void CTessarinDesktopApp::OnRecordAdded(CRecord* record)
{
    if (!record)
        return;
    LogRecordEvent(LogEntry::AddRecord, record);
    GetSmartTypes().OnRecordAdded(record);
}

void CTessarinDesktopApp::LogImportedRecords(const std::vector<CRecord*>& records)
{
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const CRecord* record : records)
        names.push_back(record->GetFieldText(0));
    const std::string userName = m_currentUser ? m_currentUser->GetUserName() : std::string();
    CLogEvents::GetInstance()->LogMany(LogEntry::AddRecord, names, userName);
}

void CTessarinDesktopApp::OnRecordsImported(const std::vector<CRecord*>& records)
{
    // A smart list keeps only the last records added; the older ones of a
    // large import would only be pushed out again, each push a write to the server.
    constexpr std::size_t kLastFew = CSmartType::kDefaultCapacity;
    // For example, 1000 imported records feed only the last kLastFew, from index 1000 - kLastFew.
    // With fewer than kLastFew records, all of them are fed from 0. Logging is done separately, in
    // LogImportedRecords.
    const std::size_t first = records.size() > kLastFew ? records.size() - kLastFew : 0;
    CSmartTypesMgr& smartTypes = GetSmartTypes();
    for (std::size_t i = first; i < records.size(); ++i)
        smartTypes.OnRecordAdded(records[i]);
}

void CTessarinDesktopApp::OnRecordEdited(CRecord* record)
{
    if (!record)
        return;
    LogRecordEvent(LogEntry::EditRecord, record);
    GetSmartTypes().OnRecordEdited(record);
}

void CTessarinDesktopApp::OnRecordDeleted(const CRecord* record)
{
    if (!record)
        return;
    LogRecordEvent(LogEntry::DeleteRecord, record);
    GetSmartTypes().OnRecordDeleted(record);
}

void CTessarinDesktopApp::LogDeletedRecords(const std::vector<CRecord*>& records)
{
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const CRecord* record : records)
        names.push_back(record->GetFieldText(0));
    const std::string userName = m_currentUser ? m_currentUser->GetUserName() : std::string();
    CLogEvents::GetInstance()->LogMany(LogEntry::DeleteRecord, names, userName);
}

void CTessarinDesktopApp::OnRecordsDeleted(const std::vector<CRecord*>& records)
{
    // Only the smart lists change here; LogDeletedRecords writes the log entries for the same
    // records.
    CSmartTypesMgr& smartTypes = GetSmartTypes();
    for (const CRecord* record : records)
        smartTypes.OnRecordDeleted(record);
}

void CTessarinDesktopApp::LogItemEvent(const LogEntryKind& kind, const std::string& name)
{
    const std::string userName = m_currentUser ? m_currentUser->GetUserName() : std::string();
    CLogEvents::GetInstance()->Log(kind, name, userName);
}

void CTessarinDesktopApp::OnRecordViewed(CRecord* record)
{
    if (record)
        GetSmartTypes().OnRecordViewed(record);
}

std::vector<CRecord*> CTessarinDesktopApp::GetRecentlyModified()
{
    return GetSmartTypes().GetRecords(SmartListKind::RecentlyModified, m_database->GetRecords());
}

std::vector<CRecord*> CTessarinDesktopApp::GetRecentlyViewed()
{
    return GetSmartTypes().GetRecords(SmartListKind::RecentlyViewed, m_database->GetRecords());
}

std::vector<CRecord*> CTessarinDesktopApp::GetMostViewed()
{
    return GetSmartTypes().GetRecords(SmartListKind::MostViewed, m_database->GetRecords());
}

std::vector<CRecord*> CTessarinDesktopApp::GetRecentlyAdded()
{
    return GetSmartTypes().GetRecords(SmartListKind::RecentlyAdded, m_database->GetRecords());
}

void CTessarinDesktopApp::InstallDatabaseEventHook()
{
    // Storage may report from a worker thread: the worker then waits until the
    // user interface has reacted (reconnected, or ended the process).
    SetDatabaseEventHook([this](int code) {
        // Reports that arrive before the window is shown, or after teardown has begun, are dropped
        // in the reporting thread.
        if (!m_acceptingEvents.load())
            return;
        RunOnGuiThread([this, code] { OnDatabaseEvent(code); });
    });
}

int CTessarinDesktopApp::OnDatabaseEvent(int code)
{
    // Returns 0 whenever the session cannot react: there is no window, events are not yet
    // accepted, or the process is ending.
    if (!m_mainFrame || !m_acceptingEvents.load() || m_ending.load())
        return 0;
    switch (code) {
    case DatabaseEvent::TableAccessDenied:
    case DatabaseEvent::ColumnAccessDenied:
        ShowMessage(m_mainFrame.get(), LoadString(StringId::AccountDeleted), MessageIcon::Error);
        // The user is told and the process ends with code 1.
        EndProcess(1);
        return 0;
    case DatabaseEvent::ConnectionLost:
        OnConnectionLost();
        return 0;
    case 4:
        // Code 4 answers 1 while an editing dialog is open, else 0.
        return IsEditorOpen() ? 1 : 0;
    default:
        return 0;
    }
}

void CTessarinDesktopApp::OnConnectionLost()
{
    // Statements failing while the user is being asked are part of the same loss.
    if (m_handlingLostConnection)
        return;
    m_handlingLostConnection = true;
    // The view owns the message when there is one; otherwise the frame does.
    QWidget* owner
        = m_mainFrame->GetView() ? static_cast<QWidget*>(m_mainFrame->GetView()) : m_mainFrame.get();
    ShowMessage(owner, LoadString(StringId::ConnectionLost), MessageIcon::Warning,
                LoadString(StringId::ConnectionLostCaption));
    const QString userName = m_currentUser ? FromCp1252(m_currentUser->GetUserName()) : QString();
    // A reconnect function set on the object replaces the dialog. The guard flag is cleared before
    // the result is used, so a later loss is handled again.
    const bool reconnected
        = m_reconnect ? m_reconnect(userName) : reconnectWithDialog(m_mainFrame.get(), userName);
    m_handlingLostConnection = false;
    if (!reconnected) {
        EndProcess(1);
        return;
    }
    UpdateWindowTitle(); // the server may be another one now
}

QString CTessarinDesktopApp::SessionTitle(const QString& account, const QString& host)
{
    // For example, account sales on host srv gives sales@srv, a dash and the application title. If
    // either part is empty, the result is the application title alone.
    if (account.isEmpty() || host.isEmpty())
        return ApplicationTitle();
    return QStringLiteral("%1@%2 \u2014 %3").arg(account, host, ApplicationTitle());
}

void CTessarinDesktopApp::UpdateWindowTitle()
{
    if (!m_mainFrame)
        return;
    const QString account = m_currentUser ? FromCp1252(m_currentUser->GetUserName()) : QString();
    m_mainFrame->setWindowTitle(SessionTitle(account, FromCp1252(CDBConnector::GetInstance()->Host())));
}

void CTessarinDesktopApp::ReportReloaded()
{
    const std::size_t count = m_database->GetRecords().GetCount();
    // One record uses the singular text; any other count, 0 included, fills the plural text.
    m_mainFrame->statusBar()->showMessage(count == 1 ? LoadString(StringId::DatabaseReloadedOne)
                                                     : LoadString(StringId::DatabaseReloadedMany).arg(count));
}

void CTessarinDesktopApp::EndProcess(int code)
{
    // Set first, so placement saving, reloads and storage events stand down while the process
    // ends.
    m_ending = true;
    // The fatal end skips every other clean-up, but opened attachments are secrets.
    if (m_ownsAttachmentFolder)
        CleanPrivateTempFolder();
    ExitProcess(code);
}

bool CTessarinDesktopApp::IsReloadInProgress()
{
    return reloadInProgress.load();
}

bool CTessarinDesktopApp::ReloadDatabase()
{
    // No reload runs without a window or once the process is ending.
    if (!m_mainFrame || m_ending)
        return false;
    Stop stop = Stop::None;
    CBasicProgressBar::Run(
        CBasicProgressBar::ReloadDatabase, [&] { stop = ReloadWork(); }, m_mainFrame.get());
    // Checked again after the job, since the session may have been set to end while it ran.
    if (m_ending)
        return false;
    switch (stop) {
    // The signed-in account is missing from the reloaded list, or disabled; either case ends the
    // process with code 1.
    case Stop::UserNotFound:
        ShowMessage(m_mainFrame.get(), LoadString(StringId::CannotConnectReload), MessageIcon::Error);
        EndProcess(1);
        return false;
    case Stop::AccountDisabled:
        ShowMessage(m_mainFrame.get(), LoadString(StringId::AccountDisabled), MessageIcon::Error);
        EndProcess(1);
        return false;
    default:
        UpdateWindowTitle();
        ReportReloaded();
        return true;
    }
}

CTessarinDesktopApp::Stop CTessarinDesktopApp::ReloadWork()
{
    // The account is found again by id, because the old object goes with the old list.
    const std::string userId = m_currentUser ? m_currentUser->GetUserId() : std::string();
    // The new list is read beside the old one, which the user interface may
    // still show, and swapped in on the user interface thread.
    auto users = std::make_unique<CUserList>();
    if (!LoadUsers(*users) && !m_ending) {
        // A lost connection has been reported meanwhile and the user reconnected:
        // one more try on the new connection.
        LoadUsers(*users);
    }
    // If the process is ending meanwhile, the reload stops without a message.
    if (m_ending)
        return Stop::None;
    CUserItem* user = users->FindUserById(userId);
    if (!user)
        return Stop::UserNotFound;
    if (user->IsAccountDisabled())
        return Stop::AccountDisabled;

    // Order on the user interface thread: the view lets go of its items and listeners hear
    // ReloadStarting. Then the smart lists built on the old records go, and the new user list
    // replaces the old one, with the current user switched to its copy.
    RunOnGuiThread([&] {
        // The view lets go of every item before the lists are emptied.
        if (m_mainFrame && m_mainFrame->GetView())
            m_mainFrame->GetView()->ClearRecordBuffers();
        emit ReloadStarting();
        m_smartTypes.reset();
        m_users = std::move(users);
        SetCurrentUser(user);
    });

    // The flag covers exactly the emptying and refilling of the database.
    reloadInProgress = true;
    m_database->ClearAll();
    m_database->LoadDatabase();
    reloadInProgress = false;

    RunOnGuiThread([&] {
        if (m_mainFrame && m_mainFrame->GetView())
            m_mainFrame->GetView()->RefreshAll();
        emit DatabaseReloaded();
        // Dropped again after the refresh, so the next use builds the smart lists against the
        // reloaded records and user.
        m_smartTypes.reset();
    });
    CLogEvents::GetInstance()->Reload();
    return Stop::None;
}

void CTessarinDesktopApp::OnActivationRequested(const QString& commandLine)
{
    // Before the window is up, a non-empty command line is kept, with a later one replacing it.
    // Any modal dialog, such as the sign-in, is raised.
    if (!m_mainFrame || !m_acceptingEvents) {
        // Still signing in: the file waits for the main window.
        if (!commandLine.isEmpty())
            m_pendingHandOver = commandLine;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    if (CBasicProgressBar::IsRunning()) {
        // A reload or delete job is emptying and filling the lists the import
        // reads: the request waits until the job has ended.
        CBasicProgressBar::RunWhenIdle(this, [this, commandLine] { OnActivationRequested(commandLine); });
        return;
    }
    m_mainFrame->BringForward();
    // The whole handed-over command line is used as the file path; an empty one only brings the
    // window forward.
    if (!commandLine.isEmpty() && m_mainFrame->GetView())
        m_mainFrame->GetView()->ImportHandedOverFile(commandLine);
}

void CTessarinDesktopApp::HandOverPending()
{
    if (m_pendingHandOver.isEmpty())
        return;
    // Emptied as it is taken, and queued so it runs from the event loop after InitInstance has
    // returned.
    const QString path = std::exchange(m_pendingHandOver, QString());
    QMetaObject::invokeMethod(
        this, [this, path] { OnActivationRequested(path); }, Qt::QueuedConnection);
}

void CTessarinDesktopApp::OnResetPassword()
{
    ResetPassword(m_currentUser, m_mainFrame.get());
}

QString CTessarinDesktopApp::UserGuidePath()
{
    // The guide is looked for in the executable's folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Tessarin User Guide.pdf");
}

void CTessarinDesktopApp::OpenUserGuide()
{
    const QString path = UserGuidePath();
    if (!QFileInfo::exists(path)) {
        // The message names the full path that was looked for.
        ShowMessage(m_mainFrame.get(),
                    LoadString(StringId::UserGuideMissing).replace(QStringLiteral("%s"), path),
                    MessageIcon::Information);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool CTessarinDesktopApp::IsEditorOpen()
{
    return IsEditingDialogOpen();
}
