// The Options sheet's "Security" page on the test server: what it opens with,
// what it stores itself in the user's preferences and the autostart folder,
// and what it leaves for the sheet's caller.

#include "../app/AppTestSupport.h"
#include "FakeOptionsTarget.h"
#include "model/User.h"
#include "platform/Autostart.h"
#include "storage/AppPrefs.h"
#include "storage/UserStore.h"
#include "workspace/PrefSettingPP1.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

namespace {

// The one account in the safe, created in initTestCase and used by every test.
const std::string kAccount = "optuser";
const std::string kPassword = "Opt-Pass-1";
const std::string kMaster = "options master";

// Returns an empty array when the file is missing or unreadable, so a missing entry compares equal
// to an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPrefSettingPP1 : public QObject
{
    Q_OBJECT

private:
    // A missing control stops the whole run with its name instead of letting a null pointer be
    // used.
    template<typename T> static T* control(CPrefSettingPP1& page, const char* name)
    {
        T* found = page.findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // Reads one column of this account's preference row; the column name is pasted into the SQL.
    int64_t stored(const char* column)
    {
        return m_safe->QueryInt(std::string("SELECT ") + column + " FROM APPPREFTABLE WHERE USERID = ?",
                                { m_userId });
    }

    // The UPDATE covers every row. Reloading the preference manager afterwards makes a page built
    // next see the new values.
    void setStored(const std::string& assignments)
    {
        m_safe->Exec("UPDATE APPPREFTABLE SET " + assignments);
        QVERIFY(CAppPrefMgr::GetInstance()->LoadPreferences(m_user));
    }

    QTemporaryDir m_config;
    QTemporaryDir m_settings;
    std::unique_ptr<TestSafe> m_safe;
    std::string m_userId;
    CUserList m_users;
    // Points into m_users, so it stays valid only while that list is not reloaded.
    CUserItem* m_user = nullptr;
    // Records what the page asks of its caller; the tests check clipboardTimers, minimiseToTray
    // and Untouched().
    FakeOptionsTarget m_target;

private slots:
    void initTestCase()
    {
        // Before anything asks for the desktop's folders.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // The private settings are in place before the server check, so a skipped run still writes
        // nothing real.
        UsePrivateSettings(m_settings);
        TESSARIN_REQUIRE_SERVER();
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
        m_userId = m_safe->AddAccount(kAccount, kPassword);
        // Zero means the shared sign-in succeeded; the page relies on it when it reads and stores
        // preferences.
        QCOMPARE(SignInShared(kAccount, kPassword, kMaster), 0);
        QVERIFY(LoadUsers(m_users));
        m_user = m_users.FindUserById(m_userId);
        QVERIFY(m_user);
    }

    void init()
    {
        // Resets only the clipboard and minimise columns that the page stores itself.
        setStored("CLEARCLIPBOARDONEXIT = 0, CLEARCLIPBOARDTIMER = 0, MINIMISETOSYSTRAY = 0");
        // Each test starts without an autostart entry, and removing it must succeed.
        QVERIFY(CAutostart().Unregister());
        // A fresh target, so calls recorded by one test do not carry into the next.
        m_target = FakeOptionsTarget();
    }

    void texts()
    {
        CPrefSettingPP1 page(m_target, m_user, SecurityOptions {});
        const std::vector<std::pair<const char*, const char*>> expected {
            { "autoLockBox", "&Auto-lock the application if inactive for:" },
            { "autoSubmitBox", "Auto-Submit Web Logins" },
            { "searchFirstFieldButton", "Search in Field 1" },
            { "searchAllFieldsButton", "Search in All Fields" },
            { "clearOnExitBox", "On Exit" },
            { "clearAfterBox", "After" },
            { "minimizeToTrayButton", "Minimize to System Tray" },
            { "minimizeToTaskBarButton", "Minimize to Task Bar" },
            { "startUpBox", "Run Tessarin on start up" },
            { "screenLockBox", "Lock when the screen locks or the computer sleeps" },
        };
        // QAbstractButton covers both the check boxes and the radio buttons, so one table checks
        // them all.
        for (const auto& [name, text] : expected)
            QCOMPARE(control<QAbstractButton>(page, name)->text(), QString::fromLatin1(text));
        QCOMPARE(control<QLabel>(page, "sleepMinutesLabel")->text(), QStringLiteral("&Minutes"));
        QCOMPARE(control<QLabel>(page, "clearAfterLabel")->text(), QStringLiteral("Minutes"));
        QCOMPARE(control<QGroupBox>(page, "searchGroup")->title(), QStringLiteral("Search Options"));
        QCOMPARE(control<QGroupBox>(page, "clipboardGroup")->title(), QStringLiteral("Clear clipboard"));
        QCOMPARE(control<QGroupBox>(page, "minimizeGroup")->title(), QStringLiteral("Minimize Options"));
    }

    // A user without a password has nothing to lock with: no auto-lock controls,
    // and whatever minutes they hold are not checked.
    void autoLockControlsOnlyWithAPassword_data()
    {
        QTest::addColumn<bool>("showAutoLock");
        QTest::newRow("with a password") << true;
        QTest::newRow("without a password") << false;
    }
    void autoLockControlsOnlyWithAPassword()
    {
        QFETCH(bool, showAutoLock);
        SecurityOptions options;
        options.showAutoLock = showAutoLock;
        // 45 is above the maximum of 30. It is refused with a password, but accepted when the
        // auto-lock controls are hidden, because the minutes are then not checked.
        options.maxSleepMinutes = 30;
        options.sleepMinutes = 45;
        CPrefSettingPP1 page(m_target, m_user, options);
        for (const char* name : { "autoLockBox", "sleepMinutesEdit", "sleepMinutesLabel" })
            QCOMPARE(control<QWidget>(page, name)->isHidden(), !showAutoLock);
        // Auto-submit stays visible either way; only the three auto-lock controls depend on the
        // flag.
        QVERIFY(!control<QWidget>(page, "autoSubmitBox")->isHidden());
        QCOMPARE(page.MinutesAccepted(), !showAutoLock);
    }

    void minutesRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the maximum") << "30" << true;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("above the maximum") << "45" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("empty") << "" << false;
    }
    // The field accepts 1 up to maxSleepMinutes. A refused entry stays in the field, but Options()
    // keeps the opening 20; typing "45" still yields 20.
    void minutesRange()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        SecurityOptions options;
        options.maxSleepMinutes = 30;
        options.sleepMinutes = 20;
        CPrefSettingPP1 page(m_target, m_user, options);
        QLineEdit* field = page.MinutesField();
        field->clear();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed);
        QCOMPARE(page.MinutesAccepted(), accepted);
        QCOMPARE(page.Options().sleepMinutes, accepted ? typed.toInt() : 20);
    }

    void lettersCannotBeTyped()
    {
        CPrefSettingPP1 page(m_target, m_user, SecurityOptions {});
        page.MinutesField()->clear();
        // Only digits get into the field: "1a-5 " leaves "15".
        QTest::keyClicks(page.MinutesField(), QStringLiteral("1a-5 "));
        QCOMPARE(page.MinutesField()->text(), QStringLiteral("15"));
    }

    // The caller's values come from the options and go back through Options();
    // the page stores none of them.
    void callerValuesRoundTrip()
    {
        SecurityOptions options;
        options.autoLock = true;
        options.sleepMinutes = 25;
        options.maxSleepMinutes = 40;
        options.autoSubmit = false;
        options.searchFirstFieldOnly = true;
        options.lockOnScreenLock = false;
        // Read before the page is built, to show that Apply stores nothing for the caller's
        // values.
        const int64_t autoLockBefore = stored("AUTOLOCK");
        CPrefSettingPP1 page(m_target, m_user, options);
        QVERIFY(control<QCheckBox>(page, "autoLockBox")->isChecked());
        QCOMPARE(page.MinutesField()->text(), QStringLiteral("25"));
        QVERIFY(control<QRadioButton>(page, "searchFirstFieldButton")->isChecked());
        // Right after opening, Options() returns exactly what was passed in.
        QCOMPARE(page.Options(), options);

        control<QCheckBox>(page, "autoLockBox")->click();
        page.MinutesField()->setText(QStringLiteral("40"));
        control<QCheckBox>(page, "autoSubmitBox")->click();
        control<QRadioButton>(page, "searchAllFieldsButton")->click();
        control<QCheckBox>(page, "screenLockBox")->click();
        // After Apply, the changed values are read back only through Options().
        page.Apply();
        SecurityOptions expected = options;
        expected.autoLock = false;
        expected.sleepMinutes = 40;
        expected.autoSubmit = true;
        expected.searchFirstFieldOnly = false;
        expected.lockOnScreenLock = true;
        QCOMPARE(page.Options(), expected);
        QCOMPARE(stored("AUTOLOCK"), autoLockBefore);
    }

    void opensWithTheStoredPreferences_data()
    {
        QTest::addColumn<int>("timer");
        QTest::addColumn<bool>("onExit");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("minutes");
        // When the timer is 0, After opens unticked and the spin box shows 1, not 0.
        QTest::newRow("timer off") << 0 << false << false << false << 1;
        // A stored timer of 15 ticks After and puts 15 in the spin box.
        QTest::newRow("after 15 minutes") << 15 << true << true << true << 15;
        QTest::newRow("after 1 minute") << 1 << false << true << true << 1;
    }
    void opensWithTheStoredPreferences()
    {
        QFETCH(int, timer);
        QFETCH(bool, onExit);
        QFETCH(bool, tray);
        QFETCH(bool, after);
        QFETCH(int, minutes);
        setStored("CLEARCLIPBOARDTIMER = " + std::to_string(timer) + ", CLEARCLIPBOARDONEXIT = "
                  + std::to_string(onExit) + ", MINIMISETOSYSTRAY = " + std::to_string(tray));
        CPrefSettingPP1 page(m_target, m_user, SecurityOptions {});
        QCOMPARE(control<QCheckBox>(page, "clearOnExitBox")->isChecked(), onExit);
        QCOMPARE(control<QCheckBox>(page, "clearAfterBox")->isChecked(), after);
        // With After unticked, the spin box stays disabled at its minimum.
        QCOMPARE(control<QSpinBox>(page, "clearAfterSpin")->value(), minutes);
        QCOMPARE(control<QSpinBox>(page, "clearAfterSpin")->isEnabled(), after);
        QCOMPARE(control<QRadioButton>(page, "minimizeToTrayButton")->isChecked(), tray);
        QCOMPARE(control<QRadioButton>(page, "minimizeToTaskBarButton")->isChecked(), !tray);

        // The spin box follows the tick.
        control<QCheckBox>(page, "clearAfterBox")->click();
        QCOMPARE(control<QSpinBox>(page, "clearAfterSpin")->isEnabled(), !after);
    }

    void storesClipboardAndMinimiseChoices_data()
    {
        QTest::addColumn<int>("timerBefore");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("onExit");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<int>("timerStored");
        // With After unticked, 0 is stored even though the spin box shows 15. When After is
        // ticked, the spin box's minutes are stored.
        QTest::newRow("After unticked") << 15 << false << 15 << true << false << 0;
        QTest::newRow("After ticked with 15") << 0 << true << 15 << false << true << 15;
        QTest::newRow("other minutes") << 15 << true << 7 << true << true << 7;
    }
    void storesClipboardAndMinimiseChoices()
    {
        QFETCH(int, timerBefore);
        QFETCH(bool, after);
        QFETCH(int, minutes);
        QFETCH(bool, onExit);
        QFETCH(bool, tray);
        QFETCH(int, timerStored);
        setStored("CLEARCLIPBOARDTIMER = " + std::to_string(timerBefore));
        CPrefSettingPP1 page(m_target, m_user, SecurityOptions {});
        auto* afterBox = control<QCheckBox>(page, "clearAfterBox");
        // Clicks only when the state differs, so the spin box is enabled or disabled the same way
        // a user's click would do it.
        if (afterBox->isChecked() != after)
            afterBox->click();
        control<QSpinBox>(page, "clearAfterSpin")->setValue(minutes);
        control<QCheckBox>(page, "clearOnExitBox")->setChecked(onExit);
        control<QRadioButton>(page, tray ? "minimizeToTrayButton" : "minimizeToTaskBarButton")->click();
        // Nothing reaches the caller before Apply.
        QVERIFY(m_target.Untouched());

        page.Apply();
        QCOMPARE(stored("CLEARCLIPBOARDTIMER"), int64_t(timerStored));
        QCOMPARE(stored("CLEARCLIPBOARDONEXIT"), int64_t(onExit));
        QCOMPARE(stored("MINIMISETOSYSTRAY"), int64_t(tray));
        // The target gets one call with both the tick and the minutes. In the first row that is
        // {false, 15}, while 0 is stored.
        QCOMPARE(m_target.clipboardTimers, (std::vector<std::pair<bool, int>> { { after, minutes } }));
        QCOMPARE(m_target.minimiseToTray, std::vector<bool> { tray });
        const auto prefs = CAppPrefMgr::GetInstance();
        // The preference manager holds the same choices as the server row after Apply.
        QCOMPARE(prefs->GetClearClipboardTimer(), (ClipboardTimer { after, minutes }));
        QCOMPARE(prefs->GetClearClipboardOnExit(), onExit);
        QCOMPARE(prefs->GetMinimiseToSysTray(), tray);
    }

    // Only a click on the box changes the entry: opening and applying leave
    // whatever is there, even another program's entry.
    void startUpEntry_data()
    {
        QTest::addColumn<QString>("before"); // the program of the entry there; empty: none
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("tickedAtOpen");
        QTest::addColumn<QString>("after");
        // The entry this program would register for itself.
        const QString self = CAutostart::ProgramPath();
        const QString other = QStringLiteral("/opt/elsewhere/tessarin");
        QTest::newRow("none, untouched") << QString() << 0 << false << QString();
        QTest::newRow("ours, untouched") << self << 0 << true << self;
        QTest::newRow("another program's, untouched") << other << 0 << false << other;
        QTest::newRow("none, ticked") << QString() << 1 << false << self;
        QTest::newRow("another program's, ticked") << other << 1 << false << self;
        QTest::newRow("ours, unticked") << self << 1 << true << QString();
        // Unticking and ticking again leaves our entry. Because after equals before, the file must
        // also be byte-identical.
        QTest::newRow("ours, unticked and ticked again") << self << 2 << true << self;
        QTest::newRow("none, ticked and unticked again") << QString() << 2 << false << QString();
    }
    void startUpEntry()
    {
        QFETCH(QString, before);
        QFETCH(int, clicks);
        QFETCH(bool, tickedAtOpen);
        QFETCH(QString, after);
        CAutostart autostart;
        // The entry lives under the temporary config home set in initTestCase, so the real
        // autostart folder is never touched.
        QVERIFY(autostart.FilePath().startsWith(m_config.path() + QStringLiteral("/autostart/")));
        if (!before.isEmpty())
            QVERIFY(autostart.Register(before));
        const QByteArray bytesBefore = fileBytes(autostart.FilePath());

        CPrefSettingPP1 page(m_target, m_user, SecurityOptions {});
        auto* box = control<QCheckBox>(page, "startUpBox");
        // The box opens ticked only for this program's own entry; another program's entry opens
        // unticked.
        QCOMPARE(box->isChecked(), tickedAtOpen);
        for (int i = 0; i < clicks; ++i)
            box->click();
        page.Apply();

        // The file exists exactly when an entry is expected afterwards.
        QCOMPARE(QFile::exists(autostart.FilePath()), !after.isEmpty());
        if (!after.isEmpty())
            QVERIFY(autostart.IsRegistered(after));
        // An entry that should be unchanged must keep its bytes, which also covers another
        // program's entry.
        if (after == before)
            QCOMPARE(fileBytes(autostart.FilePath()), bytesBefore);
    }

    void anyChangeIsSignalled()
    {
        CPrefSettingPP1 page(m_target, m_user, SecurityOptions {});
        QSignalSpy changed(&page, &CPrefSettingPP1::Changed);
        QCOMPARE(changed.count(), 0);
        // Every button on the page, radio buttons included, must emit Changed when clicked; the
        // failure names the button.
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
            const int before = changed.count();
            button->click();
            QVERIFY2(changed.count() > before, qPrintable(button->objectName()));
        }
        int before = changed.count();
        // Editing the minutes field counts as a change.
        page.MinutesField()->setText(QStringLiteral("12"));
        QVERIFY(changed.count() > before);
        before = changed.count();
        // So does stepping the clipboard spin box.
        control<QSpinBox>(page, "clearAfterSpin")->stepUp();
        QVERIFY(changed.count() > before);
    }
};

QTEST_MAIN(TestPrefSettingPP1)
#include "TestPrefSettingPP1.moc"
