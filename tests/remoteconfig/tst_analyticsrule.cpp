// The analytics rule record and the area and line editors without any
// widget: the empty point by function and device, the mapping between the
// device's picture and the preview, one channel switched on, copies that
// keep the target's record channels, and the editors' mouse work, labels
// and stores (an untouched shape keeps the device's bytes).
#include "support/testhome.h"
#include "remoteconfig/analysis/analyticsrule.h"
#include "remoteconfig/analysis/areaeditor.h"
#include "remoteconfig/analysis/lineeditor.h"
#include "remoteconfig/analysis/oscpage.h"
#include "remoteconfig/analysis/peapage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstring>

using namespace AnalyticsRule;

// QTest::addColumn and QFETCH carry the enum as a meta type, so this has to come before the first
// use and stay outside any namespace.
Q_DECLARE_METATYPE(AnalyticsRule::Function)

namespace {

// Zero everywhere except the rules block, which takes the fill byte. 0xff makes each signed 16-bit
// coordinate -1 and 0 makes it 0, the two empty values in use here. Odd fills such as 0x11 let a
// test tell bytes that store() wrote from bytes it left alone.
AnalyticsRuleRecord emptyRecord(int fill = 0xff)
{
    AnalyticsRuleRecord r;
    std::memset(&r, 0, sizeof r);
    std::memset(r.rules, fill, sizeof r.rules);
    return r;
}

// The picture is thrown away. The call is made for what painting leaves in the editor: the label
// boxes that hitBox() reports and press() checks. A test that clicks a label has to paint first.
void paint(AreaEditor &editor, quint8 directions = 0)
{
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    editor.paint(painter, directions);
}

// Like paint(), but hands the picture back so that single pixels can be checked. The 375 x 300
// size matches the window of the mapping tests.
QImage painted(LineEditor &editor, quint8 directions)
{
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    editor.paint(painter, directions);
    return image;
}

// Four presses of rule r; the last step's answer.
RuleEditing::Step place(AreaEditor &editor, std::initializer_list<QPoint> corners, int rule = 0)
{
    RuleEditing::Step last;
    for (QPoint p : corners)
        last = editor.press(p, rule);
    return last;
}

} // namespace

// QTest runs the private slots in the order declared and feeds a slot the rows of its namesake
// ending in _data. There are no data members: every test builds its own records and editors, so
// none depends on another having run.
class TestAnalyticsRule : public QObject
{
    Q_OBJECT
private slots:
    void emptyValues_data();
    void emptyValues();
    void mapping();
    void mappingRoundTrip();
    void oneChannelAndCopy();
    void areaPlacedSelectedAndStored();
    void bowTieReported();
    void areaMovesStopAtMargin();
    void clearTakesLabelBoxes();
    void cameraPressAtZero();
    void deadZone();
    void untouchedAreaKeepsDeviceBytes();
    void partlyPlacedAreaNotKept();
    void lineDrawnAndStored();
    void lineMarksAndBand();
    void lineTypeOneDrawsNothing();
    void linePointerClamped();
    void lineDeleteTakesLabelBox();
    void peaPerimeterClosesItself();
    void peaShapesFillRulesAndStop();
    void peaSecondPointDistance_data();
    void peaSecondPointDistance();
    void peaFirstPointSelectsOnly();
    void peaTypeChangeRestartsEntry();
    void sceneDrag_data();
    void sceneDrag();
    void sceneAreasByEnabledMask();
    void sceneRecordKeptAndEmptied();
};

// The device type matters only for some functions: intrusion and stationary objects use 0 on type
// 4 and -1 on the recorder rows, line crossing uses 0 on both, and perimeter and line keeps -1
// even on type 4.
void TestAnalyticsRule::emptyValues_data()
{
    QTest::addColumn<Function>("function");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("empty");
    QTest::newRow("intrusion, recorder") << Function::PerimeterIntrusion << 3 << -1;
    QTest::newRow("intrusion, camera") << Function::PerimeterIntrusion << 4 << 0;
    QTest::newRow("stationary, recorder") << Function::StationaryObject << 0 << -1;
    QTest::newRow("stationary, camera") << Function::StationaryObject << 4 << 0;
    QTest::newRow("line crossing, recorder") << Function::LineCrossing << 3 << 0;
    QTest::newRow("line crossing, camera") << Function::LineCrossing << 4 << 0;
    QTest::newRow("perimeter and line, camera") << Function::PerimeterAndLine << 4 << -1;
    QTest::newRow("scene areas") << Function::SceneAreas << 3 << -1;
}

void TestAnalyticsRule::emptyValues()
{
    QFETCH(Function, function);
    QFETCH(int, deviceType);
    QTEST(emptyValue(function, deviceType), "empty");
}

// The expected numbers fit a device picture of 704 x 576 with rounding to the nearest pixel: x 100
// * 704 / 375 = 187.7 gives 188, y 100 * 576 / 300 gives 192, and x 200 gives 375.5 before
// rounding down from 375.47.
void TestAnalyticsRule::mapping()
{
    const QSize window(375, 300);
    QCOMPARE(toDevice(QPoint(100, 100), window), QPoint(188, 192));
    QCOMPARE(toDevice(QPoint(200, 150), window), QPoint(375, 288));
    QCOMPARE(toWindow(QPoint(188, 192), window), QPoint(100, 100));
    // The empty point is not symmetric: -1 passes unchanged to the device, but comes back to the
    // window as 0, the same as a real 0. Emptiness therefore has to be judged on the device value,
    // before mapping.
    QCOMPARE(toDevice(QPoint(-1, -1), window), QPoint(-1, -1));
    QCOMPARE(toWindow(QPoint(-1, -1), window), QPoint(0, 0));
    QCOMPARE(toWindow(QPoint(0, 0), window), QPoint(0, 0));
}

void TestAnalyticsRule::mappingRoundTrip()
{
    const QSize window(375, 300);
    // A window pixel spans almost two device pixels, so the rounding error of the first mapping is
    // too small to shift the result of the second. Both end values, 375 and 300, are included.
    for (int x = 0; x <= 375; ++x)
        QCOMPARE(xToWindow(xToDevice(x, 375), 375), x);
    for (int y = 0; y <= 300; ++y)
        QCOMPARE(yToWindow(yToDevice(y, 300), 300), y);
    // A device value no window position produces settles after one pass.
    const QPoint once = toDevice(toWindow(QPoint(100, 101), window), window);
    QCOMPARE(toDevice(toWindow(once, window), window), once);
}

void TestAnalyticsRule::oneChannelAndCopy()
{
    std::vector<AnalyticsRuleRecord> records(4, emptyRecord());
    for (auto &r : records)
        r.enabled = 1;
    clearOthers(records, 2);
    QCOMPARE(records[2].enabled, quint8(1));
    // The sum is promoted to int, which is why it compares with a plain 0, while QCOMPARE on a
    // single field needs the quint8 cast to have the same type on both sides.
    QCOMPARE(records[0].enabled + records[1].enabled + records[3].enabled, 0);
    QVERIFY(anyEnabled(records));

    AnalyticsRuleRecord source = emptyRecord();
    source.reserved0[3] = 7;
    source.enabled = 1;
    source.record_channels = 0x5;
    setPoint(source, 32, QPoint(10, 20));
    AnalyticsRuleRecord target = emptyRecord(0);
    target.reserved0[3] = 9;
    target.record_channels = 0x80;
    // The target starts with different values in every field checked, so the result shows which
    // side won: enabled and the rule points come from the source, while record_channels and
    // reserved0 stay the target's own.
    copyOver(source, target);
    QCOMPARE(target.record_channels, 0x80u);
    QCOMPARE(target.reserved0[3], quint8(9));
    QCOMPARE(target.enabled, quint8(1));
    QCOMPARE(pointAt(target, 32), QPoint(10, 20));
}

void TestAnalyticsRule::areaPlacedSelectedAndStored()
{
    AreaEditor editor(true);
    editor.load(emptyRecord(), 32);
    const auto step = place(editor, {{50, 50}, {150, 50}, {150, 150}, {50, 150}});
    QVERIFY(!step.invalid);
    QVERIFY(step.edited);
    QCOMPARE(editor.completeMask(), quint8(1));
    paint(editor, 0);
    // QRect built from two points includes both corners, so the box is 17 pixels square and starts
    // at the area's first corner.
    QCOMPARE(editor.hitBox(0), QRect(QPoint(50, 50), QPoint(66, 66)));
    editor.press(QPoint(60, 60), 0);
    QCOMPARE(editor.selected(), 0);
    AnalyticsRuleRecord r = emptyRecord();
    editor.store(r, 32);
    // Points take four bytes, so offset 32 is the first corner and 40 the third. Window (50, 50)
    // becomes 93.9 and 96, stored as (94, 96); (150, 150) becomes 281.6 and 288, stored as (282,
    // 288).
    QCOMPARE(pointAt(r, 32), QPoint(94, 96));
    QCOMPARE(pointAt(r, 40), QPoint(282, 288));
    // The other rules stay as the device sent them.
    QCOMPARE(pointAt(r, 48), QPoint(-1, -1));
    // A second press in the label box drops the selection.
    editor.press(QPoint(60, 60), 0);
    QCOMPARE(editor.selected(), -1);
}

void TestAnalyticsRule::bowTieReported()
{
    AreaEditor editor(false);
    editor.load(emptyRecord(), 40);
    // In this order the first edge, (50, 50) to (150, 150), and the third, (150, 50) to (50, 150),
    // cross at (100, 100). The shape still counts as complete: validity is reported separately
    // through invalid and allValid().
    const auto step = place(editor, {{50, 50}, {150, 150}, {150, 50}, {50, 150}}, 1);
    QVERIFY(step.invalid);
    QCOMPARE(editor.completeMask(), quint8(2));
    QVERIFY(!editor.allValid());
    AnalyticsRuleRecord r = emptyRecord();
    // store() does not refuse the crossed shape, so a caller has to check validity itself.
    // recordValid() finds the fault from the stored points alone, without the editor. The base
    // offset of 40 must be the same in load, store and check.
    editor.store(r, 40);
    QVERIFY(!AreaEditor::recordValid(r, 40, -1, QSize(375, 300)));
}

void TestAnalyticsRule::areaMovesStopAtMargin()
{
    AreaEditor editor(true);
    editor.load(emptyRecord(), 32);
    place(editor, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}, 0);
    paint(editor);
    editor.press(QPoint(55, 55), 0); // selects by the label box
    QCOMPARE(editor.selected(), 0);
    // A press inside the area and a drag left by 60 pixels: refused whole.
    editor.press(QPoint(100, 100), 0);
    // The left corners at x 50 would land at -10. Nothing moves at all, rather than the area being
    // pushed up against the margin and losing its shape.
    editor.move(QPoint(40, 100), 0);
    QCOMPARE(editor.area(0)[0], QPoint(50, 50));
    // By 40: moves all four corners.
    editor.move(QPoint(60, 100), 0);
    QCOMPARE(editor.area(0)[0], QPoint(10, 50));
    QCOMPARE(editor.area(0)[2], QPoint(110, 150));
    editor.release();
    // A corner drag moves only that corner and stays inside the margin.
    editor.press(QPoint(110, 150), 0);
    editor.move(QPoint(500, 400), 0);
    // The clamp differs by axis: one pixel short of the width, 375 - 1 = 374, and two short of the
    // height, 300 - 2 = 298.
    QCOMPARE(editor.area(0)[2], QPoint(374, 298));
    QCOMPARE(editor.area(0)[1], QPoint(110, 50));
    editor.release();
}

void TestAnalyticsRule::clearTakesLabelBoxes()
{
    AreaEditor editor(true);
    editor.load(emptyRecord(), 32);
    place(editor, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}, 0);
    paint(editor);
    editor.press(QPoint(55, 55), 0);
    QCOMPARE(editor.selected(), 0);
    editor.clear();
    QCOMPARE(editor.completeMask(), quint8(0));
    QVERIFY(!editor.hitBox(0).isValid());
    // The old label box selects nothing: the press places a new corner.
    editor.press(QPoint(55, 55), 0);
    QCOMPARE(editor.selected(), -1);
    QCOMPARE(editor.area(0)[0], QPoint(55, 55));
    QCOMPARE(editor.placedMask(), quint8(1));
}

void TestAnalyticsRule::cameraPressAtZero()
{
    AreaEditor editor(true);
    // Set before load() so that the zero-filled record is read as having no areas.
    editor.setEmptyValue(0);
    editor.load(emptyRecord(0), 32);
    QCOMPARE(editor.completeMask(), quint8(0));
    editor.press(QPoint(0, 40), 0);
    // With 0 as the empty value, a corner at x 0 could be taken for one never placed, so the press
    // is moved to 1. The y of 40 is kept.
    QCOMPARE(editor.area(0)[0], QPoint(1, 40));
}

void TestAnalyticsRule::deadZone()
{
    AreaEditor editor(true);
    editor.load(emptyRecord(), 32);
    editor.press(QPoint(100, 100), 0);
    // Three pixels on both axes is a straight distance of about 4.2, yet it is ignored: the axes
    // are judged one by one, and four pixels on a single axis is enough. Until then the next
    // corner stays at the unplaced (-1, -1).
    editor.move(QPoint(103, 97), 0);
    QCOMPARE(editor.area(0)[1], QPoint(-1, -1));
    editor.move(QPoint(104, 100), 0);
    QCOMPARE(editor.area(0)[1], QPoint(104, 100));
    QCOMPARE(editor.placedMask(), quint8(1)); // following, not placed
}

void TestAnalyticsRule::untouchedAreaKeepsDeviceBytes()
{
    AnalyticsRuleRecord device = emptyRecord();
    // These values do not survive a trip through the window: y 101 would return as 102. store()
    // can match them only by writing back the device's own values for areas nobody edited.
    const QPoint corners[] = {{100, 101}, {301, 101}, {301, 401}, {100, 401}};
    for (int k = 0; k < 4; ++k)
        setPoint(device, 32 + 4 * k, corners[k]);
    // Planted far outside the picture: shown clipped or not, never written.
    setPoint(device, 48, QPoint(30000, -20000));
    AreaEditor editor(true);
    editor.load(device, 32);
    AnalyticsRuleRecord out = device;
    editor.store(out, 32);
    QCOMPARE(std::memcmp(&out, &device, sizeof out), 0);
    // An edited area goes out mapped.
    editor.ruleChosen(2);
    place(editor, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}, 2);
    editor.store(out, 32);
    QCOMPARE(pointAt(out, 32), QPoint(100, 101));
    QCOMPARE(pointAt(out, 64), QPoint(94, 96));
}

void TestAnalyticsRule::partlyPlacedAreaNotKept()
{
    AreaEditor editor(true);
    editor.load(emptyRecord(), 32);
    editor.press(QPoint(50, 50), 1);
    editor.press(QPoint(150, 50), 1);
    // The zero fill matters: the -1 values found afterwards can only have been written by store(),
    // which empties the whole slot instead of saving two of its four corners.
    AnalyticsRuleRecord r = emptyRecord(0);
    editor.store(r, 32);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(pointAt(r, 48 + 4 * k), QPoint(-1, -1));
}

void TestAnalyticsRule::lineDrawnAndStored()
{
    LineEditor editor;
    editor.load(emptyRecord(0), 32);
    editor.press(QPoint(100, 100));
    editor.move(QPoint(200, 150), 0);
    const auto step = editor.release(0);
    QVERIFY(step.edited);
    QCOMPARE(editor.lineMask(), quint8(1));
    // 0x11 matches neither the empty 0 nor a mapped point. The zeros in the three unused lines,
    // offsets 40 to 63, were therefore written by store(), and the 0x11 at 64 shows a byte it left
    // alone.
    AnalyticsRuleRecord r = emptyRecord(0x11);
    editor.store(r, 32);
    QCOMPARE(pointAt(r, 32), QPoint(188, 192));
    QCOMPARE(pointAt(r, 36), QPoint(375, 288));
    for (int k = 2; k < 8; ++k)
        QCOMPARE(pointAt(r, 32 + 4 * k), QPoint(0, 0));
    // Untouched slots keep what the device sent.
    QCOMPARE(byteAt(r, 64), quint8(0x11));
}

void TestAnalyticsRule::lineMarksAndBand()
{
    // The marks stand 30 pixels to either side of the midpoint (100, 100), at right angles to the
    // line.
    const auto [a, b] = LineEditor::sideMarks({QPoint(100, 50), QPoint(100, 150)});
    QCOMPARE(a, QPoint(70, 100));
    QCOMPARE(b, QPoint(130, 100));
    // At x 175 this line passes y 101.5. A pointer at 107 is 5.5 pixels away and counts as on the
    // line; at 112 it is 10.5 away and does not.
    const LineEditor::Line flat{QPoint(50, 100), QPoint(300, 103)};
    QVERIFY(LineEditor::onBand(flat, QPoint(175, 107)));
    QVERIFY(!LineEditor::onBand(flat, QPoint(175, 112)));

    // The arrow of "A->B" ends at the "B" mark; "B->A" at the "A" mark.
    LineEditor editor;
    editor.load(emptyRecord(0), 32);
    editor.press(QPoint(100, 50));
    editor.move(QPoint(100, 150), 0);
    editor.release(0);
    const QImage toB = painted(editor, 0);
    const QImage toA = painted(editor, 1);
    const QRgb arrow = RuleEditing::ArrowColour;
    // Both sample points lie 20 pixels from the line, one towards each mark, so only the side the
    // arrow points to shows its colour.
    QCOMPARE(toB.pixel(120, 100), arrow);
    QVERIFY(toB.pixel(80, 100) != arrow);
    QCOMPARE(toA.pixel(80, 100), arrow);
    QCOMPARE(editor.hitBox(0), QRect(QPoint(100, 50), QPoint(116, 66)));
}

void TestAnalyticsRule::lineTypeOneDrawsNothing()
{
    LineEditor editor;
    editor.load(emptyRecord(0), 32);
    editor.setTypeMask(0x2);
    editor.press(QPoint(100, 100));
    // The same drag makes a line when 0 is passed. Here both steps still answer edited although
    // lineMask() stays 0, so edited alone does not prove that a line exists.
    const auto moved = editor.move(QPoint(200, 150), 1);
    const auto released = editor.release(1);
    QVERIFY(moved.edited);
    QVERIFY(released.edited);
    QCOMPARE(editor.lineMask(), quint8(0));
}

void TestAnalyticsRule::linePointerClamped()
{
    LineEditor editor;
    editor.load(emptyRecord(0), 32);
    editor.press(QPoint(-5, -3));
    editor.move(QPoint(400, 350), 0);
    editor.release(0);
    // Unlike the area editor, the line editor stops at 369 and 299 on the far edges. The lower
    // limit of 1 also keeps a drawn end apart from the empty point (0, 0).
    QCOMPARE(editor.line(0).first, QPoint(1, 1));
    QCOMPARE(editor.line(0).second, QPoint(369, 299));
}

void TestAnalyticsRule::lineDeleteTakesLabelBox()
{
    LineEditor editor;
    editor.load(emptyRecord(0), 32);
    editor.press(QPoint(100, 100));
    editor.move(QPoint(200, 150), 0);
    editor.release(0);
    // Painted only to set up the label box, which starts at the line's first point (100, 100) and
    // so covers the press at (105, 105).
    painted(editor, 0);
    editor.press(QPoint(105, 105));
    editor.release(0);
    QCOMPARE(editor.selected(), 0);
    QVERIFY(editor.deleteSelected());
    QCOMPARE(editor.lineMask(), quint8(0));
    QVERIFY(!editor.hitBox(0).isValid());
    // The old label box is gone: a drag there draws rule 1's line again.
    editor.press(QPoint(105, 105));
    QCOMPARE(editor.selected(), -1);
    editor.move(QPoint(150, 105), 0);
    editor.release(0);
    QCOMPARE(editor.lineMask(), quint8(1));
}

void TestAnalyticsRule::peaPerimeterClosesItself()
{
    PeaEditor editor;
    // Bit 0 of the mask makes rule 1 a perimeter; a clear bit makes it a line. The same mask goes
    // with each press.
    editor.load(emptyRecord(), 0x1);
    const QPoint points[] = {{100, 50}, {200, 50}, {250, 100}, {250, 200},
                             {200, 250}, {100, 250}, {50, 200}, {50, 100}};
    for (int i = 0; i < 7; ++i)
        editor.press(points[i], 0x1);
    QCOMPARE(editor.drawnMask(), quint8(0));
    AnalyticsRuleRecord r = emptyRecord(0x22);
    editor.store(r);
    // Unfinished: its slot goes out empty.
    QCOMPARE(pointAt(r, 32), QPoint(-1, -1));
    QCOMPARE(pointAt(r, 60), QPoint(-1, -1));
    // The eighth point completes the polygon by itself, with no press back on the first point, and
    // the editor then waits for a new shape. The points fill offsets 32 to 63, the last one at 32
    // + 7 * 4 = 60.
    editor.press(points[7], 0x1);
    QCOMPARE(editor.drawnMask(), quint8(1));
    QCOMPARE(editor.entry(), PeaEditor::AwaitFirstPoint);
    editor.store(r);
    QCOMPARE(pointAt(r, 32), toDevice(points[0], QSize(375, 300)));
    QCOMPARE(pointAt(r, 60), toDevice(points[7], QSize(375, 300)));
    // Untouched slots keep the device's bytes.
    QCOMPARE(byteAt(r, 64), quint8(0x22));
}

void TestAnalyticsRule::peaShapesFillRulesAndStop()
{
    PeaEditor editor;
    editor.load(emptyRecord(), 0);
    // Each pair of presses completes one line and the next pair goes to the following rule, so
    // four pairs fill bits 0 to 3 without choosing a rule.
    for (int k = 0; k < 4; ++k) {
        editor.press(QPoint(20 + 60 * k, 100), 0);
        editor.press(QPoint(50 + 60 * k, 200), 0);
    }
    QCOMPARE(editor.drawnMask(), quint8(0x0f));
    QCOMPARE(editor.lines().size(), 4);
    // All four rules are taken, so the press is dropped and must not leave a half-entered line
    // behind: the entry state still waits for a first point.
    const auto fifth = editor.press(QPoint(300, 280), 0);
    QVERIFY(!fifth.edited);
    QCOMPARE(editor.entry(), PeaEditor::AwaitFirstPoint);
    const auto shape = PeaEditor::lineShape(QPoint(0, 0), QPoint(80, 0));
    QCOMPARE(shape.m, QPoint(40, 0));
    QCOMPARE(shape.a, QPoint(40, -10));
    QCOMPARE(shape.b, QPoint(40, 10));
}

void TestAnalyticsRule::peaSecondPointDistance_data()
{
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<bool>("taken");
    // The diagonal distance here is about 4.2, so a test on straight distance with a limit of 4
    // would accept it. Each axis is compared on its own.
    QTest::newRow("3 right, 3 down") << QPoint(103, 103) << false;
    QTest::newRow("4 right") << QPoint(104, 100) << true;
    QTest::newRow("4 left") << QPoint(96, 100) << true;
    QTest::newRow("4 up") << QPoint(100, 96) << true;
    QTest::newRow("4 down") << QPoint(100, 104) << true;
}

void TestAnalyticsRule::peaSecondPointDistance()
{
    QFETCH(QPoint, second);
    PeaEditor editor;
    editor.load(emptyRecord(), 0);
    editor.press(QPoint(100, 100), 0);
    editor.press(second, 0);
    QTEST(editor.drawnMask() == 1, "taken");
}

void TestAnalyticsRule::peaFirstPointSelectsOnly()
{
    PeaEditor editor;
    editor.load(emptyRecord(), 0x1);
    editor.press(QPoint(100, 100), 0x1);
    editor.press(QPoint(200, 100), 0x1);
    // The box around the first point toggles the selection; the polygon
    // does not close there.
    const auto step = editor.press(QPoint(101, 101), 0x1);
    QVERIFY(step.edited);
    QCOMPARE(editor.selectionMask(), quint8(1));
    // Still two points: the press near the first one was not added as a third.
    QCOMPARE(editor.placedMask(), quint8(0x3));
    // Clearing also drops an unfinished polygon and resets the entry, so the next press starts a
    // new shape instead of continuing the old one.
    editor.clearSelected();
    QVERIFY(editor.perimeters().isEmpty());
    QCOMPARE(editor.entry(), PeaEditor::AwaitFirstPoint);
}

void TestAnalyticsRule::peaTypeChangeRestartsEntry()
{
    PeaEditor editor;
    editor.load(emptyRecord(), 0x1);
    editor.press(QPoint(100, 100), 0x1);
    editor.press(QPoint(200, 100), 0x1);
    editor.press(QPoint(200, 200), 0x1);
    // Points entered for a perimeter cannot be carried over into a line, so the change discards
    // all three. Otherwise the next press would continue the old entry.
    editor.typeChanged(0);
    QVERIFY(editor.perimeters().isEmpty());
    QCOMPARE(editor.placedMask(), quint8(0));
    QCOMPARE(editor.entry(), PeaEditor::AwaitFirstPoint);
    // Now a line: two presses.
    editor.press(QPoint(10, 10), 0);
    editor.press(QPoint(60, 60), 0);
    QCOMPARE(editor.lines().size(), 1);
}

void TestAnalyticsRule::sceneDrag_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("stored"); // invalid: none
    QTest::newRow("3 px both ways") << QPoint(100, 100) << QPoint(103, 103) << QRect();
    QTest::newRow("4 px right") << QPoint(100, 100) << QPoint(104, 100)
                                << QRect(QPoint(100, 100), QPoint(104, 100));
    QTest::newRow("4 px up") << QPoint(100, 100) << QPoint(100, 96)
                             << QRect(QPoint(100, 96), QPoint(100, 100));
    QTest::newRow("down right") << QPoint(50, 60) << QPoint(150, 160)
                                << QRect(QPoint(50, 60), QPoint(150, 160));
    // Dragging towards the top left gives the same rectangle, as the corners are put in order
    // before it is kept.
    QTest::newRow("up left: the same") << QPoint(150, 160) << QPoint(50, 60)
                                       << QRect(QPoint(50, 60), QPoint(150, 160));
    QTest::newRow("beyond the edges") << QPoint(300, 250) << QPoint(500, 400)
                                      << QRect(QPoint(300, 250), QPoint(374, 299));
    // An x of 375 is kept although 500 in the row above is pulled back to 374. The y of -8 is
    // raised to 1, which then becomes the top edge.
    QTest::newRow("x at the edge stays") << QPoint(300, 250) << QPoint(375, -8)
                                         << QRect(QPoint(300, 1), QPoint(375, 250));
}

void TestAnalyticsRule::sceneDrag()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, stored);
    AnalyticsRuleRecord r = emptyRecord();
    // The 0xff fill would switch on every bit of the mask byte. Setting it to 1 leaves a single
    // area for the drag to fill, the one read back with area(0, 0).
    setByte(r, 32, 0x1);
    SceneAreaEditor editor;
    editor.load(r);
    editor.press(from, 0);
    editor.move(to);
    editor.release(0);
    if (!stored.isValid()) {
        QCOMPARE(editor.presentMask(0), quint8(0));
        return;
    }
    QCOMPARE(editor.presentMask(0), quint8(1));
    QCOMPARE(editor.area(0, 0), stored);
}

void TestAnalyticsRule::sceneAreasByEnabledMask()
{
    AnalyticsRuleRecord r = emptyRecord();
    setByte(r, 32, 0x5); // areas 1 and 3
    SceneAreaEditor editor;
    editor.load(r);
    const auto drag = [&editor](QPoint a, QPoint b) {
        editor.press(a, 0);
        editor.move(b);
        editor.release(0);
    };
    drag({10, 10}, {40, 40});
    // The second drag takes index 2, the next enabled area without a rectangle. Index 1 is skipped
    // because its bit is clear in 0x5.
    drag({60, 10}, {90, 40});
    QCOMPARE(editor.presentMask(0), quint8(0x5));
    QCOMPARE(editor.area(0, 2), QRect(QPoint(60, 10), QPoint(90, 40)));
    // Every enabled area holds one: no drag starts.
    editor.press({200, 200}, 0);
    QVERIFY(!editor.dragging());
    // A hidden rectangle can still be selected and cleared.
    editor.setEnabledMask(0, 0x1);
    editor.press({70, 20}, 0);
    QCOMPARE(editor.selectedMask(0), quint8(0x4));
    editor.clear();
    QCOMPARE(editor.presentMask(0), quint8(0x1));
}

void TestAnalyticsRule::sceneRecordKeptAndEmptied()
{
    AnalyticsRuleRecord r = emptyRecord();
    setByte(r, 32 + 5, 0x2); // rule 6, area 2
    // Eight mask bytes, one per rule, run from 32 to 39. Rectangles of eight bytes follow from 40,
    // four to a rule, so rule 6, area 2 is at 40 + 8 * 21 = 208.
    const int rule6 = 40 + 8 * (5 * 4 + 1);
    // Writes 101, 202, 103 and 204: a rectangle about one window pixel across, smaller than a drag
    // can make. It still has to count as present when it comes from the device.
    for (int v = 0; v < 4; ++v)
        setI16(r, rule6 + 2 * v, qint16(101 + 100 * (v % 2 ? 1 : 0) + v));
    setI16(r, 40, 0); // rectangle 1 of four zeros: empty
    setI16(r, 42, 0);
    setI16(r, 44, 0);
    setI16(r, 46, 0);
    SceneAreaEditor editor;
    editor.load(r);
    QCOMPARE(editor.presentMask(0), quint8(0));
    QCOMPARE(editor.presentMask(5), quint8(0x2));
    AnalyticsRuleRecord out = r;
    // The rectangle of zeros is treated as empty, yet store() must not turn it into -1, because
    // nobody edited it.
    editor.store(out);
    // Untouched: the device's values, zeros and odd values alike.
    QCOMPARE(std::memcmp(&out, &r, sizeof r), 0);
    editor.ruleChosen(5);
    // Nothing has been pressed, so clear() works on the rule just chosen. This counts as an edit,
    // and store() now replaces the device's values with -1.
    editor.clear();
    editor.store(out);
    for (int v = 0; v < 4; ++v)
        QCOMPARE(i16At(out, rule6 + 2 * v), qint16(-1));
}

// Drawing text on a QImage needs the font support that comes with a QGuiApplication, so a main for
// core-only tests would not do. The .moc include below is required because the Q_OBJECT class is
// declared in a .cpp file.
OCELLUS_TEST_MAIN_GUI(TestAnalyticsRule)
#include "tst_analyticsrule.moc"
