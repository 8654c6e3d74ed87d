// The rules of remote playback that need no device: speed steps, speed
// texts, record colours and priorities, the clipping of record items to
// the searched day, the ruler's scale at every zoom level and the bars it
// lays out, the volume popup, and the drag payload.

#include "mediaui/lutreeview.h"
#include "playback/playbacktypes.h"
#include "playback/rulerscale.h"
#include "playback/widget_void.h"

#include "support/testhome.h"

#include <QApplication>
#include <QDataStream>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

// Checks the rules behind playback against tables of inputs and expected results, without building
// the ruler widget. Most tests are pairs: a function ending in _data fills named columns, and Qt
// Test runs the function of the same name once per row, which fetches the columns by those names.
// Small helpers build record items, ruler entries and a scale of fixed width, so expected pixels
// can be worked out by hand. The tests share no state; each makes its own scale, popup or payload.
// The metatype declarations let the two record structs be used as column types.
Q_DECLARE_METATYPE(DODivRecordItem)
Q_DECLARE_METATYPE(RulerRecordEntry)

using namespace playback;

namespace {

// Leaving out endDay passes an invalid QDate, and the item then ends on the day it begins. Nothing
// here checks the order of the two times, so a reversed item can be built on purpose.
DODivRecordItem item(const QDate &day, const QTime &from, const QTime &to, int type = 1,
                     const QDate &endDay = {})
{
    // The braces zero the fields that are not set below.
    DODivRecordItem i{};
    i.size = 28;
    i.begin = deviceDateTime(day, from);
    i.end = deviceDateTime(endDay.isValid() ? endDay : day, to);
    i.record_type = type;
    return i;
}

RulerRecordEntry entry(const QTime &from, const QTime &to, int type)
{
    RulerRecordEntry e;
    e.item = item(QDate(2024, 3, 5), from, to, type);
    // The colour follows from the type, so an entry's colour and its priority in the layout cannot
    // disagree in a test row.
    e.colour = recordTypeColour(type);
    return e;
}

// A scale 1120 pixels wide: 80 pixels per division, no remainder.
RulerScale scale(int level = 0)
{
    RulerScale s;
    // Of the 1120 pixels, 80 go to the label column on the left and 80 to the right margin,
    // leaving 960 for 12 divisions. One pixel is thus 90 seconds at level 0 and 11.25 seconds at
    // level 3. The expected positions further down depend on this width.
    s.setWidth(1120);
    s.setLevel(level);
    return s;
}

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared here. A
// _data slot is not run as a test of its own. Because the class lives in a .cpp file, the
// generated moc file has to be included after it.
class TestPlaybackTables : public QObject
{
    Q_OBJECT
private slots:
    void speedSteps_data();
    void speedSteps();
    void fastValue_data();
    void fastValue();
    void colourAndPriority_data();
    void colourAndPriority();
    void clipToDay_data();
    void clipToDay();

    void levels_data();
    void levels();
    void levelChangeKeepsTheEndOfTheDay();
    void stepsStayInsideTheDay();
    void dragAtTheStartOfTheDay();
    void timeAndPosition_data();
    void timeAndPosition();
    void ticks_data();
    void ticks();
    void bars_data();
    void bars();

    void volumePopup();
    void dragPayload_data();
    void dragPayload();
};

void TestPlaybackTables::speedSteps_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("slower");
    QTest::addColumn<int>("faster");
    QTest::addColumn<QString>("text");
    // Modes 1, 3 and 48 carry no speed of their own, so a step from them enters the slow range at
    // 4 or the fast range at 16, and the text is empty.
    QTest::newRow("normal") << 1 << 4 << 16 << QString();
    QTest::newRow("pause") << 3 << 4 << 16 << QString();
    QTest::newRow("single frame") << 48 << 4 << 16 << QString();
    QTest::newRow("stopped never moves") << 2 << 2 << 2 << QString();
    // Modes 4 to 7 run from 1/2 down to 1/16 and 16 to 19 from x 2 up to x 16. Stepping crosses
    // between 4 and 16 without stopping at normal speed, mode 1.
    QTest::newRow("1/2 <-> x 2 directly") << 4 << 5 << 16 << QStringLiteral("1/2");
    QTest::newRow("1/4") << 5 << 6 << 4 << QStringLiteral("1/4");
    QTest::newRow("1/8") << 6 << 7 << 5 << QStringLiteral("1/8");
    QTest::newRow("1/16 is the slow end") << 7 << 7 << 6 << QStringLiteral("1/16");
    QTest::newRow("x 2 <-> 1/2 directly") << 16 << 4 << 17 << QStringLiteral("x 2");
    QTest::newRow("x 4") << 17 << 16 << 18 << QStringLiteral("x 4");
    QTest::newRow("x 8") << 18 << 17 << 19 << QStringLiteral("x 8");
    QTest::newRow("x 16 is the fast end") << 19 << 18 << 19 << QStringLiteral("x 16");
    // Mode 20 still has a text, but 19 does not lead to it and it leads nowhere, so both steps
    // return the mode unchanged.
    QTest::newRow("x 32 is never stepped") << 20 << 20 << 20 << QStringLiteral("x 32");
}

void TestPlaybackTables::speedSteps()
{
    QFETCH(int, mode);
    QFETCH(int, slower);
    QFETCH(int, faster);
    QFETCH(QString, text);
    QCOMPARE(slowerMode(mode), slower);
    QCOMPARE(fasterMode(mode), faster);
    QCOMPARE(speedText(mode), text);
}

void TestPlaybackTables::fastValue_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("value");
    // A known kind gives kind times 1000 while active. Kind 0, an inactive mode and a kind outside
    // the table give 0.
    QTest::newRow("kind 0") << 0 << true << 0;
    QTest::newRow("kind 1 active") << 1 << true << 1000;
    QTest::newRow("kind 2 active") << 2 << true << 2000;
    QTest::newRow("kind 2 not in force") << 2 << false << 0;
    QTest::newRow("unknown kind") << 7 << true << 0;
}

void TestPlaybackTables::fastValue()
{
    QFETCH(int, kind);
    QFETCH(bool, active);
    QFETCH(int, value);
    QCOMPARE(fastModeValue(kind, active), value);
}

void TestPlaybackTables::colourAndPriority_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("priority");
    QTest::newRow("all") << -1 << QColor(16, 170, 16) << 1;
    QTest::newRow("regular") << 1 << QColor(0, 255, 0) << 1;
    QTest::newRow("alarm") << 2 << QColor(255, 0, 0) << 8;
    QTest::newRow("motion") << 4 << QColor(255, 255, 0) << 7;
    QTest::newRow("input") << 8 << QColor(0, 129, 199) << 6;
    QTest::newRow("sensor") << 256 << QColor(177, 0, 0) << 5;
    QTest::newRow("analytics 16") << 16 << QColor(0, 102, 178) << 4;
    QTest::newRow("analytics 32") << 32 << QColor(0, 102, 178) << 3;
    QTest::newRow("analytics 64") << 64 << QColor(0, 102, 178) << 2;
    // 29296 contains the bits 16, 32 and 64 yet ranks at 1, below each of them alone. The priority
    // therefore goes by the exact value, not by the bits set, while the colour is still the
    // analytics one.
    QTest::newRow("analytics together") << 29296 << QColor(0, 102, 178) << 1;
    // A type outside the table falls back to the colour and priority of a regular record.
    QTest::newRow("unknown type 1024") << 1024 << QColor(0, 255, 0) << 1;
}

void TestPlaybackTables::colourAndPriority()
{
    QFETCH(int, type);
    QFETCH(QColor, colour);
    QFETCH(int, priority);
    // fromRgba keeps the alpha of the packed value; the plain QColor constructor from QRgb would
    // drop it and make the colour opaque.
    QCOMPARE(QColor::fromRgba(recordTypeColour(type)), colour);
    QCOMPARE(qAlpha(recordTypeColour(type)), 255);
    QCOMPARE(recordTypePriority(type), priority);
}

void TestPlaybackTables::clipToDay_data()
{
    // Must be the same day that clipToDay() passes in, because the rows do not carry it.
    const QDate day(2024, 3, 5);
    QTest::addColumn<DODivRecordItem>("found");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QTime>("begin");
    QTest::addColumn<QTime>("end");
    QTest::newRow("inside") << item(day, QTime(1, 0), QTime(2, 0)) << true << QTime(1, 0)
                            << QTime(2, 0);
    QTest::newRow("from the day before") << item(day.addDays(-1), QTime(23, 0), QTime(0, 30), 1, day)
                                         << true << QTime(0, 0) << QTime(0, 30);
    // The end is cut to 23:59:59 and not to 24:00, which QTime cannot hold.
    QTest::newRow("into the next day") << item(day, QTime(23, 30), QTime(1, 0), 1, day.addDays(1))
                                       << true << QTime(23, 30) << QTime(23, 59, 59);
    QTest::newRow("wholly the next day") << item(day.addDays(1), QTime(1, 0), QTime(2, 0)) << false
                                         << QTime() << QTime();
    QTest::newRow("ends before it begins") << item(day, QTime(5, 0), QTime(4, 0)) << false
                                           << QTime() << QTime();
    DODivRecordItem broken = item(day, QTime(1, 0), QTime(2, 0));
    broken.begin.month = 13;
    QTest::newRow("no real date") << broken << false << QTime() << QTime();
    // Built afresh, so that the bad month of the row above does not stay in and hide the effect of
    // the bad hour.
    broken = item(day, QTime(1, 0), QTime(2, 0));
    broken.end.hour = 24;
    QTest::newRow("no real time") << broken << false << QTime() << QTime();
}

void TestPlaybackTables::clipToDay()
{
    QFETCH(DODivRecordItem, found);
    QFETCH(bool, kept);
    QFETCH(QTime, begin);
    QFETCH(QTime, end);
    const auto shown = clipItemToDay(found, QDate(2024, 3, 5));
    QCOMPARE(shown.has_value(), kept);
    // A failed QCOMPARE leaves the function, so past this point the optional is known to hold a
    // value and may be dereferenced.
    if (!kept)
        return;
    QCOMPARE(fromDeviceDateTime(shown->begin), QDateTime(QDate(2024, 3, 5), begin, Qt::UTC));
    QCOMPARE(fromDeviceDateTime(shown->end), QDateTime(QDate(2024, 3, 5), end, Qt::UTC));
}

void TestPlaybackTables::levels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("divisions");
    // Minutes times divisions is 1440 in each row: 120 times 12 here, 5 times 288 at the finest
    // level.
    QTest::newRow("0") << 0 << 120 << 12;
    QTest::newRow("1") << 1 << 60 << 24;
    QTest::newRow("2") << 2 << 30 << 48;
    QTest::newRow("3") << 3 << 15 << 96;
    QTest::newRow("4") << 4 << 10 << 144;
    QTest::newRow("5") << 5 << 5 << 288;
    // Levels outside 0 to 5 are clamped to the nearest end, not refused.
    QTest::newRow("beyond the finest") << 9 << 5 << 288;
    QTest::newRow("below the coarsest") << -3 << 120 << 12;
}

void TestPlaybackTables::levels()
{
    QFETCH(int, level);
    QFETCH(int, minutes);
    QFETCH(int, divisions);
    const RulerScale s = scale(level);
    QCOMPARE(s.minutesPerDivision(), minutes);
    QCOMPARE(s.divisionsPerDay(), divisions);
    // The window is 12 divisions wide at each level, so it shows the whole day at level 0 and a
    // single hour at level 5.
    QCOMPARE(s.endDivision() - s.firstDivision(), 12);
}

void TestPlaybackTables::levelChangeKeepsTheEndOfTheDay()
{
    RulerScale s = scale(2);
    // 18:00 to 24:00 at level 2.
    for (int i = 0; i < 36; ++i)
        s.stepLater();
    QCOMPARE(s.start(), QTime(18, 0));
    QCOMPARE(s.endDivision(), 48);
    // zoomIn lowers the level and so shows more of the day. Twelve hours from 18:00 would run past
    // midnight, so the start is pulled back to 12:00, keeping the end at division 24.
    s.zoomIn();
    QCOMPARE(s.level(), 1);
    QCOMPARE(s.start(), QTime(12, 0));
    QCOMPARE(s.endDivision(), 24);
    s.zoomIn();
    QCOMPARE(s.start(), QTime(0, 0));
    // Finer levels keep the start, aligned to their step.
    s.setLevel(3);
    for (int i = 0; i < 37; ++i)
        s.stepLater();
    // 37 steps of 15 minutes are 555 minutes, or 09:15.
    QCOMPARE(s.start(), QTime(9, 15));
    s.setLevel(4);
    // 09:15 is no multiple of 10 minutes, so the start is rounded down to 09:10.
    QCOMPARE(s.start(), QTime(9, 10));
}

void TestPlaybackTables::stepsStayInsideTheDay()
{
    RulerScale s = scale(0);
    s.stepLater();
    s.stepEarlier();
    QCOMPARE(s.start(), QTime(0, 0));
    QCOMPARE(s.firstDivision(), 0);
    s.setLevel(5);
    // More steps than the day has divisions, so the start must stop at the limit: 288 less the 12
    // visible is division 276, and 276 times 5 minutes is 23:00.
    for (int i = 0; i < 400; ++i)
        s.stepLater();
    QCOMPARE(s.endDivision(), 288);
    QCOMPARE(s.start(), QTime(23, 0));
    for (int i = 0; i < 400; ++i)
        s.stepEarlier();
    QCOMPARE(s.start(), QTime(0, 0));
}

void TestPlaybackTables::dragAtTheStartOfTheDay()
{
    RulerScale s = scale(3);
    // A positive distance drags towards earlier times. At 00:00 there is nothing earlier, so
    // repeated drags must not pile up in the offset.
    for (int i = 0; i < 20; ++i)
        s.drag(75);
    QCOMPARE(s.start(), QTime(0, 0));
    QCOMPARE(s.offset(), 0);
    QCOMPARE(s.viewBaseSeconds(), 0);
    // Towards later times the start moves on a division and the offset
    // keeps the rest.
    s.drag(-40);
    QCOMPARE(s.start(), QTime(0, 15));
    QCOMPARE(s.offset(), 40);
    // 40 pixels are half a division, 450 seconds at level 3. The left edge therefore lies 450
    // seconds before the start division at 900.
    QCOMPARE(s.viewBaseSeconds(), 450);
    // Level 0 never drags.
    RulerScale coarse = scale(0);
    coarse.drag(-200);
    QCOMPARE(coarse.start(), QTime(0, 0));
    QCOMPARE(coarse.offset(), 0);
}

void TestPlaybackTables::timeAndPosition_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("x");
    QTest::addColumn<QTime>("time");
    QTest::newRow("left edge") << 0 << 80 << QTime(0, 0);
    QTest::newRow("one division") << 0 << 160 << QTime(2, 0);
    // Pixel 1039 is 959 pixels into the bars, and 959 times 90 seconds is 86310 seconds, or
    // 23:58:30.
    QTest::newRow("last pixel") << 0 << 1039 << QTime(23, 58, 30);
    QTest::newRow("label column") << 0 << 79 << QTime();
    // The bars cover x from 80 up to but not including 1040; outside them the time is invalid.
    QTest::newRow("right margin") << 0 << 1040 << QTime();
    QTest::newRow("level 3, one division") << 3 << 160 << QTime(0, 15);
}

void TestPlaybackTables::timeAndPosition()
{
    QFETCH(int, level);
    QFETCH(int, x);
    QFETCH(QTime, time);
    const RulerScale s = scale(level);
    QCOMPARE(s.timeAt(x), time);
    // xOfTime counts from the left edge of the bars, so the 80 pixels of the label column are
    // added to get back to x.
    if (time.isValid())
        QCOMPARE(80 + s.xOfTime(time), x);
}

void TestPlaybackTables::ticks_data()
{
    QTest::addColumn<int>("dragOffset");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::newRow("level 0: thirteen, the last 00:00") << 0 << 13 << QStringLiteral("00:00");
    // With the start at 00:15 and an offset of 30, ticks fall at 110, 190 and so on to 990. A
    // thirteenth at 1070 would lie beyond the bars, so the last is 00:15 plus 11 divisions, 03:00.
    QTest::newRow("dragged right: twelve") << 30 << 12 << QStringLiteral("03:00");
}

void TestPlaybackTables::ticks()
{
    QFETCH(int, dragOffset);
    QFETCH(int, count);
    QFETCH(QString, last);
    // The dragged row needs level 3 because level 0 ignores drags, and one step later first so
    // there is earlier time to drag towards.
    RulerScale s = scale(dragOffset ? 3 : 0);
    if (dragOffset) {
        s.stepLater();
        s.drag(dragOffset);
    }
    QCOMPARE(s.ticks().size(), count);
    QCOMPARE(s.ticks().last().label, last);
}

void TestPlaybackTables::bars_data()
{
    QTest::addColumn<QList<RulerRecordEntry>>("entries");
    QTest::addColumn<QList<int>>("edges"); // x1, x2 of each bar drawn
    QTest::addColumn<QList<int>>("drawn"); // entry index of each bar
    // Level 0: 80 pixels per two hours.
    QTest::newRow("two apart")
        << QList<RulerRecordEntry>{entry(QTime(0, 0), QTime(2, 0), 1),
                                   entry(QTime(4, 0), QTime(6, 0), 1)}
        << QList<int>{80, 160, 240, 320} << QList<int>{0, 1};
    QTest::newRow("overlap: the later starts where the earlier ended")
        << QList<RulerRecordEntry>{entry(QTime(0, 0), QTime(4, 0), 1),
                                   entry(QTime(2, 0), QTime(6, 0), 1)}
        << QList<int>{80, 240, 240, 320} << QList<int>{0, 1};
    // The second entry is an alarm, with a higher priority than the regular one, and is still
    // skipped: priority does not bring back a bar that ends inside what is already drawn.
    QTest::newRow("inside what was drawn: skipped")
        << QList<RulerRecordEntry>{entry(QTime(0, 0), QTime(6, 0), 1),
                                   entry(QTime(2, 0), QTime(4, 0), 2)}
        << QList<int>{80, 320} << QList<int>{0};
    // The skipped entry leaves the drawn edge at 240, and the third, starting at 200, is cut to
    // it. The bar keeps its index in the entry list, 2, not its place among the bars.
    QTest::newRow("ended inside what was drawn: skipped, the next cut")
        << QList<RulerRecordEntry>{entry(QTime(0, 0), QTime(4, 0), 4),
                                   entry(QTime(3, 0), QTime(3, 0, 30), 1),
                                   entry(QTime(3, 0), QTime(6, 0), 1)}
        << QList<int>{80, 240, 240, 320} << QList<int>{0, 2};
    // A point bar is one pixel wide, so the next bar's left edge lies left
    // of its right edge.
    QTest::newRow("low priority after high: starts at its edge")
        << QList<RulerRecordEntry>{entry(QTime(2, 0), QTime(2, 0), 4),
                                   entry(QTime(2, 0, 30), QTime(4, 0), 1)}
        << QList<int>{160, 161, 161, 240} << QList<int>{0, 1};
    // 02:00:30 is a third of a pixel after 02:00, so both bars begin at 160. The higher priority
    // lets the second cover the one-pixel bar instead of starting at 161.
    QTest::newRow("high priority after low: its own left edge")
        << QList<RulerRecordEntry>{entry(QTime(2, 0), QTime(2, 0), 1),
                                   entry(QTime(2, 0, 30), QTime(4, 0), 4)}
        << QList<int>{160, 161, 160, 240} << QList<int>{0, 1};
    QTest::newRow("a point in time gets one pixel")
        << QList<RulerRecordEntry>{entry(QTime(2, 0), QTime(2, 0), 1)} << QList<int>{160, 161}
        << QList<int>{0};
    // 22:00 is 11 divisions in, 880 plus 80 pixels. The right edge of 1040 is the limit of the
    // bars.
    QTest::newRow("end of the day stays inside the bars")
        << QList<RulerRecordEntry>{entry(QTime(22, 0), QTime(23, 59, 59), 1)}
        << QList<int>{960, 1040} << QList<int>{0};
}

void TestPlaybackTables::bars()
{
    QFETCH(QList<RulerRecordEntry>, entries);
    QFETCH(QList<int>, edges);
    QFETCH(QList<int>, drawn);
    QList<int> gotEdges;
    QList<int> gotDrawn;
    for (const RulerBar &bar : layoutRowBars(entries, scale(0))) {
        gotEdges << bar.x1 << bar.x2;
        gotDrawn << bar.entry;
    }
    QCOMPARE(gotEdges, edges);
    QCOMPARE(gotDrawn, drawn);
}

void TestPlaybackTables::volumePopup()
{
    widget_void popup;
    QVERIFY(popup.windowFlags() & Qt::Popup);
    QVERIFY(popup.soundOn());
    QCOMPARE(popup.volume(), 50);
    // The spies are connected before the first click, since a spy records only what is emitted
    // after it is made.
    QSignalSpy onOff(&popup, &widget_void::audioSetSignal);
    QSignalSpy volume(&popup, &widget_void::currentValueChanged);
    popup.audioButton()->click();
    QVERIFY(!popup.slider()->isEnabled());
    popup.audioButton()->click();
    QVERIFY(popup.slider()->isEnabled());
    QCOMPARE(onOff.size(), 2);
    // The first click turns the sound off and sends 0, the second turns it on and sends 1.
    QCOMPARE(onOff.at(0).at(0).toInt(), 0);
    QCOMPARE(onOff.at(1).at(0).toInt(), 1);
    // sliderMoved comes only from a slider that is held.
    popup.slider()->setSliderDown(true);
    // Position 99 already counts as full volume. Each position differs from the one before it,
    // because a slider set to the position it already has emits nothing.
    const QList<QPair<int, int>> moves{{1, 1}, {50, 50}, {99, 100}, {0, 0}};
    for (const auto &[position, percent] : moves) {
        popup.slider()->setSliderPosition(position);
        QCOMPARE(popup.volume(), percent);
        QCOMPARE(volume.last().at(0).toInt(), percent);
    }
}

void TestPlaybackTables::dragPayload_data()
{
    // Writes the payload by hand, a 4-byte kind followed by an 8-byte id, so that the reader is
    // checked against fixed bytes and not only against the tree's own writer.
    auto bytes = [](qint32 kind, qint64 id, bool extra = false) {
        QByteArray b;
        QDataStream s(&b, QIODevice::WriteOnly);
        s << kind << id;
        if (extra)
            s << qint32(1);
        return b;
    };
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<qint64>("id"); // -1: refused
    QTest::newRow("channel") << bytes(3, 4207) << qint64(4207);
    QTest::newRow("another kind") << bytes(2, 4207) << qint64(-1);
    // Nine of the twelve bytes leave the kind whole but only five bytes of the id.
    QTest::newRow("cut short") << bytes(3, 4207).left(9) << qint64(-1);
    // The kind and id are complete here, so refusing it shows that the length has to match
    // exactly.
    QTest::newRow("with trailing bytes") << bytes(3, 4207, true) << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
}

void TestPlaybackTables::dragPayload()
{
    QFETCH(QByteArray, payload);
    QFETCH(qint64, id);
    QMimeData data;
    data.setData(LuTreeView::DragFormat, payload);
    const auto read = LuTreeView::draggedChannelId(&data);
    // An empty optional becomes -1, which the rows use for a refused payload.
    QCOMPARE(read.value_or(-1), id);
    // What the tree writes is what the drop reads.
    std::unique_ptr<QMimeData> written(LuTreeView::channelMimeData(4207));
    QCOMPARE(LuTreeView::draggedChannelId(written.get()).value_or(-1), qint64(4207));
}

OCELLUS_TEST_MAIN(TestPlaybackTables)

#include "tst_playbacktables.moc"
