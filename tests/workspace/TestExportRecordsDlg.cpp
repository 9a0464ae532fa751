/*
 * Tests the export dialog, which receives three record sets (all, current view, selection), a flag
 * allowing the "all" choice, and a flag that, when false, keeps the attachments box disabled.
 * RecordPool builds and owns records from letter codes, and Widgets finds the controls by object
 * name and renders their state as short strings that are compared with the expected values. The
 * tests cover the texts, the initial choice and box state, how the box follows changes of choice,
 * and which records ChosenRecords returns.
 */
#include "../app/AppTestSupport.h"
#include "model/Record.h"
#include "platform/AppStyle.h"
#include "workspace/ExportRecordsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// Registers ExportChoice with Qt's meta type system.
Q_DECLARE_METATYPE(ExportChoice)

namespace {

// Records described by letters: 'a' live with an attachment, 'p' live without,
// 'r' removed with an attachment, 'x' removed without.
class RecordPool
{
public:
    // Each letter yields one new record; the returned pointers stay valid for as long as the pool
    // lives, so every test declares the pool before the dialog, and the pool is destroyed after
    // it.
    std::vector<CRecord*> Make(const QString& letters)
    {
        std::vector<CRecord*> made;
        for (const QChar letter : letters) {
            auto record = std::make_unique<CRecord>();
            // Any letter other than 'a' or 'r' gets no attachment, and any letter other than 'r'
            // or 'x' stays live; for example, "pxap" gives live-without, removed-without,
            // live-with, live-without.
            if (letter == 'a' || letter == 'r')
                record->SetAttachmentName("scan.pdf");
            record->SetRemoved(letter == 'r' || letter == 'x');
            made.push_back(record.get());
            m_records.push_back(std::move(record));
        }
        return made;
    }

private:
    // Each record sits in its own heap allocation, so the vector reallocating does not move the
    // records that the raw pointers refer to.
    std::vector<std::unique_ptr<CRecord>> m_records;
};

struct Widgets
{
    QRadioButton* all;
    QRadioButton* view;
    QRadioButton* selection;
    QCheckBox* attachments;
    QPushButton* ok;

    // A missing object name gives a null member, which the later dereferences do not guard
    // against.
    explicit Widgets(const QDialog& dialog)
        : all(dialog.findChild<QRadioButton*>(QStringLiteral("allChoice")))
        , view(dialog.findChild<QRadioButton*>(QStringLiteral("viewChoice")))
        , selection(dialog.findChild<QRadioButton*>(QStringLiteral("selectionChoice")))
        , attachments(dialog.findChild<QCheckBox*>(QStringLiteral("attachmentsCheck")))
        , ok(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok))
    {
    }

    // "avs": which choices can be taken, upper case for the one taken.
    QString Choices() const
    {
        QString state;
        // Letters always come in the order a, v, s; for example, all enabled, view enabled and
        // checked, and selection disabled give "aV".
        const std::pair<QRadioButton*, char> choices[] = { { all, 'a' }, { view, 'v' }, { selection, 's' } };
        for (const auto& [button, letter] : choices)
            if (button->isEnabled())
                state += button->isChecked() ? QChar(letter).toUpper() : QChar(letter);
        return state;
    }

    // "-": disabled; "on" / "off": enabled and ticked or not.
    QString Attachments() const
    {
        // "-ticked!" marks a box that is disabled yet checked; no expected value contains it, so
        // that state fails every comparison.
        if (!attachments->isEnabled())
            return attachments->isChecked() ? QStringLiteral("-ticked!") : QStringLiteral("-");
        return attachments->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    }
};

} // namespace

class TestExportRecordsDlg : public QObject
{
    Q_OBJECT

private slots:
    void texts();
    void initialState_data();
    void initialState();
    void attachmentsFollowTheChosenSet();
    void csvExportNeverOffersAttachments();
    void chosenRecordsLeaveRemovedOnesOut();
    void screenshot();
};

void TestExportRecordsDlg::texts()
{
    RecordPool pool;
    // The braces build an ExportRecordSets in the order all, view, selection, followed by the
    // allow-all flag and the attachments flag.
    CExportRecordsDlg dialog({ pool.Make("p"), pool.Make("p"), pool.Make("p") }, true, true);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("promptLabel"))->text(),
             QStringLiteral("Choose what records you would like to export:"));
    const Widgets widgets(dialog);
    QCOMPARE(widgets.all->text(), QStringLiteral("Export all records"));
    QCOMPARE(widgets.view->text(), QStringLiteral("Export records in current view"));
    QCOMPARE(widgets.selection->text(), QStringLiteral("Export selected records"));
    QCOMPARE(widgets.attachments->text(), QStringLiteral("Export with attachments"));
    QCOMPARE(widgets.ok->text(), QStringLiteral("OK"));
}

void TestExportRecordsDlg::initialState_data()
{
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("allAllowed");
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("attachments");
    QTest::addColumn<bool>("okEnabled");

    // The letters for each set come first; with live records in the selection, Selection is the
    // starting choice, and the box stays disabled because none of those records has an attachment.
    QTest::newRow("selection first") << "pppa"
                                     << "pa"
                                     << "p" << true << "avS"
                                     << "-" << true;
    QTest::newRow("selection with attachment") << "pppa"
                                               << "pa"
                                               << "a" << true << "avS"
                                               << "on" << true;
    QTest::newRow("all not allowed") << "pppa"
                                     << "pa"
                                     << "ap" << false << "vS"
                                     << "on" << true;
    QTest::newRow("no selection: the view") << "pppa"
                                            << "pa"
                                            << "" << true << "aV"
                                            << "on" << true;
    // A selection holding only removed records counts as empty, so the current view is chosen
    // instead.
    QTest::newRow("only removed selected: the view") << "pppa"
                                                     << "p"
                                                     << "rx" << true << "aV"
                                                     << "-" << true;
    // With an empty view and selection, only "all" can be taken, and it is checked.
    QTest::newRow("empty view and selection: all") << "pa"
                                                   << ""
                                                   << "" << true << "A"
                                                   << "on" << true;
    // A removed record's attachment does not enable the box.
    QTest::newRow("removed attachment does not count") << "pr"
                                                       << "pr"
                                                       << "pr" << true << "avS"
                                                       << "-" << true;
    // With nothing to export, no choice is enabled and OK is disabled; disallowing "all" when the
    // other sets are empty gives the same state.
    QTest::newRow("nothing to export") << ""
                                       << ""
                                       << "" << true << ""
                                       << "-" << false;
    QTest::newRow("only all, not allowed") << "pa"
                                           << ""
                                           << "" << false << ""
                                           << "-" << false;
}

void TestExportRecordsDlg::initialState()
{
    QFETCH(QString, all);
    QFETCH(QString, view);
    QFETCH(QString, selection);
    QFETCH(bool, allAllowed);
    QFETCH(QString, choices);
    QFETCH(QString, attachments);
    QFETCH(bool, okEnabled);
    RecordPool pool;
    CExportRecordsDlg dialog({ pool.Make(all), pool.Make(view), pool.Make(selection) }, allAllowed, true);
    const Widgets widgets(dialog);
    QCOMPARE(widgets.Choices(), choices);
    QCOMPARE(widgets.Attachments(), attachments);
    // WithAttachments is true only when the box is enabled and ticked.
    QCOMPARE(dialog.WithAttachments(), attachments == QLatin1String("on"));
    QCOMPARE(widgets.ok->isEnabled(), okEnabled);
    // When OK is disabled, no records may be reported as chosen.
    if (!okEnabled)
        QVERIFY(dialog.ChosenRecords().empty());
}

// Ticked whenever it becomes possible; unticked whenever it becomes impossible;
// the user's own untick stays while the box stays possible.
void TestExportRecordsDlg::attachmentsFollowTheChosenSet()
{
    RecordPool pool;
    // The selection "p" has no attachment, so the starting choice leaves the box disabled, while
    // the view "ap" and all "pa" each hold one.
    CExportRecordsDlg dialog({ pool.Make("pa"), pool.Make("ap"), pool.Make("p") }, true, true);
    dialog.show();
    const Widgets widgets(dialog);
    QCOMPARE(widgets.Attachments(), QStringLiteral("-"));

    // A real mouse click needs the shown dialog; the later steps use click(), which does not.
    QTest::mouseClick(widgets.view, Qt::LeftButton, {}, QPoint(8, widgets.view->height() / 2));
    QCOMPARE(dialog.Choice(), ExportChoice::CurrentView);
    QCOMPARE(widgets.Attachments(), QStringLiteral("on"));
    QVERIFY(dialog.WithAttachments());

    // After the user unticks the box, switching from view to all keeps it enabled, because "all"
    // holds an attachment, so the untick is kept.
    widgets.attachments->click();
    QCOMPARE(widgets.Attachments(), QStringLiteral("off"));
    widgets.all->click();
    QCOMPARE(dialog.Choice(), ExportChoice::AllRecords);
    QCOMPARE(widgets.Attachments(), QStringLiteral("off"));
    QVERIFY(!dialog.WithAttachments());

    // The selection has no attachment, so the box turns disabled and WithAttachments reports
    // false.
    widgets.selection->click();
    QCOMPARE(dialog.Choice(), ExportChoice::Selection);
    QCOMPARE(widgets.Attachments(), QStringLiteral("-"));
    QVERIFY(!dialog.WithAttachments());

    // The box becomes possible again, so it is ticked again despite the earlier untick.
    widgets.view->click();
    QCOMPARE(widgets.Attachments(), QStringLiteral("on"));
}

void TestExportRecordsDlg::csvExportNeverOffersAttachments()
{
    RecordPool pool;
    // With the last argument false, the box stays disabled for every choice even though every
    // record has an attachment.
    CExportRecordsDlg dialog({ pool.Make("a"), pool.Make("a"), pool.Make("a") }, true, false);
    const Widgets widgets(dialog);
    for (QRadioButton* choice : { widgets.all, widgets.view, widgets.selection }) {
        choice->click();
        QVERIFY(choice->isChecked());
        QCOMPARE(widgets.Attachments(), QStringLiteral("-"));
        QVERIFY(!dialog.WithAttachments());
    }
}

void TestExportRecordsDlg::chosenRecordsLeaveRemovedOnesOut()
{
    RecordPool pool;
    // "pxap" leaves out removed index 1, giving indices 0, 2 and 3; "rpa" gives 1 and 2; "aap" is
    // all live, so the whole selection is expected.
    const ExportRecordSets sets { pool.Make("pxap"), pool.Make("rpa"), pool.Make("aap") };
    CExportRecordsDlg dialog(sets, true, true);
    const Widgets widgets(dialog);
    const std::pair<QRadioButton*, std::vector<CRecord*>> expected[] = {
        { widgets.all, { sets.all[0], sets.all[2], sets.all[3] } },
        { widgets.view, { sets.view[1], sets.view[2] } },
        { widgets.selection, sets.selection },
    };
    for (const auto& [choice, records] : expected) {
        choice->click();
        // The pointer vectors are compared element by element, so both order and identity matter.
        QVERIFY(dialog.ChosenRecords() == records);
    }
    // The last loop pass left Selection checked; accepting with OK must keep that choice and its
    // records.
    WhenModal<CExportRecordsDlg>(
        [](CExportRecordsDlg* shown) { QTest::mouseClick(Widgets(*shown).ok, Qt::LeftButton); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.Choice(), ExportChoice::Selection);
    QVERIFY(dialog.ChosenRecords() == sets.selection);
    // The selection contains live records with attachments, so the box was ticked when Selection
    // was chosen.
    QVERIFY(dialog.WithAttachments());
}

void TestExportRecordsDlg::screenshot()
{
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
    ApplyApplicationStyle(*qApp);
    RecordPool pool;
    // Uses the same sets as the "selection with attachment" row, so the screenshot shows the box
    // enabled and ticked.
    CExportRecordsDlg dialog({ pool.Make("pppa"), pool.Make("pa"), pool.Make("a") }, true, true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/ExportRecordsDlg.png")));
}

QTEST_MAIN(TestExportRecordsDlg)
#include "TestExportRecordsDlg.moc"
