#pragma once

#include <QMainWindow>

class CMainViewBase;
class CTessarinDesktopApp;
class QAction;
class QMenu;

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();

    CTessarinDesktopApp& m_app;
    CMainViewBase* m_view = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_resetPassword = nullptr;
    QAction* m_reload = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_help = nullptr;
    QAction* m_about = nullptr;
};
