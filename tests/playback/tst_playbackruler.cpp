// The time ruler as a widget: which clicks seek which row, in four-row,
// one-row and synchronous mode, and what it paints at two zoom levels.

#include "playback/widget_playback_timectrl.h"

#include "core/appglobals.h"
#include "support/testhome.h"

#include <QSignalSpy>
#include <QTest>

using namespace playback;

namespace {

DODivRecordItem item(const QTime &from, const QTime &to, int type)
{
    DODivRecordItem i{};
    i.size = 28;
    i.begin = deviceDateTime(QDate(2024, 3, 5), from);
    i.end = deviceDateTime(QDate(2024, 3, 5), to);
    i.record_type = type;
    return i;
}

// A ruler 1120 pixels wide (80 pixels per division) with records 02:00 to
// 04:00 (motion) and 08:00 to 10:00 (alarm) in row 0 and row 2.
struct Ruler
{
    Ruler()
    {
        ruler.resize(1120, Widget_Playback_TimeCtrl::FourRowHeight);
        ruler.setLayoutCount(4);
        for (int row : {0, 2}) {
            ruler.addRecord(row, recordTypeColour(4), item(QTime(2, 0), QTime(4, 0), 4));
            ruler.addRecord(row, recordTypeColour(2), item(QTime(8, 0), QTime(10, 0), 2));
        }
        ruler.show();
    }
    QPoint at(const QTime &t, int rowPosition) const
    {
        return {80 + ruler.scale().xOfTime(t), 30 + rowPosition * 25 + 12};
    }
    Widget_Playback_TimeCtrl ruler;
};

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16
           && std::abs(a.blue() - b.blue()) < 16;
}

} // namespace

class TestPlaybackRuler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { appMaxPlaybackChannels() = 4; }
    void clicks_data();
    void clicks();
    void dragBetweenRowsSeeksNothing();
    void painted_data();
    void painted();
    void pointers();
    void hoverFollowsTheScale_data();
    void hoverFollowsTheScale();
};

void TestPlaybackRuler::clicks_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("sync");
    QTest::addColumn<int>("position"); // row position clicked
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("row"); // row of the seek; -2 none
    QTest::newRow("inside a record") << 4 << false << 0 << QTime(3, 0) << 0;
    QTest::newRow("before the first record") << 4 << false << 0 << QTime(1, 0) << 0;
    QTest::newRow("between records") << 4 << false << 2 << QTime(6, 0) << 2;
    QTest::newRow("after the last record") << 4 << false << 0 << QTime(11, 0) << -2;
    QTest::newRow("a row without records") << 4 << false << 1 << QTime(3, 0) << -2;
    QTest::newRow("one row: the current row") << 1 << false << 0 << QTime(3, 0) << 2;
    QTest::newRow("one row: below it") << 1 << false << 1 << QTime(3, 0) << -2;
    QTest::newRow("synchronous: any row, the group") << 4 << true << 3 << QTime(3, 0) << -1;
    QTest::newRow("synchronous: after every row's end") << 4 << true << 1 << QTime(11, 0) << -2;
}

void TestPlaybackRuler::clicks()
{
    QFETCH(int, layout);
    QFETCH(bool, sync);
    QFETCH(int, position);
    QFETCH(QTime, time);
    QFETCH(int, row);
    Ruler r;
    r.ruler.setLayoutCount(layout);
    r.ruler.setCurrentRow(2);
    r.ruler.setPlaying(0, sync, true);
    QSignalSpy seeks(&r.ruler, &Widget_Playback_TimeCtrl::SendChangePos);
    QTest::mouseMove(&r.ruler, r.at(time, position));
    QTest::mousePress(&r.ruler, Qt::LeftButton, {}, r.at(time, position));
    QTest::mouseRelease(&r.ruler, Qt::LeftButton, {}, r.at(time, position));
    if (row == -2) {
        QCOMPARE(seeks.size(), 0);
        return;
    }
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().at(0).toTime(), time);
    QCOMPARE(seeks.first().at(1).toInt(), row);
}

void TestPlaybackRuler::dragBetweenRowsSeeksNothing()
{
    Ruler r;
    QSignalSpy seeks(&r.ruler, &Widget_Playback_TimeCtrl::SendChangePos);
    QTest::mousePress(&r.ruler, Qt::LeftButton, {}, r.at(QTime(3, 0), 0));
    QTest::mouseMove(&r.ruler, r.at(QTime(3, 0), 2));
    QTest::mouseRelease(&r.ruler, Qt::LeftButton, {}, r.at(QTime(3, 0), 2));
    QCOMPARE(seeks.size(), 0);
}

void TestPlaybackRuler::painted_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QColor>("colour"); // at the top of the bar; invalid: the background
    QTest::newRow("level 0: motion") << 0 << QTime(3, 0) << QColor(255, 255, 0);
    QTest::newRow("level 0: alarm") << 0 << QTime(9, 0) << QColor(255, 0, 0);
    QTest::newRow("level 0: between") << 0 << QTime(6, 0) << QColor();
    QTest::newRow("level 3: motion at 02:30") << 3 << QTime(2, 30) << QColor(255, 255, 0);
    QTest::newRow("level 3: before it") << 3 << QTime(1, 0) << QColor();
}

void TestPlaybackRuler::painted()
{
    QFETCH(int, level);
    QFETCH(QTime, time);
    QFETCH(QColor, colour);
    Ruler r;
    for (int i = 0; i < level; ++i)
        r.ruler.btnZoomOut();
    const QImage shot = r.ruler.grab().toImage();
    const int x = 80 + r.ruler.scale().xOfTime(time);
    const QColor top = shot.pixelColor(x, 30 + 2);
    const QColor bottom = shot.pixelColor(x, 30 + 22);
    if (!colour.isValid()) {
        QCOMPARE(top, QColor(31, 29, 30));
        return;
    }
    QVERIFY2(near(top, colour), qPrintable(top.name()));
    // The bar fades to black towards its foot.
    QVERIFY(bottom.value() < top.value() / 4);
    // Row 1 has no records, row 2 the same ones.
    QCOMPARE(shot.pixelColor(x, 30 + 25 + 2), QColor(31, 29, 30));
    QVERIFY(near(shot.pixelColor(x, 30 + 50 + 2), colour));
}

void TestPlaybackRuler::pointers()
{
    Ruler r;
    r.ruler.setPlaying(2, true, false);
    r.ruler.setPointerTime(2, 9, 0, 0, false);
    r.ruler.setPointerTime(7, 9, 0, 0, false); // no such row: ignored
    const int x = 80 + r.ruler.scale().xOfTime(QTime(9, 0));
    QImage shot = r.ruler.grab().toImage();
    QCOMPARE(shot.pixelColor(x, 30 + 50 + 12), QColor(255, 255, 255));
    QVERIFY(shot.pixelColor(x, 30 + 12) != QColor(255, 255, 255));
    // The shared pointer replaces the rows' own.
    r.ruler.setPlaying(0, true, true);
    r.ruler.setPointerTime(0, 3, 0, 0, true);
    shot = r.ruler.grab().toImage();
    const int shared = 80 + r.ruler.scale().xOfTime(QTime(3, 0));
    QCOMPARE(shot.pixelColor(shared, 30 + 12), QColor(255, 255, 255));
    QCOMPARE(shot.pixelColor(shared, 30 + 25 + 12), QColor(255, 255, 255));
    QVERIFY(shot.pixelColor(x, 30 + 50 + 12) != QColor(255, 255, 255));
}


void TestPlaybackRuler::hoverFollowsTheScale_data()
{
    // Buttons pressed after the pointer left the bars at 03:00 of row 0:
    // z finer, Z coarser, e earlier, l later.
    QTest::addColumn<QString>("buttons");
    QTest::newRow("finer") << "z";
    QTest::newRow("finer twice, coarser") << "zzZ";
    QTest::newRow("finer, later") << "zl";
    QTest::newRow("finer, later, earlier") << "zlle";
}

// The time shown beside the pointer is the time under it on the scale as
// it is now drawn, not the one read before a zoom or a step.
void TestPlaybackRuler::hoverFollowsTheScale()
{
    QFETCH(QString, buttons);
    Ruler r;
    const QPoint pointer = r.at(QTime(3, 0), 0);
    // From elsewhere first: a move to where the last row left the mouse
    // is not delivered.
    QTest::mouseMove(&r.ruler, r.at(QTime(5, 0), 0));
    QTest::mouseMove(&r.ruler, pointer);
    QCOMPARE(r.ruler.hoverText(), QStringLiteral("03:00:00"));
    for (QChar button : buttons) {
        if (button == u'z')
            r.ruler.btnZoomOut();
        else if (button == u'Z')
            r.ruler.btnZoomIn();
        else if (button == u'e')
            r.ruler.btnNext();
        else
            r.ruler.btnForward();
    }
    const QTime under = r.ruler.scale().timeAt(pointer.x());
    QVERIFY(under.isValid());
    QVERIFY(under != QTime(3, 0));
    QCOMPARE(r.ruler.hoverText(), under.toString(QStringLiteral("HH:mm:ss")));
}

OCELLUS_TEST_MAIN(TestPlaybackRuler)

#include "tst_playbackruler.moc"
