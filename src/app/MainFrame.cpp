#include "app/MainFrame.h"

#include "app/AboutBox.h"
#include "app/MainViewBase.h"
#include "app/TessarinDesktopApp.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>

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

void CMainFrame::SetView(CMainViewBase* view)
{
    m_view = view;
    setCentralWidget(view);
}

void CMainFrame::BringForward()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_view)
        m_view->OnClosing();
    m_app.SaveWindowPlacement();
    event->accept();
}
