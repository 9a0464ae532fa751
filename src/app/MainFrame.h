#pragma once

#include <QMainWindow>
#include <functional>

class CMainViewBase;
class CTessarinDesktopApp;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The main window: the menu bar and the main view as its central widget.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // The name other code finds the main window by.
    static constexpr const char* kWindowClassName = "Tessarin Enterprise";
    static constexpr int kMinimumWidth = 890;
    static constexpr int kMinimumHeight = 400;

    explicit CMainFrame(CTessarinDesktopApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Replaces the central view; the frame owns it.
    void SetView(CMainViewBase* view);
    CMainViewBase* GetView() const { return m_view; }

    QMenu* FileMenu() const { return m_fileMenu; }
    QMenu* HelpMenu() const { return m_helpMenu; }
    QAction* ResetPasswordAction() const { return m_resetPassword; }
    QAction* ReloadAction() const { return m_reload; }
    QAction* ExitAction() const { return m_exit; }
    QAction* HelpAction() const { return m_help; }
    QAction* AboutAction() const { return m_about; }

    // Restores a minimised window and brings it to the front.
    void BringForward();

    // Minimising hides the window behind an icon in the desktop's tray, when
    // the desktop has a tray; otherwise the window minimises as usual.
    void SetMinimiseToTray(bool on) { m_minimiseToTray = on; }
    bool MinimisesToTray() const { return m_minimiseToTray; }
    // The tray icon while the window is hidden behind it, else nullptr.
    QSystemTrayIcon* TrayIcon() const { return m_tray; }
    // The tray icon's menu: Open, Add, Preference, Exit Tessarin.
    QMenu* TrayMenu() const { return m_trayMenu; }
    // Shows the window hidden behind the tray icon and takes the icon away.
    void ShowFromTray();
    // Tests stand in for a desktop with or without a tray.
    static void SetTrayAvailability(std::function<bool()> available);

signals:
    // The tray menu's "Add" and "Preference".
    void TrayAddRequested();
    void TrayPreferenceRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenus();
    void BuildTrayMenu();
    void HideInTray();
    void RemoveTrayIcon();

    CTessarinDesktopApp& m_app;
    CMainViewBase* m_view = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_resetPassword = nullptr;
    QAction* m_reload = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_help = nullptr;
    QAction* m_about = nullptr;
    bool m_minimiseToTray = false;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
};
