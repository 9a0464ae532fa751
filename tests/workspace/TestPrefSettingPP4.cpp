// The Options sheet's "Show Column" page: a box per list column of the current
// type, captioned with the type's field labels, and a new layout for the main
// view only when the ticks differ from what it shows.

#include "FakeOptionsTarget.h"
#include "workspace/PrefSettingPP4.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// Registers the type so std::vector<int> can be a QTest data column.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Collects the box texts in entry order, from kFirstEntry to kLastEntry inclusive.
QStringList captions(const CPrefSettingPP4& page)
{
    QStringList texts;
    for (int entry = CPrefSettingPP4::kFirstEntry; entry <= CPrefSettingPP4::kLastEntry; ++entry)
        texts << page.ColumnBox(entry)->text();
    return texts;
}

} // namespace

class TestPrefSettingPP4 : public QObject
{
    Q_OBJECT

private slots:
    void captions_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("expected");
        // The captions for the type, group, note and attachment columns are fixed and do not
        // depend on the labels.
        const QStringList fixedStart { "Show Type Column", "Show Group Column" };
        const QStringList fixedEnd { "Show Note Column", "Show Attachment Column" };
        // The ten labels go to the ten middle entries. An empty label gives "Show Column n",
        // except the tenth, which gives "Date Mod" without "Show".
        QTest::newRow("all types: no labels")
            << QStringList(10, QString())
            << fixedStart + QStringList { "Show Column 1", "Show Column 2", "Show Column 3", "Show Column 4",
                                          "Show Column 5", "Show Column 6", "Show Column 7", "Show Column 8",
                                          "Show Column 9", "Date Mod" }
                + fixedEnd;
        QTest::newRow("a type's labels")
            << QStringList { "Bank",    "Account", "PIN",     "Branch", "IBAN",
                             "Field 6", "Field 7", "Field 8", "Notes",  "Date Mod" }
            << fixedStart + QStringList { "Show Bank",  "Show Account", "Show PIN",     "Show Branch",
                                          "Show IBAN",  "Show Field 6", "Show Field 7", "Show Field 8",
                                          "Show Notes", "Show Date Mod" }
                + fixedEnd;
        // An ampersand in a label is doubled so it shows as itself rather than as a mnemonic:
        // "R&D" becomes "Show R&&D".
        QTest::newRow("some labels empty, an ampersand kept")
            << QStringList { "Name", "", "R&D", "", "", "", "", "", "", "" }
            << fixedStart + QStringList { "Show Name",     "Show Column 2", "Show R&&D",     "Show Column 4",
                                          "Show Column 5", "Show Column 6", "Show Column 7", "Show Column 8",
                                          "Show Column 9", "Date Mod" }
                + fixedEnd;
    }
    void captions()
    {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, expected);
        FakeOptionsTarget target;
        for (int i = 0; i < 10; ++i)
            target.labels[i] = labels[i];
        CPrefSettingPP4 page(target);
        // The :: reaches the free function, because this slot has the same name.
        QCOMPARE(::captions(page), expected);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("introLabel"))->text(),
                 QStringLiteral("Specify the columns to be shown for the currently displayed type:"));
        // Entries outside 1 to 14 have no box and return null.
        QVERIFY(!page.ColumnBox(0));
        QVERIFY(!page.ColumnBox(15));
    }

    void boxesFollowTheLayout()
    {
        FakeOptionsTarget target;
        // Hides a few entries before the page is built; every box's tick must match its entry's
        // visibility.
        for (int entry : { 2, 5, 12, 14 })
            target.layout.SetVisible(entry, false);
        CPrefSettingPP4 page(target);
        for (int entry = CPrefSettingPP4::kFirstEntry; entry <= CPrefSettingPP4::kLastEntry; ++entry)
            QCOMPARE(page.ColumnBox(entry)->isChecked(), target.layout.At(entry).visible);
    }

    void newLayoutOnlyWhenTheTicksChanged_data()
    {
        QTest::addColumn<std::vector<int>>("clicks"); // entries, in click order
        QTest::addColumn<std::vector<int>>("flipped");
        QTest::newRow("nothing touched") << std::vector<int> {} << std::vector<int> {};
        // Clicking entry 5 twice restores the tick. Changed fires twice, but no layout is applied.
        QTest::newRow("the same set ticked again") << std::vector<int> { 5, 5 } << std::vector<int> {};
        QTest::newRow("a field column") << std::vector<int> { 7 } << std::vector<int> { 7 };
        QTest::newRow("a hidden column shown") << std::vector<int> { 3 } << std::vector<int> { 3 };
        QTest::newRow("type and attachment columns")
            << std::vector<int> { 1, 14 } << std::vector<int> { 1, 14 };
    }
    void newLayoutOnlyWhenTheTicksChanged()
    {
        QFETCH(std::vector<int>, clicks);
        QFETCH(std::vector<int>, flipped);
        FakeOptionsTarget target;
        target.layout.SetVisible(3, false);
        // The width and fixed-width settings show that a new layout keeps everything except the
        // flipped visibility.
        target.layout.SetWidth(7, 140);
        target.layout.SetFixedWidth(9, true);
        CPrefSettingPP4 page(target);
        QSignalSpy changed(&page, &CPrefSettingPP4::Changed);
        for (int entry : clicks)
            page.ColumnBox(entry)->click();
        // Changed fires once per click.
        QCOMPARE(changed.count(), int(clicks.size()));
        page.Apply();

        if (flipped.empty()) {
            // When the ticks match the layout shown, Apply hands the target nothing.
            QVERIFY(target.appliedLayouts.empty());
            return;
        }
        CShowColumns expected = target.layout;
        for (int entry : flipped)
            expected.SetVisible(entry, !expected.At(entry).visible);
        // Exactly one layout is applied: the old one with each clicked entry's visibility
        // inverted.
        QCOMPARE(target.appliedLayouts.size(), std::size_t(1));
        QVERIFY(target.appliedLayouts.front() == expected);
    }
};

QTEST_MAIN(TestPrefSettingPP4)
#include "TestPrefSettingPP4.moc"
