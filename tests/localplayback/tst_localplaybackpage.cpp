// The local playback page on files written by our recorder: day search,
// rights, independent and synchronous playback, seeking, speeds, the end of
// a list and channels taken away; files that are damaged or gone.

#include "localplayfixture.h"

#include "core/languagetable.h"
#include "data/luclock.h"
#include "data/lugroupchannel.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "localplayback/localrectimelabel.h"
#include "localplayback/widget_local_playback.h"
#include "localplayback/widget_localplayback_timectrl.h"
#include "localrecord/filesearch.h"
#include "localrecord/lutreemodel.h"
#include "rodede/rodedetest.h"
#include "support/testhome.h"
#include "widgets/lucalendar.h"
#include "widgets/lucalendarbutton.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <atomic>

namespace {

constexpr qint64 Device = 9;
constexpr qint64 Joined = 120;  // two files, one after the other
constexpr qint64 Elsewhere = 121; // a file of another day
constexpr qint64 Empty = 122;   // indexed, but a zero-frame file
constexpr qint64 Growing = 123; // written while the page shows it
const QDate Day(2024, 3, 10);
const QDateTime Ten(Day, QTime(10, 0), Qt::UTC);

std::atomic<int64_t> steppedNow{0};
int64_t steppedClock()
{
    return steppedNow.load();
}

qint64 playedUs(const Widget_local_Playback_Video *w)
{
    return w->session() ? DevGetCurPlayedTime(w->session(), w->playHandle(), 256, 0) : 0;
}

// Timers of seconds run in milliseconds.
class FastTimers : public LUClock
{
public:
    int timerInterval(qint64 wallMs) const override { return int(wallMs / 1000); }
};

int markedDays(LuCalendar *calendar)
{
    int n = 0;
    for (LuCalendarButton *cell : calendar->buttons())
        n += cell->isMarked() ? 1 : 0;
    return n;
}

} // namespace

class TstLocalPlaybackPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(qint64 channel, int n) const
    {
        return m_dir.filePath(QStringLiteral("cam_CH%1_1_%2_%3_2024031010000%4.rf")
                                  .arg(channel - 100)
                                  .arg(Device)
                                  .arg(channel)
                                  .arg(n));
    }

    // The page with the day selected and the channels searched.
    void search(widget_local_playback &page, const QList<qint64> &channels)
    {
        page.calendar()->setSelectedDate(Day);
        LocalPlayFixture::choose(channels);
        page.searchRecFilesByDay();
    }

private slots:
    void initTestCase()
    {
        LocalPlayFixture::setUp(this);
        for (qint64 channel = 101; channel <= 116; ++channel)
            QVERIFY(LocalPlayFixture::addRecord(Device, channel, path(channel, 0), Ten, 6));
        QVERIFY(LocalPlayFixture::addRecord(Device, Joined, path(Joined, 0), Ten, 3));
        QVERIFY(LocalPlayFixture::addRecord(Device, Joined, path(Joined, 3), Ten.addSecs(3), 3));
        QVERIFY(LocalPlayFixture::addRecord(Device, Elsewhere, path(Elsewhere, 0),
                                            Ten.addDays(-2), 2));
        QFile(path(Empty, 0)).open(QIODevice::WriteOnly);
        LocalPlayFixture::addIndexRow(Device, Empty, path(Empty, 0), Ten, Ten.addSecs(5));
        // Channels enough to try a 33rd tick.
        for (qint64 channel = 200; channel < 217; ++channel) {
            QFile(path(channel, 0)).open(QIODevice::WriteOnly);
            LocalPlayFixture::addIndexRow(Device, channel, path(channel, 0), Ten, Ten.addSecs(5));
        }
        LUTreeModel::instance()->reload();
    }

    void cleanup()
    {
        LocalPlayFixture::takeToasts();
        LUTreeModel::instance()->uncheckAllChosen();
        LocalPlayFixture::loginSuper();
        rodede::setMonotonicSource(nullptr);
    }

    // Month marks follow the ticked channels; the 33rd tick is refused; a
    // search with nothing ticked only says so.
    void monthMarksAndTicks()
    {
        widget_local_playback page;
        page.calendar()->setSelectedDate(Day);
        LocalPlayFixture::choose({101, Elsewhere});
        QCOMPARE(markedDays(page.calendar()), 2);
        QList<qint64> many;
        for (qint64 c = 101; c <= 116; ++c)
            many << c;
        for (qint64 c = 200; c < 217; ++c)
            many << c;
        LUTreeModel::instance()->uncheckAllChosen();
        LocalPlayFixture::choose(many);
        QCOMPARE(LUTreeModel::instance()->chosenChannels().size(), 32);
        QVERIFY(!LUTreeModel::instance()->addChosenChannel(LocalPlayFixture::channelNode(216)));
        LUTreeModel::instance()->uncheckAllChosen();
        page.searchRecFilesByMonth();
        QCOMPARE(markedDays(page.calendar()), 0);
        page.searchRecFilesByDay();
        QCOMPARE(LocalPlayFixture::takeToasts(), QStringList{languageText(1400)});
    }

    // Each search empties the ticks: searching again needs new ticks.
    void searchBindsWindowsAndEmptiesTheTicks()
    {
        widget_local_playback page;
        search(page, {101, Joined});
        QCOMPARE(page.windows()[0]->channel()->ID, 101);
        QCOMPARE(page.windows()[1]->channel()->ID, Joined);
        QVERIFY(page.windows()[1]->hasFiles());
        QCOMPARE(page.timeline()->rowFileCount(1), 2);
        QVERIFY(LUTreeModel::instance()->chosenChannels().isEmpty());
        QVERIFY(LocalPlayFixture::takeToasts().isEmpty());
        page.searchRecFilesByDay();
        QCOMPARE(LocalPlayFixture::takeToasts(), QStringList{languageText(1400)});
    }

    void rights_data()
    {
        QTest::addColumn<QList<qint64>>("denied");
        QTest::addColumn<int>("toast");
        QTest::addColumn<bool>("firstBound");
        QTest::newRow("some refused") << QList<qint64>{102} << 1402 << true;
        QTest::newRow("all refused") << QList<qint64>{101, 102} << 1401 << false;
    }

    void rights()
    {
        QFETCH(QList<qint64>, denied);
        QFETCH(int, toast);
        QFETCH(bool, firstBound);
        LocalPlayFixture::loginOperator({}, denied);
        widget_local_playback page;
        search(page, {101, 102});
        QCOMPARE(LocalPlayFixture::takeToasts(), QStringList{languageText(toast)});
        QCOMPARE(page.windows()[0]->channel() != nullptr, firstBound);
        QVERIFY(!page.windows()[1]->channel());
    }

    // One window plays its channel's two files as one list, across the
    // boundary between them, on a stepped clock.
    void independentPlaybackCrossesFiles()
    {
        widget_local_playback page;
        search(page, {Joined, 101});
        steppedNow = rodede::monotonicUs();
        rodede::setMonotonicSource(&steppedClock);
        Widget_local_Playback_Video *w = page.windows()[0];
        w->play();
        QVERIFY(w->playHandle());
        QVERIFY(!page.syncBox()->isEnabled());
        QVERIFY(!page.windows()[1]->playHandle());
        const qint64 boundary = qint64(dateTimeToMicroseconds(Ten.addSecs(3)));
        QVERIFY(LocalPlayFixture::waitFor(
            [&] {
                steppedNow += 40000;
                return playedUs(w) > boundary + 500000;
            },
            15000));
        QSignalSpy times(w, &Widget_local_Playback_Video::updateTimeposForPlay);
        w->SetTitelTime();
        QCOMPARE(times.size(), 1);
        QVERIFY(times.first().at(0).toTime() >= QTime(10, 0, 3));
        // The row of the window shows the pointer.
        QVERIFY(page.timeline()->bars()->rowAt(0)->area()->isPlaying());
        page.stop();
        QVERIFY(!w->playHandle());
        QVERIFY(page.syncBox()->isEnabled());
    }

    // A file the recorder is still writing plays, and its row's end follows
    // the file while it grows and takes the end of the closed record.
    void growingFileEndFollowsTheRecorder()
    {
        const QString file = path(Growing, 0);
        LocalPlayFixture::GrowingRecord record(file, Ten);
        QVERIFY(record.started());
        QVERIFY(record.feed(3));
        LocalPlayFixture::addIndexRow(Device, Growing, file, Ten, QDateTime(), false);
        LUTreeModel *model = LUTreeModel::instance();
        model->reload();
        FastTimers clock;
        LUClock::setInstance(&clock);
        widget_local_playback page;
        LUClock::setInstance(nullptr);
        search(page, {Growing});
        const auto end = [model] {
            const QList<LocalPlayFileItem> *files = model->filesOfWindow(0);
            return files && files->size() == 1 ? files->first().endTime : QDateTime();
        };
        QVERIFY(end().isValid());
        QVERIFY(end() < Ten.addSecs(4));
        Widget_local_Playback_Video *w = page.windows()[0];
        w->play();
        QVERIFY(w->playHandle());

        QSignalSpy grew(model, &LUTreeModel::loadedFilesGrew);
        QVERIFY(record.feed(10));
        // The recorder keeps the last GOP (one second) until the next key
        // frame comes.
        QTRY_VERIFY_WITH_TIMEOUT(end() >= Ten.addSecs(11), 15000);
        QVERIFY(!grew.isEmpty());
        QVERIFY(record.stop());
        LocalRecordFileEntry closed;
        closed.GroupDevId = Device;
        closed.ChannelId = Growing;
        closed.filePath = file;
        closed.StartTime = Ten;
        closed.EndTime = Ten.addSecs(13);
        closed.closed = true;
        model->recordFileClosed(closed);
        QCOMPARE(end(), Ten.addSecs(13));
        page.stop();
    }

    // Forgetting the day while windows play and their rows paint: the rows
    // hold no list of their own and paint empty, then the next search's.
    void dayForgottenWhileRowsPaint()
    {
        widget_local_playback page;
        page.resize(1200, 900);
        page.show();
        page.switchVideoLayout(1);
        const QList<qint64> channels = {101, 102, 103, Joined};
        for (int round = 0; round < 3; ++round) {
            search(page, channels);
            for (int k = 0; k < channels.size(); ++k) {
                page.windows()[k]->play();
                QVERIFY(page.windows()[k]->playHandle());
            }
            QCOMPARE(page.timeline()->rowFileCount(3), 2);
            page.timeline()->grab();
            page.clearAllRecfiles();
            page.timeline()->grab();
            for (int k = 0; k < channels.size(); ++k)
                QCOMPARE(page.timeline()->rowFileCount(k), 0);
            page.stop();
        }
    }

    // A double click on the row seeks the window; it lands within a GOP.
    void seekLandsNearTheTime()
    {
        widget_local_playback page;
        search(page, {101});
        Widget_local_Playback_Video *w = page.windows()[0];
        w->play();
        QVERIFY(w->playHandle());
        emit page.timeline()->SendChangePos(QTime(10, 0, 4), 0);
        const qint64 target = qint64(dateTimeToMicroseconds(Ten.addSecs(4)));
        QVERIFY(LocalPlayFixture::waitFor([&] { return playedUs(w) >= target - 1000000; }, 3000));
        QVERIFY2(std::abs(playedUs(w) - target) <= 1500000,
                 qPrintable(QString::number(playedUs(w) - target)));
        page.stop();
    }

    // Sixteen windows play on one master's clock: none shows a picture the
    // clock has not reached, each comes up to the clock, and the page's
    // pointer shows the clock. The master's end of list stops them all.
    // The clock is stepped past the records' first second and held there,
    // however long a loaded machine takes to decode up to it: the
    // six-second records cannot end (and stop the page) during the waits.
    void synchronousSixteen()
    {
        widget_local_playback page;
        QList<qint64> channels;
        for (qint64 c = 101; c <= 116; ++c)
            channels << c;
        search(page, channels);
        page.syncBox()->setChecked(true);
        // The windows' own transport is off while the page drives them.
        QVERIFY(!page.windows()[3]->toolButtons().first()->isEnabled());
        steppedNow = rodede::monotonicUs();
        rodede::setMonotonicSource(&steppedClock);
        page.play();
        QVERIFY(page.syncMaster());
        QVERIFY(page.isPlaying());
        const QVector<Widget_local_Playback_Video *> windows = page.windows().mid(0, 16);
        // The master's clock, read through a window's player library.
        const auto masterUs = [&] {
            return page.syncMaster() ? DevGetCurPlayedTime(windows[0]->session(),
                                                           page.syncMaster()->playerInstance,
                                                           256, 0)
                                     : 0;
        };
        const qint64 second = qint64(dateTimeToMicroseconds(Ten)) + 1000000;
        QString behind;
        const auto behindOf = [&](qint64 us) {
            behind.clear();
            for (int i = 0; i < windows.size(); ++i) {
                if (playedUs(windows[i]) < us)
                    behind += QStringLiteral(" %1").arg(i);
            }
            return behind.isEmpty();
        };
        // Stepped a frame at a time up to the second and a half at most.
        QVERIFY(LocalPlayFixture::waitFor(
            [&] {
                if (!page.isPlaying())
                    return true;
                const qint64 clock = masterUs();
                if (clock < second + 500000)
                    steppedNow += 40000;
                return clock >= second && behindOf(second);
            },
            8000));
        QVERIFY2(page.isPlaying(), "the page stopped before every window reached a second");
        // Each window's time is that of the last picture it took, which the
        // clock had reached when it was taken: no window is ahead of it.
        const qint64 mark = masterUs();
        for (Widget_local_Playback_Video *w : windows) {
            const qint64 shown = playedUs(w);
            QVERIFY2(shown <= mark, qPrintable(QStringLiteral("window %1 at %2 us past the clock")
                                                   .arg(windows.indexOf(w))
                                                   .arg(shown - mark)));
        }
        // And each comes up to the time the clock holds, however slowly a
        // loaded machine decodes: its last picture at most one frame (40 ms
        // of the records' own times) before it.
        QVERIFY(LocalPlayFixture::waitFor([&] { return !page.isPlaying() || behindOf(mark - 40000); },
                                          30000));
        QVERIFY2(page.isPlaying(), "the page stopped before its windows came up to the clock");
        QVERIFY2(behind.isEmpty(), qPrintable("behind the clock:" + behind));
        QCOMPARE(masterUs(), mark);
        QCOMPARE(page.speedLabel()->text(), QString());
        // The pointer shows the clock as the page read it: between the
        // clock before and after, to the second the timeline shows.
        const QTime before = dateTimeFromMicroseconds(quint64(masterUs())).time();
        page.changeSysPointerTimer();
        const QTime after = dateTimeFromMicroseconds(quint64(masterUs())).time();
        const QTime pointer = page.timeline()->bars()->rowAt(9)->area()->pointerTime();
        QVERIFY2(pointer >= before && pointer <= after,
                 qPrintable(pointer.toString() + " outside " + before.toString() + " - " +
                            after.toString()));
        QVERIFY(pointer >= QTime(10, 0, 1));

        // A drop while the master plays changes nothing.
        page.searchResponse(LocalPlayFixture::channelNode(Joined), page.windows()[5]);
        QCOMPARE(LocalPlayFixture::takeToasts(), QStringList{languageText(1391)});
        QCOMPARE(page.windows()[5]->channel()->ID, 106);

        QConnectEvent end(PlayStatusEventType, 11, 0);
        QApplication::sendEvent(page.windows()[4], &end);
        QVERIFY(!page.syncMaster());
        QVERIFY(!page.isPlaying());
        QVERIFY(!page.syncFlag());
        QVERIFY(page.syncBox()->isChecked());
    }

    // In independent mode the end of a list stops that window alone.
    void endOfListStopsOneWindow()
    {
        widget_local_playback page;
        search(page, {101, 102});
        page.play();
        QVERIFY(page.windows()[0]->playHandle() && page.windows()[1]->playHandle());
        QConnectEvent end(PlayStatusEventType, 11, 0);
        QApplication::sendEvent(page.windows()[0], &end);
        QVERIFY(!page.windows()[0]->playHandle());
        QVERIFY(page.windows()[1]->playHandle());
        page.stop();
    }

    void speeds_data() { LocalPlayFixture::addSpeedRows(); }

    // The same steps through the page's buttons, synchronous, and through a
    // window's own buttons.
    void speeds()
    {
        QFETCH(QString, presses);
        QFETCH(QStringList, labels);
        for (bool synchronous : {false, true}) {
            // The page has no single-frame button of its own.
            if (synchronous && presses.contains(QLatin1Char('1')))
                continue;
            widget_local_playback page;
            search(page, {101});
            page.syncBox()->setChecked(synchronous);
            page.play();
            Widget_local_Playback_Video *w = page.windows()[0];
            QVERIFY(w->playHandle());
            w->setSelected(true);
            const QList<QToolButton *> own = w->toolButtons(); // play pause stop slow fast single
            QStringList got;
            for (QChar c : presses) {
                QToolButton *b = nullptr;
                if (synchronous)
                    b = page.pageButton(c == 'f' ? "m_pBtnForward" : c == 's' ? "m_pBtnBack"
                                                                              : "m_pBtnPause");
                else
                    b = own[c == 'f' ? 4 : c == 's' ? 3 : c == 'p' ? 1 : 5];
                b->click();
                got << page.speedLabel()->text();
            }
            QVERIFY2(got == labels, synchronous ? "synchronous" : "independent");
            page.stop();
        }
    }

    // A channel taken away stops the windows that show it: one window in
    // independent playback, everything in synchronous playback.
    void channelRemoval()
    {
        widget_local_playback page;
        search(page, {101, 102});
        page.play();
        page.stopChannelPlayback(LocalPlayFixture::channelNode(101));
        QVERIFY(!page.windows()[0]->playHandle());
        QVERIFY(!page.windows()[0]->channel());
        QVERIFY(page.windows()[1]->playHandle());
        page.stop();

        widget_local_playback synced;
        search(synced, {101, 102});
        synced.syncBox()->setChecked(true);
        synced.play();
        QVERIFY(synced.syncMaster());
        synced.stopChannelPlayback(LocalPlayFixture::channelNode(102));
        QVERIFY(!synced.syncMaster());
        QVERIFY(!synced.windows()[0]->playHandle());
        QVERIFY(synced.windows()[0]->channel());
        QVERIFY(!synced.windows()[1]->channel());
    }

    // A channel dropped on a window plays its own files of the day, though
    // its slot position is one another window already uses.
    void droppedChannelPlaysItsOwnFiles()
    {
        widget_local_playback page;
        search(page, {101, 102});
        page.windows()[0]->play();
        page.searchResponse(LocalPlayFixture::channelNode(Joined), page.windows()[5]);
        Widget_local_Playback_Video *w = page.windows()[5];
        QCOMPARE(w->channel()->ID, Joined);
        QVERIFY(w->playHandle());
        QCOMPARE(page.timeline()->rowFileCount(5), 2);
        QCOMPARE(LUTreeModel::instance()->filesOfWindow(5)->first().filePath, path(Joined, 0));
        QCOMPARE(LUTreeModel::instance()->filesOfWindow(1)->first().filePath, path(102, 0));
        QVERIFY(page.windows()[0]->playHandle());
        QVERIFY(LUTreeModel::instance()->chosenChannels().isEmpty());
        page.stop();
    }

    // Damaged, empty, and vanished files: the window stays stopped or
    // skips them, and the others play on.
    void badFiles()
    {
        const QString torn = path(130, 0);
        QFile::copy(path(110, 0), torn);
        QFile(torn).resize(QFileInfo(torn).size() / 2 + 7);
        const QString tornMp4 = m_dir.filePath(QStringLiteral("cam_CH31_1_9_131_20240310100000.mp4"));
        QVERIFY(LocalPlayFixture::addRecord(Device, 131, tornMp4, Ten, 3));
        QFile(tornMp4).resize(QFileInfo(tornMp4).size() - 100);
        const QString offGrammar = m_dir.filePath(QStringLiteral("not a record name.rf"));
        QFile::copy(path(111, 0), offGrammar);
        LocalPlayFixture::addIndexRow(Device, 130, torn, Ten, Ten.addSecs(6));
        LocalPlayFixture::addIndexRow(Device, 132, offGrammar, Ten, Ten.addSecs(6));
        const QString doomed = m_dir.filePath(QStringLiteral("cam_CH33_1_9_133_20240310100000.rf"));
        QFile::copy(path(112, 0), doomed);
        LocalPlayFixture::addIndexRow(Device, 133, doomed, Ten, Ten.addSecs(6));
        LUTreeModel::instance()->reload();

        widget_local_playback page;
        search(page, {101, 130, 131, 132, Empty, 133});
        QFile::remove(doomed);
        page.play();
        QVERIFY(page.windows()[0]->playHandle());
        QTRY_VERIFY_WITH_TIMEOUT(playedUs(page.windows()[0]) > 0, 10000);
        QVERIFY(page.windows()[0]->playHandle());
        page.stop();
        for (Widget_local_Playback_Video *w : page.windows())
            QVERIFY(!w->playHandle());
    }
};

OCELLUS_TEST_MAIN(TstLocalPlaybackPage)
#include "tst_localplaybackpage.moc"
