/*
 * Covers the model's item classes and the CShowColumns layout. The checks cover which kind each
 * class reports and the number each kind stands for, which UIDs make a group reserved, exact
 * matching of personal group names, and names read and written through a string cursor. Further
 * cases check a type's default labels and columns, clamping of widths, mapping header positions to
 * columns, case-insensitive member and subgroup sets, permission bit tests and what the two copy
 * calls copy. The last case merges members one level deep through a CCategoryList. Every case
 * builds its own objects, so no state passes between slots.
 */
#include "model/Category.h"
#include "model/ItemLists.h"

#include <QTest>

class TestCategory : public QObject
{
    Q_OBJECT

private slots:
    void kinds()
    {
        // The base class and CCategory report None; only the three item classes below carry a real
        // kind.
        QCOMPARE(CBaseItem().GetKind(), ItemKind::None);
        QCOMPARE(CCategory().GetKind(), ItemKind::None);
        QCOMPARE(CTypeItem().GetKind(), ItemKind::Type);
        QCOMPARE(CCategoryItem().GetKind(), ItemKind::Group);
        QCOMPARE(CRecord().GetKind(), ItemKind::Record);
        // The numbers the kinds stand for where they are stored or compared.
        QCOMPARE(int(ItemKind::Record), 0);
        QCOMPARE(int(ItemKind::Type), 1);
        QCOMPARE(int(ItemKind::Group), 2);
    }

    void reservedAndProtected_data()
    {
        QTest::addColumn<QByteArray>("uid");
        QTest::addColumn<bool>("reserved");
        // The rows expect a UID to be reserved only when every byte before the last is zero. A
        // single set byte, as in 0000000000000103, makes it ordinary.
        QTest::newRow("built-in") << QByteArray("0000000000000003") << true;
        QTest::newRow("ordinary") << QByteArray("12AB000100000003") << false;
        QTest::newRow("seventh byte set") << QByteArray("0000000000000103") << false;
    }
    void reservedAndProtected()
    {
        QFETCH(QByteArray, uid);
        QFETCH(bool, reserved);
        CCategoryItem group;
        group.SetUID(CUID::FromString(uid.toStdString()));
        // For groups, reserved and protected always agree. A plain CBaseItem with the same
        // built-in UID is neither, so the rule belongs to groups.
        QCOMPARE(group.IsReserved(), reserved);
        QCOMPARE(group.IsProtected(), reserved);
        CBaseItem plain;
        plain.SetUID(CUID::FromString(uid.toStdString()));
        QVERIFY(!plain.IsReserved());
        QVERIFY(!plain.IsProtected());
    }

    void personalGroup_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("expected");
        // The name must be exactly "Personal-" followed by the user, with case mattering in both
        // parts; with an empty user, "Personal-" alone matches.
        QTest::newRow("own") << QByteArray("Personal-alice") << QByteArray("alice") << true;
        QTest::newRow("other case") << QByteArray("Personal-alice") << QByteArray("Alice") << false;
        QTest::newRow("prefix case") << QByteArray("personal-alice") << QByteArray("alice") << false;
        QTest::newRow("longer name") << QByteArray("Personal-alice2") << QByteArray("alice") << false;
        QTest::newRow("other user") << QByteArray("Personal-bob") << QByteArray("alice") << false;
        QTest::newRow("no user") << QByteArray("Personal-") << QByteArray() << true;
    }
    void personalGroup()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, user);
        QFETCH(bool, expected);
        CCategoryItem group;
        group.SetName(name.toStdString());
        QCOMPARE(group.IsPersonalGroupOf(user.toStdString()), expected);
    }

    void nameCursor()
    {
        CTypeItem type;
        type.SetName("Bank");
        std::string buffer;
        // "Bank" has four letters but takes five bytes, one byte following the name, and WriteName
        // appends the same five.
        QCOMPARE(type.GetNameSize(), std::size_t(5));
        QCOMPARE(type.WriteName(buffer), std::size_t(5));
        buffer += "rest";
        CTypeItem read;
        std::string_view cursor = buffer;
        // Reading consumes the name and the byte after it, leaving the cursor at "rest".
        read.ReadName(cursor);
        QCOMPARE(read.GetName(), std::string("Bank"));
        QCOMPARE(cursor, std::string_view("rest"));
        // No terminator: the name runs to the end, and the cursor stops there.
        read.ReadName(cursor);
        QCOMPARE(read.GetName(), std::string("rest"));
        QVERIFY(cursor.empty());
        // A third read on the empty cursor gives an empty name.
        read.ReadName(cursor);
        QCOMPARE(read.GetName(), std::string());

        CRecord record;
        std::string untouched;
        // A default CRecord writes nothing, not even the byte after a name, and reports 0.
        QCOMPARE(record.WriteName(untouched), std::size_t(0));
        QVERIFY(untouched.empty());
    }

    void newTypeHasDefaultLabelsAndLayout()
    {
        const CTypeItem type;
        // Labels are indexed from zero, so index 0 reads "Field 1", and index 9 has a label of its
        // own.
        QCOMPARE(type.GetFieldText(0), std::string("Field 1"));
        QCOMPARE(type.GetFieldText(9), std::string("Date Mod"));
        QCOMPARE(type.GetIcon(), kDefaultIcon);
        const CShowColumns& layout = type.GetColumns();
        QCOMPARE(layout.GetCount(), 15);
        // Columns 0, 13 and 14 are fixed width; the other twelve can be resized.
        const int widths[] = { 27, 140, 140, 85, 85, 85, 85, 85, 85, 85, 85, 85, 85, 24, 24 };
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(layout.At(i).column, uint16_t(i));
            QCOMPARE(layout.At(i).width, uint16_t(widths[i]));
            QVERIFY(layout.At(i).visible);
            QCOMPARE(layout.At(i).fixedWidth, i == 0 || i == 13 || i == 14);
        }
    }

    void userLayoutStartsAtFiftyPixels()
    {
        // A default-built layout differs from a type's layout: every column is 50 wide and
        // visible.
        const CShowColumns layout;
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(layout.At(i).width, uint16_t(50));
            QVERIFY(layout.At(i).visible);
        }
    }

    void widthIsNeverBelowTheMinimum_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("stored");
        // Widths are clamped to the range 24 to 65535, because they are stored as uint16_t.
        QTest::newRow("dragged to 5") << 5 << 24;
        QTest::newRow("negative") << -40 << 24;
        QTest::newRow("exactly 24") << 24 << 24;
        QTest::newRow("wide") << 300 << 300;
        QTest::newRow("beyond 16 bits") << 100000 << 65535;
    }
    void widthIsNeverBelowTheMinimum()
    {
        QFETCH(int, width);
        QFETCH(int, stored);
        CShowColumns layout;
        layout.SetWidth(4, width);
        QCOMPARE(int(layout.At(4).width), stored);
    }

    void headerPositionMapsToColumn_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("column");
        QTest::newRow("first") << 0 << 0;
        // With columns 1, 3 and 4 hidden, position 1 maps to column 2 and position 2 to column 5.
        // Positions 12 and -1 fall outside the 12 visible columns and give column 0.
        QTest::newRow("skips hidden type column") << 1 << 2;
        QTest::newRow("after two hidden") << 2 << 5;
        QTest::newRow("last visible") << 11 << 14;
        QTest::newRow("beyond") << 12 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void headerPositionMapsToColumn()
    {
        QFETCH(int, position);
        QFETCH(int, column);
        CShowColumns layout;
        layout.SetVisible(1, false);
        layout.SetVisible(3, false);
        layout.SetVisible(4, false);
        QCOMPARE(layout.VisibleCount(), 12);
        QCOMPARE(layout.ColumnAtVisiblePosition(position), column);
    }

    void outOfRangeColumnsAreIgnored()
    {
        CShowColumns layout;
        const CShowColumns before = layout;
        // Column 15 is one past the last of the 15 columns, and -1 is before the first; both calls
        // change nothing.
        layout.SetWidth(15, 100);
        layout.SetVisible(-1, false);
        QVERIFY(layout == before);
        // An index out of range reads as an entry whose column is 0.
        QCOMPARE(layout.At(99).column, uint16_t(0));
    }

    void membersAreUniqueIgnoringCase()
    {
        CCategoryItem group;
        QVERIFY(group.AddMember("00AB000000000001"));
        // A duplicate that differs only in case is refused, and the spelling added first is kept.
        QVERIFY(!group.AddMember("00ab000000000001"));
        QCOMPARE(group.GetMembers().size(), std::size_t(1));
        QVERIFY(group.ContainsMember("00Ab000000000001"));
        QVERIFY(!group.ContainsMember("00AB000000000002"));
        QVERIFY(group.RemoveMember("00ab000000000001"));
        // A second removal finds nothing and returns false.
        QVERIFY(!group.RemoveMember("00ab000000000001"));
        QVERIFY(group.GetMembers().empty());
    }

    void subgroupsIgnoreCase()
    {
        CCategoryItem group;
        QVERIFY(group.AddSubgroup("ABCDEF0000000001"));
        QVERIFY(!group.AddSubgroup("abcdef0000000001"));
        QVERIFY(group.ContainsSubgroup("abcdef0000000001"));
        QVERIFY(group.RemoveSubgroup("ABCDEF0000000001"));
        QVERIFY(!group.ContainsSubgroup("ABCDEF0000000001"));
    }

    void testRecordPermission_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("override");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("expected");
        // The rows expect a set bit in the word to allow the action and a clear bit to refuse it.
        // For example, 0x5 leaves bit 1 clear, so editing is refused.
        QTest::newRow("add allowed") << 0x1 << 0 << 0 << true;
        QTest::newRow("edit refused") << 0x5 << 0 << 1 << false;
        QTest::newRow("delete allowed") << 0x4 << 0 << 2 << true;
        // A nonzero override refuses even when the bit is set.
        QTest::newRow("override refuses") << 0x7 << 1 << 0 << false;
        // Bits outside 0 to 15 are refused rather than shifted out of range.
        QTest::newRow("negative bit") << 0xFFFF << 0 << -1 << false;
        QTest::newRow("bit beyond the word") << 0xFFFF << 0 << 16 << false;
    }
    void testRecordPermission()
    {
        QFETCH(int, word);
        QFETCH(int, override);
        QFETCH(int, bit);
        QFETCH(bool, expected);
        CCategoryItem group;
        group.SetRecordPermission(static_cast<uint16_t>(word));
        QCOMPARE(group.TestRecordPermission(override, bit), expected);
    }

    void copyFromTakesTheNameButNotMembership()
    {
        CCategoryItem source;
        source.SetName("Finance");
        source.SetUID(CUID::FromString("2222000000000001"));
        source.AddMember("00AB000000000001");
        source.AddSubgroup("2222000000000002");
        source.SetRecordPermission(7);
        source.SetGroupPermissionPrevails(true);
        CCategoryItem copy;
        // CopyFrom takes only the name and UID; members, subgroups, the permission word and the
        // prevails flag stay at their defaults.
        copy.CopyFrom(source);
        QCOMPARE(copy.GetName(), std::string("Finance"));
        QCOMPARE(copy.GetUID(), source.GetUID());
        QVERIFY(copy.GetMembers().empty());
        QVERIFY(copy.GetSubgroups().empty());
        QCOMPARE(copy.GetRecordPermission(), uint16_t(0));
        QVERIFY(!copy.IsGroupPermissionPrevailing());
        // The rest comes only when asked for.
        copy.CopyLinksAndRights(source);
        QCOMPARE(copy.GetMembers(), source.GetMembers());
        QCOMPARE(copy.GetSubgroups(), source.GetSubgroups());
        QCOMPARE(copy.GetRecordPermission(), uint16_t(7));
        QVERIFY(copy.IsGroupPermissionPrevailing());

        CTypeItem type;
        type.SetName("keep");
        CRecord record;
        // Copying from a record into a type leaves the type's name as "keep".
        type.CopyFrom(record);
        QCOMPARE(type.GetName(), std::string("keep"));
    }

    // One level: members of directly nested groups join, those of groups
    // nested deeper do not; ids compare without case; unknown groups are skipped.
    void mergeSubgroupMembersGoesOneLevelDeep()
    {
        CCategoryList groups;
        const auto add
            = [&](const char* uid, std::vector<const char*> members, std::vector<const char*> nested) {
                  auto group = std::make_unique<CCategoryItem>();
                  group->SetUID(CUID::FromString(uid));
                  group->SetName(uid);
                  for (const char* member : members)
                      group->AddMember(member);
                  for (const char* id : nested)
                      group->AddSubgroup(id);
                  // The list takes ownership of the group and returns its stored item, which is
                  // cast back because only groups are added here.
                  return static_cast<CCategoryItem*>(groups.AddWithUID(std::move(group)));
              };
        add("3333000000000002", { "00AB000000000002", "00ab000000000001" }, { "3333000000000003" });
        add("3333000000000003", { "00AB000000000003" }, {});
        CCategoryItem* top
            = add("3333000000000001", { "00AB000000000001" }, { "3333000000000002", "3333000000000009" });
        // Top keeps its own member. 00AB000000000002 joins from 3333000000000002, while that
        // group's 00ab000000000001 matches top's member regardless of case and is not added again.
        // 00AB000000000003 sits two levels down and stays out, and 3333000000000009 is not in the
        // list, so it is skipped.
        top->MergeSubgroupMembers(groups);
        QCOMPARE(top->GetMembers(), std::vector<std::string>({ "00AB000000000001", "00AB000000000002" }));
    }
};

QTEST_APPLESS_MAIN(TestCategory)
#include "TestCategory.moc"
