/*
 * Checks the icon chooser dialog in several ways. It checks the column-major order GridOrder gives
 * the 64 built-in icons and the custom numbers after them, and selection by arrow keys, Return and
 * mouse clicks in the eight-column grid. It also checks the vertical scroll range once custom
 * icons add rows, and adding image files as custom icons stored on the server. Most slots build
 * their own CCustomIconResList and dialog. Only the adding slot needs the server and the m_safe
 * fixture, and it installs file-chooser hooks around one button click, then clears them. The
 * screenshot slot runs only when an output folder is named in the environment.
 */
#include "../app/AppTestSupport.h"
#include "ItemStoreFixture.h"
#include "platform/AppStyle.h"
#include "platform/DesktopFiles.h"
#include "resources/Strings.h"
#include "storage/CustomIcons.h"
#include "storage/DatabaseObj.h"
#include "workspace/ChooseIconDlg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Saves a solid-colour RGB32 image of the given size and format and returns its path, or an empty
// string when saving fails, so the caller's emptiness check catches it.
QString SaveImage(const QString& path, QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return image.save(path, format) ? path : QString();
}

// Returns the path only if the file opened and every byte was written; a short write or open
// failure gives an empty string.
QString WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? path : QString();
}

// Decodes stored icon bytes as PNG; on bad data the image stays null, so a size comparison against
// a real size fails.
QImage Decoded(const std::string& bytes)
{
    QImage image;
    image.loadFromData(QByteArray::fromStdString(bytes), "PNG");
    return image;
}

} // namespace

class TestChooseIconDlg : public QObject
{
    Q_OBJECT

private:
    // Safe used only by the adding slot, which creates it there with its own master password.
    ItemStoreFixture m_safe;
    // Scratch folder for the image and text files handed to the dialog, removed with the object.
    QTemporaryDir m_files;

    QString File(const QString& name) { return QDir(m_files.path()).filePath(name); }

private slots:
    void gridOrder()
    {
        CCustomIconResList custom;
        custom.Add(CCustomIconRes(1001, {}));
        custom.Add(CCustomIconRes(1003, {}));
        // With two custom icons the order is the 64 built-in numbers followed by the two custom
        // ones, 66 entries in all.
        const std::vector<int> order = CChooseIconDlg::GridOrder(custom);
        QCOMPARE(order.size(), std::size_t(66));
        // Each column runs down through eight numbers in a row.
        const std::vector<int> firstRow(order.begin(), order.begin() + 8);
        // Row 0 visits every eighth number: position k is column k, and column c starts at 8 * c.
        QCOMPARE(firstRow, (std::vector<int> { 0, 8, 16, 24, 32, 40, 48, 56 }));
        const std::vector<int> secondRow(order.begin() + 8, order.begin() + 16);
        QCOMPARE(secondRow, (std::vector<int> { 1, 9, 17, 25, 33, 41, 49, 57 }));
        // The last built-in slot is row 7, column 7, which is 7 + 8 * 7 = 63.
        QCOMPARE(order[63], 63);
        // Sorting the first 64 proves they are 0..63 with no duplicate or gap.
        std::vector<int> builtIn(order.begin(), order.begin() + 64);
        std::sort(builtIn.begin(), builtIn.end());
        for (int i = 0; i < 64; ++i)
            QCOMPARE(builtIn[std::size_t(i)], i);
        // Custom numbers follow the built-ins in list order.
        QCOMPARE(order[64], 1001);
        QCOMPARE(order[65], 1003);
    }

    void keyboardSelectsAndReturnConfirms()
    {
        CCustomIconResList custom;
        // Icon 9 is preselected before the window is shown.
        CChooseIconDlg dialog(custom, 9);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose Icon"));
        QCOMPARE(dialog.GetSelectedIcon(), 9);
        dialog.show();
        // Key and mouse events need a mapped window, so the slot waits until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* grid = dialog.findChild<QTableView*>(QStringLiteral("iconGrid"));
        QVERIFY(grid);
        // Arrow keys go to the widget with focus, so the grid must hold it.
        grid->setFocus();
        // Icon 9 sits in row 1, column 1; right is column 2 (17), down is row 2 (18).
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(dialog.GetSelectedIcon(), 17);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(dialog.GetSelectedIcon(), 18);
        // Return in the grid accepts the dialog, and the reported icon is the one the arrows
        // reached.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetSelectedIcon(), 18);
    }

    void aClickSelects()
    {
        CCustomIconResList custom;
        CChooseIconDlg dialog(custom, 31);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* grid = dialog.findChild<QTableView*>(QStringLiteral("iconGrid"));
        const QModelIndex third = grid->model()->index(0, 2); // row 0, column 2: icon 16
        // The click goes to the viewport at the centre of the cell's rectangle, where the view
        // takes mouse input.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());
        QCOMPARE(dialog.GetSelectedIcon(), 16);
    }

    // Beyond the first 64 the grid scrolls by rows of eight: (count - 64) div 8 + 1 rows.
    void scrollsByRows_data()
    {
        QTest::addColumn<int>("customCount");
        QTest::addColumn<int>("rowsBelow");
        // With only the 64 built-in icons there is nothing to scroll to, so the maximum is 0.
        QTest::newRow("built-in icons only") << 0 << 0;
        QTest::newRow("one custom icon") << 1 << 1;
        // Eight custom icons fill exactly one extra row.
        QTest::newRow("a full row") << 8 << 1;
        // A ninth starts a second row: (9 + 7) div 8 = 2.
        QTest::newRow("a row and one") << 9 << 2;
    }
    void scrollsByRows()
    {
        QFETCH(int, customCount);
        QFETCH(int, rowsBelow);
        CCustomIconResList custom;
        for (int i = 0; i < customCount; ++i)
            custom.Add(CCustomIconRes(uint16_t(1001 + i), {}));
        CChooseIconDlg dialog(custom, 31);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* grid = dialog.findChild<QTableView*>(QStringLiteral("iconGrid"));
        // The maximum equals the extra row count only while the bar steps by whole rows.
        QCOMPARE(grid->verticalScrollBar()->maximum(), rowsBelow);
        if (customCount > 0) {
            // The last custom number is 1000 + customCount; selecting it scrolls its row into
            // view, putting the bar at its maximum.
            QVERIFY(dialog.SelectIcon(1000 + customCount));
            QCOMPARE(grid->verticalScrollBar()->value(), rowsBelow);
            QCOMPARE(dialog.GetSelectedIcon(), 1000 + customCount);
        }
    }

    void addedIconsAreNumberedFrom1001()
    {
        // The safe and the stored icons live on the server, so the slot needs it.
        TESSARIN_REQUIRE_SERVER();
        m_safe.Create("Icon master");
        ScopedMessages messages;
        const QString png = SaveImage(File(QStringLiteral("one.png")), { 20, 16 }, "PNG");
        const QString bmp = SaveImage(File(QStringLiteral("two.bmp")), { 300, 150 }, "BMP");
        // A text file named like a PNG, so the extension alone cannot make it pass as an image.
        const QString text = WriteText(File(QStringLiteral("notes.png")), "not an image at all");
        QVERIFY(!png.isEmpty() && !bmp.isEmpty() && !text.isEmpty());

        CCustomIconResList custom;
        CChooseIconDlg dialog(custom, 31);
        DesktopFileHooks hooks;
        // The hook answers only multi-file requests, returning the three paths in this order; a
        // single-file request gets an empty list.
        hooks.chooseFiles = [&](QWidget*, const QString&, const QString&, bool many) {
            return many ? QStringList { png, text, bmp } : QStringList();
        };
        SetDesktopFileHooks(hooks);
        dialog.findChild<QPushButton*>(QStringLiteral("addIconButton"))->click();
        // Hooks are cleared right after the click so nothing later sees these paths.
        SetDesktopFileHooks({});

        // The text file is reported once, by file name, and skipped; it takes no number, so the
        // two images get 1001 and 1002.
        QCOMPARE(messages->Texts(),
                 QStringList { LoadString(StringId::IconFileNotImage).arg(QStringLiteral("notes.png")) });
        QCOMPARE(custom.GetCount(), std::size_t(2));
        QCOMPARE(int(custom.GetAt(0).GetNumber()), 1001);
        QCOMPARE(int(custom.GetAt(1).GetNumber()), 1002);
        // The last icon added becomes the selection.
        QCOMPARE(dialog.GetSelectedIcon(), 1002);
        QCOMPARE(CChooseIconDlg::GridOrder(custom).back(), 1002);

        // Stored as PNG; a large image is scaled down to the icon size first.
        CCustomIconResList stored;
        QVERIFY(CDatabaseObj::LoadCustomIcons(stored));
        QCOMPARE(stored.GetCount(), std::size_t(2));
        QCOMPARE(Decoded(stored.Find(1001)->GetBytes()).size(), QSize(20, 16));
        // 300x150 scaled to fit 64 pixels keeps its 2:1 ratio and becomes 64x32; the 20x16 image
        // is left at its size.
        QCOMPARE(Decoded(stored.Find(1002)->GetBytes()).size(), QSize(64, 32));
        // The dialog's list holds the same bytes that were stored.
        QCOMPARE(stored.Find(1002)->GetBytes(), custom.GetAt(1).GetBytes());

        // The next dialog shows them after the built-in icons and adds the next number.
        CChooseIconDlg next(custom, 1001);
        QCOMPARE(next.GetSelectedIcon(), 1001);
        // AddIcons returns the numbers it assigned; with 1001 and 1002 taken, the next is 1003.
        QCOMPARE(next.AddIcons({ png }), std::vector<int> { 1003 });
    }

    void screenshots()
    {
        // Without the folder variable the slot is skipped, so ordinary runs write no files.
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save screenshots of the dialog");
        // Applies the program's own style so the captures look like the running program.
        ApplyApplicationStyle(*qApp);
        CCustomIconResList custom;
        const QColor colours[] = { Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkMagenta, Qt::darkCyan };
        uint16_t number = 1001;
        for (const QColor& colour : colours) {
            // Each colour becomes a 48x48 transparent PNG with a filled circle, numbered 1001 to
            // 1005 in array order.
            QImage image(48, 48, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(colour);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(4, 4, 40, 40);
            painter.end();
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            custom.Add(CCustomIconRes(number++, png.toStdString()));
        }
        CChooseIconDlg dialog(custom, 17);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A short wait lets the grid paint its icons before grabbing.
        QTest::qWait(200);
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/attach-choose-icon.png")));
        // 1004 is the fourth custom icon; the second capture shows a custom icon selected.
        QVERIFY(dialog.SelectIcon(1004));
        QTest::qWait(200);
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/attach-choose-icon-custom.png")));
    }
};

QTEST_MAIN(TestChooseIconDlg)
#include "TestChooseIconDlg.moc"
