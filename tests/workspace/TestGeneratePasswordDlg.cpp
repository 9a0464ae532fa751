/*
 * Drives the Generate Password dialog through its named child widgets and checks four things:
 * which character-class boxes it ticks and enables, how its strength meter tracks the settings,
 * the ten sorted passwords it lists, and the one password it returns. Each test first puts a flag
 * value into the preference cache with Remember and then builds the dialog, which opens with those
 * flags. cleanup clears the cache so that no value carries into the next test. A fixed draw source
 * makes the generated text predictable where exact passwords are compared. Only
 * flagsStoredForTheUser reaches the test server, and it is skipped when no server is configured.
 */
#include "../app/AppTestSupport.h"
#include "ItemStoreFixture.h"
#include "app/PasswordStrengthMeter.h"
#include "model/Cp1252.h"
#include "platform/AppStyle.h"
#include "security/PasswordGenerator.h"
#include "security/PasswordStrength.h"
#include "storage/AppPrefs.h"
#include "workspace/GeneratePasswordDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <optional>

namespace {

// The dialog's check boxes, in flag order.
struct Boxes
{
    // Each box is looked up by object name, and every named box must exist, because Ticked and the
    // tests call through these pointers without checking them.
    QCheckBox* lower;
    QCheckBox* upper;
    QCheckBox* digits;
    QCheckBox* symbols;
    QCheckBox* extended;
    QCheckBox* pronounceable;

    explicit Boxes(const QDialog& dialog)
        : lower(find(dialog, "lowerCheck"))
        , upper(find(dialog, "upperCheck"))
        , digits(find(dialog, "digitsCheck"))
        , symbols(find(dialog, "symbolsCheck"))
        , extended(find(dialog, "extendedCheck"))
        , pronounceable(find(dialog, "pronounceableCheck"))
    {
    }

    // The ticked boxes as flags, and the state of "Pronounceable" as text.
    unsigned Ticked() const
    {
        // Box i sets bit 1 << i, in the order listed: lower 1, upper 2, digits 4, symbols 8,
        // extended 16, pronounceable 32. For example, lower and pronounceable ticked give 33,
        // which is the value the opening rows store for that pair.
        unsigned flags = 0;
        unsigned bit = 1;
        for (const QCheckBox* box : { lower, upper, digits, symbols, extended, pronounceable }) {
            if (box->isChecked())
                flags |= bit;
            bit <<= 1;
        }
        return flags;
    }

    static QCheckBox* find(const QDialog& dialog, const char* name)
    {
        return dialog.findChild<QCheckBox*>(QLatin1String(name));
    }
};

// Reads the list from top to bottom, so the order the dialog puts the passwords in is kept for
// comparison.
QStringList Passwords(const QDialog& dialog)
{
    const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("passwordList"));
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The width of the bar the dialog's meter shows, compared against SettingsWidth to prove that the
// dialog feeds its meter the current length and flags.
int MeterWidth(const QDialog& dialog)
{
    return dialog.findChild<CPasswordStrengthMeter*>(QStringLiteral("strengthMeter"))->BarWidth();
}

// Computes the expected width with a separate meter state from the same length and flags, so the
// tests never depend on the actual scoring numbers.
int SettingsWidth(int length, unsigned flags)
{
    CStrengthMeterState meter;
    meter.ShowSettingsStrength(length, flags);
    return meter.Width();
}

// Ten passwords of four equal digits, from "9999" down to "0000".
DrawSource CountdownDraws()
{
    // Each call returns '9' minus (calls so far / 4) mod 10. Calls 0–3 give '9', calls 4–7 give
    // '8', and calls 36–39 give '0', after which the sequence repeats. With digits only and length
    // 4, the result test expects 9999 to be generated first and 0000 last.
    return [drawn = 0]() mutable { return uint32_t('9' - (drawn++ / 4) % 10); };
}

} // namespace

class TestGeneratePasswordDlg : public QObject
{
    Q_OBJECT

    ItemStoreFixture m_fixture;
    // Set in initTestCase; the fixture is created only when this is true.
    bool m_server = false;
    std::optional<int64_t> m_storedBefore; // the user's PWDGENFLAG, put back after a test

    // What the dialog opens with: the cached preference of the signed-in user.
    static void Remember(int32_t flags) { CAppPrefMgr::GetInstance()->SetPwdGenFlag(nullptr, flags); }

private slots:
    void initTestCase();
    void cleanup();

    void opening_data();
    void opening();
    void presets_data();
    void presets();
    void symbolClassesAndPronounceable_data();
    void symbolClassesAndPronounceable();
    void meterFollowsEveryChange();
    void noCharacterSet();
    void tenSortedPasswords_data();
    void tenSortedPasswords();
    void result_data();
    void result();
    void flagsStoredForTheUser();
    void screenshot();
};

void TestGeneratePasswordDlg::initTestCase()
{
    // Without a configured server the fixture is never created and flagsStoredForTheUser skips.
    // Every other test passes no user and works from the cache alone.
    m_server = TestServer::IsConfigured();
    if (m_server)
        m_fixture.Create("");
}

void TestGeneratePasswordDlg::cleanup()
{
    // Drops whatever Remember or a test put in the preference cache, so the next test starts with
    // no cached flags.
    CAppPrefMgr::GetInstance()->ResetCache();
    // Only flagsStoredForTheUser sets m_storedBefore. This writes the server row back to the value
    // read before that test changed it.
    if (m_storedBefore)
        m_fixture.Safe().Admin().ExecuteWith("UPDATE APPPREFTABLE SET PWDGENFLAG = "
                                                 + std::to_string(*m_storedBefore) + " WHERE USERID = ?",
                                             { m_fixture.UserId() });
    m_storedBefore.reset();
}

void TestGeneratePasswordDlg::opening_data()
{
    // Each row gives the stored flag value, the bits Boxes::Ticked should read back, and whether
    // Pronounceable is enabled. 45 is lower, digits, symbols and pronounceable; 31 is the first
    // five classes. -1 has every bit set and expects all six boxes ticked (63).
    QTest::addColumn<int>("stored");
    QTest::addColumn<unsigned>("ticked");
    QTest::addColumn<bool>("pronounceableEnabled");
    QTest::newRow("nothing") << 0 << 0u << true;
    QTest::newRow("lower, pronounceable") << 33 << 33u << true;
    // Pronounceable is ticked here yet disabled. Every row with symbols or extended ticked expects
    // Pronounceable disabled.
    QTest::newRow("as Medium stores it") << 45 << 45u << false;
    QTest::newRow("as High stores it") << 31 << 31u << false;
    QTest::newRow("extended only") << 16 << 16u << false;
    QTest::newRow("no preference row (-1)") << -1 << 63u << false;
}

void TestGeneratePasswordDlg::opening()
{
    QFETCH(int, stored);
    QFETCH(unsigned, ticked);
    QFETCH(bool, pronounceableEnabled);
    Remember(stored);
    CGeneratePasswordDlg dialog(nullptr);
    const Boxes boxes(dialog);
    QCOMPARE(boxes.Ticked(), ticked);
    QCOMPARE(boxes.pronounceable->isEnabled(), pronounceableEnabled);
    const auto* length = dialog.findChild<QSpinBox*>(QStringLiteral("lengthSpin"));
    // The length opens at 8 whatever flags are stored, with a range of 4 to 20.
    QCOMPARE(length->value(), 8);
    QCOMPARE(length->minimum(), 4);
    QCOMPARE(length->maximum(), 20);
    // Before anything is generated the meter shows the strength of the settings and no label.
    QCOMPARE(MeterWidth(dialog), SettingsWidth(8, ticked));
    QCOMPARE(dialog.findChild<CPasswordStrengthMeter*>(QStringLiteral("strengthMeter"))->Label(), QString());
    QVERIFY(Passwords(dialog).isEmpty());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Generate Password"));
}

void TestGeneratePasswordDlg::presets_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("preset");
    QTest::addColumn<unsigned>("ticked");
    QTest::addColumn<bool>("pronounceableEnabled");
    using P = CGeneratePasswordDlg::Preset;
    // Low gives 39 (lower, upper, digits, pronounceable) and leaves Pronounceable enabled, while
    // High (31) and Medium (45) disable it. Each preset is reached from two different starting
    // flags, so the starting state must not matter.
    QTest::newRow("High from nothing") << 0 << int(P::High) << 31u << false;
    QTest::newRow("High from Low") << 39 << int(P::High) << 31u << false;
    QTest::newRow("Medium from nothing") << 0 << int(P::Medium) << 45u << false;
    QTest::newRow("Medium from everything") << -1 << int(P::Medium) << 45u << false;
    QTest::newRow("Low from High") << 31 << int(P::Low) << 39u << true;
    QTest::newRow("Low from Medium") << 45 << int(P::Low) << 39u << true;
}

void TestGeneratePasswordDlg::presets()
{
    QFETCH(int, stored);
    QFETCH(int, preset);
    QFETCH(unsigned, ticked);
    QFETCH(bool, pronounceableEnabled);
    Remember(stored);
    CGeneratePasswordDlg dialog(nullptr);
    // Chosen from the list, as a person does.
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("presetCombo"));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(preset), (QStringList { "High", "Medium", "Low" }[preset]));
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is emitted by hand as a user's pick would.
    combo->setCurrentIndex(preset);
    emit combo->activated(preset);
    const Boxes boxes(dialog);
    QCOMPARE(boxes.Ticked(), ticked);
    QCOMPARE(boxes.pronounceable->isEnabled(), pronounceableEnabled);
    // Flags() must agree with the boxes, including the pronounceable bit.
    QCOMPARE(dialog.Flags(), ticked);
    QCOMPARE(MeterWidth(dialog), SettingsWidth(8, ticked));
}

void TestGeneratePasswordDlg::symbolClassesAndPronounceable_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("clicks"); // S: "!@#$", E: "äî©"
    QTest::addColumn<bool>("pronounceable");
    QTest::addColumn<bool>("pronounceableEnabled");
    // Starting from 39, ticking symbols or extended unticks and disables Pronounceable. It comes
    // back ticked and enabled only when the last of the two is cleared. This happens from 31 with
    // both cleared, from 9 with symbols cleared, or from 1 after symbols is ticked and cleared,
    // even though Pronounceable was off in those stored values.
    QTest::newRow("ticking symbols") << 39 << "S" << false << false;
    QTest::newRow("ticking extended") << 39 << "E" << false << false;
    QTest::newRow("ticking extended, pronounceable was off") << 7 << "E" << false << false;
    QTest::newRow("clearing symbols, extended stays") << 31 << "S" << false << false;
    QTest::newRow("clearing both") << 31 << "SE" << true << true;
    QTest::newRow("clearing the only one") << 9 << "S" << true << true;
    QTest::newRow("ticking and clearing again") << 1 << "SS" << true << true;
    QTest::newRow("two ticked, one cleared") << 1 << "SEE" << false << false;
}

void TestGeneratePasswordDlg::symbolClassesAndPronounceable()
{
    QFETCH(int, stored);
    QFETCH(QString, clicks);
    QFETCH(bool, pronounceable);
    QFETCH(bool, pronounceableEnabled);
    Remember(stored);
    CGeneratePasswordDlg dialog(nullptr);
    const Boxes boxes(dialog);
    for (const QChar click : clicks)
        (click == 'S' ? boxes.symbols : boxes.extended)->click();
    QCOMPARE(boxes.pronounceable->isChecked(), pronounceable);
    QCOMPARE(boxes.pronounceable->isEnabled(), pronounceableEnabled);
    QCOMPARE(MeterWidth(dialog), SettingsWidth(8, boxes.Ticked()));
}

void TestGeneratePasswordDlg::meterFollowsEveryChange()
{
    // Starts from lowercase only, then changes length, classes and preset one at a time; after
    // each change the meter must match SettingsWidth.
    Remember(PwLower);
    CGeneratePasswordDlg dialog(nullptr);
    const Boxes boxes(dialog);
    auto* length = dialog.findChild<QSpinBox*>(QStringLiteral("lengthSpin"));
    QCOMPARE(MeterWidth(dialog), SettingsWidth(8, PwLower)); // 19 points
    length->setValue(20);
    QCOMPARE(MeterWidth(dialog), SettingsWidth(20, PwLower));
    boxes.upper->click();
    QCOMPARE(MeterWidth(dialog), SettingsWidth(20, PwLower | PwUpper));
    boxes.extended->click();
    QCOMPARE(MeterWidth(dialog), SettingsWidth(20, PwLower | PwUpper | PwExtended));
    // High ticks all the class flags in kPasswordClassFlags at once, which must score above three
    // classes at the same length.
    dialog.ApplyPreset(CGeneratePasswordDlg::Preset::High);
    QCOMPARE(MeterWidth(dialog), SettingsWidth(20, kPasswordClassFlags));
    QVERIFY(MeterWidth(dialog) > SettingsWidth(20, PwLower | PwUpper | PwExtended));
}

// Nothing is generated, nothing is stored and the list keeps what it had.
void TestGeneratePasswordDlg::noCharacterSet()
{
    // Captures message boxes instead of showing them, so the refusal text can be compared.
    ScopedMessages messages;
    Remember(PwDigits);
    CGeneratePasswordDlg dialog(nullptr);
    // A first round with digits fills the list, so the test can show that the later refusal leaves
    // it unchanged.
    dialog.Generate();
    const QStringList before = Passwords(dialog);
    QCOMPARE(before.size(), 10);
    Boxes(dialog).digits->click();
    Boxes(dialog).pronounceable->click(); // the mode alone is no character set
    QCOMPARE(dialog.Flags(), unsigned(PwPronounceable));
    // Clicks the button rather than calling Generate, so the button's own path is the one checked.
    dialog.findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
    QCOMPARE(messages->Texts(), QStringList { "You need to include at least one character set." });
    QCOMPARE(Passwords(dialog), before);
    // The refused attempt stores nothing; the cache still holds the opening flags.
    QCOMPARE(CAppPrefMgr::GetInstance()->GetPwdGenFlag(), int32_t(PwDigits));
}

void TestGeneratePasswordDlg::tenSortedPasswords_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("allowed");
    // Extended covers 0xE0 to 0xFF without 0xF7, which is 31 characters. Symbols come from the
    // Windows-1252 symbol table, converted to text.
    const QString lower = "abcdefghijklmnopqrstuvwxyz";
    const QString upper = lower.toUpper();
    const QString digits = "0123456789";
    const QString symbols = FromCp1252(kPasswordSymbols);
    QString extended;
    for (int c = 0xE0; c <= 0xFF; ++c)
        if (c != 0xF7)
            extended += QChar(c);
    // 31 ticks all five classes, while 4 and 16 are single classes. The pronounceable rows (39 and
    // 33) allow only the letters and digits of their ticked classes.
    QTest::newRow("High, 20") << 31 << 20 << lower + upper + digits + symbols + extended;
    QTest::newRow("digits, 4") << 4 << 4 << digits;
    QTest::newRow("extended, 12") << 16 << 12 << extended;
    QTest::newRow("Low, pronounceable 8") << 39 << 8 << lower + upper + digits;
    QTest::newRow("pronounceable lower, 20") << 33 << 20 << lower;
}

void TestGeneratePasswordDlg::tenSortedPasswords()
{
    QFETCH(int, stored);
    QFETCH(int, length);
    QFETCH(QString, allowed);
    Remember(stored);
    CGeneratePasswordDlg dialog(nullptr);
    dialog.findChild<QSpinBox*>(QStringLiteral("lengthSpin"))->setValue(length);
    // The second round proves Generate replaces the list rather than appending to it, because the
    // size must stay 10.
    for (int round = 0; round < 2; ++round) { // a second round replaces the first
        dialog.Generate();
        const QStringList passwords = Passwords(dialog);
        QCOMPARE(passwords.size(), 10);
        QStringList sorted = passwords;
        sorted.sort();
        // The list must be in ascending order.
        QCOMPARE(passwords, sorted);
        for (const QString& password : passwords) {
            QCOMPARE(password.size(), length);
            for (const QChar c : password)
                QVERIFY2(allowed.contains(c), qPrintable(password));
            QVERIFY(ToCp1252(password)); // what the record editor will store
        }
    }
}

void TestGeneratePasswordDlg::result_data()
{
    QTest::addColumn<bool>("generate");
    QTest::addColumn<int>("selectRow"); // -1: none
    QTest::addColumn<QString>("password");
    // With digits, length 4 and the countdown, the sorted list runs from 0000 to 9999, so row n
    // holds n four times. With nothing selected the dialog returns the last password generated,
    // 0000. With nothing generated it returns an empty string.
    QTest::newRow("nothing generated") << false << -1 << "";
    QTest::newRow("none selected: the last generated") << true << -1 << "0000";
    QTest::newRow("the selected one") << true << 4 << "4444";
    QTest::newRow("the first row") << true << 0 << "0000";
    QTest::newRow("the last row") << true << 9 << "9999";
}

void TestGeneratePasswordDlg::result()
{
    QFETCH(bool, generate);
    QFETCH(int, selectRow);
    QFETCH(QString, password);
    Remember(PwDigits);
    CGeneratePasswordDlg dialog(nullptr);
    dialog.SetDrawSource(CountdownDraws());
    dialog.findChild<QSpinBox*>(QStringLiteral("lengthSpin"))->setValue(4);
    if (generate)
        dialog.Generate();
    if (generate)
        QCOMPARE(Passwords(dialog).first(), QStringLiteral("0000"));
    if (selectRow >= 0)
        dialog.findChild<QListWidget*>(QStringLiteral("passwordList"))->setCurrentRow(selectRow);
    // accept() is called directly, so GetPassword is read after the dialog closes, as it would be
    // after OK.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.GetPassword(), password);
}

// Generate and OK store the ticked classes, with the pronounceable bit, for the
// signed-in user; Cancel does not; the next dialog opens with them.
void TestGeneratePasswordDlg::flagsStoredForTheUser()
{
    if (!m_server)
        QSKIP("no test server: TESSARIN_TEST_PORT and TESSARIN_TEST_SOCKET are not set (scripts/test sets them)");
    const CUserItem* user = m_fixture.User();
    auto stored = [this] {
        return m_fixture.Safe().QueryInt("SELECT PWDGENFLAG FROM APPPREFTABLE WHERE USERID = ?",
                                         { m_fixture.UserId() });
    };
    // Read before anything changes, so cleanup can write it back to the server.
    m_storedBefore = stored();
    // Loads the user's row into the cache, so the dialog opens with it.
    QVERIFY(CAppPrefMgr::GetInstance()->LoadPreferences(user));
    {
        CGeneratePasswordDlg dialog(user);
        dialog.ApplyPreset(CGeneratePasswordDlg::Preset::Low);
        // Generate alone already writes Low's 39 to the server, before OK is pressed.
        dialog.Generate();
        QCOMPARE(stored(), int64_t(39));
        dialog.ApplyPreset(CGeneratePasswordDlg::Preset::Medium);
        // OK writes the flags current at that moment, Medium's 45, replacing the value Generate
        // stored.
        dialog.accept();
        QCOMPARE(stored(), int64_t(45));
    }
    {
        CGeneratePasswordDlg dialog(user);
        QCOMPARE(Boxes(dialog).Ticked(), 45u);
        dialog.ApplyPreset(CGeneratePasswordDlg::Preset::High);
        // Cancel after choosing High leaves the stored 45 untouched.
        dialog.reject();
        QCOMPARE(stored(), int64_t(45));
    }
    // A fresh start reads it from the server.
    CAppPrefMgr::GetInstance()->ResetCache();
    // With the cache cleared, reloading must bring 45 back from the server rather than from
    // memory.
    QVERIFY(CAppPrefMgr::GetInstance()->LoadPreferences(user));
    QCOMPARE(Boxes(CGeneratePasswordDlg(user)).Ticked(), 45u);
}

void TestGeneratePasswordDlg::screenshot()
{
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    // Skipped unless a folder is named; nothing is asserted about the image content.
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
    ApplyApplicationStyle(*qApp);
    Remember(PwLower | PwUpper | PwDigits | PwSymbols);
    CGeneratePasswordDlg dialog(nullptr);
    dialog.findChild<QSpinBox*>(QStringLiteral("lengthSpin"))->setValue(14);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.Generate();
    dialog.findChild<QListWidget*>(QStringLiteral("passwordList"))->setCurrentRow(3);
    // Lets pending events run before the widget image is grabbed.
    QTest::qWait(100);
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/gen-generate-password.png")));
}

QTEST_MAIN(TestGeneratePasswordDlg)
#include "TestGeneratePasswordDlg.moc"
