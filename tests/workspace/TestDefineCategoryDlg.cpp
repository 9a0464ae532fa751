/*
 * Tests the define-group dialog over an in-memory scene of users and groups; the tests that go
 * through the name checks or confirm the dialog also need the test server that initTestCase
 * creates once, and skip without it. Each such test builds a Scene, fills it with Populate, hands
 * the dialog a CopyOf a listed group and clicks Ok through ClickOk. The results are then read from
 * the copy, from GetMembershipChanges rendered as +name/-name by Described, and from GroupIdsOf
 * snapshots that show confirming the dialog leaves every user object unchanged. Messages the
 * dialog raises are captured with ScopedMessages.
 */
#include "../app/AppTestSupport.h"
#include "ItemStoreFixture.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "platform/AppStyle.h"
#include "platform/EditingDialogs.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "workspace/AddSubGroupDlg.h"
#include "workspace/AddUserDlg.h"
#include "workspace/DefineCategoryDlg.h"
#include "workspace/GroupPermissionDlg.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

namespace {

// The signed-in client, two other people and the safe's built-in account, with
// the groups the client sees, as the application holds them in memory.
struct Scene
{
    CDatabaseObj database;
    // Kept sorted by InsertSorted; the pointer fields below point into this list.
    CUserList users;
    CUserItem* me = nullptr;
    CUserItem* alice = nullptr;
    CUserItem* bob = nullptr;
    CUserItem* carol = nullptr;
    CUserItem* builtIn = nullptr;

    // Returns the list's own pointer to the inserted user, which stays valid while the Scene
    // lives.
    CUserItem* AddUser(const std::string& id, const std::string& name, const std::string& description = {})
    {
        auto user = std::make_unique<CUserItem>();
        user->SetUserId(id);
        user->SetUserName(name);
        user->SetDescription(description);
        return users.InsertSorted(std::move(user));
    }

    // The group goes into the database's group list, which is where the dialog looks up names and
    // nested groups.
    CCategoryItem* AddGroup(const std::string& name, const std::string& id)
    {
        auto group = std::make_unique<CCategoryItem>();
        group->SetName(name);
        group->SetUID(UidFromText(id));
        return static_cast<CCategoryItem*>(database.GetGroups().InsertSorted(std::move(group)));
    }
};

// A working copy of a listed group, as the caller hands it to the dialog.
std::unique_ptr<CCategoryItem> CopyOf(const CCategoryItem& group)
{
    auto copy = std::make_unique<CCategoryItem>();
    copy->CopyFrom(group);
    // Copies the member, subgroup and permission data too, so the dialog edits a full copy and the
    // listed group stays as it was.
    copy->CopyLinksAndRights(group);
    return copy;
}

void ClickOk(CDefineCategoryDlg& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

QLineEdit* NameEdit(CDefineCategoryDlg& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
}

// One entry per user in list order, holding that user's own group ids; comparing two snapshots
// shows whether any user object changed.
std::vector<std::vector<std::string>> GroupIdsOf(const CUserList& users)
{
    std::vector<std::vector<std::string>> ids;
    for (const auto& user : users.GetUsers())
        ids.push_back(user->GetGroupIds());
    return ids;
}

// "+name" for a user who joins, "-name" for one who leaves, in the dialog's order.
QStringList Described(const std::vector<MembershipChange>& changes)
{
    QStringList described;
    for (const MembershipChange& change : changes)
        described << (change.join ? QStringLiteral("+") : QStringLiteral("-"))
                + FromCp1252(change.user->GetUserName());
    return described;
}

} // namespace

class TestDefineCategoryDlg : public QObject
{
    Q_OBJECT

private:
    ItemStoreFixture m_safe;
    // Set only after the server-side safe and its three groups exist; nameChecks requires it.
    bool m_created = false;
    std::string m_alphaId;
    std::string m_betaId;
    std::string m_subId;

    // The users and groups of the scene: Alpha and Beta exist on the server.
    void Populate(Scene& scene)
    {
        // Uses the fixture's user id, so this user is the signed-in account the server knows.
        scene.me = scene.AddUser(m_safe.UserId(), ItemStoreFixture::kClientName, "The one signed in");
        scene.alice = scene.AddUser(GenerateUID().ToString(), "alice", "Accounts payable");
        scene.bob = scene.AddUser(GenerateUID().ToString(), "bob", "Front desk");
        scene.carol = scene.AddUser(GenerateUID().ToString(), "carol", "Night shift");
        scene.builtIn = scene.AddUser("0000000000000001", "admin", "Made with the safe");
        scene.AddGroup("Alpha", m_alphaId);
        scene.AddGroup("Beta", m_betaId);
        scene.AddGroup("Sub", m_subId);
        // The personal group shares its identifier with the signed-in user's id.
        scene.AddGroup(std::string("Personal-") + ItemStoreFixture::kClientName, m_safe.UserId());
    }

    CCategoryItem* Listed(Scene& scene, const std::string& name)
    {
        return static_cast<CCategoryItem*>(scene.database.GetGroups().FindByName(name));
    }

private slots:
    void initTestCase()
    {
        // Without a server nothing is created, and the server tests are skipped through
        // TESSARIN_REQUIRE_SERVER.
        if (!TestServer::IsConfigured())
            return;
        m_safe.Create("Define group master");
        m_alphaId = m_safe.AddGroup("Alpha", true);
        m_betaId = m_safe.AddGroup("Beta", true);
        m_subId = m_safe.AddGroup("Sub", true);
        m_created = true;
    }

    void pagesAndMarking()
    {
        Scene scene;
        scene.me = scene.AddUser(GenerateUID().ToString(), "me");
        CCategoryItem group;
        // Needs no server: only construction, tabs and the name field are checked.
        CDefineCategoryDlg dialog(group, scene.database, scene.users, scene.me);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Define Group"));
        QVERIFY(IsEditingDialog(&dialog));
        auto* pages = dialog.findChild<QTabWidget*>();
        QVERIFY(pages);
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QStringLiteral("Add User"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Merge Groups"));
        QCOMPARE(pages->tabText(2), QStringLiteral("Set Permissions"));
        QCOMPARE(pages->widget(0), static_cast<QWidget*>(dialog.MembersPage()));
        QCOMPARE(pages->widget(1), static_cast<QWidget*>(dialog.SubgroupsPage()));
        QCOMPARE(pages->widget(2), static_cast<QWidget*>(dialog.PermissionsPage()));
        QCOMPARE(pages->currentIndex(), 0);
        QLineEdit* name = NameEdit(dialog);
        name->setText(QString(40, QLatin1Char('n')));
        // The name field stops at 31 characters, so 40 typed become 31.
        QCOMPARE(name->text().size(), 31);
    }

    void identifier()
    {
        Scene scene;
        scene.me = scene.AddUser(GenerateUID().ToString(), "me");
        CCategoryItem fresh;
        CDefineCategoryDlg first(fresh, scene.database, scene.users, scene.me);
        // A group with a null identifier gets a generated one when the dialog is constructed.
        QVERIFY(!fresh.GetUID().IsNull());
        CCategoryItem other;
        CDefineCategoryDlg second(other, scene.database, scene.users, scene.me);
        // Each dialog generates its own identifier, so two new groups never share one.
        QVERIFY(other.GetUID() != fresh.GetUID());

        const CUID stored = GenerateUID();
        CCategoryItem existing;
        existing.SetUID(stored);
        CDefineCategoryDlg third(existing, scene.database, scene.users, scene.me);
        // An identifier already set is kept as it is.
        QCOMPARE(existing.GetUID(), stored);
    }

    // The name is checked in order; every refusal keeps the dialog open with what
    // was typed. An empty message means the name is taken.
    void nameChecks_data()
    {
        QTest::addColumn<bool>("addMode");
        QTest::addColumn<QString>("edited"); // the stored group being edited; empty for a new one
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");

        const QString exists = QStringLiteral("Group name already exists.");
        QTest::newRow("empty") << true << QString() << QString()
                               << QStringLiteral("You must supply a name for this type.");
        // Only a leading "Personal-" in this exact case is refused; the next two rows are
        // accepted.
        QTest::newRow("Personal- prefix") << true << QString() << QStringLiteral("Personal-x")
                                          << QStringLiteral("Group name can't start with 'Personal-'.\n"
                                                            "This keyword is reserved for personal group.");
        QTest::newRow("Personal- in the middle")
            << true << QString() << QStringLiteral("My Personal-x") << QString();
        QTest::newRow("personal- in another case")
            << true << QString() << QStringLiteral("personal-x") << QString();
        // In add mode, even the name of the group being edited counts as taken, as the duplicate
        // row shows.
        QTest::newRow("existing name, new group") << true << QString() << QStringLiteral("Alpha") << exists;
        QTest::newRow("existing name, duplicate")
            << true << QStringLiteral("Alpha") << QStringLiteral("Alpha") << exists;
        // In edit mode the group may keep its own name in any case, but not take another group's.
        QTest::newRow("own name, edited")
            << false << QStringLiteral("Alpha") << QStringLiteral("Alpha") << QString();
        QTest::newRow("own name in other case, edited")
            << false << QStringLiteral("Alpha") << QStringLiteral("ALPHA") << QString();
        QTest::newRow("another group's name, edited")
            << false << QStringLiteral("Alpha") << QStringLiteral("Beta") << exists;
        // Doomed is created on the server and deleted before the dialog opens, so the dialog sees
        // it in memory but the server no longer has it.
        QTest::newRow("deleted meanwhile")
            << false << QStringLiteral("Doomed") << QStringLiteral("Doomed")
            << QStringLiteral("Operation failed. Please reload the database first.");
        // The expected text is the resource string with %s replaced by the description of the code
        // point.
        QTest::newRow("character outside Windows-1252")
            << true << QString() << QStringLiteral("Snow \u2603")
            << LoadString(StringId::CharacterNotSupported)
                   .replace(QStringLiteral("%s"), DescribeCodePoint(U'\u2603'));
        // Both characters exist in Windows-1252, so the name is accepted.
        QTest::newRow("Windows-1252 extras")
            << true << QString() << QStringLiteral("Caf\u00e9 \u20ac") << QString();
    }
    void nameChecks()
    {
        TESSARIN_REQUIRE_SERVER();
        QVERIFY(m_created);
        QFETCH(bool, addMode);
        QFETCH(QString, edited);
        QFETCH(QString, typed);
        QFETCH(QString, message);

        Scene scene;
        Populate(scene);
        // A fresh group is used when no edited group is named; otherwise it is replaced below.
        std::unique_ptr<CCategoryItem> group = std::make_unique<CCategoryItem>();
        if (edited == QStringLiteral("Doomed")) {
            const std::string id = m_safe.AddGroup("Doomed", false);
            group->SetName("Doomed");
            group->SetUID(UidFromText(id));
            m_safe.Safe().Exec("DELETE FROM GROUPTABLE WHERE UID = '" + id + "'");
        } else if (!edited.isEmpty()) {
            group = CopyOf(*Listed(scene, edited.toStdString()));
        }

        ScopedMessages messages;
        CDefineCategoryDlg dialog(*group, scene.database, scene.users, scene.me);
        // Add mode decides whether the group's own name counts as taken.
        dialog.SetAddMode(addMode);
        dialog.SetName(typed);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickOk(dialog);

        if (message.isEmpty()) {
            QCOMPARE(messages->Texts(), QStringList());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
            // On success the name is returned in Windows-1252 bytes.
            QCOMPARE(dialog.GetName(), *ToCp1252(typed));
        } else {
            QCOMPARE(messages->Texts(), QStringList { message });
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(dialog.isVisible());
            QCOMPARE(NameEdit(dialog)->text(), typed);
            // A refused name leaves no name and no membership changes for the caller to apply.
            QVERIFY(dialog.GetName().empty());
            QVERIFY(dialog.GetMembershipChanges().empty());
        }
        // The caller names the group after a successful write, never the dialog.
        QCOMPARE(group->GetName(), edited.toStdString());
    }

    // The pages are written in the order nested groups, members, rights; no
    // user object changes: the caller applies the changes after the write.
    void membersAfterConfirm()
    {
        TESSARIN_REQUIRE_SERVER();
        Scene scene;
        Populate(scene);
        // An identifier that matches no user, added as a member below.
        const std::string unknown = GenerateUID().ToString();
        auto group = CopyOf(*Listed(scene, "Alpha"));
        group->ClearMembers();
        group->AddMember(scene.alice->GetUserId());
        group->AddMember(scene.builtIn->GetUserId());
        group->AddMember(unknown);
        // Ticks follow the group's member list, so bob shows unticked although his own list names
        // Alpha.
        scene.bob->AddGroupId(m_alphaId); // bob's list says member, the group does not
        const auto before = GroupIdsOf(scene.users);

        ScopedMessages messages;
        CDefineCategoryDlg dialog(*group, scene.database, scene.users, scene.me);
        dialog.SetName(QStringLiteral("Alpha"));
        // The signed-in and built-in accounts are not offered, and the unknown id cannot be shown.
        QCOMPARE(dialog.MembersPage()->ShownUsers(), (QStringList { "alice", "bob", "carol" }));
        QCOMPARE(dialog.MembersPage()->IsTicked(QStringLiteral("bob")), false);
        QVERIFY(dialog.MembersPage()->SetTicked(QStringLiteral("carol"), true));
        ClickOk(dialog);
        QCOMPARE(messages->Texts(), QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // The built-in account and the unknown identifier could not be unticked: kept.
        const std::vector<std::string> expected { scene.alice->GetUserId(), scene.carol->GetUserId(),
                                                  scene.builtIn->GetUserId(), unknown, m_safe.UserId() };
        QCOMPARE(group->GetMembers(), expected);
        QCOMPARE(Described(dialog.GetMembershipChanges()),
                 (QStringList { "+alice", "-bob", "+carol", "+admin", "+itemstore" }));
        // Confirming leaves every user's group list as it was.
        QCOMPARE(GroupIdsOf(scene.users), before);
    }

    // Taking a nested group out takes its members with it, unless they are ticked
    // and not members of that group; a group still nested keeps its members.
    void unnestedGroupsTakeTheirMembers_data()
    {
        QTest::addColumn<bool>("untickSub");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("still nested") << false << QStringList { "alice", "carol", "admin", "itemstore" }
                                      << QStringList { "+alice", "-bob", "+carol", "+admin", "+itemstore" };
        // When Sub is taken out, alice and admin leave with it although still ticked, while carol,
        // who is not in Sub, and the signed-in user stay.
        QTest::newRow("taken out") << true << QStringList { "carol", "itemstore" }
                                   << QStringList { "-alice", "-bob", "+carol", "-admin", "+itemstore" };
    }
    void unnestedGroupsTakeTheirMembers()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(bool, untickSub);
        QFETCH(QStringList, members);
        QFETCH(QStringList, changes);
        Scene scene;
        Populate(scene);
        // Sub's members (alice, bob, the built-in account, the signed-in user)
        // were merged into Alpha when it was nested; carol joined Alpha herself.
        CCategoryItem* sub = Listed(scene, "Sub");
        for (CUserItem* user : { scene.alice, scene.bob, scene.builtIn, scene.me })
            sub->AddMember(user->GetUserId());
        auto group = CopyOf(*Listed(scene, "Alpha"));
        // The subgroup is entered by its lowercased identifier.
        group->AddSubgroup(Cp1252::ToLower(m_subId));
        for (CUserItem* user : { scene.alice, scene.bob, scene.carol, scene.builtIn, scene.me })
            group->AddMember(user->GetUserId());

        ScopedMessages messages;
        CDefineCategoryDlg dialog(*group, scene.database, scene.users, scene.me);
        dialog.SetName(QStringLiteral("Alpha"));
        QCOMPARE(dialog.SubgroupsPage()->IsTicked(QStringLiteral("Sub")), true);
        // Unticking bob removes him in both rows.
        QVERIFY(dialog.MembersPage()->SetTicked(QStringLiteral("bob"), false));
        if (untickSub)
            QVERIFY(dialog.SubgroupsPage()->SetTicked(QStringLiteral("Sub"), false));
        ClickOk(dialog);
        QCOMPARE(messages->Texts(), QStringList());

        QStringList names;
        for (const std::string& id : group->GetMembers()) {
            const CUserItem* user = scene.users.FindUserById(id);
            // An id that matches no user is shown as its raw text.
            names << (user ? FromCp1252(user->GetUserName()) : FromCp1252(id));
        }
        QCOMPARE(names, members);
        QCOMPARE(Described(dialog.GetMembershipChanges()), changes);
        // The expected list for the nested case uses m_subId exactly as the fixture returned it.
        QCOMPARE(group->GetSubgroups(),
                 untickSub ? std::vector<std::string>() : std::vector<std::string> { m_subId });
    }

    void confirmWithoutChangesKeepsRights_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("prevails");
        QTest::newRow("none, user decides") << 0 << false;
        // The rows set a permission word and a prevails flag; the test only checks that confirming
        // without edits returns both unchanged.
        QTest::newRow("add and delete, group decides") << 5 << true;
        QTest::newRow("all three, user decides") << 7 << false;
        QTest::newRow("bits no page shows") << 0xF2 << true;
    }
    void confirmWithoutChangesKeepsRights()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(int, word);
        QFETCH(bool, prevails);
        Scene scene;
        Populate(scene);
        auto group = CopyOf(*Listed(scene, "Beta"));
        group->SetRecordPermission(uint16_t(word));
        group->SetGroupPermissionPrevails(prevails);
        ScopedMessages messages;
        CDefineCategoryDlg dialog(*group, scene.database, scene.users, scene.me);
        dialog.SetName(QStringLiteral("Beta"));
        ClickOk(dialog);
        QCOMPARE(messages->Texts(), QStringList());
        // The word must come back bit for bit, including bits that no page shows.
        QCOMPARE(int(group->GetRecordPermission()), word);
        QCOMPARE(group->IsGroupPermissionPrevailing(), prevails);
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the dialog");
        // The application's style is applied so the saved images match the running program.
        ApplyApplicationStyle(*qApp);
        Scene scene;
        scene.me = scene.AddUser(GenerateUID().ToString(), "morgan", "Office manager");
        // Long descriptions and markup are included to show how the member list handles them.
        const char* people[][2]
            = { { "alice", "Accounts payable" },
                { "bob", "Front desk, weekdays" },
                { "carol", "Night shift & weekends <b>on call</b>" },
                { "dmitri.k", "IT support: servers, backups and the long tail of printers" },
                { "emma", "" } };
        for (const auto& person : people)
            scene.AddUser(GenerateUID().ToString(), person[0], person[1]);
        for (const char* name : { "Finance", "Front Office", "IT Infrastructure", "Personal-alice",
                                  "Personal-morgan", "Shared Vendors" })
            scene.AddGroup(name, GenerateUID().ToString());
        auto group = CopyOf(*Listed(scene, "Finance"));
        group->AddMember(scene.users.FindUserByName("alice")->GetUserId());
        group->AddMember(scene.users.FindUserByName("carol")->GetUserId());
        group->AddSubgroup(UidToText(Listed(scene, "Shared Vendors")->GetUID()));
        // Gives the permissions page a set word and the prevails flag to display.
        group->SetRecordPermission(3);
        group->SetGroupPermissionPrevails(true);

        CDefineCategoryDlg dialog(*group, scene.database, scene.users, scene.me);
        dialog.SetName(QStringLiteral("Finance"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* pages = dialog.findChild<QTabWidget*>();
        const char* files[] = { "define-group-add-user.png", "define-group-merge-groups.png",
                                "define-group-set-permissions.png" };
        // Each tab is made current, given time to paint, then saved under its own file name.
        for (int page = 0; page < 3; ++page) {
            pages->setCurrentIndex(page);
            QTest::qWait(200);
            QVERIFY(dialog.grab().save(folder + QLatin1Char('/') + QLatin1String(files[page])));
        }
    }
};

QTEST_MAIN(TestDefineCategoryDlg)
#include "TestDefineCategoryDlg.moc"
