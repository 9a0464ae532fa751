/*
 * Checks CRecordIcons by drawing its icons to pixmaps and reading their pixels. It covers built-in
 * icons chosen by number, custom icons decoded from byte strings in a CCustomIconResList, and
 * named glyphs in normal and disabled modes. The helpers turn an icon into a 32-bit ARGB image,
 * count nearly opaque pixels, and encode a one-colour 16×16 PNG as a std::string for a custom icon
 * row. The built-in and glyph checks use static members, while the other slots each build their
 * own CRecordIcons.
 */
#include "storage/CustomIcons.h"
#include "workspace/RecordIcons.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>

// The 64 built-in icons are all there and drawn, unknown numbers and broken
// custom images fall back to the default icon, custom images are decoded.
class TestRecordIcons : public QObject
{
    Q_OBJECT

private:
    // Converting to ARGB32 puts every icon in one pixel format, so two images can be compared with
    // QCOMPARE and pixel() reads alpha the same way whatever format the pixmap had.
    static QImage Image(const QIcon& icon, int size = 24)
    {
        return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Counts only pixels with alpha above 200 of 255, so anti-aliased edges and faint shading are
    // left out; a 24×24 image gives a count from 0 to 576.
    static int OpaquePixels(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
        }
        return count;
    }

    // Fills a 16×16 image with one colour and saves it as PNG into an in-memory QBuffer; the bytes
    // come back as a std::string, the form CCustomIconRes takes.
    static std::string PngBytes(const QColor& colour)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }

private slots:
    void everyBuiltInIconIsDrawn()
    {
        QSet<QByteArray> distinct;
        for (int number = 0; number < CRecordIcons::kBuiltInCount; ++number) {
            const QImage image = Image(CRecordIcons::BuiltIn(number));
            QVERIFY2(!image.isNull(), qPrintable(QString::number(number)));
            // A filled tile with a glyph: most of the square is drawn.
            QVERIFY2(OpaquePixels(image) > 24 * 24 / 2, qPrintable(QString::number(number)));
            // The raw pixel bytes act as a fingerprint: if two numbers drew the same image, the
            // set would end up smaller than kBuiltInCount.
            distinct.insert(
                QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(distinct.size(), CRecordIcons::kBuiltInCount);
    }

    void unknownNumbersShowTheDefault_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("negative") << -1;
        // With the 64 built-ins named in the class comment, 64 is one past the last of them.
        QTest::newRow("past the built-ins") << 64;
        QTest::newRow("custom number without an icon") << 1001;
    }

    void unknownNumbersShowTheDefault()
    {
        QFETCH(int, number);
        CRecordIcons icons;
        QCOMPARE(Image(icons.Icon(number)), Image(CRecordIcons::BuiltIn(CRecordIcons::kDefaultNumber)));
    }

    void customIconsAreDecoded()
    {
        CCustomIconResList list;
        list.Add(CCustomIconRes(1001, PngBytes(Qt::red)));
        list.Add(CCustomIconRes(1002, "not an image"));
        // The test reads red for 1001 below, so of two rows with one number it is the first that
        // is shown.
        list.Add(CCustomIconRes(1001, PngBytes(Qt::blue))); // a second row of the same number
        CRecordIcons icons;
        icons.SetCustomIcons(list);
        QVERIFY(icons.HasCustomIcon(1001));
        // Drawn at the PNG's own size of 16, so the centre pixel (8, 8) is read from the fill
        // itself.
        const QImage red = Image(icons.Icon(1001), 16);
        QCOMPARE(red.pixelColor(8, 8), QColor(Qt::red));
        // The 1002 row holds text rather than image data, so it must render exactly like the
        // default built-in.
        QCOMPARE(Image(icons.Icon(1002)), Image(CRecordIcons::BuiltIn(CRecordIcons::kDefaultNumber)));
        icons.Clear();
        QVERIFY(!icons.HasCustomIcon(1001));
    }

    void glyphsAreDrawn()
    {
        for (const char* name :
             { "delete", "view-list", "view-tree", "view-panel", "note", "attachment", "search" })
            QVERIFY2(OpaquePixels(Image(CRecordIcons::Glyph(name))) > 10, name);
    }

    // A disabled tool button must be plain to tell from an enabled one: its
    // glyph is grey and at most half as strong.
    void disabledGlyphsAreFaint_data()
    {
        QTest::addColumn<QString>("glyph");
        for (const char* glyph : { "delete", "edit", "print", "reload", "new-item" })
            QTest::newRow(glyph) << QString::fromLatin1(glyph);
    }

    void disabledGlyphsAreFaint()
    {
        QFETCH(QString, glyph);
        const QIcon icon = CRecordIcons::Glyph(glyph.toLatin1().constData());
        // Adds up the alpha of every pixel as the glyph's total ink, and sets *coloured when any
        // visible pixel has red, green and blue not all equal, that is, is not grey.
        const auto ink = [](const QImage& image, bool* coloured) {
            qint64 alpha = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    alpha += qAlpha(pixel);
                    if (qAlpha(pixel) > 0 && (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)))
                        *coloured = true;
                }
            }
            return alpha;
        };
        bool normalColoured = false;
        bool disabledColoured = false;
        const QImage normal = icon.pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage disabled
            = icon.pixmap(20, 20, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        const qint64 normalInk = ink(normal, &normalColoured);
        QVERIFY(normalInk > 0);
        // For example, if the enabled glyph's alpha sums to 20000, the disabled one may sum to at
        // most 10000.
        QVERIFY2(ink(disabled, &disabledColoured) * 2 <= normalInk,
                 "the disabled glyph is as strong as the enabled one");
        // Only the disabled rendering has to be grey; the enabled glyph may be coloured.
        QVERIFY(!disabledColoured);
    }
};

QTEST_MAIN(TestRecordIcons)
#include "TestRecordIcons.moc"
