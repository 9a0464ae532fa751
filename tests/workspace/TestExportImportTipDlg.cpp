/*
 * Tests the tip dialog shown before an export or an import: the title and plain-text tip lines for
 * each kind, the Continue and Cancel buttons, the "don't show again" box, and how each way of
 * closing maps to a dialog result. It also checks that the picture label holds a non-blank image,
 * and it can save screenshots. Widgets are found by object name through findChild, so renaming an
 * object in the dialog breaks these tests. Every slot builds its own dialog, and the data
 * functions feed rows that QFETCH reads back.
 */
#include "../app/AppTestSupport.h"
#include "platform/AppStyle.h"
#include "workspace/ExportImportTipDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>

using TipKind = CExportImportTipDlg::TipKind;
// Registers TipKind as a metatype so it can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(CExportImportTipDlg::TipKind)

class TestExportImportTipDlg : public QObject
{
    Q_OBJECT

private slots:
    void titleAndLinesInOrder_data();
    void titleAndLinesInOrder();
    void buttonsAndCheckBox();
    void closing_data();
    void closing();
    void pictureShowsSomething();
    void screenshot_data();
    void screenshot();

private:
    // Returns null if no child has this object name, and the callers dereference the result
    // without checking.
    static QPushButton* continueButton(CExportImportTipDlg& dialog)
    {
        return dialog.findChild<QPushButton*>(QStringLiteral("continueButton"));
    }
    static QPushButton* cancelButton(CExportImportTipDlg& dialog)
    {
        // Takes the first QDialogButtonBox child; Cancel comes from that standard box, while
        // Continue is looked up by its own name.
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    }
};

// The expected lines are the label text split at each newline, so both their order and any leading
// or trailing spaces count; reordering or trimming a line in the dialog fails the row.
void TestExportImportTipDlg::titleAndLinesInOrder_data()
{
    QTest::addColumn<TipKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("export")
        << TipKind::Export << "Tessarin Export tip"
        << QStringList {
               "If you Export record(s) with attachment, Tessarin v5 saves it as a vID folder. ",
               "VID folder contains the vID file and the associated file attachments.",
               "If you Export record(s) without an attachment, Tessarin v5 saves it as a vID file.",
               "Note:",
               "1) A vID5 folder can be created only when a record(s) contains attachments, and ",
               "the record is exported along with attachments.",
               "2) Creating a vID5 folder with attachments can be performed only in Tessarin v5 Desktop.",
           };
    // Adjacent string literals inside one entry join into a single element, so each of those
    // entries is one line of the label.
    QTest::newRow("import")
        << TipKind::Import << "Tessarin Import tip"
        << QStringList {
               "Tessarin vID5 folder contains the vID file and the associated file attachments.",
               "If you would like to Import or Restore a Tessarin vID folder, select the appropriate folder "
               "as "
               "shown below:",
               "1) If you would like to Import a Tessarin vID file, select File->Import->Tessarin vID file.",
               "2) If you would like to Restore a Tessarin vID file, select File->Restore->Tessarin vID "
               "file.",
               "3) A vID5 folder can be created only when a record(s) contains attachments, and",
               "Note:",
               "4) Creating a vID5 folder with attachments can be performed only in Tessarin v5 Desktop.",
               " the record is exported along with attachments.",
           };
}

void TestExportImportTipDlg::titleAndLinesInOrder()
{
    QFETCH(TipKind, kind);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    CExportImportTipDlg dialog(kind);
    QCOMPARE(dialog.windowTitle(), title);
    auto* tip = dialog.findChild<QLabel*>(QStringLiteral("tipLabel"));
    // Plain text format makes the label show text such as "File->Import" literally instead of
    // reading it as markup.
    QCOMPARE(tip->textFormat(), Qt::PlainText);
    QCOMPARE(tip->text().split(QLatin1Char('\n')), lines);
}

void TestExportImportTipDlg::buttonsAndCheckBox()
{
    // Runs the same checks for both kinds inside one test function rather than through a data
    // table.
    for (const TipKind kind : { TipKind::Export, TipKind::Import }) {
        CExportImportTipDlg dialog(kind);
        // The dialog is shown so that the default button and the mouse clicks behave as they would
        // for a user.
        dialog.show();
        QCOMPARE(continueButton(dialog)->text(), QStringLiteral("Continue"));
        QVERIFY(continueButton(dialog)->isDefault());
        QCOMPARE(cancelButton(dialog)->text(), QStringLiteral("Cancel"));
        auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("dontShowCheck"));
        QCOMPARE(check->text(), QStringLiteral("Don't show this again"));
        QVERIFY(!check->isChecked());
        QVERIFY(!dialog.DontShowAgain());
        // Clicks 8 pixels in from the left at half height, so the click lands on the box's
        // indicator; the second click returns it to unchecked, which shows that DontShowAgain
        // reads the box's live state.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QVERIFY(dialog.DontShowAgain());
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QVERIFY(!dialog.DontShowAgain());
    }
}

// The how column selects the closing action; result holds the QDialog code as an int so it
// compares directly with the value exec returns.
void TestExportImportTipDlg::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("result");
    QTest::newRow("continue") << "continue" << false << int(QDialog::Accepted);
    QTest::newRow("continue, not again") << "continue" << true << int(QDialog::Accepted);
    QTest::newRow("return key") << "return" << false << int(QDialog::Accepted);
    QTest::newRow("cancel, not again") << "cancel" << true << int(QDialog::Rejected);
    QTest::newRow("escape") << "escape" << false << int(QDialog::Rejected);
}

// The caller reads the box after the dialog closed, whichever way it closed.
void TestExportImportTipDlg::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, tick);
    QFETCH(int, result);
    CExportImportTipDlg dialog(TipKind::Export);
    dialog.findChild<QCheckBox*>(QStringLiteral("dontShowCheck"))->setChecked(tick);
    // The callback closes the shown dialog in the way named by how; the outcome is checked after
    // exec returns below.
    WhenModal<CExportImportTipDlg>([&](CExportImportTipDlg* shown) {
        if (how == QLatin1String("continue"))
            QTest::mouseClick(continueButton(*shown), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(cancelButton(*shown), Qt::LeftButton);
        else
            QTest::keyClick(shown, how == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), result);
    // The box state set before exec must survive both an accepted and a rejected close.
    QCOMPARE(dialog.DontShowAgain(), tick);
}

// A picture of one colour (nothing drawn, or drawn outside) would show an
// empty box under the text.
void TestExportImportTipDlg::pictureShowsSomething()
{
    CExportImportTipDlg dialog(TipKind::Import);
    // Only the Import kind's picture is inspected here.
    const QPixmap picture = dialog.findChild<QLabel*>(QStringLiteral("pictureLabel"))->pixmap();
    QVERIFY(!picture.isNull());
    // Sizes are measured in device-independent pixels, so a high-DPI pixmap is not over-counted;
    // the height must reach 5 × 16 = 80.
    QVERIFY(picture.deviceIndependentSize().width() >= 100);
    QVERIFY(picture.deviceIndependentSize().height() >= 5 * 16);
    const QImage image = picture.toImage();
    QSet<QRgb> colours;
    int inked = 0;
    // The background colour is sampled at the horizontal middle, three pixels above the bottom
    // edge.
    const QRgb background = image.pixel(image.width() / 2, image.height() - 3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
            // The comparison yields 1 for each pixel that differs from the background.
            inked += image.pixel(x, y) != background;
        }
    QVERIFY(colours.size() > 8); // icons and anti-aliased text, not a few flat shapes
    // More than 2% of the pixels must differ; for a 200×100 image that means more than 400 of its
    // 20000 pixels.
    QVERIFY(inked > image.width() * image.height() / 50);
}

void TestExportImportTipDlg::screenshot_data()
{
    QTest::addColumn<TipKind>("kind");
    QTest::addColumn<QString>("file");
    QTest::newRow("export") << TipKind::Export << "ExportImportTipDlg-export.png";
    QTest::newRow("import") << TipKind::Import << "ExportImportTipDlg-import.png";
}

void TestExportImportTipDlg::screenshot()
{
    QFETCH(TipKind, kind);
    QFETCH(QString, file);
    // Skipped unless the environment variable names a folder, so normal runs save nothing.
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
    // Applies the application style so the image shows the app's look rather than Qt's default
    // style.
    ApplyApplicationStyle(*qApp);
    CExportImportTipDlg dialog(kind);
    dialog.show();
    // Waits until the window is exposed so that grab captures a painted window.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The path is joined with '/'; the save, and with it the test, fails if the folder does not
    // exist.
    QVERIFY(dialog.grab().save(folder + QLatin1Char('/') + file));
}

QTEST_MAIN(TestExportImportTipDlg)
#include "TestExportImportTipDlg.moc"
