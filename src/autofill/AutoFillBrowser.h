#pragma once

// The browser window auto-fill opens: one page on a profile of its own that
// keeps nothing on disk (no cookies, cache or history outlive the window), with
// the page's title, its address (read-only), back, forward, reload and whether
// the connection is encrypted.

#include <QMainWindow>
#include <QUrl>

class QLabel;
class QLineEdit;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class CAutoFillBrowser : public QMainWindow
{
    Q_OBJECT

public:
    explicit CAutoFillBrowser(QWidget* parent = nullptr);
    ~CAutoFillBrowser() override;

    void Load(const QUrl& address);
    QWebEnginePage* Page() const { return m_page; }
    QWebEngineView* View() const { return m_view; }
    QString AddressText() const;
    // The page came over https (a certificate the engine refused never loads).
    bool IsSecure() const { return m_secure; }

    // The windows live in this process: they go when the workspace closes.
    static void CloseAll();

private:
    void CreateToolBar();
    void ShowAddress(const QUrl& address);
    void ShowTitle(const QString& title);

    QWebEngineProfile* m_profile;
    QWebEnginePage* m_page;
    QWebEngineView* m_view;
    QLineEdit* m_address = nullptr;
    QLabel* m_padlock = nullptr;
    bool m_secure = false;
};
