/*
 * Runs the main view's Options command end to end against a test server. Each test signs in a real
 * session, runs the command, and fills the modal options sheet from a polling timer. It then
 * checks the user's APPPREFTABLE row, the application lock, the search mask and the list model.
 * initTestCase builds one safe with one account for all the tests, and returns early when no
 * server is configured. init resets the preference columns and drops the stored column layouts, so
 * tests do not see each other's choices. cleanup removes any chooser hooks a test installed.
 */
#include "../app/AppTestSupport.h"
#include "SignedInSession.h"
#include "TestServer.h"
#include "app/MainFrame.h"
#include "platform/StyleChoosers.h"
#include "storage/AppPrefs.h"
#include "workspace/ApplicationLock.h"
#include "workspace/PrefSettingPP1.h"
#include "workspace/PrefSettingPP4.h"
#include "workspace/PrefSettingPS.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

// The main view's Options command on the test server: what the sheet changes
// reaches the server, the lock, the search and the list.
namespace {

// Master password, account name and password, shared by the safe's creation and by every sign-in.
const std::string kMaster = "Options master 2024";
const std::string kUser = "opuser";
const std::string kPassword = "Op-Pass-2024";

using Command = CTessarinDesktopView::Command;

// Runs the Options command; `act` fills the sheet in, then OK is pressed.
void RunOptions(CTessarinDesktopView& view, const std::function<void(CPrefSettingPS&)>& act)
{
    // Set only once the sheet has been filled in and OK pressed. The check at the end fails if the
    // sheet never appeared while the command ran.
    bool answered = false;
    QTimer answer;
    // The command runs the sheet modally, so the sheet can only be reached from events handled
    // inside that loop; the timer polls every 20 ms.
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* sheet = qobject_cast<CPrefSettingPS*>(QApplication::activeModalWidget());
        // Ignores ticks until the active modal widget is the options sheet and it is visible.
        if (!sheet || !sheet->isVisible())
            return;
        // Stops first, so the sheet is filled in and confirmed only once.
        answer.stop();
        answered = true;
        act(*sheet);
        sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // If OK left the sheet open, for example because a value was refused, reject() closes it
        // so the command can return.
        if (sheet->isVisible())
            sheet->reject();
    });
    answer.start();
    view.RunCommand(Command::Options);
    QVERIFY(answered);
}

// Finds a child by object name; it returns null when the name or the type does not match.
template<typename Widget> Widget* Child(QWidget& parent, const char* name)
{
    return parent.findChild<Widget*>(QLatin1String(name));
}

} // namespace

class TestOptionsCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    QTemporaryDir m_config;
    // Stays null when no server is configured. init then stops each test before anything uses it.
    std::unique_ptr<TestSafe> m_safe;
    std::string m_userId;

    // Reads one column of this user's preference row. The column name is pasted into the SQL, so
    // callers pass fixed names only.
    int64_t Pref(const std::string& column)
    {
        return m_safe->QueryInt("SELECT " + column + " FROM APPPREFTABLE WHERE USERID = ?", { m_userId });
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void securityChoicesAreStoredAndApplied();
    void columnChoicesRebuildTheListOnlyWhenChanged();
    void fontAndColourAreStored();
};

void TestOptionsCommand::initTestCase()
{
    UsePrivateSettings(m_settings);
    // Points the desktop config folder at the temporary directory before any session starts.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    if (!TestServer::IsConfigured())
        return;
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
    m_safe->AddGroup("Alpha");
    m_userId = m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha" });
}

void TestOptionsCommand::init()
{
    TESSARIN_REQUIRE_SERVER();
    // The UPDATE has no WHERE, so every preference row in the safe returns to these values before
    // each test.
    m_safe->Exec("UPDATE APPPREFTABLE SET AUTOLOCK = 1, SLEEPMINUTES = 60, MAXSLEEPMINUTES = 60, "
                 "AUTOSUBMIT = 0, SEARCHCOLUMN = 0, ROWCOLOR = 16777215");
    // Without stored layouts, each session starts from the default column layout.
    m_safe->Exec("DELETE FROM COLUMNINFOTABLE");
}

void TestOptionsCommand::cleanup()
{
    // Empty hooks undo the choosers installed by fontAndColourAreStored.
    SetStyleChooserHooks({});
}

void TestOptionsCommand::securityChoicesAreStoredAndApplied()
{
    SignedInSession session(kUser, kPassword, kMaster);
    QVERIFY(session.Started());
    CTessarinDesktopView& view = session.View();
    // The reset state locks on screen lock, so the first run below turns that off.
    QVERIFY(view.Lock().LocksOnScreenLock());
    RunOptions(view, [](CPrefSettingPS& sheet) {
        Child<QLineEdit>(sheet, "sleepMinutesEdit")->setText(QStringLiteral("5"));
        Child<QCheckBox>(sheet, "autoSubmitBox")->setChecked(true);
        Child<QRadioButton>(sheet, "searchFirstFieldButton")->setChecked(true);
        Child<QCheckBox>(sheet, "screenLockBox")->setChecked(false);
    });
    // Five minutes reaches both the server and the lock timer: 5 × 60000 = 300000 ms.
    QCOMPARE(Pref("SLEEPMINUTES"), 5);
    QCOMPARE(Pref("AUTOSUBMIT"), 1);
    QCOMPARE(Pref("SEARCHCOLUMN"), 1);
    QCOMPARE(view.Lock().TimerInterval(), 5 * 60000);
    QVERIFY(view.Lock().IsTimerRunning());
    // The first-field radio button is stored as SEARCHCOLUMN 1 and gives the view the
    // first-field-only mask.
    QCOMPARE(view.GetSearchFieldMask(), CSearchFilter::kFirstFieldOnly);
    QVERIFY(!view.Lock().LocksOnScreenLock());
    // The screen-lock choice is also read back through the lock's static accessor, apart from the
    // running lock.
    QVERIFY(!CApplicationLock::StoredLockOnScreenLock());

    // The second run starts from the state the first run left.
    RunOptions(view, [](CPrefSettingPS& sheet) {
        Child<QCheckBox>(sheet, "autoLockBox")->setChecked(false);
        Child<QCheckBox>(sheet, "screenLockBox")->setChecked(true);
    });
    QCOMPARE(Pref("AUTOLOCK"), 0);
    // Turning auto-lock off stops the running timer as well as storing 0.
    QVERIFY(!view.Lock().IsTimerRunning());
    QVERIFY(view.Lock().LocksOnScreenLock());
    QVERIFY(CApplicationLock::StoredLockOnScreenLock());
}

void TestOptionsCommand::columnChoicesRebuildTheListOnlyWhenChanged()
{
    SignedInSession session(kUser, kPassword, kMaster);
    QVERIFY(session.Started());
    CTessarinDesktopView& view = session.View();
    QCOMPARE(view.GetCurrentType(), ALL_ITEMS_UID);
    QSignalSpy resets(view.ListModel(), &QAbstractItemModel::modelReset);
    QSignalSpy columns(view.ListModel(), &QAbstractItemModel::columnsRemoved);
    // Pressing OK with nothing changed must neither reset the model nor remove a column.
    RunOptions(view, [](CPrefSettingPS&) {});
    QCOMPARE(resets.count() + columns.count(), 0);

    const int shown = view.ListModel()->columnCount();
    // Unticking entry 2 removes one column. SectionOf(2) then reports -1, because entry 2 has no
    // section.
    RunOptions(view, [](CPrefSettingPS& sheet) { sheet.ColumnsPage()->ColumnBox(2)->setChecked(false); });
    QCOMPARE(view.ListModel()->columnCount(), shown - 1);
    QVERIFY(!view.CurrentColumnLayout().At(2).visible);
    QCOMPARE(view.ListModel()->SectionOf(2), -1);
    // All types: the user's own layout, stored at once (visible flag in the upper half).
    QCOMPARE(m_safe->QueryInt("SELECT COLUMN2 DIV 65536 FROM COLUMNINFOTABLE WHERE USERID = ?", { m_userId }),
             0);
}

void TestOptionsCommand::fontAndColourAreStored()
{
    StyleChooserHooks hooks;
    // The hooks stand in for the font and colour dialogs, so the choices are fixed and need no
    // user.
    hooks.chooseFont = [](QWidget*, const QFont&) -> std::optional<QFont> {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(17);
        font.setItalic(true);
        return font;
    };
    hooks.chooseColour
        = [](QWidget*, const QColor&) -> std::optional<QColor> { return QColor(0x12, 0x34, 0x56); };
    SetStyleChooserHooks(hooks);
    SignedInSession session(kUser, kPassword, kMaster);
    QVERIFY(session.Started());
    CTessarinDesktopView& view = session.View();
    // Both calls get a null parent, which the hooks ignore.
    QVERIFY(view.ChooseListFont(nullptr));
    QVERIFY(view.ChooseRowColour(nullptr));
    // The stored value keeps red in the low byte: QColor(0x12, 0x34, 0x56) is stored as 0x563412.
    QCOMPARE(Pref("ROWCOLOR"), 0x563412);
    QCOMPARE(view.ListView()->palette().color(QPalette::Base), QColor(0x12, 0x34, 0x56));
    QCOMPARE(view.ListFont().pixelSize(), 17);
    QVERIFY(view.ListFont().italic());
    QCOMPARE(
        m_safe->QueryRows("SELECT FONTNAME FROM APPPREFTABLE WHERE USERID = ?", { m_userId }).at(0).at(0),
        std::string("DejaVu Sans"));
    // Signed in again, the list shows them.
    session.Close();
    // A new session has to read the font and colour back from the server.
    SignedInSession again(kUser, kPassword, kMaster);
    QVERIFY(again.Started());
    QCOMPARE(again.View().ListFont().pixelSize(), 17);
    QCOMPARE(again.View().RowColour(), QColor(0x12, 0x34, 0x56));
}

QTEST_MAIN(TestOptionsCommand)
#include "TestOptionsCommand.moc"
