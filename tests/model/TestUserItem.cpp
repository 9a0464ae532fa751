/*
 * Qt Test cases for user accounts, their permission checks and the lists that hold them. Each
 * `_data` slot builds a table of rows, and the matching slot fetches the columns by name and type,
 * then compares one answer per row. Every slot builds its own `CUserItem`, `CCategoryItem` or
 * `CUserList`, so no state carries from one case to the next. `CanDo` is asked a permission class
 * and a bit, with or without a group whose prevails flag can override the user's record word.
 * Other cases cover platform names, copying from a `UserRow`, built-in accounts, field size
 * limits, sorted lookup, group IDs and refusal texts.
 */
#include "model/Category.h"
#include "model/User.h"

#include <QTest>
#include <type_traits>

namespace {

// Fills every field a case reads: full permission words, password "pw" and a fixed full name.
// `rowIsCopied` compares against these constants, so they must change together.
UserRow row(std::string id, std::string name, std::string platform = "Standalone Linux")
{
    UserRow r;
    r.userId = std::move(id);
    r.userName = std::move(name);
    r.platformName = std::move(platform);
    r.password = "pw";
    r.recordPermission = 7;
    r.typePermission = 7;
    r.groupPermission = 7;
    // 0x3F sets the six low bits, the same six data bits the loop in `canDo_data` asks about.
    r.dataPermission = 0x3F;
    r.canChangePassword = true;
    r.fullName = "Full Name";
    return r;
}

} // namespace

class TestUserItem : public QObject
{
    Q_OBJECT

private slots:
    // The permission class and the bit are of different types, so a question
    // asked with the two swapped does not compile.
    void swappedPermissionArgumentsDoNotCompile()
    {
        using CanDo = decltype(&CUserItem::CanDo);
        // The member pointer is invoked with the object first, so this row states the accepted
        // order: class, then bit, then an optional group.
        static_assert(
            std::is_invocable_v<CanDo, const CUserItem&, PermissionClass, int, const CCategoryItem*>);
        static_assert(
            !std::is_invocable_v<CanDo, const CUserItem&, int, PermissionClass, const CCategoryItem*>);
        // With no conversion from int, a bit passed where the class belongs is a compile error,
        // not a silent wrong question.
        static_assert(!std::is_convertible_v<int, PermissionClass>);
        // Ties the kind column's value 3 in `canDo_data` to the data class, since the rows pass
        // kinds as plain ints.
        QCOMPARE(int(Permission::KindData), 3);
    }

    // Kinds 0 to 3 are record, type, group and data, and bits 0, 1 and 2 are add, edit and delete.
    // For example, "user deletes type" has type word 4, binary 100: bit 2 is set, so the answer is
    // true. "user may not add group" has group word 6, binary 110: bit 0 is clear, so the answer
    // is false.
    void canDo_data()
    {
        QTest::addColumn<int>("recordWord");
        QTest::addColumn<int>("typeWord");
        QTest::addColumn<int>("groupWord");
        QTest::addColumn<int>("dataWord");
        QTest::addColumn<bool>("withGroup");
        QTest::addColumn<bool>("prevails");
        QTest::addColumn<int>("groupBits");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("expected");
        // The user's own words, no group.
        QTest::newRow("user adds record") << 1 << 0 << 0 << 0 << false << false << 0 << 0 << 0 << true;
        // Record word 1 holds only bit 0, so edit (bit 1) is refused.
        QTest::newRow("user may not edit record")
            << 1 << 0 << 0 << 0 << false << false << 0 << 0 << 1 << false;
        QTest::newRow("user deletes type") << 0 << 4 << 0 << 0 << false << false << 0 << 1 << 2 << true;
        QTest::newRow("user may not add group") << 0 << 0 << 6 << 0 << false << false << 0 << 2 << 0 << false;
        QTest::newRow("user edits group") << 0 << 0 << 2 << 0 << false << false << 0 << 2 << 1 << true;
        // A group whose flag is clear leaves the decision to the user.
        QTest::newRow("non-prevailing group cannot grant")
            << 0 << 0 << 0 << 0 << true << false << 7 << 0 << 0 << false;
        QTest::newRow("non-prevailing group cannot refuse")
            << 7 << 0 << 0 << 0 << true << false << 0 << 0 << 1 << true;
        // A prevailing group decides for records, in both directions.
        QTest::newRow("prevailing group grants add")
            << 0 << 0 << 0 << 0 << true << true << 1 << 0 << 0 << true;
        // Group bits 5 are binary 101. Edit's bit 1 is clear there, so the group refuses even
        // though the user's word 7 allows it.
        QTest::newRow("prevailing group refuses edit")
            << 7 << 0 << 0 << 0 << true << true << 5 << 0 << 1 << false;
        // Group bits 4 set only bit 2, delete, which is granted although the user's record word is
        // 0.
        QTest::newRow("prevailing group grants delete")
            << 0 << 0 << 0 << 0 << true << true << 4 << 0 << 2 << true;
        // ... and refuses everything that is not a record.
        QTest::newRow("prevailing group refuses types")
            << 7 << 7 << 7 << 0x3F << true << true << 7 << 1 << 0 << false;
        QTest::newRow("prevailing group refuses groups")
            << 7 << 7 << 7 << 0x3F << true << true << 7 << 2 << 1 << false;
        QTest::newRow("prevailing group refuses data")
            << 7 << 7 << 7 << 0x3F << true << true << 7 << 3 << 0 << false;
        // The data word.
        for (int bit = 0; bit < 6; ++bit) {
            QTest::addRow("data 0x3F allows bit %d", bit)
                << 0 << 0 << 0 << 0x3F << false << false << 0 << 3 << bit << true;
            QTest::addRow("data 0x20, bit %d", bit)
                << 0 << 0 << 0 << 0x20 << false << false << 0 << 3 << bit << (bit == 5);
        }
        // Questions outside the table.
        QTest::newRow("kind 4") << -1 << -1 << -1 << -1 << false << false << 0 << 4 << 0 << false;
        QTest::newRow("kind -1") << -1 << -1 << -1 << -1 << false << false << 0 << -1 << 0 << false;
        QTest::newRow("negative bit") << -1 << -1 << -1 << -1 << false << false << 0 << 0 << -1 << false;
        // Record word -1 has bit 31 set, so bit 31 is still a valid question; bit 32 is refused
        // even with every bit set.
        QTest::newRow("bit 31") << -1 << 0 << 0 << 0 << false << false << 0 << 0 << 31 << true;
        QTest::newRow("bit 32") << -1 << 0 << 0 << 0 << false << false << 0 << 0 << 32 << false;
    }
    // The group is built and configured on every row but handed over only when `withGroup` is set.
    // Kinds 4 and -1 are cast straight to `PermissionClass` to test values outside the
    // enumerators.
    void canDo()
    {
        QFETCH(int, recordWord);
        QFETCH(int, typeWord);
        QFETCH(int, groupWord);
        QFETCH(int, dataWord);
        QFETCH(bool, withGroup);
        QFETCH(bool, prevails);
        QFETCH(int, groupBits);
        QFETCH(int, kind);
        QFETCH(int, bit);
        QFETCH(bool, expected);
        CUserItem user;
        user.SetRecordPermission(recordWord);
        user.SetTypePermission(typeWord);
        user.SetGroupPermission(groupWord);
        user.SetDataPermission(dataWord);
        CCategoryItem group;
        group.SetGroupPermissionPrevails(prevails);
        group.SetRecordPermission(static_cast<uint16_t>(groupBits));
        QCOMPARE(user.CanDo(static_cast<PermissionClass>(kind), bit, withGroup ? &group : nullptr), expected);
    }

    // A name holding both "iPhone" and "Standalone" gets the iPhone code 5. Matching is
    // case-sensitive: "standalone" is unknown (-1). Only code 3 counts as standalone here.
    void platform_data()
    {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("standalone");
        QTest::newRow("iPhone") << QByteArray("iPhone 3G") << 5 << false;
        QTest::newRow("standalone") << QByteArray("Windows Standalone") << 3 << true;
        QTest::newRow("both names") << QByteArray("iPhone Standalone") << 5 << false;
        QTest::newRow("letter case matters") << QByteArray("standalone") << -1 << false;
    }
    // The static lookup and the code derived from `SetPlatformName` must agree for every row.
    void platform()
    {
        QFETCH(QByteArray, platform);
        QFETCH(int, code);
        QFETCH(bool, standalone);
        QCOMPARE(CUserItem::PlatformCodeOf(platform.toStdString()), code);
        CUserItem user;
        user.SetPlatformName(platform.toStdString());
        QCOMPARE(user.GetPlatformCode(), code);
        QCOMPARE(user.IsStandalone(), standalone);
    }

    // "Linux Desktop" has no known platform, and the resulting user keeps none of the row. Its
    // words are zero, so even a record add is refused, although the row's words are full.
    void rowWithAnUnknownPlatformStaysEmpty()
    {
        const auto user = CUserItem::FromRow(row("00AB000000000001", "carol", "Linux Desktop"));
        QCOMPARE(user->GetUserName(), std::string());
        QCOMPARE(user->GetUserId(), std::string());
        QCOMPARE(user->GetRecordPermission(), 0);
        QCOMPARE(user->GetDataPermission(), 0);
        QVERIFY(!user->CanChangePassword());
        QVERIFY(user->GetGroupIds().empty());
        QVERIFY(!user->CanDo(PermissionClass::Record, 0, nullptr));
    }

    // The default platform "Standalone Linux" yields code 3 and standalone. The ID is not fifteen
    // zeros followed by 1, so the account is not built in.
    void rowIsCopied()
    {
        const auto user = CUserItem::FromRow(row("00AB000000000001", "alice"));
        QCOMPARE(user->GetUserName(), std::string("alice"));
        QCOMPARE(user->GetUserId(), std::string("00AB000000000001"));
        QCOMPARE(user->GetPassword(), std::string("pw"));
        QCOMPARE(user->GetFullName(), std::string("Full Name"));
        QCOMPARE(user->GetPlatformCode(), 3);
        QVERIFY(user->IsStandalone());
        QVERIFY(user->CanChangePassword());
        QVERIFY(!user->IsBuiltIn());
    }

    // Only fifteen '0' characters followed by '1' count as built in. A further nonzero digit, a
    // non-numeric ID or an empty one does not.
    void builtInAccount_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("fifteen zeros and 1") << QByteArray("0000000000000001") << true;
        QTest::newRow("fourteenth digit set") << QByteArray("0000000000000101") << false;
        QTest::newRow("ordinary") << QByteArray("00AB000000000001") << false;
        QTest::newRow("not an identifier") << QByteArray("admin") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void builtInAccount()
    {
        QFETCH(QByteArray, id);
        QFETCH(bool, builtIn);
        CUserItem user;
        user.SetUserId(id.toStdString());
        QCOMPARE(user.IsBuiltIn(), builtIn);
    }

    // Each size is one more than the longest value the setter accepts. For example, user ID 17
    // means 16 characters fit and 17 are refused.
    void fieldSizes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("size");
        QTest::newRow("user ID") << "id" << 17;
        QTest::newRow("user name") << "name" << 16;
        QTest::newRow("full name") << "full" << 60;
        QTest::newRow("email") << "email" << 80;
        QTest::newRow("phone") << "phone" << 25;
        QTest::newRow("description") << "description" << 255;
        QTest::newRow("password") << "password" << 80;
        QTest::newRow("platform") << "platform" << 43;
    }
    void fieldSizes()
    {
        QFETCH(QString, field);
        QFETCH(int, size);
        // The setter's bool result is what `fieldSizes` checks. Any key not listed falls through
        // to the platform name.
        auto set = [&field](CUserItem& user, const std::string& value) {
            if (field == "id")
                return user.SetUserId(value);
            if (field == "name")
                return user.SetUserName(value);
            if (field == "full")
                return user.SetFullName(value);
            if (field == "email")
                return user.SetEmail(value);
            if (field == "phone")
                return user.SetPhone(value);
            if (field == "description")
                return user.SetDescription(value);
            if (field == "password")
                return user.SetPassword(value);
            return user.SetPlatformName(value);
        };
        // Returns a reference to the stored string, so the comparisons read the item's current
        // value.
        auto get = [&field](const CUserItem& user) -> const std::string& {
            if (field == "id")
                return user.GetUserId();
            if (field == "name")
                return user.GetUserName();
            if (field == "full")
                return user.GetFullName();
            if (field == "email")
                return user.GetEmail();
            if (field == "phone")
                return user.GetPhone();
            if (field == "description")
                return user.GetDescription();
            if (field == "password")
                return user.GetPassword();
            return user.GetPlatformName();
        };
        CUserItem user;
        // For "id", `fits` is 16 sevens and `fits + "8"` is 17 characters. The refused set must
        // leave the earlier 16-character value in place, which the last comparison checks.
        const std::string fits(static_cast<std::size_t>(size - 1), '7');
        QVERIFY(set(user, fits));
        QCOMPARE(get(user), fits);
        QVERIFY(!set(user, fits + "8"));
        QCOMPARE(get(user), fits);
    }

    // The second name has 16 characters against a 15-character limit, so exactly one of the two
    // items is marked as cut.
    void cutIdentityIsNeverFound()
    {
        CUserList users;
        users.InsertSorted(CUserItem::FromRow(row("00AB000000000001", "administrator_1")));
        // Sixteen bytes: cut to "administrator_1", which would pass for the other account.
        users.InsertSorted(CUserItem::FromRow(row("00AB000000000002", "administrator_12")));
        QCOMPARE(users.GetCount(), std::size_t(2));
        QVERIFY(users.GetAt(0)->HasCutIdentity() != users.GetAt(1)->HasCutIdentity());
        // The full name still finds the first account. The cut account can be reached neither by
        // its own name nor by its ID, rather than by the truncated name it would otherwise share.
        QCOMPARE(users.FindUserByName("administrator_1")->GetUserId(), std::string("00AB000000000001"));
        QCOMPARE(users.FindUserByName("administrator_12"), nullptr);
        QCOMPARE(users.FindUserById("00AB000000000002"), nullptr);
    }

    // Adding an ID that differs only in letter case is refused as a duplicate. `HasGroupId` and
    // `RemoveGroupId` also ignore case.
    void groupIdsIgnoreCase()
    {
        CUserItem user;
        QVERIFY(user.AddGroupId("2222AAAA00000001"));
        QVERIFY(!user.AddGroupId("2222aaaa00000001"));
        QVERIFY(user.AddGroupId("2222AAAA00000002"));
        QVERIFY(user.HasGroupId("2222aaaa00000002"));
        QVERIFY(user.RemoveGroupId("2222aaaa00000001"));
        QVERIFY(!user.HasGroupId("2222AAAA00000001"));
        QCOMPARE(user.GetGroupIds().size(), std::size_t(1));
    }

    // Insertion order differs from the result: the list orders by name ignoring case, so alice,
    // Bob, carol.
    void userListIsSortedAndSearchable()
    {
        CUserList users;
        users.InsertSorted(CUserItem::FromRow(row("00AB000000000003", "carol")));
        users.InsertSorted(CUserItem::FromRow(row("00AB000000000001", "Bob")));
        users.InsertSorted(CUserItem::FromRow(row("00ab000000000002", "alice")));
        QCOMPARE(users.GetAt(0)->GetUserName(), std::string("alice"));
        QCOMPARE(users.GetAt(1)->GetUserName(), std::string("Bob"));
        QCOMPARE(users.GetAt(2)->GetUserName(), std::string("carol"));
        // Name lookup ignores case, but ID lookup is exact: the upper-case form of the stored
        // lower-case ID is not found.
        QCOMPARE(users.FindUserByName("ALICE"), users.GetAt(0));
        QCOMPARE(users.FindUserByName("bob"), users.GetAt(1));
        QCOMPARE(users.FindUserByName("dave"), nullptr);
        QCOMPARE(users.FindUserById("00ab000000000002"), users.GetAt(0));
        QCOMPARE(users.FindUserById("00AB000000000002"), nullptr);
        users.ClearUsers();
        QCOMPARE(users.GetCount(), std::size_t(0));
    }

    // The rows are named by their own text, and the enum travels through an int column.
    void refusalTexts_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QByteArray>("text");
        auto add = [](Refusal refusal, const char* text) {
            QTest::newRow(text) << static_cast<int>(refusal) << QByteArray(text);
        };
        add(Refusal::AddRecord, "You don't have privilege to add record.");
        add(Refusal::AddEditRecord, "You don't have privilege to add/edit record.");
        add(Refusal::EditRecord, "You don't have privilege to edit record.");
        add(Refusal::DuplicateRecord, "You don't have privilege to duplicate record.");
        add(Refusal::DeleteRecord, "You don't have privilege to delete record.");
        add(Refusal::DeleteSelectedRecords, "You don't have privilege to delete selected record(s).");
        add(Refusal::AddTypeGroup, "You don't have privilege to add type/group.");
        add(Refusal::EditTypeGroup, "You don't have privilege to edit type/group.");
        add(Refusal::DeleteTypeGroup, "You don't have privilege to delete type/group.");
        add(Refusal::CreateGroup, "You don't have privilege to create group.");
        add(Refusal::PrintRecord, "You don't have privilege to print record.");
        add(Refusal::DedupeRecord, "You don't have privilege to dedupe record.");
        add(Refusal::ImportRecord, "You don't have privilege to import record.");
        add(Refusal::ExportRecords, "You don't have privilege to export records.");
        add(Refusal::ChangePassword, "You don't have privilege to change password.");
        add(Refusal::EditPersonalGroup, "You can't edit personal group.");
        add(Refusal::DeletePersonalGroup, "You can't delete personal group.");
        add(Refusal::DuplicatePersonalGroup, "You can't duplicate personal group.");
    }
    void refusalTexts()
    {
        QFETCH(int, refusal);
        QFETCH(QByteArray, text);
        // `RefusalText` must yield exactly the listed text, compared as a `string_view`.
        QCOMPARE(RefusalText(static_cast<Refusal>(refusal)), std::string_view(text.constData()));
    }
};

// Builds `main` without a `QApplication`. The `.moc` include is needed because the `Q_OBJECT`
// class is declared in this .cpp.
QTEST_APPLESS_MAIN(TestUserItem)
#include "TestUserItem.moc"
