// The Options sheet on the test server: its pages and buttons, when Apply is
// offered, the minutes check that holds back every page, and the pages
// applied together by Apply and OK.

#include "../app/AppTestSupport.h"
#include "FakeOptionsTarget.h"
#include "model/User.h"
#include "platform/AppStyle.h"
#include "platform/Autostart.h"
#include "platform/EditingDialogs.h"
#include "resources/Resources.h"
#include "storage/AppPrefs.h"
#include "storage/UserStore.h"
#include "workspace/PrefSettingPP1.h"
#include "workspace/PrefSettingPP4.h"
#include "workspace/PrefSettingPS.h"
#include "workspace/PrefSettingPp3.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

// Lets QSignalSpy hold the Applied signal's SecurityOptions argument in a QVariant and lets
// value<SecurityOptions>() read it back; qRegisterMetaType in initTestCase adds the run-time
// registration that queued signal arguments need.
Q_DECLARE_METATYPE(SecurityOptions)

namespace {

// The one account every test signs in as; initTestCase creates it with kPassword and opens the
// shared safe with kMaster.
const std::string kAccount = "sheetuser";
const std::string kPassword = "Sheet-Pass-1";
const std::string kMaster = "sheet master";

// Takes the first QDialogButtonBox under the sheet and returns its button for the given standard
// role; the tests reach Apply through sheet.ApplyButton() instead.
QPushButton* button(CPrefSettingPS& sheet, QDialogButtonBox::StandardButton which)
{
    return sheet.findChild<QDialogButtonBox*>()->button(which);
}

// Finds the tab widget by its object name "pages", so renaming that object in the sheet breaks
// every test that calls this.
QTabWidget* tabs(CPrefSettingPS& sheet)
{
    return sheet.findChild<QTabWidget*>(QStringLiteral("pages"));
}

} // namespace

// Every test builds its own sheet over the same signed-in user and the fake target. init puts the
// stored preferences, the autostart entry and the fake back to a known state before each test, so
// no test sees another's applied values.
class TestPrefSettingPS : public QObject
{
    Q_OBJECT

private:
    // Reads the clipboard-clearing minutes straight from the database row of the test user. This
    // shows what Apply or OK wrote, not what the preference manager holds in memory.
    int64_t storedTimer()
    {
        return m_safe->QueryInt("SELECT CLEARCLIPBOARDTIMER FROM APPPREFTABLE WHERE USERID = ?",
                                { m_userId });
    }

    // The UPDATE sets the given columns on every row of APPPREFTABLE. Reloading afterwards makes
    // the manager's copy, and so GetMaxSleepMinutes in callerOptions, match the table.
    void setStored(const std::string& assignments)
    {
        m_safe->Exec("UPDATE APPPREFTABLE SET " + assignments);
        QVERIFY(CAppPrefMgr::GetInstance()->LoadPreferences(m_user));
    }

    // The caller's values as the main view fills them in.
    SecurityOptions callerOptions(int sleepMinutes = 10)
    {
        SecurityOptions options;
        options.autoLock = true;
        options.sleepMinutes = sleepMinutes;
        // Taken from the manager, so after setStored("MAXSLEEPMINUTES = 30") this is 30 and 45
        // minutes lies beyond it.
        options.maxSleepMinutes = CAppPrefMgr::GetInstance()->GetMaxSleepMinutes();
        return options;
    }

    // Temporary folders live as long as the test object. The first stands in for the desktop
    // configuration home, the second for the application's settings.
    QTemporaryDir m_config;
    QTemporaryDir m_settings;
    std::unique_ptr<TestSafe> m_safe;
    std::string m_userId;
    CUserList m_users;
    // Points into m_users, so it stays valid only while m_users is neither reloaded nor destroyed.
    CUserItem* m_user = nullptr;
    // Records every call the sheet makes on the main view. It also answers the font and colour
    // choosers with nextFont and nextColour.
    FakeOptionsTarget m_target;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<SecurityOptions>();
        // Before anything asks for the desktop's folders.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        UsePrivateSettings(m_settings);
        TESSARIN_REQUIRE_SERVER();
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
        m_userId = m_safe->AddAccount(kAccount, kPassword);
        // SignInShared returns 0 on success. The sheets read and write preferences for the user
        // loaded just below.
        QCOMPARE(SignInShared(kAccount, kPassword, kMaster), 0);
        QVERIFY(LoadUsers(m_users));
        m_user = m_users.FindUserById(m_userId);
        QVERIFY(m_user);
    }

    void init()
    {
        // Clipboard clearing and tray off, with a stored timer of 0. A maximum of 60 lets
        // callerOptions' default of 10 minutes pass the minutes check.
        setStored("CLEARCLIPBOARDONEXIT = 0, CLEARCLIPBOARDTIMER = 0, MINIMISETOSYSTRAY = 0, "
                  "MAXSLEEPMINUTES = 60");
        // With no start-up entry, cancelAppliesNothing can check that no entry file was written.
        QVERIFY(CAutostart().Unregister());
        // A fresh fake has no recorded calls and no pending chooser answers, so font and colour
        // choices count as cancelled unless a test sets nextFont or nextColour.
        m_target = FakeOptionsTarget();
        m_target.font = QFont(QStringLiteral("DejaVu Sans"), 10);
        m_target.colour = QColor(230, 240, 255);
    }

    void pagesAndButtons()
    {
        CPrefSettingPS sheet(m_target, m_user, callerOptions());
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Options"));
        QVERIFY(!sheet.windowIcon().isNull());
        // QIcon has no equality, so the two icons are compared as 32-pixel images.
        QCOMPARE(sheet.windowIcon().pixmap(32).toImage(), ApplicationIcon().pixmap(32).toImage());
        QTabWidget* pages = tabs(sheet);
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QStringLiteral("Security"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Format"));
        QCOMPARE(pages->tabText(2), QStringLiteral("Show Column"));
        QCOMPARE(pages->widget(0), sheet.SecurityPage());
        QCOMPARE(pages->widget(1), sheet.FormatPage());
        QCOMPARE(pages->widget(2), sheet.ColumnsPage());
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(button(sheet, QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(button(sheet, QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
        QCOMPARE(sheet.ApplyButton()->text(), QStringLiteral("Apply"));
        QVERIFY(!sheet.ApplyButton()->isEnabled());
        // It changes no item of the safe: a reload need not wait for it.
        QVERIFY(!IsEditingDialog(&sheet));
    }

    // Any control of any page offers Apply; Apply applies and takes the offer back.
    void applyFollowsChanges_data()
    {
        // Each row names a child widget by its object name. The test picks how to change it from
        // its type: line edit, spin box or button.
        QTest::addColumn<QString>("control");
        QTest::newRow("auto-lock") << "autoLockBox";
        QTest::newRow("minutes") << "sleepMinutesEdit";
        QTest::newRow("auto-submit") << "autoSubmitBox";
        QTest::newRow("search") << "searchFirstFieldButton";
        QTest::newRow("clear on exit") << "clearOnExitBox";
        QTest::newRow("clear after") << "clearAfterBox";
        QTest::newRow("clear after minutes") << "clearAfterSpin";
        QTest::newRow("minimise") << "minimizeToTrayButton";
        QTest::newRow("start up") << "startUpBox";
        QTest::newRow("screen lock") << "screenLockBox";
        QTest::newRow("list font") << "fontButton";
        QTest::newRow("row colour") << "colourButton";
        QTest::newRow("a column") << "column6Box";
    }
    void applyFollowsChanges()
    {
        QFETCH(QString, control);
        // Pending answers, so the font and colour rows count as a choice made. Without them those
        // rows would offer no Apply, as cancelledChoiceOffersNoApply shows.
        m_target.nextFont = QFont(QStringLiteral("DejaVu Serif"), 12);
        m_target.nextColour = QColor(Qt::yellow);
        CPrefSettingPS sheet(m_target, m_user, callerOptions());
        QSignalSpy applied(&sheet, &CPrefSettingPS::Applied);
        QWidget* widget = sheet.findChild<QWidget*>(control);
        QVERIFY(widget);
        QVERIFY(!sheet.ApplyButton()->isEnabled());
        // Backspace at the end of "10" leaves "1", a change that still passes the check. A spin
        // box steps up one, and any other widget is clicked as a button.
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->stepUp();
        else
            qobject_cast<QAbstractButton*>(widget)->click();
        QVERIFY(sheet.ApplyButton()->isEnabled());

        sheet.ApplyButton()->click();
        QVERIFY(!sheet.ApplyButton()->isEnabled());
        QCOMPARE(applied.count(), 1);
        // The one emission carries the same options that Options() returns after Apply.
        QCOMPARE(applied.front().front().value<SecurityOptions>(), sheet.Options());
    }

    void cancelledChoiceOffersNoApply()
    {
        CPrefSettingPS sheet(m_target, m_user, callerOptions());
        sheet.FormatPage()->FontButton()->click();
        sheet.FormatPage()->ColourButton()->click();
        // Each chooser was asked once. Both came back with no choice, so nothing counts as
        // changed.
        QCOMPARE(m_target.fontChoices + m_target.colourChoices, 2);
        QVERIFY(!sheet.ApplyButton()->isEnabled());
    }

    // Minutes above the maximum hold back every page, whichever page is up,
    // until they are corrected.
    void minutesAboveTheMaximumApplyNothing_data()
    {
        // True presses OK and false presses Apply. Both must refuse in the same way.
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Apply") << false;
    }
    void minutesAboveTheMaximumApplyNothing()
    {
        QFETCH(bool, ok);
        // Maximum 30, so the 45 typed below is out of range and 30 is the highest value accepted.
        setStored("MAXSLEEPMINUTES = 30");
        ScopedMessages messages;
        CPrefSettingPS sheet(m_target, m_user, callerOptions());
        QSignalSpy applied(&sheet, &CPrefSettingPS::Applied);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QLineEdit* minutes = sheet.SecurityPage()->MinutesField();
        minutes->setText(QStringLiteral("45"));
        // Changes on the other two pages, and then the Columns page is brought up. This shows the
        // check holds back these pages as well, whichever page is current.
        sheet.findChild<QCheckBox*>(QStringLiteral("clearAfterBox"))->click();
        sheet.findChild<QSpinBox*>(QStringLiteral("clearAfterSpin"))->setValue(15);
        sheet.ColumnsPage()->ColumnBox(4)->click();
        tabs(sheet)->setCurrentWidget(sheet.ColumnsPage());
        QPushButton* pressed = ok ? button(sheet, QDialogButtonBox::Ok) : sheet.ApplyButton();
        pressed->click();

        QCOMPARE(messages->Texts(), QStringList { "Please enter an integer between 1 and 30." });
        QCOMPARE(messages->Requests().front().icon, MessageIcon::Warning);
        QVERIFY(sheet.isVisible());
        // QDialog's result stays at its default, Rejected, because OK did not accept.
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        // The sheet goes back to the Security page, gives the field focus and selects the rejected
        // text so it can be retyped. QTRY waits because focus follows window activation.
        QCOMPARE(tabs(sheet)->currentWidget(), sheet.SecurityPage());
        QTRY_VERIFY(minutes->hasFocus());
        QCOMPARE(minutes->selectedText(), QStringLiteral("45"));
        // The fake saw no call and the database still holds 0: no page was applied.
        QVERIFY(m_target.Untouched());
        QCOMPARE(storedTimer(), int64_t(0));
        QCOMPARE(applied.count(), 0);
        QVERIFY(sheet.ApplyButton()->isEnabled());

        // 30 equals the maximum and passes. The same button is pressed again.
        minutes->setText(QStringLiteral("30"));
        pressed->click();
        QCOMPARE(messages->Texts().size(), 1);
        QCOMPARE(applied.count(), 1);
        QCOMPARE(sheet.Options().sleepMinutes, 30);
        // The other pages' changes, held back before, now land: timer 15 in the database, one
        // clipboard call (on, 15) and one layout with column 4 hidden.
        QCOMPARE(storedTimer(), int64_t(15));
        QCOMPARE(m_target.clipboardTimers, (std::vector<std::pair<bool, int>> { { true, 15 } }));
        QCOMPARE(m_target.appliedLayouts.size(), std::size_t(1));
        QVERIFY(!m_target.appliedLayouts.front().At(4).visible);
        // OK closes the sheet as Accepted, while Apply leaves it open and takes back the offer.
        if (ok) {
            QVERIFY(!sheet.isVisible());
            QCOMPARE(sheet.result(), int(QDialog::Accepted));
        } else {
            QVERIFY(sheet.isVisible());
            QVERIFY(!sheet.ApplyButton()->isEnabled());
        }
    }

    // Without auto-lock controls (a user without a password) the minutes the
    // caller gave are not the user's to correct.
    void hiddenMinutesAreNotChecked()
    {
        setStored("MAXSLEEPMINUTES = 30");
        ScopedMessages messages;
        // 45 minutes against a maximum of 30, with the auto-lock controls hidden. OK accepts with
        // no message and hands the caller's options back as they came.
        SecurityOptions options = callerOptions(45);
        options.showAutoLock = false;
        CPrefSettingPS sheet(m_target, m_user, options);
        sheet.show();
        button(sheet, QDialogButtonBox::Ok)->click();
        QVERIFY(messages->Texts().isEmpty());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(sheet.Options(), options);
    }

    // OK applies every page even without a change; the start-up entry is left
    // as it is because its box was not clicked.
    void okAppliesEveryPage_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("no entry") << false;
        QTest::newRow("an entry") << true;
    }
    void okAppliesEveryPage()
    {
        QFETCH(bool, registered);
        CAutostart autostart;
        // The entry is registered before the sheet opens, so the test checks that OK leaves it in
        // either state.
        if (registered)
            QVERIFY(autostart.Register(CAutostart::ProgramPath()));
        CPrefSettingPS sheet(m_target, m_user, callerOptions());
        sheet.show();
        button(sheet, QDialogButtonBox::Ok)->click();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(autostart.IsRegistered(CAutostart::ProgramPath()), registered);
        // With the stored timer of 0 from init, the page hands the target clearing off and 1
        // minute.
        QCOMPARE(m_target.clipboardTimers, (std::vector<std::pair<bool, int>> { { false, 1 } }));
        QCOMPARE(m_target.minimiseToTray, std::vector<bool> { false });
        // No column box changed, so no layout reaches the target, even though the other pages are
        // applied.
        QVERIFY(m_target.appliedLayouts.empty());
        QCOMPARE(sheet.Options(), callerOptions());
    }

    void cancelAppliesNothing()
    {
        CPrefSettingPS sheet(m_target, m_user, callerOptions());
        sheet.show();
        // Changes on all three pages, then Cancel: no target call, the timer still 0 and no
        // start-up file.
        sheet.findChild<QCheckBox*>(QStringLiteral("clearAfterBox"))->click();
        sheet.findChild<QCheckBox*>(QStringLiteral("startUpBox"))->click();
        sheet.ColumnsPage()->ColumnBox(2)->click();
        button(sheet, QDialogButtonBox::Cancel)->click();
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QVERIFY(m_target.Untouched());
        QCOMPARE(storedTimer(), int64_t(0));
        QVERIFY(!QFile::exists(CAutostart().FilePath()));
    }

    // Not a check: with TESSARIN_SCREENSHOT_DIR set, each page is saved for a look.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the sheet");
        ApplyApplicationStyle(*qApp);
        // Stored values that turn on the clear-after controls, so they show enabled in the
        // picture.
        setStored("CLEARCLIPBOARDTIMER = 15, CLEARCLIPBOARDONEXIT = 1");
        // Ten column labels, some of them empty; column 6 is hidden so the Columns page shows a
        // cleared box.
        m_target.labels = { "Bank", "Account", "PIN", "", "", "", "", "", "", "Date Mod" };
        m_target.layout.SetVisible(6, false);
        CPrefSettingPS sheet(m_target, m_user, callerOptions());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const std::pair<QWidget*, const char*> pages[] = {
            { sheet.SecurityPage(), "options-security.png" },
            { sheet.FormatPage(), "options-format.png" },
            { sheet.ColumnsPage(), "options-columns.png" },
        };
        for (const auto& [page, name] : pages) {
            tabs(sheet)->setCurrentWidget(page);
            // A short wait so the new tab paints before grab() captures the sheet.
            QTest::qWait(50);
            QVERIFY(sheet.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
        }
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. The moc include supplies
// the Q_OBJECT code of a class declared in a .cpp file.
QTEST_MAIN(TestPrefSettingPS)
#include "TestPrefSettingPS.moc"
