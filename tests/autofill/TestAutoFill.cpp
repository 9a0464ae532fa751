/*
 * Drives CAutoFill end to end against LocalWebServer. Each test starts a fill for a user, password
 * and address, and waits for Finished while the event loop runs. It then checks the result, the
 * page's input values read through injected script, the forms the server received and the messages
 * shown. initTestCase starts the server once for the whole run. init gives each test fresh
 * captured messages, an empty post list and the default load time limit, and cleanup deletes every
 * auto-fill browser window left open.
 */
#include "../app/AppTestSupport.h"
#include "LocalWebServer.h"
#include "autofill/AutoFill.h"
#include "autofill/AutoFillBrowser.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <optional>

// Auto-fill against pages served by the suite's own server on 127.0.0.1.
namespace {

using namespace std::chrono_literals;

// A password that ends every kind of string and script it could be pasted into.
const QString kHostilePassword
    = QStringLiteral("'\";</script><script>window.pwned=1</script>\\\n\");window.pwned=2;//"
                     "\u00e9\u2028`${window.pwned=3}`");

// What Fill observed; the QPointer reads null if the window has been deleted.
struct Run
{
    std::optional<AutoFillResult> result; // none: the job never finished
    QPointer<CAutoFillBrowser> browser;
};

// Starts a fill and waits for its end, the event loop running meanwhile.
Run Fill(const AutoFillEntry& entry, bool submit, int waitMs = 30000)
{
    Run run;
    // Start returns null when it refuses the entry; Run then holds neither a result nor a browser.
    CAutoFill* job = CAutoFill::Start(entry, submit, nullptr);
    if (!job)
        return run;
    // Read before the wait, while job is known to be alive.
    run.browser = job->Browser();
    QObject::connect(job, &CAutoFill::Finished,
                     [&run](const AutoFillResult& result) { run.result = result; });
    (void)QTest::qWaitFor([&run] { return run.result.has_value(); },
                          waitMs); // the caller looks at run.result
    return run;
}

// What the page's own script world sees (or the auto-fill world's, with world).
QVariant Evaluate(QWebEnginePage* page, const QString& script, quint32 world = QWebEngineScript::MainWorld)
{
    // runJavaScript answers asynchronously; the callback fills value while qWaitFor turns the
    // event loop for up to 10 s.
    std::optional<QVariant> value;
    page->runJavaScript(script, world, [&value](const QVariant& result) { value = result; });
    if (!QTest::qWaitFor([&value] { return value.has_value(); }, 10000))
        return QStringLiteral("(no answer)");
    return *value;
}

// Lists every input in document order, buttons included, which is why a submit button shows up as
// "Sign in".
QStringList InputValues(QWebEnginePage* page)
{
    return Evaluate(page,
                    QStringLiteral("Array.from(document.getElementsByTagName('input'))"
                                   ".map(function (e) { return e.value; })"))
        .toStringList();
}

} // namespace

class TestAutoFill : public QObject
{
    Q_OBJECT

    LocalWebServer m_server { QStringLiteral(TESSARIN_TEST_PAGES) };
    // Held by pointer so init can create fresh ScopedMessages for each test and cleanup can drop
    // them.
    std::unique_ptr<ScopedMessages> m_messages;

    QStringList Messages() const { return (*m_messages)->Texts(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fillsByNameInPageOrder_data();
    void fillsByNameInPageOrder();
    void submitsOnlyALogInForm_data();
    void submitsOnlyALogInForm();
    void valuesArriveAsDataNeverAsScript();
    void fillsTheMainFrameAfterARedirect();
    void neverFillsOtherFrames();
    void pagesHearTheTyping();
    void refusesAddressesThatAreNotWeb_data();
    void refusesAddressesThatAreNotWeb();
    void aPageThatNeverAnswersFailsInTime();
    void aPageThatFailsToLoadFails();
    void closingTheWindowEndsQuietly();
};

void TestAutoFill::initTestCase()
{
    QVERIFY(m_server.Listen());
}

void TestAutoFill::init()
{
    m_messages = std::make_unique<ScopedMessages>();
    m_server.ClearPosts();
    // Reset because aPageThatNeverAnswersFailsInTime lowers the limit.
    CAutoFill::SetLoadTimeLimit(CAutoFill::kDefaultLoadTimeLimit);
}

void TestAutoFill::cleanup()
{
    // Successful and failed fills leave their window open for the user, so it is deleted here
    // before the next test.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<CAutoFillBrowser*>(window))
            delete window;
    }
    m_messages.reset();
}

void TestAutoFill::fillsByNameInPageOrder_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("userInput");
    QTest::addColumn<int>("passwordInput");

    // values holds each input's value in page order; userInput and passwordInput are indices of
    // the filled inputs, or -1 for none.
    QTest::newRow("the page's first listed name wins") << "order.html"
                                                       << "pw" << QStringList { "ann", "", "pw" } << 0 << 2;
    QTest::newRow("letter case is ignored") << "case.html"
                                            << "pw" << QStringList { "ann", "pw" } << 0 << 1;
    QTest::newRow("names are compared whole") << "whole.html"
                                              << "pw" << QStringList { "", "pw" } << -1 << 1;
    // An empty password replaces the page's preset value rather than leaving it.
    QTest::newRow("an empty password empties the box") << "preset.html"
                                                       << "" << QStringList { "ann", "" } << 0 << 1;
    // A page with no inputs still counts as filled, with both indices at -1.
    QTest::newRow("a page without a form is no failure") << "plain.html"
                                                         << "pw" << QStringList {} << -1 << -1;
}

void TestAutoFill::fillsByNameInPageOrder()
{
    QFETCH(QString, page);
    QFETCH(QString, password);
    QFETCH(QStringList, values);
    QFETCH(int, userInput);
    QFETCH(int, passwordInput);

    // Submit is requested, but none of these pages has a log-in form, so nothing should be posted.
    const Run run = Fill({ QStringLiteral("ann"), password, m_server.Url(page).toString() }, true);
    QVERIFY(run.result && run.result->filled);
    QCOMPARE(run.result->userInput, userInput);
    QCOMPARE(run.result->passwordInput, passwordInput);
    QCOMPARE(run.result->submittedForm, -1); // none of these forms has a log-in name
    QVERIFY(run.browser && run.browser->isVisible()); // left open for the user
    QCOMPARE(InputValues(run.browser->Page()), values);
    QVERIFY(Messages().isEmpty());
    QVERIFY(m_server.Posts().empty());
}

void TestAutoFill::submitsOnlyALogInForm_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("submit");
    QTest::addColumn<bool>("posted");

    // A post happens only when submit is asked for and the page has a form the fill treats as a
    // log-in form.
    QTest::newRow("loginform, auto-submit") << "loginform.html" << true << true;
    QTest::newRow("loginform, no auto-submit") << "loginform.html" << false << false;
    QTest::newRow("signin is not a log-in form name") << "signin.html" << true << false;
    QTest::newRow("names that hide the page's methods") << "shadowing.html" << true << true;
}

void TestAutoFill::submitsOnlyALogInForm()
{
    QFETCH(QString, page);
    QFETCH(bool, submit);
    QFETCH(bool, posted);

    // Spaces in both values check that the server's '+' decoding returns them unchanged.
    const Run run
        = Fill({ QStringLiteral("ann lee"), QStringLiteral("pa ss"), m_server.Url(page).toString() }, submit);
    QVERIFY(run.result && run.result->filled);
    QCOMPARE(run.result->submittedForm >= 0, posted);
    if (posted) {
        // The control named "submit" does not hide the form's own submission.
        QTRY_COMPARE(m_server.Posts().size(), std::size_t(1));
        const LocalWebServer::Post& post = m_server.Posts().front();
        QCOMPARE(post.path, QStringLiteral("/submit"));
        // The shadowing page uses different field names for the same two values.
        const bool shadowing = page == QLatin1String("shadowing.html");
        QCOMPARE(post.fields.value(shadowing ? QStringLiteral("UserName") : QStringLiteral("login")),
                 QStringLiteral("ann lee"));
        QCOMPARE(post.fields.value(shadowing ? QStringLiteral("Password") : QStringLiteral("pwd")),
                 QStringLiteral("pa ss"));
        // The "Signed in" title shows that the browser loaded the server's answer to the post.
        QTRY_COMPARE(run.browser->Page()->title(), QStringLiteral("Signed in"));
    } else {
        // A submitted form would load its answer.
        QSignalSpy loads(run.browser->Page(), &QWebEnginePage::loadStarted);
        // wait returns false when no load starts within 500 ms.
        QVERIFY(!loads.wait(500));
        QVERIFY(m_server.Posts().empty());
        // On these pages inputs 1 and 2 hold the user and the password.
        QCOMPARE(InputValues(run.browser->Page()).mid(1, 2), (QStringList { "ann lee", "pa ss" }));
    }
}

void TestAutoFill::valuesArriveAsDataNeverAsScript()
{
    // Contains a literal backslash and "u0041", which must arrive as those six characters and not
    // as "A".
    const QString user = QStringLiteral("</script>\"'\\u0041");
    const Run run
        = Fill({ user, kHostilePassword, m_server.Url(QStringLiteral("loginform.html")).toString() }, false);
    QVERIFY(run.result && run.result->filled);
    QWebEnginePage* page = run.browser->Page();
    const QStringList values = InputValues(page);
    QCOMPARE(values.value(1), user);
    // A text box drops line breaks from any value it is given, typed or set.
    const QString boxed = QString(kHostilePassword).remove(QLatin1Char('\n'));
    QCOMPARE(values.value(2), boxed);
    // Nothing of the values ran, in the page's world or in the fill's own.
    QCOMPARE(Evaluate(page, QStringLiteral("typeof window.pwned")).toString(), QStringLiteral("undefined"));
    QCOMPARE(
        Evaluate(page, QStringLiteral("typeof window.pwned"), QWebEngineScript::ApplicationWorld).toString(),
        QStringLiteral("undefined"));

    // Posted, the server gets exactly the same characters.
    QVERIFY(Evaluate(page, QStringLiteral("HTMLFormElement.prototype.submit.call(document.forms[1]); true"))
                .toBool());
    QTRY_COMPARE(m_server.Posts().size(), std::size_t(1));
    QCOMPARE(m_server.Posts().front().fields.value(QStringLiteral("pwd")), boxed);
}

void TestAutoFill::fillsTheMainFrameAfterARedirect()
{
    const Run run = Fill({ QStringLiteral("ann"), QStringLiteral("pw"),
                           m_server.Url(QStringLiteral("redirect/loginform.html")).toString() },
                         true);
    QVERIFY(run.result && run.result->filled);
    // Index 1 matches loginform.html's layout, reached through the redirect.
    QCOMPARE(run.result->userInput, 1);
    QTRY_COMPARE(m_server.Posts().size(), std::size_t(1));
    QCOMPARE(m_server.Posts().front().fields.value(QStringLiteral("login")), QStringLiteral("ann"));
    // The address ends in /submit once the browser has followed the form's action.
    QTRY_VERIFY(run.browser->AddressText().endsWith(QLatin1String("/submit")));
}

void TestAutoFill::neverFillsOtherFrames()
{
    const Run run = Fill({ QStringLiteral("ann"), QStringLiteral("pw"),
                           m_server.Url(QStringLiteral("frames.html")).toString() },
                         true);
    QVERIFY(run.result && run.result->filled);
    // Only the main frame is searched, and frames.html itself has no inputs to fill.
    QCOMPARE(run.result->userInput, -1);
    QCOMPARE(run.result->passwordInput, -1);
    QCOMPARE(run.result->submittedForm, -1);
    QWebEnginePage* page = run.browser->Page();
    // Waits until the frame has finished loading, so its inputs exist before they are read.
    QTRY_COMPARE(Evaluate(page, QStringLiteral("frames[0].document.readyState")).toString(),
                 QStringLiteral("complete"));
    QCOMPARE(Evaluate(page,
                      QStringLiteral("Array.from(frames[0].document.getElementsByTagName('input'))"
                                     ".map(function (e) { return e.value; }).join('|')"))
                 .toString(),
             QStringLiteral("|||Sign in"));
    QVERIFY(m_server.Posts().empty());
}

void TestAutoFill::pagesHearTheTyping()
{
    const Run run = Fill(
        { QStringLiteral("ann"), QString(), m_server.Url(QStringLiteral("events.html")).toString() }, false);
    QVERIFY(run.result && run.result->filled);
    // The page's input listener records the value at once; the change listener sets the title
    // later, hence QTRY.
    QCOMPARE(Evaluate(run.browser->Page(), QStringLiteral("window.heard")).toString(),
             QStringLiteral("input ann"));
    QTRY_COMPARE(run.browser->Page()->title(), QStringLiteral("change ann"));
}

void TestAutoFill::refusesAddressesThatAreNotWeb_data()
{
    QTest::addColumn<QString>("address");
    // For each of these addresses, Start returns null and no window opens.
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("data") << "data:text/html,<form name=loginform>";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("ftp") << "ftp://files.example.com/";
    QTest::newRow("empty") << "";
}

void TestAutoFill::refusesAddressesThatAreNotWeb()
{
    QFETCH(QString, address);
    QVERIFY(!CAutoFill::Start({ QStringLiteral("ann"), QStringLiteral("pw"), address }, true, nullptr));
    // A refusal still shows exactly one failure message.
    QCOMPARE(Messages(), QStringList { QStringLiteral("Autofill failed") });
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<CAutoFillBrowser*>(window)); // nothing opened
}

void TestAutoFill::aPageThatNeverAnswersFailsInTime()
{
    // A short limit makes the hanging page fail after about 1.5 s.
    CAutoFill::SetLoadTimeLimit(1500ms);
    // The event loop keeps turning while the page does not come.
    int ticks = 0;
    // The timer fires every 20 ms; at least 20 ticks shows the event loop was not blocked during
    // the wait.
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    const Run run = Fill(
        { QStringLiteral("ann"), QStringLiteral("pw"), m_server.Url(QStringLiteral("hang")).toString() },
        true, 15000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(run.result && !run.result->filled);
    QVERIFY2(elapsed >= 1500, qPrintable(QString::number(elapsed)));
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    // Exactly one request reached the server, so the fill did not retry.
    QCOMPARE(m_server.HangingRequests(), 1);
    QCOMPARE(Messages(), QStringList { QStringLiteral("Autofill failed") });
    QVERIFY(run.browser && run.browser->isVisible()); // the window stays for the user
}

void TestAutoFill::aPageThatFailsToLoadFails()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    // Opening and closing a listener leaves a port where the connection is refused.
    closed.close(); // nobody listens there now
    const Run run = Fill({ QStringLiteral("ann"), QStringLiteral("pw"),
                           QStringLiteral("http://127.0.0.1:%1/login").arg(port) },
                         true);
    QVERIFY(run.result && !run.result->filled);
    QCOMPARE(Messages(), QStringList { QStringLiteral("Autofill failed") });
    QVERIFY(run.browser && run.browser->isVisible());
}

void TestAutoFill::closingTheWindowEndsQuietly()
{
    // Started directly so the window can be closed while the page is still loading.
    CAutoFill* job = CAutoFill::Start(
        { QStringLiteral("ann"), QStringLiteral("pw"), m_server.Url(QStringLiteral("hang")).toString() },
        true, nullptr);
    QVERIFY(job);
    std::optional<AutoFillResult> result;
    connect(job, &CAutoFill::Finished, [&result](const AutoFillResult& r) { result = r; });
    // Waits until the request reaches the server, so the close happens mid-load.
    QTRY_COMPARE(m_server.HangingRequests() > 0, true);
    job->Browser()->close();
    QTRY_VERIFY(result.has_value());
    QVERIFY(!result->filled);
    // A window closed by the user ends unfilled but shows no failure message.
    QVERIFY(Messages().isEmpty());
}

// QTEST_MAIN builds the application object that the widgets and web pages need.
QTEST_MAIN(TestAutoFill)
#include "TestAutoFill.moc"
