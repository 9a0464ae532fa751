/*
 * Builds the program's main window: a File and a Help menu whose actions call into the application
 * object, a central view set later through SetView, and an optional tray icon. When
 * minimise-to-tray is on and the desktop has a tray, minimising hides the window behind an icon
 * created on demand. Restoring, maximising, the tray menu's Open entry or a double click on the
 * icon removes the icon again. The tray menu is built once in the constructor and given to each
 * new icon. Closing removes the icon, lets the view finish and saves the window placement before
 * the close is accepted.
 */
#include "app/MainFrame.h"

#include "app/AboutBox.h"
#include "app/MainViewBase.h"
#include "app/TessarinDesktopApp.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Holds the check that SetTrayAvailability installs; it stays empty until then.
std::function<bool()>& trayAvailability()
{
    static std::function<bool()> available;
    return available;
}

bool isTrayAvailable()
{
    // An installed function answers instead of Qt. An empty one, whether the default or one set
    // through SetTrayAvailability with an empty function, falls back to Qt's own check.
    return trayAvailability() ? trayAvailability()() : QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace

void CMainFrame::SetTrayAvailability(std::function<bool()> available)
{
    trayAvailability() = std::move(available);
}

CMainFrame::CMainFrame(CTessarinDesktopApp& app, QWidget* parent)
    : QMainWindow(parent)
    , m_app(app)
{
    setObjectName(QString::fromLatin1(kWindowClassName));
    setWindowTitle(ApplicationTitle());
    setWindowIcon(ApplicationIcon());
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(1040, 680);
    BuildMenus();
    BuildTrayMenu();
    statusBar()->showMessage(LoadString(StringId::StatusReady));
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::BuildMenus()
{
    m_fileMenu = menuBar()->addMenu(LoadString(StringId::FileMenu));
    m_resetPassword = m_fileMenu->addAction(LoadString(StringId::ResetPasswordMenu));
    m_resetPassword->setObjectName(QStringLiteral("actionResetPassword"));
    connect(m_resetPassword, &QAction::triggered, this, [this] { m_app.OnResetPassword(); });
    m_reload = m_fileMenu->addAction(LoadString(StringId::ReloadDatabaseMenu));
    m_reload->setObjectName(QStringLiteral("actionReloadDatabase"));
    m_reload->setShortcut(QKeySequence::Refresh);
    connect(m_reload, &QAction::triggered, this, [this] { m_app.ReloadDatabase(); });
    m_fileMenu->addSeparator();
    m_exit = m_fileMenu->addAction(LoadString(StringId::ExitMenu));
    m_exit->setObjectName(QStringLiteral("actionExit"));
    m_exit->setShortcut(QKeySequence::Quit);
    m_exit->setMenuRole(QAction::QuitRole);
    // Exit goes through close(), so closeEvent removes the icon and saves the placement just as it
    // does for the title bar's close button.
    connect(m_exit, &QAction::triggered, this, &QWidget::close);

    m_helpMenu = menuBar()->addMenu(LoadString(StringId::HelpMenu));
    m_help = m_helpMenu->addAction(LoadString(StringId::UserGuideMenu));
    m_help->setObjectName(QStringLiteral("actionHelp"));
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(m_help, &QAction::triggered, this, [this] { m_app.OpenUserGuide(); });
    m_helpMenu->addSeparator();
    m_about = m_helpMenu->addAction(LoadString(StringId::AboutMenu));
    m_about->setObjectName(QStringLiteral("actionAbout"));
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, [this] { ShowAbout(this); });
}

void CMainFrame::BuildTrayMenu()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    QAction* open = m_trayMenu->addAction(LoadString(StringId::TrayOpen));
    connect(open, &QAction::triggered, this, &CMainFrame::ShowFromTray);
    QAction* add = m_trayMenu->addAction(LoadString(StringId::TrayAdd));
    connect(add, &QAction::triggered, this, &CMainFrame::TrayAddRequested);
    QAction* preference = m_trayMenu->addAction(LoadString(StringId::TrayPreference));
    connect(preference, &QAction::triggered, this, &CMainFrame::TrayPreferenceRequested);
    m_trayMenu->addSeparator();
    QAction* exit = m_trayMenu->addAction(LoadString(StringId::TrayExit));
    connect(exit, &QAction::triggered, this, [this] {
        // A window hidden in the tray is no longer the last one shown.
        if (close())
            QCoreApplication::quit();
    });
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimised: the tray takes over only when the option is on and a tray exists. Otherwise the
    // window stays minimised in the usual way.
    if (isMinimized()) {
        if (m_minimiseToTray && isTrayAvailable())
            // Hiding from within the state change would fight the window manager's own handling.
            QTimer::singleShot(0, this, &CMainFrame::HideInTray);
        return;
    }
    // Any other state change means the window is visible again, so an icon left from an earlier
    // stay in the tray is removed.
    RemoveTrayIcon(); // maximised or restored
}

void CMainFrame::HideInTray()
{
    // The hide was queued; if the window was restored before the queue ran, it must stay visible.
    if (!isMinimized())
        return;
    // One icon for each stay in the tray: it is made here and dropped by RemoveTrayIcon.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(ApplicationIcon(), this);
        m_tray->setObjectName(QStringLiteral("trayIcon"));
        m_tray->setToolTip(ApplicationTitle());
        m_tray->setContextMenu(m_trayMenu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::DoubleClick:
                ShowFromTray();
                break;
            case QSystemTrayIcon::Trigger:
                // A single click opens the same tray menu at the cursor; a double click restores
                // the window.
                m_trayMenu->popup(QCursor::pos());
                break;
            default:
                break; // the context menu shows itself
            }
        });
    }
    m_tray->show();
    // The window is hidden only after the icon is shown, which leaves the icon as the way back.
    hide();
}

void CMainFrame::ShowFromTray()
{
    RemoveTrayIcon();
    BringForward();
}

void CMainFrame::RemoveTrayIcon()
{
    if (!m_tray)
        return;
    m_tray->hide();
    // deleteLater, not delete: this can run from inside the icon's own activated signal, where a
    // double click calls ShowFromTray. m_tray is cleared at once, so TrayIcon() reports no icon
    // straight away.
    m_tray->deleteLater();
    m_tray = nullptr;
}

void CMainFrame::SetView(CMainViewBase* view)
{
    // setCentralWidget takes ownership and deletes the widget it replaces, so no earlier view
    // pointer may be kept.
    m_view = view;
    setCentralWidget(view);
}

void CMainFrame::BringForward()
{
    // Only the minimised bit is cleared, so a window minimised from maximised comes back
    // maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The icon goes first, then the view saves its state and the placement is stored; the close is
    // always accepted.
    RemoveTrayIcon();
    if (m_view)
        m_view->OnClosing();
    m_app.SaveWindowPlacement();
    event->accept();
}
