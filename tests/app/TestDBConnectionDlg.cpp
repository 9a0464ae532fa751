/*
 * Qt Test suite for the sign-in dialog CDBConnectionDlg. It drives the dialog through child
 * widgets found by object name and checks its texts, defaults, remembered settings, refusal of
 * blank fields, the port editor, successful and failing sign-ins, reconnect mode and cancelling.
 * DialogDriver does the lookups and filling, and PressOk clicks OK and then polls IsAttempting
 * until the attempt is over. Before each test the private settings file is removed and a fresh
 * ScopedMessages captures the dialog's message requests. Tests that need a database start with
 * TESSARIN_REQUIRE_SERVER; the others use a local QTcpServer that accepts but never answers, which
 * keeps an attempt running.
 */
#include "AppTestSupport.h"
#include "app/DBConnectionDlg.h"
#include "app/PortEdit.h"
#include "platform/AppStyle.h"
#include "security/StoredForms.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The five texts Fill writes into the dialog. An empty master is passed through as a real value,
// which means no master password.
struct Entries
{
    QString host, port, user, password, master;
};

// Holds a reference to the dialog, so the dialog must outlive it. Every lookup goes by object name
// and the result is used without a null check, so renaming a widget in the dialog crashes these
// tests instead of failing them.
class DialogDriver
{
public:
    explicit DialogDriver(CDBConnectionDlg& dialog)
        : m_dialog(dialog)
    {
    }
    // findChild searches all descendants, so the entries may sit inside nested layouts or panels.
    QLineEdit* Edit(const char* name) { return m_dialog.findChild<QLineEdit*>(QLatin1String(name)); }
    // CPortEdit is a composite: it has its own inner QLineEdit, which the failure test looks for
    // when the port gets the focus.
    CPortEdit* Port() { return m_dialog.findChild<CPortEdit*>(QStringLiteral("portEdit")); }
    // Both buttons come from the single "buttonBox", so the dialog's OK and Cancel must be
    // standard buttons of that box.
    QPushButton* Ok()
    {
        return m_dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok);
    }
    QPushButton* Cancel()
    {
        return m_dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Cancel);
    }
    // The panel that shows "Connecting to server..." and a marquee while an attempt runs.
    QWidget* Busy() { return m_dialog.findChild<QWidget*>(QStringLiteral("busyPanel")); }

    // Overwrites every entry, so an empty field in entries clears the text already shown in the
    // dialog.
    void Fill(const Entries& entries)
    {
        Edit("hostEdit")->setText(entries.host);
        Port()->setText(entries.port);
        // The user entry is skipped when it is read-only, so in reconnect mode the account given
        // to SetReconnectMode stays even when entries.user is empty.
        if (!Edit("userEdit")->isReadOnly())
            Edit("userEdit")->setText(entries.user);
        Edit("passwordEdit")->setText(entries.password);
        Edit("masterEdit")->setText(entries.master);
    }
    // Presses OK and waits until the attempt (if one started) has ended.
    void PressOk()
    {
        QTest::mouseClick(Ok(), Qt::LeftButton);
        // Polls the event loop for up to 20 s. When validation refused the entries no attempt
        // began, so this passes at once.
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog.IsAttempting(), 20000);
    }

private:
    CDBConnectionDlg& m_dialog;
};

// Host and port of the configured test server. The user is passed on verbatim, so " ann" with a
// leading space also tests trimming.
Entries goodEntries(const QString& user, const QString& password, const QString& master)
{
    return { QStringLiteral("127.0.0.1"), QString::number(TestServer::Port()), user, password, master };
}

} // namespace

class TestDBConnectionDlg : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase and cleanupTestCase run once for the suite; init and cleanup run around every
    // test function and around every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Each _data slot adds rows, and its test runs once per row with the values read by QFETCH.
    void opensWithTextsDefaultsAndRememberedValues();
    void freshDialogOffersOnlyRealValues();
    void blankFieldsAreRefusedWithoutIcon_data();
    void blankFieldsAreRefusedWithoutIcon();
    void portArrowsWrapAround();
    void portTakesDigitsOnly();
    void signInSucceeds();
    void inputsAreDisabledWhileAttempting();
    void failuresShowTheirMessageAndKeepTheDialogOpen_data();
    void failuresShowTheirMessageAndKeepTheDialogOpen();
    void reconnectModeKeepsTheAccountReadOnly();
    void emptyMasterPasswordRemovesTheRememberedOne();
    void cancelEndsWithCancel();
    void cancelDuringAnAttemptEndsTheDialogAtOnce_data();
    void cancelDuringAnAttemptEndsTheDialogAtOnce();
    void screenshots();

private:
    // Kept alive for the whole run so the private settings file inside it stays valid.
    std::unique_ptr<QTemporaryDir> m_settingsFolder;
    // Path returned by UsePrivateSettings; init deletes this file so each test begins with nothing
    // remembered.
    QString m_settingsFile;
    // Null when no server is configured, which is why cleanupTestCase checks it first.
    std::unique_ptr<TestSafe> m_safe;
    // Recreated for every test, so Texts() and Requests() hold only the messages of the current
    // test.
    std::unique_ptr<ScopedMessages> m_messages;
    bool m_safeReplaced = false; // a test put another safe in the suite's place
};

void TestDBConnectionDlg::initTestCase()
{
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    m_settingsFile = UsePrivateSettings(*m_settingsFolder);
    if (TestServer::IsConfigured()) {
        // Suite safe: master password "Safe Key" and account ann/ann-pw. The success and failure
        // rows depend on these exact values.
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { "Safe Key", {} });
        m_safe->AddAccount("ann", "ann-pw");
        // A server account that was given nothing of the safe.
        m_safe->Admin().Execute("DROP USER IF EXISTS 'stranger'@'%'");
        // The DROP runs first, so a leftover 'stranger' from an earlier run does not make CREATE
        // USER fail.
        m_safe->Admin().Execute("CREATE USER 'stranger'@'%' IDENTIFIED BY 'stranger-pw'");
    }
}

void TestDBConnectionDlg::cleanupTestCase()
{
    if (m_safe)
        m_safe->Admin().Execute("DROP USER IF EXISTS 'stranger'@'%'");
}

void TestDBConnectionDlg::init()
{
    // With the file gone, a test can check CRegistry().Exists() to prove that the dialog saved
    // nothing.
    QFile::remove(m_settingsFile);
    m_messages = std::make_unique<ScopedMessages>();
}

void TestDBConnectionDlg::cleanup()
{
    // The capture of the finished test is released before the next init makes a new one.
    m_messages.reset();
    // std::exchange reads and clears the flag in one step. The suite safe is rebuilt with the same
    // key and account as initTestCase, and this still runs when a test returned early on a failed
    // check.
    if (std::exchange(m_safeReplaced, false)) {
        m_safe->Recreate({ "Safe Key", {} });
        m_safe->AddAccount("ann", "ann-pw");
    }
}

void TestDBConnectionDlg::opensWithTextsDefaultsAndRememberedValues()
{
    {
        // The writer is scoped so it is gone before the dialog is constructed and reads the
        // settings.
        CRegistry settings;
        settings.WriteString(QStringLiteral("Host Name"), QStringLiteral("db.example.org"));
        settings.WriteString(QStringLiteral("Port"), QStringLiteral("3399"));
        settings.WriteString(QStringLiteral("Username"), QStringLiteral("ann"));
        // The master password is stored as encrypted binary, and the dialog must show it decrypted
        // in masterEdit.
        settings.WriteBinary(QStringLiteral("Master Password"),
                             QByteArray::fromStdString(StoredSecretCipher().EncryptText("Safe Key")));
    }
    CDBConnectionDlg dialog;
    DialogDriver driver(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Welcome to Tessarin Enterprise"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("hostLabel"))->text(),
             QStringLiteral("Server IP/Hostname:"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("portLabel"))->text(), QStringLiteral("Port:"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("userLabel"))->text(),
             QStringLiteral("Tessarin Username:"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("passwordLabel"))->text(),
             QStringLiteral("Tessarin User Password:"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("masterLabel"))->text(),
             QStringLiteral("Tessarin Master Password:"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("busyLabel"))->text(),
             QStringLiteral("Connecting to server..."));
    QCOMPARE(driver.Port()->text(), QStringLiteral("3399"));
    QCOMPARE(driver.Edit("hostEdit")->text(), QStringLiteral("db.example.org"));
    QCOMPARE(driver.Edit("userEdit")->text(), QStringLiteral("ann"));
    QCOMPARE(driver.Edit("masterEdit")->text(), QStringLiteral("Safe Key"));
    // The user password is never remembered; it is the one entry left empty.
    QVERIFY(driver.Edit("passwordEdit")->text().isEmpty());
    QCOMPARE(driver.Edit("passwordEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(driver.Edit("masterEdit")->echoMode(), QLineEdit::Password);
    // isVisible is false for any widget until its window is shown, so the visibility checks come
    // after show().
    dialog.show();
    QVERIFY(!driver.Busy()->isVisible());
    QVERIFY(!driver.Edit("userEdit")->isReadOnly());
    QCOMPARE(dialog.focusWidget(), driver.Edit("passwordEdit")); // the one entry not kept
}

void TestDBConnectionDlg::freshDialogOffersOnlyRealValues()
{
    CDBConnectionDlg dialog;
    DialogDriver driver(dialog);
    // With no settings the port defaults to 3306, and the host is empty and gets the focus.
    // Compare the previous test, where the password entry gets it.
    QCOMPARE(driver.Port()->text(), QStringLiteral("3306"));
    // An empty host shows no grey example that could pass for a value.
    QVERIFY(driver.Edit("hostEdit")->text().isEmpty());
    QVERIFY(driver.Edit("hostEdit")->placeholderText().isEmpty());
    QCOMPARE(dialog.focusWidget(), driver.Edit("hostEdit"));
}

// Each row leaves exactly one field blank. The host " " and the user "  " show that
// whitespace-only text counts as blank.
void TestDBConnectionDlg::blankFieldsAreRefusedWithoutIcon_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message");
    QTest::newRow("port") << "db"
                          << ""
                          << "ann"
                          << "The Server port cannot be blank.";
    QTest::newRow("host") << " "
                          << "3306"
                          << "ann"
                          << "The Server host name cannot be blank.";
    QTest::newRow("user") << "db"
                          << "3306"
                          << "  "
                          << "Username cannot be blank.";
}

void TestDBConnectionDlg::blankFieldsAreRefusedWithoutIcon()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(QString, message);
    CDBConnectionDlg dialog;
    dialog.show();
    DialogDriver driver(dialog);
    driver.Fill({ host, port, user, QStringLiteral("pw"), QString() });
    driver.PressOk();
    // Exactly one message with MessageIcon::None, not an error icon, for a blank field.
    QCOMPARE((*m_messages)->Texts(), QStringList { message });
    QCOMPARE((*m_messages)->Requests().back().icon, MessageIcon::None);
    QVERIFY(dialog.isVisible());
    // LastResult stays -1 when no attempt ran; a successful sign-in sets it to 0.
    QCOMPARE(dialog.LastResult(), -1); // no attempt was made
    QVERIFY(!CRegistry().Exists());
}

// The port steps by one (3306 Up gives 3307) and wraps at the ends: Up on 65535 gives 1, Down on 1
// gives 65535, and Down on 0 also gives 65535.
void TestDBConnectionDlg::portArrowsWrapAround()
{
    CDBConnectionDlg dialog;
    dialog.show();
    CPortEdit* port = DialogDriver(dialog).Port();
    port->setText(QStringLiteral("65535"));
    QTest::keyClick(port, Qt::Key_Up);
    QCOMPARE(port->text(), QStringLiteral("1"));
    QTest::keyClick(port, Qt::Key_Down);
    QCOMPARE(port->text(), QStringLiteral("65535"));
    port->setText(QStringLiteral("0"));
    QTest::keyClick(port, Qt::Key_Down);
    QCOMPARE(port->text(), QStringLiteral("65535"));
    port->setText(QStringLiteral("3306"));
    QTest::keyClick(port, Qt::Key_Up);
    QCOMPARE(port->text(), QStringLiteral("3307"));
}

void TestDBConnectionDlg::portTakesDigitsOnly()
{
    CDBConnectionDlg dialog;
    dialog.show();
    CPortEdit* port = DialogDriver(dialog).Port();
    port->setText(QString());
    port->setFocus();
    // Letters and '-' are dropped as they are typed, so "33a0-6" leaves "3306".
    QTest::keyClicks(port, QStringLiteral("33a0-6"));
    QCOMPARE(port->text(), QStringLiteral("3306"));
    port->setText(QStringLiteral("6553"));
    QTest::keyClick(port, Qt::Key_End);
    QTest::keyClicks(port, QStringLiteral("6"));
    // The 6 is refused because 65536 is above the 65535 limit, while the 5 that follows makes
    // 65535 and is kept.
    QCOMPARE(port->text(), QStringLiteral("6553")); // 65536 is no port
    QTest::keyClicks(port, QStringLiteral("5"));
    QCOMPARE(port->text(), QStringLiteral("65535"));
}

// On success there is no message, the result is Accepted with LastResult 0, and host, port and
// username are saved. The user " ann" comes back trimmed to "ann".
void TestDBConnectionDlg::signInSucceeds()
{
    TESSARIN_REQUIRE_SERVER();
    CDBConnectionDlg dialog;
    dialog.show();
    DialogDriver driver(dialog);
    driver.Fill(goodEntries(QStringLiteral(" ann"), QStringLiteral("ann-pw"), QStringLiteral("Safe Key")));
    driver.PressOk();
    QVERIFY((*m_messages)->Texts().isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.LastResult(), 0);
    QCOMPARE(dialog.EnteredUserName(), QStringLiteral("ann"));
    const CRegistry settings;
    QCOMPARE(settings.ReadString(QStringLiteral("Username")).value_or(QString()), QStringLiteral("ann"));
    QCOMPARE(settings.ReadString(QStringLiteral("Host Name")).value_or(QString()),
             QStringLiteral("127.0.0.1"));
    QCOMPARE(settings.ReadString(QStringLiteral("Port")).value_or(QString()),
             QString::number(TestServer::Port()));
}

void TestDBConnectionDlg::inputsAreDisabledWhileAttempting()
{
    // A server that accepts the connection but never answers keeps the attempt
    // running until the connect timeout.
    QTcpServer silent;
    // Port 0 asks the system for any free port; serverPort() gives the one it chose.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    CDBConnectionDlg dialog;
    dialog.show();
    DialogDriver driver(dialog);
    driver.Fill({ QStringLiteral("127.0.0.1"), QString::number(silent.serverPort()), QStringLiteral("ann"),
                  QStringLiteral("pw"), QString() });
    QTest::mouseClick(driver.Ok(), Qt::LeftButton);
    // Checked right after the click, which shows that the attempt runs without blocking the click.
    QVERIFY(dialog.IsAttempting());
    QVERIFY(driver.Busy()->isVisible());
    QCOMPARE(dialog.findChild<QProgressBar*>(QStringLiteral("busyBar"))->maximum(), 0); // a running marquee
    // Every entry and the OK button are disabled, so nothing can be changed while the attempt
    // runs.
    for (const char* name : { "hostEdit", "userEdit", "passwordEdit", "masterEdit" })
        QVERIFY2(!driver.Edit(name)->isEnabled(), name);
    QVERIFY(!driver.Port()->isEnabled());
    QVERIFY(!driver.Ok()->isEnabled());
    // OK again does not start a second attempt.
    dialog.accept();
    // The server hangs up: the attempt ends with a message.
    QTRY_VERIFY(silent.hasPendingConnections());
    // Aborting each accepted connection makes the client see a hang-up, so the attempt fails now
    // instead of waiting for the connect timeout.
    while (QTcpSocket* connection = silent.nextPendingConnection())
        connection->abort();
    // A longer wait than PressOk's 20 s, for a slow failure path.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsAttempting(), 30000);
    QVERIFY(!driver.Busy()->isVisible());
    QVERIFY(driver.Edit("hostEdit")->isEnabled());
    QVERIFY(driver.Ok()->isEnabled());
    // One message for the failed attempt, and the dialog stays open with its inputs enabled again.
    QCOMPARE((*m_messages)->Texts().size(), 1);
    QVERIFY(dialog.isVisible());
}

// One row per failure kind. "details" is the second text of the message, and "focus" is the object
// name of the entry the dialog sends the user back to. The wrong master row differs from the real
// key only in the case of one letter.
void TestDBConnectionDlg::failuresShowTheirMessageAndKeepTheDialogOpen_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("stoppedServer");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details"); // %port is the port tried
    QTest::addColumn<QString>("focus"); // the entry to correct, its text selected
    QTest::newRow("wrong password")
        << "127.0.0.1" << false << "ann"
        << "nope"
        << "Safe Key"
        << "Invalid login credentials."
        << "The server at 127.0.0.1:%port refused the account ann with this password."
        << "passwordEdit";
    QTest::newRow("unknown account")
        << "127.0.0.1" << false << "nobody"
        << "ann-pw"
        << "Safe Key"
        << "Invalid login credentials."
        << "The server at 127.0.0.1:%port refused the account nobody with this password."
        << "passwordEdit";
    QTest::newRow("account without the safe")
        << "127.0.0.1" << false << "stranger"
        << "stranger-pw"
        << "Safe Key"
        << "Access denied to Tessarin Enterprise database."
        << "The server at 127.0.0.1:%port does not let the account stranger "
           "use the safe."
        << "userEdit";
    QTest::newRow("wrong master password") << "127.0.0.1" << false << "ann"
                                           << "ann-pw"
                                           << "Safe key"
                                           << "Invalid Master Password."
                                           << "The master password does not open the safe at 127.0.0.1:%port."
                                           << "masterEdit";
    // A host name under .invalid never resolves, which gives the unknown host case without the
    // network.
    QTest::newRow("unknown host") << "no-such-host.invalid" << false << "ann"
                                  << "ann-pw"
                                  << "Safe Key"
                                  << "Invalid server details."
                                  << "The host name no-such-host.invalid is not known."
                                  << "hostEdit";
    QTest::newRow("stopped server or wrong port") << "127.0.0.1" << true << "ann"
                                                  << "ann-pw"
                                                  << "Safe Key"
                                                  << "Invalid server details."
                                                  << "No server answers at 127.0.0.1:%port."
                                                  << "portEdit";
}

void TestDBConnectionDlg::failuresShowTheirMessageAndKeepTheDialogOpen()
{
    TESSARIN_REQUIRE_SERVER();
    QFETCH(QString, host);
    QFETCH(bool, stoppedServer);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, master);
    QFETCH(QString, message);
    QFETCH(QString, details);
    QFETCH(QString, focus);
    QString port = QString::number(TestServer::Port());
    if (stoppedServer) {
        // The probe takes a free port and closes when this block ends, leaving a port that nothing
        // listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = QString::number(probe.serverPort());
    }
    CDBConnectionDlg dialog;
    dialog.show();
    // Waits until the window is on screen before the focus and selection checks further down.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    DialogDriver driver(dialog);
    driver.Fill({ host, port, user, password, master });
    driver.PressOk();
    QCOMPARE((*m_messages)->Texts(), QStringList { message });
    QCOMPARE((*m_messages)->Requests().back().icon, MessageIcon::Error);
    // replace changes the fetched copy in place, so "%port" becomes the port that was actually
    // tried.
    QCOMPARE((*m_messages)->Requests().back().details, details.replace(QStringLiteral("%port"), port));
    QVERIFY(dialog.isVisible());
    QVERIFY(driver.Edit("passwordEdit")->isEnabled());
    // A failed attempt saves nothing, just as in the blank field test.
    QVERIFY(!CRegistry().Exists());

    // The focus is back on the entry to correct, its text selected for typing
    // over, and Return means OK again.
    QWidget* focused = dialog.focusWidget();
    QVERIFY(focused);
    // For the port row the focus widget is the CPortEdit itself, which is not a QLineEdit, so the
    // next lines look for its inner line edit.
    QCOMPARE(focused->objectName(), focus);
    auto* edit = qobject_cast<QLineEdit*>(focused);
    if (!edit)
        edit = focused->findChild<QLineEdit*>(); // the port's own line
    QVERIFY(edit);
    QVERIFY(!edit->text().isEmpty());
    // The whole text is selected, so the user can type straight over it.
    QCOMPARE(edit->selectedText(), edit->text());
    QVERIFY(driver.Ok()->isDefault());

    // The user corrects the entries and presses Return in the same dialog.
    driver.Fill(goodEntries(QStringLiteral("ann"), QStringLiteral("ann-pw"), QStringLiteral("Safe Key")));
    // Return in the focused entry triggers the default button, OK, and the corrected sign-in is
    // accepted and saved.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsAttempting(), 20000);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(CRegistry().Exists());
}

void TestDBConnectionDlg::reconnectModeKeepsTheAccountReadOnly()
{
    TESSARIN_REQUIRE_SERVER();
    {
        CRegistry settings;
        // A remembered username that reconnect mode must override.
        settings.WriteString(QStringLiteral("Username"), QStringLiteral("someone-else"));
    }
    CDBConnectionDlg dialog;
    dialog.SetReconnectMode(QStringLiteral("ann"));
    dialog.show();
    DialogDriver driver(dialog);
    QVERIFY(dialog.IsReconnectMode());
    QCOMPARE(driver.Edit("userEdit")->text(), QStringLiteral("ann"));
    QVERIFY(driver.Edit("userEdit")->isReadOnly());
    driver.Edit("userEdit")->setFocus();
    // Typing into the read-only entry leaves "ann" unchanged.
    QTest::keyClicks(driver.Edit("userEdit"), QStringLiteral("x"));
    QCOMPARE(driver.Edit("userEdit")->text(), QStringLiteral("ann"));

    // goodEntries is given an empty user, but Fill skips the read-only entry, so the sign-in goes
    // out as ann.
    driver.Fill(goodEntries(QString(), QStringLiteral("ann-pw"), QStringLiteral("Safe Key")));
    driver.PressOk();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The saved username is the reconnect account, not the old "someone-else".
    QCOMPARE(CRegistry().ReadString(QStringLiteral("Username")).value_or(QString()), QStringLiteral("ann"));
}

void TestDBConnectionDlg::emptyMasterPasswordRemovesTheRememberedOne()
{
    TESSARIN_REQUIRE_SERVER();
    // Set before the safe is replaced, so cleanup restores the suite safe even if a check below
    // fails.
    m_safeReplaced = true;
    // Takes the suite safe's place on the server, as the flag above records.
    TestSafe plain; // a safe without master password
    plain.AddAccount("bob", "bob-pw");
    {
        CRegistry settings;
        settings.WriteBinary(QStringLiteral("Master Password"),
                             QByteArray::fromStdString(StoredSecretCipher().EncryptText("old")));
    }
    CDBConnectionDlg dialog;
    dialog.show();
    DialogDriver driver(dialog);
    // The remembered master "old" is shown, and Fill then clears it.
    QCOMPARE(driver.Edit("masterEdit")->text(), QStringLiteral("old"));
    driver.Fill(goodEntries(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString()));
    driver.PressOk();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // A successful sign-in with an empty master deletes the remembered one instead of saving an
    // empty value.
    QVERIFY(!CRegistry().ReadBinary(QStringLiteral("Master Password")).has_value());
    QCOMPARE(CRegistry().ReadString(QStringLiteral("Username")).value_or(QString()), QStringLiteral("bob"));
}

void TestDBConnectionDlg::cancelEndsWithCancel()
{
    CDBConnectionDlg dialog;
    dialog.show();
    // Escape rejects and hides the dialog without writing any settings.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!CRegistry().Exists());
}

void TestDBConnectionDlg::cancelDuringAnAttemptEndsTheDialogAtOnce_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<QString>("how");
    // Six rows: start-up and reconnect mode, each ended by the Cancel button, Escape or close().
    for (const bool reconnect : { false, true }) {
        const char* mode = reconnect ? "reconnect" : "start-up";
        for (const char* how : { "Cancel", "Escape", "close" })
            QTest::addRow("%s, %s", mode, how) << reconnect << QString::fromLatin1(how);
    }
}

void TestDBConnectionDlg::cancelDuringAnAttemptEndsTheDialogAtOnce()
{
    QFETCH(bool, reconnect);
    QFETCH(QString, how);
    // A server that accepts the connection but never answers: the attempt runs
    // until the connect timeout unless the server hangs up.
    QTcpServer silent;
    // Same silent server as above; it holds the attempt open until the test aborts the connection.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    CDBConnectionDlg dialog;
    if (reconnect)
        dialog.SetReconnectMode(QStringLiteral("ann"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    DialogDriver driver(dialog);
    driver.Fill({ QStringLiteral("127.0.0.1"), QString::number(silent.serverPort()), QStringLiteral("ann"),
                  QStringLiteral("pw"), QString() });
    QTest::mouseClick(driver.Ok(), Qt::LeftButton);
    QTRY_VERIFY(silent.hasPendingConnections()); // the connect is under way

    if (how == QLatin1String("Cancel"))
        QTest::mouseClick(driver.Cancel(), Qt::LeftButton);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    // All three ways reject and hide the dialog while the attempt is still running.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.IsAttempting()); // ended without waiting for the attempt

    // The abandoned attempt ends later, quietly.
    while (QTcpSocket* connection = silent.nextPendingConnection())
        connection->abort();
    // Once the server hangs up the abandoned attempt finishes, shows no message, and does not
    // change the Rejected result or show the dialog again.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsAttempting(), 30000);
    QVERIFY((*m_messages)->Texts().isEmpty());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Not a check: with TESSARIN_SCREENSHOT_DIR set, the dialog is saved as the user
// first sees it and in reconnect mode, for people to look at (run it under
// xvfb-run with QT_QPA_PLATFORM=xcb to see the desktop's fonts).
void TestDBConnectionDlg::screenshots()
{
    // An empty or unset variable skips the test, so normal runs never write files.
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the sign-in dialog");
    // Applies the application's own style, so the images match what users see.
    ApplyApplicationStyle(*qApp);
    // Pairs of reconnect flag and file base name.
    const std::pair<bool, const char*> shots[] = { { false, "sign-in" }, { true, "sign-in-reconnect" } };
    for (const auto& [reconnect, name] : shots) {
        CDBConnectionDlg dialog;
        if (reconnect)
            dialog.SetReconnectMode(QStringLiteral("alice"));
        // In reconnect mode Fill skips the read-only user, which keeps "alice" from
        // SetReconnectMode.
        DialogDriver driver(dialog);
        driver.Fill({ QStringLiteral("127.0.0.1"), QStringLiteral("3306"), QStringLiteral("alice"),
                      QStringLiteral("secret"), QStringLiteral("master") });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Gives the event loop 100 ms after the window is exposed before the widget is grabbed.
        QTest::qWait(100);
        // save returns false if the folder cannot be written to, and that fails the test.
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name))));
    }
}

QTEST_MAIN(TestDBConnectionDlg)
#include "TestDBConnectionDlg.moc"
