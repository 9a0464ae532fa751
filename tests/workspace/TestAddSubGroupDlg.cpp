/*
 * Tests for the page that picks subgroups. Each test builds an in-memory group list with AddGroup,
 * copies the edited group, nests some groups in the copy by identifier text, and builds
 * CAddSubGroupDlg over the copy, the list and the signed-in user. rowsAndTicks checks which groups
 * are listed, which are ticked and how the table looks. commit ticks rows through SetTicked and
 * checks what CommitSubgroups writes into the copy and into PreviouslyNested.
 * QAbstractItemModelTester watches the page's model for rule breaks the whole time.
 */
#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/UID.h"
#include "model/User.h"
#include "workspace/AddSubGroupDlg.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {

// Each group gets a fresh UID, so identifiers never collide between groups of the same name.
CCategoryItem* AddGroup(CCategoryList& groups, const std::string& name)
{
    auto group = std::make_unique<CCategoryItem>();
    group->SetName(name);
    group->SetUID(GenerateUID());
    // The pointer the list keeps after InsertSorted, cast back to the item type, so callers can
    // later nest or mark that very group.
    return static_cast<CCategoryItem*>(groups.InsertSorted(std::move(group)));
}

QStringList NamesOf(const std::vector<const CCategoryItem*>& groups)
{
    // Names are stored as Windows-1252 bytes; converting them lets the result compare with QString
    // literals.
    QStringList names;
    for (const CCategoryItem* group : groups)
        names << FromCp1252(group->GetName());
    return names;
}

// At least the width asked for, and wide enough for its title.
bool ColumnFits(const QTableView& view, int column, int width)
{
    // sectionSizeHint is the width the header title wants, so a column wide enough in pixels but
    // clipping its title still fails.
    const int shown = view.columnWidth(column);
    return shown >= width && shown >= view.horizontalHeader()->sectionSizeHint(column);
}

} // namespace

class TestAddSubGroupDlg : public QObject
{
    Q_OBJECT

private:
    // The signed-in user given to every page; its name decides which "Personal-" group counts as
    // its own.
    CUserItem m_me;

private slots:
    void initTestCase()
    {
        m_me.SetUserId(GenerateUID().ToString());
        m_me.SetUserName("morgan");
    }

    // Never the group itself, the signed-in user's personal group or a group
    // deleted in this session; another user's personal group is a group like any.
    void rowsAndTicks()
    {
        CCategoryList groups;
        CCategoryItem* edited = AddGroup(groups, "Finance");
        CCategoryItem* vendors = AddGroup(groups, "Vendors");
        AddGroup(groups, "Personal-morgan");
        AddGroup(groups, "Personal-alice");
        AddGroup(groups, "personal-MORGAN"); // not the personal group: the name is exact
        // Marked removed right after being added, so it stands for a group deleted in this
        // session.
        groups.MarkRemoved(AddGroup(groups, "Archive"));
        AddGroup(groups, "Caf\xe9 <i>crew</i>");

        CCategoryItem copy;
        copy.CopyFrom(*edited);
        // The identifier is lowered on purpose; Vendors still showing ticked proves the match
        // ignores case.
        copy.AddSubgroup(Cp1252::ToLower(UidToText(vendors->GetUID())));
        CAddSubGroupDlg page(copy, groups, &m_me);
        QAbstractItemModelTester tester(page.List()->model());

        // The expected order ignores case: a byte order would put Vendors ('V') before
        // personal-MORGAN ('p'). Finance, Personal-morgan and Archive are absent.
        QCOMPARE(page.ShownGroups(),
                 (QStringList { "Caf\u00e9 <i>crew</i>", "Personal-alice", "personal-MORGAN", "Vendors" }));
        QCOMPARE(page.IsTicked(QStringLiteral("Vendors")), true);
        QCOMPARE(page.IsTicked(QStringLiteral("Personal-alice")), false);
        // nullopt means no such row at all, unlike false, which is a listed but unticked row.
        QCOMPARE(page.IsTicked(QStringLiteral("Finance")), std::nullopt);
        // Straight after construction, the groups already nested in the copy; here only Vendors.
        QCOMPARE(NamesOf(page.PreviouslyNested()), QStringList { "Vendors" });

        QAbstractItemModel* model = page.List()->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Group Name"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Join as Subgroup"));
        // Column 1 holds the ticks; only its checkable flag is checked.
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable);
        QVERIFY(ColumnFits(*page.List(), 0, 350));
        QVERIFY(ColumnFits(*page.List(), 1, 99));
        QVERIFY(page.List()->showGrid());
        QCOMPARE(page.List()->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // After the commit the previously-nested list holds what was nested and no
    // longer is; nested groups the page does not show stay nested unless gone.
    void commit_data()
    {
        // ticked: shown names to tick; nested: the copy's whole subgroup list after the commit, in
        // order; leftOut: PreviouslyNested after the commit.
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("nested");
        QTest::addColumn<QStringList>("leftOut");
        // In every row Personal-morgan and unseen stay nested because the page never shows them,
        // while Gone and the self-reference are dropped.
        QTest::newRow("unchanged") << QStringList { "A", "B" }
                                   << QStringList { "A", "B", "Personal-morgan", "unseen" } << QStringList();
        QTest::newRow("one taken out, one added")
            << QStringList { "B", "C" } << QStringList { "B", "C", "Personal-morgan", "unseen" }
            << QStringList { "A" };
        QTest::newRow("all taken out")
            << QStringList() << QStringList { "Personal-morgan", "unseen" } << QStringList { "A", "B" };
    }
    void commit()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, nested);
        QFETCH(QStringList, leftOut);
        CCategoryList groups;
        CCategoryItem* edited = AddGroup(groups, "Edited");
        // Maps each name to its identifier text so expected subgroup lists can be written with
        // names.
        std::map<QString, std::string> ids;
        for (const char* name : { "A", "B", "C", "Personal-morgan", "Gone" })
            ids[QString::fromLatin1(name)] = UidToText(AddGroup(groups, name)->GetUID());
        // Marked removed only after its identifier is recorded, so it can still be nested below.
        groups.MarkRemoved(groups.FindByName("Gone"));
        ids[QStringLiteral("unseen")] = GenerateUID().ToString(); // nested, but not loaded here

        CCategoryItem copy;
        copy.CopyFrom(*edited);
        for (const char* name : { "A", "B", "Personal-morgan", "Gone", "unseen" })
            copy.AddSubgroup(ids[QString::fromLatin1(name)]);
        copy.AddSubgroup(UidToText(copy.GetUID())); // a group in itself is no nesting
        CAddSubGroupDlg page(copy, groups, &m_me);
        // Every listed row is set explicitly, ticked or not, and SetTicked must succeed for each.
        for (const QString& name : page.ShownGroups())
            QVERIFY(page.SetTicked(name, ticked.contains(name)));
        page.CommitSubgroups();

        std::vector<std::string> expected;
        for (const QString& name : nested)
            expected.push_back(ids[name]);
        // Compares the whole vector, order included, so the data rows also fix where the ticked
        // groups land relative to Personal-morgan and unseen.
        QCOMPARE(copy.GetSubgroups(), expected);
        QCOMPARE(NamesOf(page.PreviouslyNested()), leftOut);
    }
};

// Creates the application object and runs each private slot in turn; the moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestAddSubGroupDlg)
#include "TestAddSubGroupDlg.moc"
