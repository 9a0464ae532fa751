/*
 * Tests for the page that adds users to a group. Each test fills a CUserList with AddUser, builds
 * a group whose members are user identifier texts, and constructs CAddUserDlg over the group, the
 * list and the signed-in user. rowsAndTicks checks the offered rows, their ticks, shown texts and
 * column layout. unlistedMembers calls CommitMembers with or without a previously nested group and
 * checks the resulting members, the MembershipChange list it reports and the users' group ids.
 */
#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/UID.h"
#include "model/User.h"
#include "workspace/AddUserDlg.h"
#include "workspace/DefineCategoryDlg.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {

CUserItem* AddUser(CUserList& users, const std::string& id, const std::string& name,
                   const std::string& description = {})
{
    auto user = std::make_unique<CUserItem>();
    user->SetUserId(id);
    user->SetUserName(name);
    user->SetDescription(description);
    // Returns what InsertSorted hands back, so the test can keep the user it just added.
    return users.InsertSorted(std::move(user));
}

QStringList Described(const std::vector<MembershipChange>& changes)
{
    // Each change becomes "+name" for a join or "-name" for a leave, kept in order, so a whole
    // list compares in one QCOMPARE.
    QStringList described;
    for (const MembershipChange& change : changes)
        described << (change.join ? QStringLiteral("+") : QStringLiteral("-"))
                + FromCp1252(change.user->GetUserName());
    return described;
}

// At least the width asked for, and wide enough for its title.
bool ColumnFits(const QTableView& view, int column, int width)
{
    const int shown = view.columnWidth(column);
    // Fails both when the column is narrower than asked and when its header title would be
    // clipped.
    return shown >= width && shown >= view.horizontalHeader()->sectionSizeHint(column);
}

} // namespace

class TestAddUserDlg : public QObject
{
    Q_OBJECT

private slots:
    // Built-in accounts, the signed-in user and unreadable entries are not offered;
    // everyone else is, in list order, with texts shown as they are stored.
    void rowsAndTicks()
    {
        // Users are added out of order; the expected anna, Bob, zoe ignores case, since a byte
        // order would put Bob before anna.
        CUserList users;
        CUserItem* me = AddUser(users, GenerateUID().ToString(), "Morgan");
        const std::string zoeId = GenerateUID().ToString();
        AddUser(users, zoeId, "zoe", "<b>not bold</b>");
        AddUser(users, GenerateUID().ToString(), "Bob", "Caf\xe9 & co");
        // The built-in account named admin: it must not appear in ShownUsers, and ticking it by
        // name fails.
        AddUser(users, "0000000000000002", "admin");
        // An item with no id or name stands for an unreadable entry; it must produce no row.
        users.InsertSorted(std::make_unique<CUserItem>()); // a row of an unknown platform
        const std::string annaId = GenerateUID().ToString();
        AddUser(users, annaId, "anna");

        CCategoryItem group;
        group.SetUID(GenerateUID());
        group.AddMember(Cp1252::ToLower(zoeId)); // identifier texts differ in case
        // The signed-in user is a member but is not offered, so IsTicked answers nullopt for
        // Morgan rather than true.
        group.AddMember(me->GetUserId());
        CAddUserDlg page(group, users, me);
        QAbstractItemModelTester tester(page.List()->model());

        QCOMPARE(page.ShownUsers(), (QStringList { "anna", "Bob", "zoe" }));
        QCOMPARE(page.IsTicked(QStringLiteral("zoe")), true);
        QCOMPARE(page.IsTicked(QStringLiteral("anna")), false);
        QCOMPARE(page.IsTicked(QStringLiteral("Morgan")), std::nullopt);
        // SetTicked returns false for a name without a row.
        QVERIFY(!page.SetTicked(QStringLiteral("admin"), true));

        QAbstractItemModel* model = page.List()->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("name"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Permission"));
        // Row 1 is Bob and row 2 is zoe, per the ShownUsers order; descriptions are converted from
        // their stored bytes and markup stays plain characters.
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Caf\u00e9 & co"));
        QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("<b>not bold</b>"));
        // Only the permission column is checkable, and the name column is not editable.
        QVERIFY(model->flags(model->index(0, 2)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(ColumnFits(*page.List(), 0, 160));
        QVERIFY(ColumnFits(*page.List(), 1, 191));
        QVERIFY(ColumnFits(*page.List(), 2, 98));
        QVERIFY(page.List()->showGrid());
        QCOMPARE(page.List()->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // Members the page cannot show stay, unless they came with a group that is
    // no longer nested; the signed-in user joins whatever happened.
    void unlistedMembers_data()
    {
        // unnested: whether a group holding admin and me is passed as previously nested; members:
        // the group's members after the commit, in order; changes: what the commit reports.
        QTest::addColumn<bool>("unnested");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("changes");
        // In both rows each of the four users appears once in the changes; admin stays a member
        // only while no group that brought it in is unnested, and me ends up last among the
        // members either way.
        QTest::newRow("nothing unnested") << false << QStringList { "ann", "admin", "unknown", "me" }
                                          << QStringList { "+ann", "-ben", "+admin", "+me" };
        QTest::newRow("their group unnested") << true << QStringList { "ann", "unknown", "me" }
                                              << QStringList { "+ann", "-ben", "-admin", "+me" };
    }
    void unlistedMembers()
    {
        QFETCH(bool, unnested);
        QFETCH(QStringList, members);
        QFETCH(QStringList, changes);
        CUserList users;
        CUserItem* me = AddUser(users, GenerateUID().ToString(), "me");
        CUserItem* ann = AddUser(users, GenerateUID().ToString(), "ann");
        CUserItem* ben = AddUser(users, GenerateUID().ToString(), "ben");
        CUserItem* admin = AddUser(users, "0000000000000001", "admin");
        // An identifier with no user in the list: a member the page cannot show, kept in both
        // rows.
        const std::string unknown = GenerateUID().ToString();

        CCategoryItem nested;
        nested.SetUID(GenerateUID());
        nested.AddMember(admin->GetUserId());
        nested.AddMember(me->GetUserId());
        CCategoryItem group;
        group.SetUID(GenerateUID());
        for (const std::string& id : { ann->GetUserId(), admin->GetUserId(), unknown })
            group.AddMember(id);
        // ann already lists the group, so after +ann the final check shows it is not listed twice.
        ann->AddGroupId(UidToText(group.GetUID()));

        CAddUserDlg page(group, users, me);
        std::vector<MembershipChange> made;
        std::vector<const CCategoryItem*> previouslyNested;
        if (unnested)
            previouslyNested.push_back(&nested);
        // No tick is changed before the commit, so its result comes from the existing membership
        // alone.
        page.CommitMembers(previouslyNested, made);

        QStringList names;
        for (const std::string& id : group.GetMembers())
            names << (id == unknown ? QStringLiteral("unknown")
                                    : FromCp1252(users.FindUserById(id)->GetUserName()));
        QCOMPARE(names, members);
        QCOMPARE(Described(made), changes);
        QCOMPARE(ann->GetGroupIds(), std::vector<std::string> { UidToText(group.GetUID()) });
        // Neither the join reported for me nor the leave for ben changes their group ids.
        QVERIFY(me->GetGroupIds().empty());
        QVERIFY(ben->GetGroupIds().empty());
    }
};

// Creates the application object and runs each private slot; the moc include is needed for the
// Q_OBJECT class defined here.
QTEST_MAIN(TestAddUserDlg)
#include "TestAddUserDlg.moc"
