/*
 * Checks CWorkspaceBar's two selectors, its presentation buttons and its search box against a Safe
 * with three types, two groups and five records, one of them removed and one without a type.
 * Counts come from CRecordCounts::Of over the records and go to FillTypeSelector and
 * FillGroupSelector together with the UID to make current. Each fill returns the UID it actually
 * chose. Choices are simulated by setting the current index and emitting the selector's activated
 * signal, while QSignalSpy watches the bar's signals.
 */
#include "WorkspaceTestData.h"
#include "workspace/RecordCounts.h"
#include "workspace/WorkspaceBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

// The group and type selectors: entries, counts, the current entry, "No Group"
// and the management entries that keep the previous choice.
class TestWorkspaceBar : public QObject
{
    Q_OBJECT

private:
    // The entries in list order, the trailing edit entry included.
    static QStringList Entries(const QComboBox& selector)
    {
        QStringList texts;
        for (int i = 0; i < selector.count(); ++i)
            texts << selector.itemText(i);
        return texts;
    }

    // Groups are added beta first, so the order the selectors show is not insertion order.
    // Expected counts: Alpha 3 (a, c and the untyped record), beta 1, Web Login 2 (a and b), bank
    // account 1, Empty Type 0; the removed "gone" counts nowhere.
    struct Safe : MemorySafe
    {
        CTypeItem* web;
        CTypeItem* bank;
        CCategoryItem* alpha;
        CCategoryItem* beta;

        Safe()
        {
            web = AddType(0x12, "Web Login");
            bank = AddType(0x11, "bank account");
            AddType(0x13, "Empty Type");
            beta = AddGroup(0x101, "beta");
            alpha = AddGroup(0x100, "Alpha");
            AddRecord(web, alpha, { "a" });
            AddRecord(web, beta, { "b" });
            AddRecord(bank, alpha, { "c" });
            AddRecord(nullptr, alpha, { "no type" });
            AddRecord(web, alpha, { "gone" })->SetRemoved(true);
        }
    };

    // Both selectors with the Web Login type and the beta group chosen.
    static void FillWebAndBeta(CWorkspaceBar& bar, const Safe& safe, const CRecordCounts& counts)
    {
        bar.FillTypeSelector(safe.types, counts, safe.web->GetUID());
        bar.FillGroupSelector(safe.groups, counts, safe.beta->GetUID());
    }

private slots:
    void groupSelector()
    {
        Safe safe;
        CWorkspaceBar bar;
        const CRecordCounts counts = CRecordCounts::Of(safe.records);
        // The asked-for beta exists, so it is returned and sits at index 1 after Alpha.
        QCOMPARE(bar.FillGroupSelector(safe.groups, counts, safe.beta->GetUID()), safe.beta->GetUID());
        QCOMPARE(Entries(*bar.GroupSelector()), QStringList({ "Alpha (3)", "beta (1)", "Edit Groups..." }));
        QCOMPARE(bar.GroupSelector()->currentIndex(), 1);

        // A group that is gone: the first group becomes current.
        QCOMPARE(bar.FillGroupSelector(safe.groups, counts, MemorySafe::Uid(0x999)), safe.alpha->GetUID());
        QCOMPARE(bar.GroupSelector()->currentIndex(), 0);
        // A removed group leaves the list, and asking for it falls back to the first live group,
        // beta.
        safe.alpha->SetRemoved(true);
        QCOMPARE(bar.FillGroupSelector(safe.groups, counts, safe.alpha->GetUID()), safe.beta->GetUID());
        QCOMPARE(Entries(*bar.GroupSelector()), QStringList({ "beta (1)", "Edit Groups..." }));
    }

    void noGroupShowsTheCue()
    {
        MemorySafe empty;
        CWorkspaceBar bar;
        // With no groups nothing can be current: the fill returns ALL_ITEMS_UID, leaves the index
        // at -1 and lets the placeholder text speak instead.
        QCOMPARE(
            bar.FillGroupSelector(empty.groups, CRecordCounts::Of(empty.records), MemorySafe::Uid(0x100)),
            ALL_ITEMS_UID);
        QCOMPARE(Entries(*bar.GroupSelector()), QStringList({ "Edit Groups..." }));
        QCOMPARE(bar.GroupSelector()->currentIndex(), -1);
        QCOMPARE(bar.GroupSelector()->placeholderText(), QString("No Group"));
    }

    void typeSelector()
    {
        Safe safe;
        CWorkspaceBar bar;
        const CRecordCounts counts = CRecordCounts::Of(safe.records);
        // In the expected list "bank account" comes before "Empty Type", so names sort without
        // regard to case, between "All Types" first and "Edit Types..." last.
        bar.FillTypeSelector(safe.types, counts, safe.web->GetUID());
        // "All Types" counts every live record, also one whose type is missing;
        // a type counts its records in every group.
        QCOMPARE(Entries(*bar.TypeSelector()),
                 QStringList({ "All Types (4)", "bank account (1)", "Empty Type (0)", "Web Login (2)",
                               "Edit Types..." }));
        // Index 3 is Web Login, after All Types and the two types that sort before it.
        QCOMPARE(bar.TypeSelector()->currentIndex(), 3);
        // An unknown type falls back to All Types at index 0.
        bar.FillTypeSelector(safe.types, counts, MemorySafe::Uid(0x999));
        QCOMPARE(bar.TypeSelector()->currentIndex(), 0);
        // EntryUid reads the UID stored with an entry: ALL_ITEMS_UID for the first entry,
        // EDIT_ENTRY_UID for the last.
        QCOMPARE(CWorkspaceBar::EntryUid(*bar.TypeSelector(), 0), ALL_ITEMS_UID);
        QCOMPARE(CWorkspaceBar::EntryUid(*bar.TypeSelector(), 4), EDIT_ENTRY_UID);
    }

    void editEntriesKeepThePreviousChoice()
    {
        Safe safe;
        CWorkspaceBar bar;
        const CRecordCounts counts = CRecordCounts::Of(safe.records);
        FillWebAndBeta(bar, safe, counts);
        QSignalSpy editTypes(&bar, &CWorkspaceBar::EditTypesChosen);
        QSignalSpy types(&bar, &CWorkspaceBar::TypeChosen);
        QSignalSpy editGroups(&bar, &CWorkspaceBar::EditGroupsChosen);

        // Choosing Edit Types... (index 4) emits EditTypesChosen instead of TypeChosen and puts
        // the selector back on Web Login.
        emit bar.TypeSelector()->activated(4);
        QCOMPARE(editTypes.count(), 1);
        QCOMPARE(types.count(), 0);
        QCOMPARE(bar.TypeSelector()->currentIndex(), 3);

        // The index is set first because a real choice moves the current index before activated is
        // emitted.
        bar.TypeSelector()->setCurrentIndex(1);
        emit bar.TypeSelector()->activated(1);
        QCOMPARE(types.count(), 1);
        // TypeChosen carries the UID stored with entry 1, bank account.
        QCOMPARE(types.first().first().value<CUID>(), safe.bank->GetUID());

        // Entry 2 is Edit Groups...; afterwards beta at index 1 is current again.
        bar.GroupSelector()->setCurrentIndex(2);
        emit bar.GroupSelector()->activated(2);
        QCOMPARE(editGroups.count(), 1);
        QCOMPARE(bar.GroupSelector()->currentIndex(), 1);
    }

    // Until something manages types and groups, their entries cannot be chosen;
    // refilling keeps the state.
    void editEntriesAreGreyedWithoutManagement()
    {
        Safe safe;
        CWorkspaceBar bar;
        const CRecordCounts counts = CRecordCounts::Of(safe.records);
        FillWebAndBeta(bar, safe, counts);
        // The edit entry is the last item; the combo's default model is a QStandardItemModel,
        // whose items carry the enabled flag.
        auto editEntryEnabled = [](QComboBox& selector) {
            auto* model = qobject_cast<QStandardItemModel*>(selector.model());
            return model->item(selector.count() - 1)->isEnabled();
        };
        QVERIFY(!editEntryEnabled(*bar.TypeSelector()));
        QVERIFY(!editEntryEnabled(*bar.GroupSelector()));

        bar.SetManagementAvailable(true);
        QVERIFY(editEntryEnabled(*bar.TypeSelector()));
        QVERIFY(editEntryEnabled(*bar.GroupSelector()));
        // Refilling rebuilds the entries, and the new edit entries keep the enabled state.
        FillWebAndBeta(bar, safe, counts);
        QVERIFY(editEntryEnabled(*bar.TypeSelector()));
        QVERIFY(editEntryEnabled(*bar.GroupSelector()));

        bar.SetManagementAvailable(false);
        QVERIFY(!editEntryEnabled(*bar.TypeSelector()));
        QVERIFY(!editEntryEnabled(*bar.GroupSelector()));
        // The other entries stay choosable.
        auto* model = qobject_cast<QStandardItemModel*>(bar.TypeSelector()->model());
        QVERIFY(model->item(0)->isEnabled());
    }

    void currentPresentationButtonIsDisabled()
    {
        CWorkspaceBar bar;
        // Only the button of the current presentation is disabled.
        bar.SetPresentation(2);
        QVERIFY(bar.PresentationButton(0)->isEnabled());
        QVERIFY(bar.PresentationButton(1)->isEnabled());
        QVERIFY(!bar.PresentationButton(2)->isEnabled());
    }

    // However narrow the window, a selector shows its longest entry whole, name
    // and count, and its list opens wide enough for every entry.
    void selectorsFitTheirLongestEntry()
    {
        MemorySafe safe;
        CTypeItem* identity = safe.AddType(0x14, "Identity Document");
        safe.AddType(0x15, "Web Login");
        CCategoryItem* group = safe.AddGroup(0x100, "Engineering Operations");
        safe.AddRecord(identity, group, { "passport" });
        CWorkspaceBar bar;
        const CRecordCounts counts = CRecordCounts::Of(safe.records);
        bar.FillTypeSelector(safe.types, counts, identity->GetUID());
        bar.FillGroupSelector(safe.groups, counts, group->GetUID());
        // 300 pixels is narrower than the bar would choose, which is the case under test.
        bar.resize(300, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        for (QComboBox* selector : { bar.TypeSelector(), bar.GroupSelector() }) {
            // The current entry is each selector's longest text: "Identity Document (1)" and
            // "Engineering Operations (1)".
            const QString longest = selector->itemText(selector->currentIndex());
            QVERIFY2(selector->width() >= selector->sizeHint().width(), qPrintable(longest));
            // The width must exceed the text by a margin, leaving room for the combo's own parts
            // beside the text.
            QVERIFY2(selector->width() > selector->fontMetrics().horizontalAdvance(longest) + 20,
                     qPrintable(longest));
            // The popup list must be at least as wide as every entry's text.
            for (int i = 0; i < selector->count(); ++i)
                QVERIFY(selector->view()->minimumWidth()
                        >= selector->fontMetrics().horizontalAdvance(selector->itemText(i)));
        }
        QCOMPARE(bar.TypeSelector()->currentText(), QString("Identity Document (1)"));
    }

    void escapeClearsTheSearch()
    {
        CWorkspaceBar bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // The spy is attached before typing; only its last emission is checked.
        QSignalSpy changes(&bar, &CWorkspaceBar::SearchTextChanged);
        bar.SearchBox()->setFocus();
        QTest::keyClicks(bar.SearchBox(), "bank");
        QCOMPARE(bar.SearchBox()->text(), QString("bank"));
        // Escape empties the box, and the change is reported with an empty string.
        QTest::keyClick(bar.SearchBox(), Qt::Key_Escape);
        QCOMPARE(bar.SearchBox()->text(), QString());
        QCOMPARE(changes.last().first().toString(), QString());
    }
};

QTEST_MAIN(TestWorkspaceBar)
#include "TestWorkspaceBar.moc"
