/*
 * Checks the group permission page against a CCategoryItem. Its three check boxes show the low
 * three bits of the record permission word and write them back on CommitPermissions(). The two
 * precedence radio buttons and the Preference button only show the group's setting and stay
 * disabled. The data rows give the word and the precedence flag, and for the commit test also the
 * ticks to set and the word expected afterwards. Bits above the low three must survive a commit
 * unchanged, and a commit must leave the precedence flag as it was.
 */
#include "model/Category.h"
#include "model/User.h"
#include "workspace/GroupPermissionDlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class TestGroupPermissionDlg : public QObject
{
    Q_OBJECT

private slots:
    // The three boxes show bits 0 to 2; the precedence is shown but cannot be
    // changed here, and neither can the preference.
    void shows_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("prevails");
        // Word 0 leaves every box unticked, and false makes the user-prevails button the checked
        // one.
        QTest::newRow("nothing, user decides") << 0 << false;
        QTest::newRow("add only, group decides") << 1 << true;
        QTest::newRow("edit and delete") << 6 << false;
        // 0xFF sets all three shown bits plus bits 3 to 7. The display must ignore those higher
        // bits.
        QTest::newRow("all and bits above") << 0xFF << true;
    }
    void shows()
    {
        QFETCH(int, word);
        QFETCH(bool, prevails);
        CCategoryItem group;
        // The permission is stored in 16 bits, so the row's int is narrowed here.
        group.SetRecordPermission(uint16_t(word));
        group.SetGroupPermissionPrevails(prevails);
        CGroupPermissionDlg page(group);

        const auto box = [&](const char* name) { return page.findChild<QCheckBox*>(QLatin1String(name)); };
        QCOMPARE(box("addRecordBox")->text(), QStringLiteral("Add Record"));
        QCOMPARE(box("editRecordBox")->text(), QStringLiteral("Edit Record"));
        QCOMPARE(box("deleteRecordBox")->text(), QStringLiteral("Delete Record"));
        // Add is bit 1, edit is 2 and delete is 4. For example, word 6 = 2|4 ticks only the edit
        // and delete boxes.
        QCOMPARE(box("addRecordBox")->isChecked(), bool(word & 1));
        QCOMPARE(box("editRecordBox")->isChecked(), bool(word & 2));
        QCOMPARE(box("deleteRecordBox")->isChecked(), bool(word & 4));

        auto* groupPrevails = page.findChild<QRadioButton*>(QStringLiteral("groupPrevailsButton"));
        auto* userPrevails = page.findChild<QRadioButton*>(QStringLiteral("userPrevailsButton"));
        auto* preference = page.findChild<QPushButton*>(QStringLiteral("preferenceButton"));
        QCOMPARE(groupPrevails->text(), QStringLiteral("Group permissions overrides User permissions"));
        QCOMPARE(userPrevails->text(), QStringLiteral("User permissions overrides Group permissions"));
        QCOMPARE(preference->text(), QStringLiteral("Preference"));
        // Exactly one of the two radio buttons is checked, and it follows the group's flag.
        QCOMPARE(groupPrevails->isChecked(), prevails);
        QCOMPARE(userPrevails->isChecked(), !prevails);
        // The precedence choice is shown only; none of these three controls can be used.
        QVERIFY(!groupPrevails->isEnabled());
        QVERIFY(!userPrevails->isEnabled());
        QVERIFY(!preference->isEnabled());
    }

    // Add = 1, edit = 2, delete = 4; what the page does not show stays.
    void commit_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("after");
        QTest::newRow("all granted") << 0 << true << true << true << 7;
        // Before is 3 (add|edit). Ticking only delete clears both of those bits and sets 4.
        QTest::newRow("delete only") << 3 << false << false << true << 4;
        // 0xF7 is 0xF0|7. Withdrawing all three clears just the low bits, which leaves 0xF0.
        QTest::newRow("all withdrawn, high bits kept") << 0xF7 << false << false << false << 0xF0;
        // 0x104 is bit 8 plus delete. Ticking add and edit and clearing delete gives 0x100|3 =
        // 0x103, so bits beyond the low byte are kept too.
        QTest::newRow("add and edit, high bits kept") << 0x104 << true << true << false << 0x103;
    }
    void commit()
    {
        QFETCH(int, before);
        QFETCH(bool, add);
        QFETCH(bool, edit);
        QFETCH(bool, remove);
        QFETCH(int, after);
        CCategoryItem group;
        group.SetRecordPermission(uint16_t(before));
        // Set to true so that the last check can show the commit left it alone.
        group.SetGroupPermissionPrevails(true);
        CGroupPermissionDlg page(group);
        page.findChild<QCheckBox*>(QStringLiteral("addRecordBox"))->setChecked(add);
        page.findChild<QCheckBox*>(QStringLiteral("editRecordBox"))->setChecked(edit);
        page.findChild<QCheckBox*>(QStringLiteral("deleteRecordBox"))->setChecked(remove);
        // IsGranted reports the box's tick before anything is committed. In the "delete only" row
        // the stored word still lacks bit 4, yet IsGranted is true.
        QCOMPARE(page.IsGranted(Permission::Delete), remove);
        page.CommitPermissions();
        QCOMPARE(int(group.GetRecordPermission()), after);
        QVERIFY(group.IsGroupPermissionPrevailing());
    }
};

QTEST_MAIN(TestGroupPermissionDlg)
#include "TestGroupPermissionDlg.moc"
