#pragma once

#include "app/WindowPlacement.h"
#include "model/RecordCompare.h"
#include "model/User.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDatabaseObj;
class CMainFrame;
class CMainViewBase;
class COneInstance;
class CRecord;
class CSmartTypesMgr;

// The application object: start-up (one instance per user, sign-in, the
// refusals, the load behind the progress window, the main window and its
// placement) and the session (current user, in-memory database, smart views,
// the reactions to database events, reload, the record-event hooks).
class CTessarinDesktopApp : public QObject
{
    Q_OBJECT

public:
    // Why start-up or a reload stopped.
    enum class Stop
    {
        None,
        AnotherInstance, // the running instance was told instead
        SignInCancelled,
        Administrator,
        UserNotFound,
        AccountDisabled,
        LoadFailed,
        NoMainWindow,
    };

    // What the sign-in step gives: the account name as entered (Windows-1252),
    // or nothing when the user gave up.
    using SignInHandler = std::function<std::optional<std::string>()>;
    // Asks for a new connection after it was lost; false when the user gave up.
    using ReconnectHandler = std::function<bool(const QString& userName)>;
    using ViewFactory = std::function<CMainViewBase*(CTessarinDesktopApp& app)>;

    // arguments: the command line after the program name.
    explicit CTessarinDesktopApp(QStringList arguments, QObject* parent = nullptr);
    ~CTessarinDesktopApp() override;

    // The one application object of the process, or nullptr.
    static CTessarinDesktopApp* Instance();

    // Runs start-up; false when it stopped (then there is no main window).
    bool InitInstance();
    Stop GetStop() const { return m_stop; }

    // Seams: tests sign in without the dialog, name the single-instance
    // channel, and put their own view in the frame.
    void SetSignInHandler(SignInHandler handler) { m_signIn = std::move(handler); }
    void SetReconnectHandler(ReconnectHandler handler) { m_reconnect = std::move(handler); }
    void SetInstanceChannel(std::unique_ptr<COneInstance> channel);
    void SetViewFactory(ViewFactory factory) { m_viewFactory = std::move(factory); }
    // The work area that placements are kept within; the primary screen's by default.
    void SetWorkArea(const QRect& area) { m_workArea = area; }
    QRect WorkArea() const;

    // Session state.
    CUserList& GetUserList() { return *m_users; }
    CUserItem* GetCurrentUser() const { return m_currentUser; }
    void SetCurrentUser(CUserItem* user);
    CDatabaseObj& GetDatabase() { return *m_database; }
    // The smart views of the current user, made on first use.
    CSmartTypesMgr& GetSmartTypes();
    const LocaleSettings& GetLocaleSettings() const { return m_locale; }
    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    COneInstance* GetInstanceChannel() const { return m_instance.get(); }

    // Record events: the event-log entry and the smart views.
    void OnRecordAdded(CRecord* record);
    // An import's records: one "Add record" entry each, written a batch at a
    // time. Callable from the import's worker.
    void LogImportedRecords(const std::vector<CRecord*>& records);
    // After an import: the smart lists take the records as adding them one by
    // one would have left them (only the last few can stay in a list).
    void OnRecordsImported(const std::vector<CRecord*>& records);
    void OnRecordEdited(CRecord* record);
    void OnRecordDeleted(const CRecord* record);
    // The records deleted with their type or group: one "Delete record" entry
    // each, written a batch at a time. Callable from the deletion's worker.
    void LogDeletedRecords(const std::vector<CRecord*>& records);
    // ... and then, on the user interface thread, out of the smart views.
    void OnRecordsDeleted(const std::vector<CRecord*>& records);
    // An entry about a type or group (its name) in the event log.
    void LogItemEvent(const struct LogEntryKind& kind, const std::string& name);
    void OnRecordViewed(CRecord* record);
    std::vector<CRecord*> GetRecentlyModified();
    std::vector<CRecord*> GetRecentlyViewed();
    std::vector<CRecord*> GetMostViewed();
    std::vector<CRecord*> GetRecentlyAdded();

    // A database event on the user interface thread: 1142/1143 end the process,
    // 2013 asks to reconnect, 4 answers whether an editing dialog is open.
    // Events before the main window exists are dropped. Returns the reaction's result.
    int OnDatabaseEvent(int code);

    // Reloads users and the in-memory database on a worker thread behind the
    // progress window. Returns false when the session ended.
    bool ReloadDatabase();
    static bool IsReloadInProgress();

    // "account@host — Tessarin Enterprise".
    static QString SessionTitle(const QString& account, const QString& host);

    // Commands of the main frame.
    void OnResetPassword();
    void OpenUserGuide();
    static QString UserGuidePath();

    // The placement text of the main window as it is now, moved into the work area.
    std::string CurrentPlacementText() const;
    void SaveWindowPlacement();
    // Places the main window as the preference text says (nothing for an empty text).
    void ApplyWindowPlacement(const std::string& text);

    // True once the process has been told to end (tests see this after the
    // exit handler returned).
    bool IsEnding() const { return m_ending.load(); }

    // Ends the process at once with the code, as the fatal ends of a session do
    // (a deleted account, a refused reconnection, a failed unlock).
    void EndProcess(int code);

    // True when one of the record or type/group editing dialogs is open.
    static bool IsEditorOpen();

signals:
    // On the user interface thread, before a reload empties the database.
    void ReloadStarting();
    // On the user interface thread, after a reload filled the database again.
    void DatabaseReloaded();

private:
    bool CheckSingleInstance();
    Stop LoadSession(const std::string& accountName);
    bool ShowStop(Stop stop);
    bool CreateMainWindow();
    void OnActivationRequested(const QString& commandLine);
    // The main window's title names the signed-in account and its server.
    void UpdateWindowTitle();
    void ReportReloaded();
    void HandOverPending();
    void InstallDatabaseEventHook();
    void OnConnectionLost();
    Stop ReloadWork();
    void LogRecordEvent(const struct LogEntryKind& kind, const CRecord* record);

    QStringList m_arguments;
    std::unique_ptr<COneInstance> m_instance;
    std::unique_ptr<CUserList> m_users;
    CUserItem* m_currentUser = nullptr;
    std::unique_ptr<CDatabaseObj> m_database;
    std::shared_ptr<CSmartTypesMgr> m_smartTypes;
    LocaleSettings m_locale;
    std::unique_ptr<CMainFrame> m_mainFrame;
    SignInHandler m_signIn;
    ReconnectHandler m_reconnect;
    ViewFactory m_viewFactory;
    std::optional<QRect> m_workArea;
    QString m_pendingHandOver;
    Stop m_stop = Stop::None;
    std::atomic<bool> m_acceptingEvents { false };
    std::atomic<bool> m_ending { false };
    bool m_handlingLostConnection = false;
    bool m_placementSaved = false;
    // This instance owns the private folder of opened attachments: it empties
    // it at start and at exit.
    bool m_ownsAttachmentFolder = false;
};
