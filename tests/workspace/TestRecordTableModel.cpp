/*
 * Tests CRecordTableModel against six records in a MemorySafe, spread over two types and two
 * groups, with numeric, dotted and word first fields. MakeModel sets the sources, the type's
 * default column layout, a search and the full record list, in that order. It also attaches a
 * QAbstractItemModelTester that the model owns. Column reads one logical column through SectionOf,
 * since hidden columns shift section numbers. All slots share m_safe, so a record that a slot adds
 * stays for any slot that runs after it.
 */
#include "WorkspaceTestData.h"
#include "workspace/ColumnLayout.h"
#include "workspace/RecordIcons.h"
#include "workspace/RecordTableModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

// The list presentation's model: columns from the layout, titles from the
// type, the value-aware sort, a search that keeps the order, masked cells.
class TestRecordTableModel : public QObject
{
    Q_OBJECT

private:
    MemorySafe m_safe;
    CTypeItem* m_web = nullptr;
    CTypeItem* m_bank = nullptr;
    CCategoryItem* m_alpha = nullptr;
    CRecordIcons m_icons;

    std::unique_ptr<CRecordTableModel> MakeModel(CSortKey key, const CSearchFilter& filter = {})
    {
        auto model = std::make_unique<CRecordTableModel>();
        // Checks the model's answers and signals on every change the test makes.
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     model.get());
        model->SetSources(&m_safe.types, &m_safe.groups, &m_icons, LocaleSettings {});
        model->SetLayout(CShowColumns::TypeDefault(), nullptr);
        model->SetSearch(filter);
        model->SetRecords(m_safe.records.GetMatches(ALL_ITEMS_UID, ALL_ITEMS_UID), key);
        return model;
    }

    static QStringList Column(const CRecordTableModel& model, int column)
    {
        QStringList texts;
        const int section = model.SectionOf(column);
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, section)).toString();
        return texts;
    }

private slots:
    void initTestCase()
    {
        m_web = m_safe.AddType(0x12, "Web Login", { "Site Name", "User Name", "Password" }, 1 << 2);
        m_bank = m_safe.AddType(0x11, "Bank Account", { "Account Name", "Account Number" });
        m_alpha = m_safe.AddGroup(0x100, "Alpha");
        CCategoryItem* beta = m_safe.AddGroup(0x101, "beta");
        // Records 0 to 5 are stored in this order, and maskedCellsUntilUnmasked picks records 0
        // and 4 by that index.
        m_safe.AddRecord(m_web, m_alpha, { "10", "ann", "pw-one" });
        m_safe.AddRecord(m_web, beta, { "9", "bob", "pw-two" }, "the brownfox note");
        m_safe.AddRecord(m_bank, m_alpha, { "abc", "12" });
        m_safe.AddRecord(m_bank, beta, { "Abc", "3" });
        m_safe.AddRecord(m_web, m_alpha, { "10.0.0.2", "carl", "" });
        m_safe.AddRecord(m_web, m_alpha, { "9.255.255.255", "dora", "pw" });
    }

    void titlesFollowTheType()
    {
        CRecordTableModel model;
        model.SetLayout(CShowColumns(), nullptr);
        // A default CShowColumns gives 15 columns, and with no type the field titles are the
        // generic "Field n".
        QCOMPARE(model.ColumnCount(), 15);
        QStringList all;
        for (int section = 0; section < model.ColumnCount(); ++section)
            all << model.headerData(section, Qt::Horizontal).toString();
        QCOMPARE(all,
                 QStringList({ "", "Type", "Group", "Field 1", "Field 2", "Field 3", "Field 4", "Field 5",
                               "Field 6", "Field 7", "Field 8", "Field 9", "Date Mod", "", "" }));

        CShowColumns layout;
        layout.SetVisible(2, false);
        layout.SetVisible(13, false);
        model.SetLayout(layout, m_web);
        // Hiding two columns leaves 13, and the group column's removal makes section 2 the first
        // field. SectionOf a hidden column gives -1, and ColumnAt an out-of-range section gives 0.
        QCOMPARE(model.ColumnCount(), 13);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("Site Name"));
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QString("Field 4")); // label left empty
        QCOMPARE(model.ColumnAt(2), RecordColumn::FirstField);
        QCOMPARE(model.SectionOf(RecordColumn::Group), -1);
        QCOMPARE(model.ColumnAt(99), 0);
    }

    void sortsByValueAndReverses_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        // 9 before 10, 9.255.255.255 before 10.0.0.2; abc and Abc are equal, so
        // field 2 decides (3 before 12).
        QTest::newRow("field 1") << RecordColumn::FirstField
                                 << QStringList { "9", "9.255.255.255", "10", "10.0.0.2", "Abc", "abc" };
        QTest::newRow("type") << RecordColumn::Type
                              << QStringList { "Bank Account", "Bank Account", "Web Login",
                                               "Web Login",    "Web Login",    "Web Login" };
    }

    void sortsByValueAndReverses()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        const CSortKey key = CSortKey::Make(column, true);
        auto model = MakeModel(key);
        QCOMPARE(Column(*model, column), ascending);
        // Reversing must give the exact reverse row order, ties included, and a third click
        // restores the first order.
        const std::vector<CRecord*> up = model->Rows();
        model->Sort(key.AfterHeaderClick(column));
        QVERIFY(!model->GetSortKey().IsAscending());
        const std::vector<CRecord*> down = model->Rows();
        QVERIFY(std::equal(up.begin(), up.end(), down.rbegin()));
        model->Sort(model->GetSortKey().AfterHeaderClick(column));
        QVERIFY(model->Rows() == up);
    }

    // An order sorted beforehand (on a worker) is shown as SetRecords would
    // show it, search included.
    void anOrderSortedBeforehandShowsTheSame()
    {
        const CSearchFilter search("pw", false, false, CSearchFilter::kAllFields);
        const CSortKey key = CSortKey::Make(RecordColumn::FirstField, true);
        auto sortedHere = MakeModel(key, search);
        // This model starts with a different key, so SetSortedRecords must replace both the order
        // and the key.
        auto sortedBefore = MakeModel(CSortKey::Make(RecordColumn::Type, false), search);
        const std::vector<CRecord*> records = m_safe.records.GetMatches(ALL_ITEMS_UID, ALL_ITEMS_UID);
        // SortedCopy sorts the list without changing the model; SetSortedRecords then takes the
        // records, their order and the key, and the model's search still applies.
        sortedBefore->SetSortedRecords(records, sortedBefore->SortedCopy(records, key), key);
        QVERIFY(sortedBefore->Rows() == sortedHere->Rows());
        QCOMPARE(sortedBefore->GetSortKey(), key);
        // Later changes find their place in it as in any other.
        sortedBefore->Sort(key.AfterHeaderClick(RecordColumn::FirstField));
        sortedHere->Sort(key.AfterHeaderClick(RecordColumn::FirstField));
        QVERIFY(sortedBefore->Rows() == sortedHere->Rows());
    }

    void searchKeepsTheOrder()
    {
        auto model = MakeModel(CSortKey::Make(RecordColumn::FirstField, false),
                               CSearchFilter("pw", false, false, CSearchFilter::kAllFields));
        QCOMPARE(Column(*model, RecordColumn::FirstField), QStringList({ "10", "9.255.255.255", "9" }));

        // Field 1 only, but the note is always searched.
        model->SetSearch(CSearchFilter("BROWNFOX", false, false, CSearchFilter::kFirstFieldOnly));
        // The upper-case search finds the lower-case note of the "9" record.
        QCOMPARE(Column(*model, RecordColumn::FirstField), QStringList({ "9" }));
        model->SetSearch(CSearchFilter("bob", false, false, CSearchFilter::kFirstFieldOnly));
        // "bob" is only in field 2, which a first-field-only search skips, and no note holds it.
        QCOMPARE(model->rowCount(), 0);
        // A character no stored text can hold finds nothing.
        model->SetSearch(CSearchFilter(QString::fromUtf8("\u2603"), false, false, CSearchFilter::kAllFields));
        QCOMPARE(model->rowCount(), 0);
        model->SetSearch(CSearchFilter());
        // A default filter shows all six records again.
        QCOMPARE(model->rowCount(), 6);
    }

    void maskedCellsUntilUnmasked()
    {
        auto model = MakeModel(CSortKey::Make(RecordColumn::FirstField, true));
        const int row = model->RowOf(m_safe.records.GetRecord(0)); // "10": password "pw-one"
        const int password = model->SectionOf(RecordColumn::FirstField + 2);
        // The masked secret shows four asterisks whatever its length, while an empty secret stays
        // empty.
        QCOMPARE(model->data(model->index(row, password)).toString(), QString("****"));
        const int empty = model->RowOf(m_safe.records.GetRecord(4)); // an empty secret stays empty
        QCOMPARE(model->data(model->index(empty, password)).toString(), QString());
        model->SetUnmasked(true);
        QCOMPARE(model->data(model->index(row, password)).toString(), QString("pw-one"));
        QCOMPARE(model->data(model->index(row, model->SectionOf(RecordColumn::Group))).toString(),
                 QString("Alpha"));
    }

    void insertFindsItsPlaceAndRemovedRowsGo()
    {
        auto model = MakeModel(CSortKey::Make(RecordColumn::FirstField, true));
        CRecord* added = m_safe.AddRecord(m_web, m_alpha, { "50" });
        model->Insert(added);
        QCOMPARE(model->RowOf(added), 4); // after 10.0.0.2, before the words
        model->Insert(added);
        // Inserting the same record a second time adds no row: six plus one gives seven.
        QCOMPARE(model->rowCount(), 7);
        added->SetRemoved(true);
        // DropRemoved takes out the rows of records marked removed, leaving the six from
        // initTestCase.
        model->DropRemoved();
        QCOMPARE(model->rowCount(), 6);
        QCOMPARE(model->RowOf(added), -1);
    }
};

QTEST_MAIN(TestRecordTableModel)
#include "TestRecordTableModel.moc"
