/*
 * Opens a CAutoFillBrowser window on pages served by a local web server, which is started once in
 * initTestCase, and checks what the window shows and how it behaves. The checks cover the title
 * and address after a redirect, the padlock for plain and https addresses, the toolbar's history
 * actions, and the separate in-memory web profile. Three tests each make their own browser on the
 * stack, so nothing carries over between them. The screenshot test instead lets CAutoFill create
 * the browser and deletes it at the end.
 */
#include "../app/AppTestSupport.h"
#include "LocalWebServer.h"
#include "autofill/AutoFill.h"
#include "autofill/AutoFillBrowser.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// The browser window of auto-fill, on pages of the suite's own server.
class TestAutoFillBrowser : public QObject
{
    Q_OBJECT

    LocalWebServer m_server { QStringLiteral(TESSARIN_TEST_PAGES) };

    // Connects to loadFinished before calling Load, so a load that finishes at once is not missed.
    // It then waits up to 20 seconds and disconnects, so the lambda, which refers to the local
    // flag, is never called after return. Returns true when any load finished, failed or not,
    // because the signal's success argument is ignored.
    static bool LoadAndWait(CAutoFillBrowser& browser, const QUrl& address)
    {
        bool finished = false;
        auto connection
            = connect(browser.Page(), &QWebEnginePage::loadFinished, [&finished] { finished = true; });
        browser.Load(address);
        const bool done = QTest::qWaitFor([&finished] { return finished; }, 20000);
        disconnect(connection);
        return done;
    }

private slots:
    void initTestCase();
    void showsTitleAddressAndPadlock();
    void goesBackForwardAndReloads();
    void keepsNothingOnDisk();
    void screenshots();
};

void TestAutoFillBrowser::initTestCase()
{
    QVERIFY(m_server.Listen());
}

void TestAutoFillBrowser::showsTitleAddressAndPadlock()
{
    CAutoFillBrowser browser;
    browser.show();
    auto* address = browser.findChild<QLineEdit*>(QStringLiteral("address"));
    auto* padlock = browser.findChild<QLabel*>(QStringLiteral("padlock"));
    QVERIFY(address && padlock);
    QVERIFY(address->isReadOnly());

    // A redirect shows where the page really came from.
    QVERIFY(LoadAndWait(browser, m_server.Url(QStringLiteral("redirect/loginform.html"))));
    QCOMPARE(browser.windowTitle(), QStringLiteral("Log in"));
    // The address box holds the final address after the redirect, not the one passed to Load.
    QCOMPARE(address->text(), m_server.Url(QStringLiteral("loginform.html")).toString());
    QVERIFY(!browser.IsSecure());
    QCOMPARE(padlock->toolTip(), QStringLiteral("The connection to this site is not encrypted."));
    QVERIFY(!padlock->pixmap().isNull());

    // The title is the page's text, shown as it is.
    QVERIFY(LoadAndWait(browser, QUrl(QStringLiteral("data:text/html,<title>%3Cb%3Ebold%3C/b%3E</title>"))));
    // The percent-encoded markup decodes to literal tags, which must come through as plain title
    // text rather than be rendered.
    QCOMPARE(browser.windowTitle(), QStringLiteral("<b>bold</b>"));

    // IsSecure is checked straight after Load with no wait, so the padlock must follow the
    // requested https address before any answer arrives.
    browser.Load(QUrl(QStringLiteral("https://127.0.0.1:1/login")));
    QVERIFY(browser.IsSecure());
    QCOMPARE(padlock->toolTip(), QStringLiteral("The connection to this site is encrypted (https)."));
}

void TestAutoFillBrowser::goesBackForwardAndReloads()
{
    CAutoFillBrowser browser;
    browser.show();
    auto* bar = browser.findChild<QToolBar*>(QStringLiteral("browserBar"));
    QVERIFY(bar);
    QWebEngineView* view = browser.View();
    QAction* back = view->pageAction(QWebEnginePage::Back);
    QAction* forward = view->pageAction(QWebEnginePage::Forward);
    QAction* reload = view->pageAction(QWebEnginePage::Reload);
    for (QAction* action : { back, forward, reload })
        QVERIFY(bar->actions().contains(action));

    QVERIFY(LoadAndWait(browser, m_server.Url(QStringLiteral("order.html"))));
    QVERIFY(LoadAndWait(browser, m_server.Url(QStringLiteral("plain.html"))));
    // History actions are updated asynchronously after the second load, hence the retrying check;
    // forward stays disabled because the newest page is current.
    QTRY_VERIFY(back->isEnabled());
    QVERIFY(!forward->isEnabled());
    back->trigger();
    QTRY_COMPARE(browser.windowTitle(), QStringLiteral("Page order"));
    QTRY_VERIFY(forward->isEnabled());
    forward->trigger();
    QTRY_COMPARE(browser.windowTitle(), QStringLiteral("No form"));
    QVERIFY(reload->isEnabled());
}

void TestAutoFillBrowser::keepsNothingOnDisk()
{
    CAutoFillBrowser browser;
    QWebEngineProfile* profile = browser.Page()->profile();
    QVERIFY(profile->isOffTheRecord());
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
    // The browser must use a profile of its own, not the shared default one.
    QVERIFY(profile != QWebEngineProfile::defaultProfile());
}

// Not a check: with TESSARIN_SCREENSHOT_DIR set, a filled log-in page is saved
// as the user would see it (run under Xvfb with QT_QPA_PLATFORM=xcb).
void TestAutoFillBrowser::screenshots()
{
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the browser window");
    ScopedMessages messages;
    // Starts a fill against the local log-in page; a null result fails the test before any browser
    // is used.
    CAutoFill* job = CAutoFill::Start({ QStringLiteral("ann.lee"), QStringLiteral("correct horse"),
                                        m_server.Url(QStringLiteral("loginform.html")).toString() },
                                      false, nullptr);
    QVERIFY(job);
    // QPointer turns null if the browser is deleted elsewhere while the fill runs.
    QPointer<CAutoFillBrowser> browser = job->Browser();
    bool finished = false;
    connect(job, &CAutoFill::Finished, [&finished] { finished = true; });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    // A fixed size gives every saved image the same dimensions.
    browser->resize(900, 560);
    QTest::qWait(1500); // the page paints on its own schedule
    const QPixmap shot = browser->screen()->grabWindow(browser->winId());
    QVERIFY(shot.save(folder + QStringLiteral("/autofill-browser.png")));
    // Deleted here so its window does not outlive this test.
    delete browser;
}

QTEST_MAIN(TestAutoFillBrowser)
#include "TestAutoFillBrowser.moc"
