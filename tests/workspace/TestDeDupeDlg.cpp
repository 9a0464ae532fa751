/*
 * Checks the duplicate-records confirmation dialog on its own, without a server: its title and
 * question text, the names it lists, how each button or the Return key closes it, and optionally a
 * saved screenshot. Records builds the CRecord objects each dialog receives and keeps them in
 * m_records for the life of the test object, so the raw pointers stay valid while the dialog uses
 * them.
 */
#include "model/Record.h"
#include "workspace/DeDupeDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <memory>

class TestDeDupeDlg : public QObject
{
    Q_OBJECT

    std::vector<std::unique_ptr<CRecord>> m_records;

    // Returns one record per name, in the given order, carrying the name in field 0.
    std::vector<CRecord*> Records(const std::vector<std::string>& names)
    {
        std::vector<CRecord*> out;
        for (const std::string& name : names) {
            auto record = std::make_unique<CRecord>();
            record->SetFieldText(0, name);
            record->SetMasks(1); // field 1 masked: the list still shows it
            out.push_back(record.get());
            m_records.push_back(std::move(record));
        }
        return out;
    }

private slots:
    void showsCountAndNames()
    {
        // The markup name checks that the list shows it literally, and the byte in the third name
        // must come out as the expected "Café".
        CDeDupeDlg dialog(Records({ "Bank", "<b>Bold</b>", "Caf\xe9" }));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Duplicate Records"));
        // The count in the question is the number of records passed in, here 3.
        QCOMPARE(dialog.QuestionText(),
                 QStringLiteral("3 duplicate item(s) found. Do you want to delete these item(s)?"));
        // Plain text format keeps names and counts from being read as markup.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("questionLabel"))->textFormat(), Qt::PlainText);
        QCOMPARE(
            dialog.ListedNames(),
            (QStringList { QStringLiteral("Bank"), QStringLiteral("<b>Bold</b>"), QStringLiteral("Café") }));
    }

    void answers_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << int(QDialogButtonBox::Yes) << int(QDialog::Accepted);
        QTest::newRow("no") << int(QDialogButtonBox::No) << int(QDialog::Rejected);
        // -1 selects the Return key path instead of a button.
        QTest::newRow("return") << -1 << int(QDialog::Rejected);
    }

    void answers()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        CDeDupeDlg dialog(Records({ "Bank" }));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* box = dialog.findChild<QDialogButtonBox*>();
        if (button < 0)
            QTest::keyClick(&dialog, Qt::Key_Return); // the default button is No
        else
            box->button(QDialogButtonBox::StandardButton(button))->click();
        // Waits until the dialog is hidden, then checks which result the answer produced.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }

    // Not a check: with TESSARIN_SCREENSHOT_DIR set, the dialog is saved for
    // people to look at (under xvfb-run with QT_QPA_PLATFORM=xcb for the desktop's fonts).
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
        std::vector<std::string> names;
        for (const char* name : { "Bank of Somewhere", "Payroll", "Web mail", "Router admin",
                                  "Bank of Somewhere", "Intranet wiki", "Backup server", "VPN gateway" })
            names.push_back(name);
        CDeDupeDlg dialog(Records(names));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Gives the window a short time to finish painting before grabbing it.
        QTest::qWait(200);
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/dedupe-dialog.png")));
    }
};

QTEST_MAIN(TestDeDupeDlg)
#include "TestDeDupeDlg.moc"
