// The time line under the local playback windows: the scale's fit to a
// day, its limits, the spans drawn per row, and the row signals the page
// seeks by.

#include "localplayfixture.h"

#include "localplayback/localrectimelabel.h"
#include "localplayback/localtimeruler_label.h"
#include "localplayback/timelinemath.h"
#include "localplayback/widget_localplayback_timectrl.h"
#include "localrecord/lutreemodel.h"
#include "support/testhome.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace TimelineMath;

// Checks the time line from pure arithmetic up to real mouse events. Table-driven tests call the
// TimelineMath functions directly; the others build the ruler or the whole time line widget and
// read back steps, start times, spans and signal arguments. Two tests also feed index rows through
// the shared LUTreeModel instance, in the order add rows, reload, choose a channel, load the day,
// and then clear their choice and slots because that instance outlives the test. Times are in UTC,
// and the view is twelve divisions wide throughout, so a step in seconds also fixes the span
// shown.
class TstLocalTimeline : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    const QDate m_day{2024, 3, 10};

    // dayOffset lets a recording end on the following day: at(0, 30, 0, 1) is half past midnight
    // after m_day. UTC keeps the expected times independent of the machine's time zone.
    QDateTime at(int h, int m, int s = 0, int dayOffset = 0) const
    {
        return QDateTime(m_day.addDays(dayOffset), QTime(h, m, s), Qt::UTC);
    }

private slots:
    void initTestCase() { LocalPlayFixture::setUp(this); }

    void fitStep_data()
    {
        QTest::addColumn<QTime>("first");
        QTest::addColumn<QTime>("last");
        QTest::addColumn<int>("step");
        // What counts is the clock hours touched, first and last included, not the elapsed time.
        // 6:00 to 16:30 touches hours 6 to 16, which is eleven, and moves up to 7200 although
        // twelve one-hour divisions would span it; ending at 15:59 touches ten and stays at 3600.
        QTest::newRow("11 hours need two-hour divisions") << QTime(6, 0) << QTime(16, 30) << 7200;
        QTest::newRow("10 hours fit one-hour divisions") << QTime(6, 0) << QTime(15, 59) << 3600;
        // Below ten hours the twelve divisions cover every hour touched.
        QTest::newRow("7 hours fit one-hour divisions") << QTime(6, 0) << QTime(12, 0) << 3600;
        // Six touched hours are exactly twelve half-hour divisions. Ending at 12:00 instead of
        // 11:59 touches a seventh hour and doubles the step, as the row above shows.
        QTest::newRow("6 hours") << QTime(6, 0) << QTime(11, 59) << 1800;
        // 9:01 to 12:06 lasts little over three hours but touches hours 9, 10, 11 and 12, so the
        // 900-second step, which spans three hours, is too small.
        QTest::newRow("4 hours") << QTime(9, 1) << QTime(12, 6) << 1800;
        QTest::newRow("3 hours") << QTime(6, 0) << QTime(8, 0) << 900;
        QTest::newRow("2 hours") << QTime(6, 0) << QTime(7, 30) << 600;
        QTest::newRow("within one hour") << QTime(6, 0) << QTime(6, 59) << 300;
        // The first time lies after the last here, the inverted range of a day without files. It
        // must give the smallest step rather than a negative count of hours.
        QTest::newRow("empty day") << QTime(23, 59, 59) << QTime(0, 0) << 300;
    }

    void fitStep()
    {
        QFETCH(QTime, first);
        QFETCH(QTime, last);
        QFETCH(int, step);
        QCOMPARE(TimelineMath::fitStep(first, last), step);
    }

    // The page fits the scale to the files it loaded; an empty day leaves the
    // smallest step at the day range's empty value.
    void fitToDayReadsTheLoadedFiles()
    {
        LUTreeModel *model = LUTreeModel::instance();
        model->clearSlots();
        widget_Localplayback_timectrl timeline;
        timeline.fitToDay();
        QCOMPARE(timeline.scale()->step(), 300);
        QCOMPARE(timeline.scale()->start(), QTime(23, 59, 59));

        // The gap between the two files does not matter to the fit: the range runs from the
        // earliest start, 6:00, to the latest end, 16:30, which touches eleven hours and gives
        // 7200.
        LocalPlayFixture::addIndexRow(7, 71, m_dir.filePath("a.rf"), at(6, 0), at(9, 0));
        LocalPlayFixture::addIndexRow(7, 71, m_dir.filePath("b.rf"), at(12, 0), at(16, 30));
        QFile(m_dir.filePath("a.rf")).open(QIODevice::WriteOnly);
        QFile(m_dir.filePath("b.rf")).open(QIODevice::WriteOnly);
        model->reload();
        LocalPlayFixture::choose({71});
        model->loadDay(m_day);
        timeline.fitToDay();
        QCOMPARE(timeline.scale()->step(), 7200);
        QCOMPARE(timeline.scale()->start(), QTime(6, 0));
        // The centre is six divisions after the start: 6:00 plus 6 * 7200 seconds is 18:00.
        QCOMPARE(timeline.scale()->centre(), QTime(18, 0));
        model->uncheckAllChosen();
        model->clearSlots();
    }

    void spanEnd_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QTime>("drawnTo");
        const QDateTime late(QDate(2024, 3, 10), QTime(23, 50), Qt::UTC);
        // 23:50 plus 630 seconds is 0:00:30 on the next day. Drawn by time of day alone, the end
        // would fall left of the start, so it is held at the last second of the starting day.
        QTest::newRow("past midnight by seconds") << late << late.addSecs(630) << QTime(23, 59, 59);
        QTest::newRow("past midnight by minutes") << late << late.addSecs(1800) << QTime(23, 59, 59);
        const QDateTime early(QDate(2024, 3, 10), QTime(0, 0, 30), Qt::UTC);
        // An early time of day is not by itself a sign of crossing midnight: start and end share a
        // date here, so the end is kept as it is.
        QTest::newRow("just after midnight") << early << early.addSecs(20) << QTime(0, 0, 50);
        const QDateTime noon(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
        QTest::newRow("within the day") << noon << noon.addSecs(60) << QTime(12, 1);
    }

    void spanEnd()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QTime, drawnTo);
        QCOMPARE(timeOf(TimelineMath::spanEnd(start, end)), drawnTo);
    }

    void tickCount_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("firstOffset");
        QTest::newRow("start on a tick closes the last division") << 7200 << 7200 << 14 << 0;
        // The offset is the number of seconds from the start to the next multiple of the step:
        // 14400 - 7300 = 7100. A start that is itself a multiple gives 0, not a whole step, and
        // its count is one higher.
        QTest::newRow("start between ticks") << 7300 << 7200 << 13 << 7100;
        QTest::newRow("midnight, five minutes") << 0 << 300 << 14 << 0;
        QTest::newRow("one second past") << 301 << 300 << 13 << 299;
    }

    void tickCount()
    {
        QFETCH(int, start);
        QFETCH(int, step);
        QFETCH(int, ticks);
        QFETCH(int, firstOffset);
        QCOMPARE(TimelineMath::tickCount(start, step), ticks);
        QCOMPARE(TimelineMath::firstTickOffset(start, step), firstOffset);
    }

    // Positions and times are inverse to each other on the scale.
    void timeAndPositionAgree()
    {
        // At 600 seconds per 40 pixels one pixel is 15 seconds, so x = 57, which is 39 pixels past
        // the margin of 18, stands for 3600 + 585. The check allows one pixel of rounding on the
        // way back. 18 and 498 are the two ends of the scale.
        for (int x : {18, 19, 57, 100, 498}) {
            const int t = TimelineMath::timeAt(x, ScaleMargin, 3600, 600, 40);
            QVERIFY2(std::abs(TimelineMath::xOfTime(t, ScaleMargin, 3600, 600, 40) - x) <= 1,
                     qPrintable(QString::number(x)));
        }
        QCOMPARE(TimelineMath::timeAt(18 + 12 * 40, ScaleMargin, 3600, 600, 40), 3600 + 12 * 600);
        // The end of the day wraps to its start.
        QCOMPARE(TimelineMath::timeAt(18 + 40, ScaleMargin, DaySeconds - 300, 600, 40), 300);
    }

    void dragLimits_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        // 40 pixels per division.
        QTest::newRow("towards earlier stops at midnight") << 600 << 80 << 600 << 0;
        QTest::newRow("towards earlier within the day") << 3600 << 40 << 600 << 3000;
        QTest::newRow("towards later") << 3600 << -40 << 600 << 4200;
        // The latest start is 86400 - 12 * 600 = 79200. From 79100, one division later would be
        // 79700, which is held at 79200.
        QTest::newRow("towards later stops with the view at 24:00")
            << DaySeconds - 12 * 600 - 100 << -40 << 600 << DaySeconds - 12 * 600;
        // Twelve divisions of 7200 seconds fill the day, so the latest start is 0 as well.
        QTest::newRow("a full-day view cannot move later") << 0 << -40 << 7200 << 0;
    }

    void dragLimits()
    {
        QFETCH(int, start);
        QFETCH(int, dx);
        QFETCH(int, step);
        QFETCH(int, expected);
        QCOMPARE(TimelineMath::dragStart(start, dx, step, 40), expected);
    }

    // The buttons move by one division inside the same limits.
    void buttonsMoveByOneDivision()
    {
        LocalTimeRuler_label scale;
        // A margin of 18 on each side plus twelve divisions of 40 pixels.
        scale.resize(18 * 2 + 12 * 40, 30);
        scale.fit(QTime(0, 10), 600);
        QSignalSpy zoomed(&scale, &LocalTimeRuler_label::ZoomChangeSignal);
        // forward() moves the view towards earlier times. From 0:10 a full 600-second step would
        // pass midnight, so the start stops at 0:00. The signal is still counted among the three
        // below.
        scale.forward();
        QCOMPARE(scale.start(), QTime(0, 0));
        scale.back();
        scale.back();
        QCOMPARE(scale.start(), QTime(0, 20));
        QCOMPARE(zoomed.size(), 3);
        scale.zoomout(); // finer: the centre stays
        QCOMPARE(scale.step(), 3600);
        // Before the zoom the centre was 0:20 plus six steps of 600 seconds, 1:20. With a step of
        // 3600 the start would lie six hours before that, so it is held at 0:00. The centre keeps
        // 1:20 all the same and is not worked out again from the limited start.
        QCOMPARE(scale.centre(), QTime(1, 20));
        QCOMPARE(scale.start(), QTime(0, 0));
    }

    // A row draws the span of each file of its window; a file inside
    // another was left out by the model, so only two spans remain.
    void rowDrawsItsWindowsFiles()
    {
        LUTreeModel *model = LUTreeModel::instance();
        for (const char *name : {"c.rf", "d.rf", "e.rf"})
            QFile(m_dir.filePath(name)).open(QIODevice::WriteOnly);
        LocalPlayFixture::addIndexRow(8, 81, m_dir.filePath("c.rf"), at(10, 0), at(11, 0));
        // Lies wholly inside the 10:00 to 11:00 file on the same channel, which is why the row
        // counts two files and not three.
        LocalPlayFixture::addIndexRow(8, 81, m_dir.filePath("d.rf"), at(10, 10), at(10, 20));
        LocalPlayFixture::addIndexRow(8, 81, m_dir.filePath("e.rf"), at(23, 0), at(0, 30, 0, 1));
        model->reload();
        LocalPlayFixture::choose({81});
        model->loadDay(m_day);
        widget_Localplayback_timectrl timeline;
        timeline.resize(18 * 2 + 12 * 40 + 100, 130);
        timeline.bars()->rulerWidthChange(40);
        // Step and start for the whole day: 40 pixels stand for two hours.
        timeline.bars()->zoomChangeRes(7200, QTime(0, 0));
        timeline.bindRow(0);
        QCOMPARE(timeline.rowFileCount(0), 2);
        LocalRecTimeLabel *row = timeline.bars()->rowAt(0)->area();
        const QList<QPair<int, int>> spans = row->spanRects();
        QCOMPARE(spans.size(), 2);
        // The right edge is one pixel short of the end time, so a file starting where another ends
        // does not share a pixel with it. 10:00 to 11:00 covers offsets 200 to 219 from the row's
        // origin.
        QCOMPARE(spans[0], qMakePair(row->xOfTime(QTime(10, 0)), row->xOfTime(QTime(11, 0)) - 1));
        // The midnight file ends at 23:59:59, inside the drawing area.
        QCOMPARE(spans[1].second, row->xOfTime(QTime(23, 59, 59)) - 1);

        // Forgetting the day empties the row at once: it holds no list of
        // its own.
        model->clearSlots();
        QCOMPARE(timeline.rowFileCount(0), 0);
        QVERIFY(row->spanRects().isEmpty());
        // Painting and clearing must both cope with a row whose files are already gone.
        row->repaint();
        timeline.clearRow(0);
        QCOMPARE(timeline.rowFileCount(0), 0);
        model->uncheckAllChosen();
    }

    // Rows follow windows after a swap: the playing flag goes by window
    // number, the pointer time by display position.
    void swapRowsThenPointers()
    {
        widget_Localplayback_timectrl timeline;
        timeline.bars()->rulerWidthChange(40);
        timeline.swapRows(0, 1);
        widget_Localplayback_AllBars *bars = timeline.bars();
        QCOMPARE(bars->rowAt(1)->area()->windowNumber(), 0);
        QCOMPARE(bars->rowAt(0)->area()->windowNumber(), 1);
        QCOMPARE(bars->positionOfWindow(0), 1);
        // Captions count display positions from one and stay put in a swap: position 0 still reads
        // window1 although it now holds window number 1, counted from zero.
        QCOMPARE(bars->rowAt(0)->label()->text(), QStringLiteral("window1"));
        QCOMPARE(bars->rowAt(31)->label()->text(), QStringLiteral("window32"));

        // The arguments are window number, playing and synchronous. Window 0 sits at position 1
        // after the swap, so the flag shows up there, while setRowTime(0, ...) below reaches
        // position 0.
        timeline.setRowPlaying(0, true, false);
        QVERIFY(bars->rowAt(1)->area()->isPlaying());
        QVERIFY(!bars->rowAt(0)->area()->isPlaying());
        timeline.setRowTime(0, QTime(13, 0));
        QCOMPARE(bars->rowAt(0)->area()->pointerTime(), QTime(13, 0));
        QVERIFY(bars->rowAt(1)->area()->pointerTime() != QTime(13, 0));

        // Synchronous: every row plays and moves together.
        timeline.setRowPlaying(0, true, true);
        timeline.setRowTime(5, QTime(14, 0));
        for (int p : {0, 7, 31}) {
            QVERIFY(bars->rowAt(p)->area()->isSynchronous());
            QCOMPARE(bars->rowAt(p)->area()->pointerTime(), QTime(14, 0));
        }
        // Stopping in synchronous mode spreads as starting does: row 12 was never named in a call,
        // yet it stops too.
        timeline.setRowPlaying(0, false, true);
        QVERIFY(!bars->rowAt(12)->area()->isPlaying());
    }

    // A click only selects; a double click seeks and its release seeks again
    // where the button came up. Positions are reported by display row.
    void clicksAndSeeks()
    {
        widget_Localplayback_timectrl timeline;
        timeline.resize(700, 130);
        timeline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline));
        timeline.bars()->rulerWidthChange(40);
        timeline.bars()->zoomChangeRes(600, QTime(8, 0));
        // Makes position and window number differ at the row under test, so the 3 expected in the
        // signals can only be the position.
        timeline.swapRows(2, 3);
        LocalRecTimeLabel *row = timeline.bars()->rowAt(3)->area();
        QSignalSpy seeks(&timeline, &widget_Localplayback_timectrl::SendChangePos);
        QSignalSpy presses(&timeline, &widget_Localplayback_timectrl::sendProgressbarPress);
        // The row's drawing area starts at x = 3. One division of 40 pixels further is 8:00 plus
        // 600 seconds, 8:10, and the drag of another 40 pixels ends at 8:20.
        const QPoint point(3 + 40, 12);
        QTest::mouseClick(row, Qt::LeftButton, {}, point);
        QCOMPARE(presses.size(), 1);
        QCOMPARE(presses.first().at(0).toInt(), 3);
        QCOMPARE(seeks.size(), 0);

        // A double click whose button comes up after a drag along the row.
        auto send = [row](QEvent::Type type, const QPoint &p) {
            QMouseEvent event(type, QPointF(p), row->mapToGlobal(QPointF(p)), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(row, &event);
        };
        send(QEvent::MouseButtonPress, point);
        send(QEvent::MouseButtonRelease, point);
        send(QEvent::MouseButtonPress, point);
        send(QEvent::MouseButtonDblClick, point);
        QCOMPARE(seeks.size(), 1);
        send(QEvent::MouseMove, point + QPoint(40, 0));
        send(QEvent::MouseButtonRelease, point + QPoint(40, 0));
        // One seek from the double click and one from the release; the move in between adds none.
        QCOMPARE(seeks.size(), 2);
        QCOMPARE(seeks.at(0).at(0).toTime(), QTime(8, 10));
        QCOMPARE(seeks.at(0).at(1).toInt(), 3);
        QCOMPARE(seeks.at(1).at(0).toTime(), QTime(8, 20));
        // Outside the drawing area nothing is reported.
        send(QEvent::MouseButtonDblClick, QPoint(3 + 12 * 40 + 5, 12));
        send(QEvent::MouseButtonRelease, QPoint(3 + 12 * 40 + 5, 12));
        QCOMPARE(seeks.size(), 2);
    }
};

// The Q_OBJECT class is defined in a source file, so its generated moc code has to be included
// below, after the class.
OCELLUS_TEST_MAIN(TstLocalTimeline)
#include "tst_localtimeline.moc"
