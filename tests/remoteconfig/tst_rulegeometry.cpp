// The geometry of the analytics rule editors: arrow heads, side marks,
// points in areas, meeting segments and acceptable areas, including
// points far outside the preview whose products leave 32 bits.
#include "support/testhome.h"
#include "remoteconfig/analysis/rulegeometry.h"

#include <QCoreApplication>
#include <QTest>

using RuleGeometry::Quad;

// validArea_data() puts Quad values in a test column, and QFETCH takes them out again through Qt's
// metatype system, so the type is registered here. The macro has to stand at global scope, ahead
// of the first addColumn<Quad>.
Q_DECLARE_METATYPE(Quad)

class TestRuleGeometry : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills the table, then its partner runs
    // once per row. A column's name and type must agree with the QFETCH that reads it, or the test
    // aborts.
    void rotate_data();
    void rotate();
    void marks_data();
    void marks();
    void pointInArea_data();
    void pointInArea();
    void segments_data();
    void segments();
    void validArea_data();
    void validArea();
};

void TestRuleGeometry::rotate_data()
{
    QTest::addColumn<double>("degrees");
    // The angle turns against the clock on screen, where y grows downward, so a point right of the
    // centre moves up to a negative y.
    QTest::addColumn<QPoint>("expected");
    // Pi taken as 3.1415 and truncation toward zero: 90 degrees gives -9.
    QTest::newRow("90") << 90.0 << QPoint(0, -9);
    // 10 * cos 45 is 7.07, cut to 7, and the sine gives the same with its sign turned.
    QTest::newRow("45") << 45.0 << QPoint(7, -7);
    QTest::newRow("315") << 315.0 << QPoint(7, 7);
}

void TestRuleGeometry::rotate()
{
    QFETCH(double, degrees);
    QFETCH(QPoint, expected);
    QCOMPARE(RuleGeometry::PointRotate(QPoint(10, 0), QPoint(0, 0), degrees), expected);
}

void TestRuleGeometry::marks_data()
{
    QTest::addColumn<QPoint>("p1");
    QTest::addColumn<QPoint>("p2");
    QTest::addColumn<QPoint>("m1");
    QTest::addColumn<QPoint>("m2");
    // The marks sit 30 pixels to either side of the middle of p1-p2, here (0, 50).
    QTest::newRow("down") << QPoint(0, 0) << QPoint(0, 100) << QPoint(30, 50) << QPoint(-30, 50);
    QTest::newRow("up: the same marks") << QPoint(0, 100) << QPoint(0, 0) << QPoint(30, 50)
                                        << QPoint(-30, 50);
    // The order of the pair counts: for a horizontal side m1 is the upper mark, for a vertical one
    // it is the right-hand mark.
    QTest::newRow("right") << QPoint(0, 0) << QPoint(100, 0) << QPoint(50, -30) << QPoint(50, 30);
    // A slant: 30 pixels either side on the perpendicular (atan2 of -100, -100).
    QTest::newRow("slant") << QPoint(0, 0) << QPoint(100, 100) << QPoint(28, 71)
                           << QPoint(71, 28);
}

void TestRuleGeometry::marks()
{
    QFETCH(QPoint, p1);
    QFETCH(QPoint, p2);
    const auto [m1, m2] = RuleGeometry::directionMarkPoints(p1, p2);
    QTEST(m1, "m1");
    QTEST(m2, "m2");
}

// The rows fix which borders belong to the area: left, top and bottom do, the right one does not.
// The point (-1, 0) is level with two corners, so a horizontal ray from it runs along the whole
// top edge and still must not count as inside.
void TestRuleGeometry::pointInArea_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<bool>("inside");
    QTest::newRow("centre") << QPoint(5, 5) << true;
    QTest::newRow("left edge") << QPoint(0, 5) << true;
    QTest::newRow("top edge") << QPoint(5, 0) << true;
    QTest::newRow("bottom edge") << QPoint(5, 10) << true;
    QTest::newRow("right edge") << QPoint(10, 5) << false;
    QTest::newRow("left of a corner row") << QPoint(-1, 0) << false;
    QTest::newRow("below") << QPoint(5, 11) << false;
}

void TestRuleGeometry::pointInArea()
{
    QFETCH(QPoint, p);
    QFETCH(bool, inside);
    const Quad square{QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)};
    QCOMPARE(RuleGeometry::isPointInArea(p, square), inside);
}

void TestRuleGeometry::segments_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<QPoint>("e");
    QTest::addColumn<QPoint>("f");
    QTest::addColumn<bool>("meet");
    QTest::newRow("touching ends") << QPoint(0, 0) << QPoint(10, 0) << QPoint(10, 0)
                                   << QPoint(20, 0) << true;
    QTest::newRow("a pixel apart") << QPoint(0, 0) << QPoint(10, 0) << QPoint(11, 0)
                                   << QPoint(20, 0) << false;
    QTest::newRow("crossing") << QPoint(0, 0) << QPoint(10, 10) << QPoint(0, 10) << QPoint(10, 0)
                              << true;
    QTest::newRow("parallel") << QPoint(0, 0) << QPoint(10, 0) << QPoint(0, 1) << QPoint(10, 1)
                              << false;
    // The segments are parallel, on y = x and y = x - 6, but their bounding boxes share x 6 to 10
    // and y 0 to 4. A box test alone would report a meeting.
    QTest::newRow("boxes overlap, no meeting") << QPoint(0, 0) << QPoint(10, 10) << QPoint(6, 0)
                                               << QPoint(10, 4) << false;
    // Products of 60000 x 60000 leave 32 bits.
    QTest::newRow("far crossing") << QPoint(-30000, -30000) << QPoint(30000, 30000)
                                  << QPoint(-30000, 30000) << QPoint(30000, -30000) << true;
    // Parallel again, 1000 pixels apart, with differences of 59000 and 60000 whose products pass
    // 2147483647. A wrapped sign would turn this into a false crossing.
    QTest::newRow("far apart") << QPoint(-30000, -30000) << QPoint(30000, 30000)
                               << QPoint(-30000, -29000) << QPoint(29000, 30000) << false;
}

void TestRuleGeometry::segments()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(QPoint, e);
    QFETCH(QPoint, f);
    QFETCH(bool, meet);
    QCOMPARE(RuleGeometry::segmentsIntersect(a, b, e, f), meet);
    // Swapping the segments must not change the answer, which catches a test that looks at the
    // ends of one segment only.
    QCOMPARE(RuleGeometry::segmentsIntersect(e, f, a, b), meet);
}

// Accepted areas are strictly convex, in either drawing direction. The bow tie crosses itself at
// (100, 100), the reflex corner (30, 50) turns against the other three, and a repeated corner or
// three corners in line give a turn of zero, which is refused too.
void TestRuleGeometry::validArea_data()
{
    QTest::addColumn<Quad>("area");
    QTest::addColumn<bool>("valid");
    QTest::newRow("square clockwise")
        << Quad{QPoint(50, 50), QPoint(150, 50), QPoint(150, 150), QPoint(50, 150)} << true;
    QTest::newRow("square counter-clockwise")
        << Quad{QPoint(50, 50), QPoint(50, 150), QPoint(150, 150), QPoint(150, 50)} << true;
    QTest::newRow("bow tie")
        << Quad{QPoint(50, 50), QPoint(150, 150), QPoint(150, 50), QPoint(50, 150)} << false;
    QTest::newRow("reflex corner")
        << Quad{QPoint(0, 0), QPoint(100, 50), QPoint(0, 100), QPoint(30, 50)} << false;
    QTest::newRow("collinear")
        << Quad{QPoint(0, 0), QPoint(10, 10), QPoint(20, 20), QPoint(30, 30)} << false;
    QTest::newRow("repeated corner")
        << Quad{QPoint(0, 0), QPoint(100, 0), QPoint(100, 0), QPoint(0, 100)} << false;
    QTest::newRow("three corners on a line")
        << Quad{QPoint(0, 0), QPoint(50, 0), QPoint(100, 0), QPoint(50, 80)} << false;
    QTest::newRow("trapezoid") << Quad{QPoint(10, 10), QPoint(300, 40), QPoint(250, 280),
                                       QPoint(40, 200)}
                               << true;
}

void TestRuleGeometry::validArea()
{
    QFETCH(Quad, area);
    QFETCH(bool, valid);
    QCOMPARE(RuleGeometry::isValidArea(area), valid);
    // Where the drawing starts does not matter.
    QCOMPARE(RuleGeometry::isValidArea(Quad{area[1], area[2], area[3], area[0]}), valid);
}

OCELLUS_TEST_MAIN_CORE(TestRuleGeometry)
#include "tst_rulegeometry.moc"
