// The Options sheet's "Format" page: the list font and row colour as the main
// view has them, and the two choosers, which the main view answers.

#include "FakeOptionsTarget.h"
#include "workspace/PrefSettingPp3.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The colour in the middle of the swatch and on its white frame.
QColor middleOf(const QLabel& swatch)
{
    // QLabel::pixmap returns the pixmap as an image in device pixels. The middle pixel lies inside
    // the filled colour, away from the frame.
    const QImage image = swatch.pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QColor frameOf(const QLabel& swatch)
{
    const QImage image = swatch.pixmap().toImage();
    // At a device pixel ratio of 1 this samples column 2 of the middle row; at a ratio of 2 it
    // samples column 4.
    const int inside = int(2 * swatch.pixmap().devicePixelRatio()); // past the outline, in the frame
    return image.pixelColor(inside, image.height() / 2);
}

} // namespace

// Each test builds one page over its own fake target, whose font and colour the page shows.
class TestPrefSettingPp3 : public QObject
{
    Q_OBJECT

private slots:
    void showsTheFontAndColour_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("text");
        // The label text is the family, " - ", the point size and " pt size". The second row
        // checks that a family that looks like markup is shown as it stands.
        QTest::newRow("DejaVu") << "DejaVu Sans" << 10 << QColor(200, 230, 255) << "DejaVu Sans - 10 pt size";
        QTest::newRow("markup-like family")
            << "<b>Serif</b>" << 14 << QColor(Qt::black) << "<b>Serif</b> - 14 pt size";
    }
    void showsTheFontAndColour()
    {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(QColor, colour);
        QFETCH(QString, text);
        FakeOptionsTarget target;
        target.font = QFont(family, points);
        target.colour = colour;
        CPrefSettingPp3 page(target);
        QCOMPARE(page.FontText()->text(), text);
        // Plain text keeps "<b>Serif</b>" from being rendered as bold "Serif".
        QCOMPARE(page.FontText()->textFormat(), Qt::PlainText);
        QCOMPARE(middleOf(*page.ColourSwatch()), colour);
        QCOMPARE(frameOf(*page.ColourSwatch()), QColor(Qt::white));
        QCOMPARE(page.FontButton()->text(), QStringLiteral(". . ."));
        QCOMPARE(page.ColourButton()->text(), QStringLiteral(". . ."));
    }

    // A choice made shows at once and counts as a change; a cancelled one
    // changes nothing.
    void choosers_data()
    {
        // Four cases: each chooser, with the fake either giving a new value or giving none.
        QTest::addColumn<bool>("font");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("font chosen") << true << true;
        QTest::newRow("font cancelled") << true << false;
        QTest::newRow("colour chosen") << false << true;
        QTest::newRow("colour cancelled") << false << false;
    }
    void choosers()
    {
        QFETCH(bool, font);
        QFETCH(bool, chosen);
        FakeOptionsTarget target;
        target.font = QFont(QStringLiteral("DejaVu Sans"), 10);
        target.colour = Qt::white;
        // Only when chosen does the fake have answers; otherwise it answers like a cancelled
        // dialog.
        if (chosen) {
            target.nextFont = QFont(QStringLiteral("DejaVu Serif"), 12);
            target.nextColour = QColor(255, 240, 200);
        }
        CPrefSettingPp3 page(target);
        QSignalSpy changed(&page, &CPrefSettingPp3::Changed);
        (font ? page.FontButton() : page.ColourButton())->click();

        // Only the clicked chooser's counter moves, and it moves by one.
        QCOMPARE(target.fontChoices, font ? 1 : 0);
        QCOMPARE(target.colourChoices, font ? 0 : 1);
        // Changed fires once for a choice and not at all for a cancel, which is what offers Apply
        // on the sheet.
        QCOMPARE(changed.count(), chosen ? 1 : 0);
        QCOMPARE(page.FontText()->text(),
                 chosen && font ? QStringLiteral("DejaVu Serif - 12 pt size")
                                : QStringLiteral("DejaVu Sans - 10 pt size"));
        // The swatch takes the new colour only in the colour-chosen case; otherwise it stays
        // white.
        QCOMPARE(middleOf(*page.ColourSwatch()), chosen && !font ? QColor(255, 240, 200) : QColor(Qt::white));
    }
};

QTEST_MAIN(TestPrefSettingPp3)
#include "TestPrefSettingPp3.moc"
