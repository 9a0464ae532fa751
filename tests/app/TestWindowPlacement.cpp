/*
 * Unit tests for WindowPlacement that run without an application object. Table-driven cases check
 * that the five-number text form parses or is refused, that Format pads to four digits and
 * round-trips through Parse, and that Normalise swaps inverted edges. Further cases move
 * placements into a fixed 1280 by 760 work area, apply the "/rl" shift, and convert to and from
 * QRect with exclusive right and bottom edges. The helper P builds every placement from its edges,
 * and toString lets QCOMPARE print a failing placement through Format.
 */
#include "app/WindowPlacement.h"

#include <QStringList>
#include <QTest>

// Needed so WindowPlacement can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(WindowPlacement)

char* toString(const WindowPlacement& placement)
{
    // QTest takes the returned string and deletes it, so it must be a heap copy such as qstrdup
    // makes, not the temporary from Format.
    return qstrdup(placement.Format().c_str());
}

namespace {

// Takes four edges, not a position and a size; maximised is false unless given.
WindowPlacement P(int left, int top, int right, int bottom, bool maximised = false)
{
    return WindowPlacement { left, top, right, bottom, maximised };
}

// The moveIntoWorkArea rows treat right and bottom as exclusive, so P(0, 0, 1280, 760) fills this
// area exactly.
const QRect kWorkArea(0, 0, 1280, 760); // right and bottom edges at 1280 and 760

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void formatPadsToFourDigits();
    void formatThenParseRoundTrips();
    void normaliseSwapsEdges();
    void moveIntoWorkArea_data();
    void moveIntoWorkArea();
    void shiftSwitch();
    void rectConversionKeepsExclusiveEdges();
};

void TestWindowPlacement::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<WindowPlacement>("expected");

    // Stored text has five four-digit fields, and the last field is the maximised flag.
    QTest::newRow("stored maximised") << "0010 0010 0900 0700 0001" << true << P(10, 10, 900, 700, true);
    QTest::newRow("stored normal") << "0100 0050 1000 0650 0000" << true << P(100, 50, 1000, 650);
    QTest::newRow("plain numbers") << "5 6 700 800 0" << true << P(5, 6, 700, 800);
    // The minus sign counts toward the four characters, so -8 is stored as "-008".
    QTest::newRow("negative edges") << "-008 -008 1288 0768 0001" << true << P(-8, -8, 1288, 768, true);
    // Only a flag of 1 means maximised: 7 reads back as a normal window.
    QTest::newRow("flag other than 1") << "1 2 3 4 7" << true << P(1, 2, 3, 4);
    // Unreadable rows still need a value for the column, but parse never compares it.
    QTest::newRow("empty") << "" << false << WindowPlacement();
    QTest::newRow("too few numbers") << "0010 0010 0900" << false << WindowPlacement();
    QTest::newRow("not numbers") << "left top right bottom max" << false << WindowPlacement();
}

void TestWindowPlacement::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(WindowPlacement, expected);
    const auto placement = WindowPlacement::Parse(text.toStdString());
    QCOMPARE(placement.has_value(), readable);
    // Compared only when readable, because Parse gives an empty optional otherwise.
    if (readable)
        QCOMPARE(*placement, expected);
}

void TestWindowPlacement::formatPadsToFourDigits()
{
    QCOMPARE(P(10, 10, 900, 700, true).Format(), std::string("0010 0010 0900 0700 0001"));
    QCOMPARE(P(0, 0, 1280, 760).Format(), std::string("0000 0000 1280 0760 0000"));
    // Four digits is a minimum width: 12345 keeps all five digits.
    QCOMPARE(P(-8, 5, 12345, 7).Format(), std::string("-008 0005 12345 0007 0000"));
}

void TestWindowPlacement::formatThenParseRoundTrips()
{
    const WindowPlacement original = P(-8, 12, 1500, 900, true);
    const auto parsed = WindowPlacement::Parse(original.Format());
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, original);
}

void TestWindowPlacement::normaliseSwapsEdges()
{
    // Both pairs are inverted here and the maximised flag survives; the second case inverts only
    // top and bottom.
    WindowPlacement placement = P(900, 700, 10, 10, true);
    placement.Normalise();
    QCOMPARE(placement, P(10, 10, 900, 700, true));
    placement = P(10, 700, 900, 10);
    placement.Normalise();
    QCOMPARE(placement, P(10, 10, 900, 700));
}

void TestWindowPlacement::moveIntoWorkArea_data()
{
    QTest::addColumn<WindowPlacement>("placement");
    QTest::addColumn<WindowPlacement>("expected");

    QTest::newRow("inside stays") << P(10, 10, 900, 700) << P(10, 10, 900, 700);
    QTest::newRow("filling the area stays") << P(0, 0, 1280, 760) << P(0, 0, 1280, 760);
    // The size is kept when moving: 900 wide from -100 becomes 0 to 900.
    QTest::newRow("sticks out left") << P(-100, 50, 800, 600) << P(0, 50, 900, 600);
    // The right edge exceeds 1280 by 120, so both horizontal edges move left by 120 and 600
    // becomes 480.
    QTest::newRow("sticks out right") << P(600, 50, 1400, 600) << P(480, 50, 1280, 600);
    QTest::newRow("sticks out top") << P(50, -40, 850, 500) << P(50, 0, 850, 540);
    QTest::newRow("sticks out bottom") << P(50, 300, 850, 900) << P(50, 160, 850, 760);
    // Each axis is corrected on its own: 1500-1280=220 gives a left of 680, and 900-760=140 gives
    // a top of 360.
    QTest::newRow("sticks out right and bottom") << P(900, 500, 1500, 900) << P(680, 360, 1280, 760);
    // The window is 1600 wide, more than the area, so the left edge is brought to 0 with its size
    // kept, leaving the right edge at 1600.
    QTest::newRow("wider than the area: moved right only") << P(-200, 10, 1400, 700) << P(0, 10, 1600, 700);
    // Moving left by 220 gives -120 to 1280, and the left edge is then clamped to 0, so the width
    // shrinks to 1280.
    QTest::newRow("wider, sticking out right: moved, then clamped")
        << P(100, 10, 1500, 700) << P(0, 10, 1280, 700);
    // A placement with no overlap is left alone; the next row shows that a left edge at exactly
    // 1280 does not overlap.
    QTest::newRow("entirely outside stays") << P(1300, 10, 1900, 500) << P(1300, 10, 1900, 500);
    QTest::newRow("touching the right edge only stays") << P(1280, 10, 1800, 500) << P(1280, 10, 1800, 500);
    QTest::newRow("entirely above stays") << P(10, -600, 800, -10) << P(10, -600, 800, -10);
}

void TestWindowPlacement::moveIntoWorkArea()
{
    QFETCH(WindowPlacement, placement);
    QFETCH(WindowPlacement, expected);
    placement.MoveIntoWorkArea(kWorkArea);
    QCOMPARE(placement, expected);
}

void TestWindowPlacement::shiftSwitch()
{
    WindowPlacement placement = P(10, 10, 900, 700, true);
    // Every edge moves by 30: 10 becomes 40 and 900 becomes 930, and the flag is kept.
    placement.ShiftForSwitch();
    QCOMPARE(placement, P(40, 40, 930, 730, true));

    // The switch counts only as the sole argument, spelled exactly "/rl", with case and spaces
    // both mattering.
    QVERIFY(IsPlacementShiftSwitch({ QStringLiteral("/rl") }));
    QVERIFY(!IsPlacementShiftSwitch({}));
    QVERIFY(!IsPlacementShiftSwitch({ QStringLiteral("/RL") }));
    QVERIFY(!IsPlacementShiftSwitch({ QStringLiteral("/rl"), QStringLiteral("file.vid") }));
    QVERIFY(!IsPlacementShiftSwitch({ QStringLiteral(" /rl") }));
}

void TestWindowPlacement::rectConversionKeepsExclusiveEdges()
{
    const WindowPlacement placement = P(10, 10, 900, 700);
    // The width is 900-10=890; QRect's own right() for this rect would be 899, one less than the
    // stored edge.
    QCOMPARE(placement.ToRect(), QRect(10, 10, 890, 690));
    QCOMPARE(WindowPlacement::FromRect(QRect(10, 10, 890, 690), true), P(10, 10, 900, 700, true));
}

// No QApplication is built, so these tests need neither widgets nor a display.
QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "TestWindowPlacement.moc"
