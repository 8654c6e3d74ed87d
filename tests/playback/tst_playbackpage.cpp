// The remote playback page against the emulator: its windows and layouts,
// month marks and day searches, a window playing its channel's day with
// its speeds, seeks from the ruler, its end, captures, clips, sound, the
// password change, and what goes wrong on the device side.

#include "playbackharness.h"

#include "mediaui/lutreeview.h"
#include "playback/playbackspeed.h"
#include "playback/playbacksurface.h"
#include "playback/widget_playback_timectrl.h"
#include "playback/widget_void.h"

#include "core/appglobals.h"
#include "core/settings.h"
#include "data/devicetable.h"
#include "data/ludevicesmodel.h"
#include "distributor/devmsgdistributor.h"
#include "localrecord/filesearch.h"
#include "support/dbfixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"
#include "support/videoseconds.h"
#include "widgets/dialog_base.h"
#include "widgets/lucalendar.h"
#include "widgets/lucalendarbutton.h"
#include "widgets/widget_dialogbase.h"

#include "mediaui/widget_changepwd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <functional>

using namespace pb;

namespace {

// The recorders' records end on this day, so the tests look for them in March 2024. Several tests
// search two days earlier, 18 March. Moving this date means moving the literal March dates in the
// tests as well.
const QDate LastDay(2024, 3, 20);

// Each recorder is built with the same media seed and the same last day, so they differ only in
// name, channel count and control kind. The control kind set here is what a playing window later
// reports as fastControlKind(), which the transport test compares.
QJsonObject recorder(const QString &name, int channels, int controlKind)
{
    return DevsimFixture::device(name, QStringLiteral("nvr"), QStringLiteral("admin"),
                                 FleetPassword,
                                 {{"channels", channels},
                                  {"mediaSeed", 7},
                                  {"recordEnd", LastDay.toString(Qt::ISODate)},
                                  {"infoBytes", QJsonObject{{"282", controlKind}}}});
}

// The days of the month with records of the types (a mask; -1 all).
QList<QDate> daysWithRecords(DevsimFixture &devsim, const QString &device, int channel,
                             const QDate &month, int types = -1)
{
    // The type mask goes through quint32 before it is widened, so -1 is sent as 4294967295, all 32
    // bits set, and not as a negative number.
    const QJsonArray days = devsim
                                .command({{"cmd", "records"},
                                          {"device", device},
                                          {"channel", channel},
                                          {"month", month.toString(QStringLiteral("yyyy-MM"))},
                                          {"type", qint64(quint32(types))}})
                                .value(QStringLiteral("days"))
                                .toArray();
    QList<QDate> out;
    for (const QJsonValue &d : days)
        out << QDate::fromString(d.toString(), Qt::ISODate);
    return out;
}

// Collects the marked cells of the shown month as a list that can be compared directly with
// daysWithRecords(). Cells whose date lies in another month are passed over, because the
// comparison is with one month's days only.
QList<QDate> markedDays(LuCalendar *calendar)
{
    QList<QDate> out;
    for (LuCalendarButton *cell : calendar->buttons())
        if (cell->isMarked() && cell->date().month() == calendar->shownMonth().month())
            out << cell->date();
    // The order of the cells is not relied on: the list is sorted so that it matches the
    // emulator's list, which the tests expect in ascending order.
    std::sort(out.begin(), out.end());
    return out;
}

// Asks for visibility relative to the page, so a window counts as shown when the layout shows it,
// even if the page itself is not on the screen. The result is in window order.
QList<int> shownWindows(const Widget_Playback &page)
{
    QList<int> shown;
    for (int i = 0; i < page.windows().size(); ++i)
        if (page.windows().at(i)->isVisibleTo(const_cast<Widget_Playback *>(&page)))
            shown << i;
    return shown;
}

// The idle text 0000-00-00 00:00:00 is no valid date, so the result is invalid until the window
// shows a real time. waitPlaying() and the seek test rely on that.
QDateTime clockOf(Widget_Playback_Video *window)
{
    return QDateTime::fromString(window->clockText(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The frames a clip lacks, said in words (empty when none): the device's
// records come at one pace, so within one record no two frames of the clip
// may lie further apart than the shortest step between them.
QString framesMissing(const QList<testsupport::VideoFrame> &frames, const QList<IndexRecord> &records)
{
    // The shortest distance between neighbouring frames is taken as the pace of the records. With
    // fewer than two frames no distance is measured, neither loop runs and the result is empty, so
    // a caller has to check the number of frames itself.
    qint64 step = std::numeric_limits<qint64>::max();
    for (qsizetype i = 1; i < frames.size(); ++i)
        step = std::min(step, frames[i].us - frames[i - 1].us);
    // Two equal time stamps give a step of 0 and a backward one gives a negative step. Both are
    // reported here, because the comparison below needs a positive step.
    if (step <= 0)
        return QStringLiteral("frames out of order or twice, step %1 us").arg(step);
    // Finds the first record holding a time stamp, or -1 when none does. A frame up to one second
    // (1000000 us) past the record's end still belongs to it.
    const auto recordOf = [&](qint64 us) {
        for (qsizetype r = 0; r < records.size(); ++r) {
            if (us >= micros(records[r].start) && us <= micros(records[r].end) + 1000000)
                return r;
        }
        return qsizetype(-1);
    };
    for (qsizetype i = 1; i < frames.size(); ++i) {
        const qint64 gap = frames[i].us - frames[i - 1].us;
        // A gap of one and a half steps or more counts as a missing frame, written without
        // division. With a step of 40000 us the limit is 60000: a gap of 50000 passes (100000 <
        // 120000), one of 80000 is reported (160000 >= 120000). Gaps between two different records
        // are expected and pass. Two frames outside every record both give -1, so a gap between
        // them is still reported.
        if (gap * 2 >= step * 3 && recordOf(frames[i].us) == recordOf(frames[i - 1].us))
            return QStringLiteral("%1 us without a frame after frame %2 of %3 (step %4 us)")
                .arg(gap)
                .arg(i - 1)
                .arg(frames.size())
                .arg(step);
    }
    return {};
}

// A Qt message handler is a plain function and cannot carry state, so the list it fills is reached
// through this pointer. It is set only while acceptedPasswordReachesTheStoredDevice() runs its
// searches, and points at a local of that test.
QStringList *capturedLog = nullptr;

// While installed, this takes the place of the previous handler and does not pass the text on, so
// messages of that span go to the list only. With no list set they are dropped.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (capturedLog)
        capturedLog->append(text);
}

// Counts matches of the pattern anywhere in the text, not whole lines. The callers' patterns spell
// out the device, the channel and the command, so that one log line gives one match.
int countLines(const QString &log, const QString &pattern)
{
    return int(log.count(QRegularExpression(pattern)));
}

} // namespace

// The emulator, the hub, the models and the recorders live through all tests; the page is built
// anew for each one that needs it. A test usually picks a day with records, calls pageWithDay(),
// starts a window and waits for it with waitPlaying(). Since the recorders are shared, init()
// restores their rights and login state and cleanup() undoes what a test left behind.
class TestPlaybackPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void constructed_data();
    void constructed();
    void everyButtonShowsAPicture_data();
    void everyButtonShowsAPicture();
    void oneWindowStepsThroughAll_data();
    void oneWindowStepsThroughAll();
    void doubleClickShowsAloneAndBack();
    void monthMarksAreTheSeededDays();
    void monthSearchPassesAnUnreachableDevice();
    void daySearchFillsRowsAndPicksLayout_data();
    void daySearchFillsRowsAndPicksLayout();
    void daySearchWithoutRightOnSomeChannels();
    void fileTypeDecidesMarksAndDaySearch();
    void daySearchRefusals_data();
    void daySearchRefusals();
    void daySearchRefusedWhileAWindowPlays();
    void windowPlaysTheDay();
    void transport_data();
    void transport();
    void rulerClickSeeks();
    void endOfDataStopsTheWindow();
    void captureAndClips_data();
    void captureAndClips();
    void withoutRightsOnlyAToast_data();
    void withoutRightsOnlyAToast();
    void soundExclusivity_data();
    void soundExclusivity();
    void volumePopupDrivesTheCurrentWindow();
    void passwordChangeBeforeTheSearch_data();
    void passwordChangeBeforeTheSearch();
    void acceptedPasswordReachesTheStoredDevice();
    void deviceStoppedMidPlayback();
    void playNotice306StopsEveryWindow_data();
    void playNotice306StopsEveryWindow();
    void pageButtonsDriveTheGroup();
    void removedChannelStopsItsWindow();

private:
    // A page with the channels found on the day and window 0 playing.
    Widget_Playback *pageWithDay(const QList<LUGroupChannel *> &channels, const QDate &day,
                                 const std::function<void()> &beforeSearch = {});
    QDate dayWithRecords(const QString &device, int channel);
    bool waitPlaying(Widget_Playback_Video *window, int ms = 15000);

    DevsimFixture devsim;
    std::unique_ptr<DevMsgDistributor> hub;
    LUGroupsModel *groups = nullptr;
    LUGroup *group = nullptr;
    std::unique_ptr<Recorder> rec0; // control kind 0, 8 channels
    std::unique_ptr<Recorder> rec1; // control kind 1
    std::unique_ptr<Recorder> rec2; // control kind 2
    std::unique_ptr<Recorder> dead; // offline stand-in
    // Owns the page made by pageWithDay(). The raw pointer a test gets from there is good until
    // cleanup() or the next pageWithDay() call.
    std::unique_ptr<Widget_Playback> page;
};

// The fleet is started before the Recorder objects are made, because they take the ports the
// emulator gives out. The hub and the group must exist by then too.
void TestPlaybackPage::initTestCase()
{
    ClientDb::setUp();
    const QString error = startFleet(&devsim, {recorder(QStringLiteral("rec0"), 8, 0),
                                               recorder(QStringLiteral("rec1"), 4, 1),
                                               recorder(QStringLiteral("rec2"), 4, 2)});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    groups = startModels(this);
    hub = std::make_unique<DevMsgDistributor>();
    // The slot holds a plain pointer and the ownership stays with hub, so cleanupTestCase() has to
    // empty the slot before it destroys the hub.
    ServiceSlot<DevMsgDistributor>::instance = hub.get();
    group = groups->addGroup(QStringLiteral("recorders"));
    QVERIFY(group);
    rec0 = std::make_unique<Recorder>(group, devsim.port(QStringLiteral("rec0")), 1, 8);
    rec1 = std::make_unique<Recorder>(group, devsim.port(QStringLiteral("rec1")), 2, 4);
    rec2 = std::make_unique<Recorder>(group, devsim.port(QStringLiteral("rec2")), 3, 4);
    // Port 0 belongs to no device of the fleet. This recorder is therefore left out of the online
    // checks below, and init() sets it to Offline before each test.
    dead = std::make_unique<Recorder>(group, 0, 4, 2);
    QVERIFY(rec0->online());
    QVERIFY(rec1->online());
    QVERIFY(rec2->online());
}

// Takes things down against their dependencies: the page first, since its windows refer to
// channels of the recorders, then the recorders, then the hub. The slot is emptied before the hub
// goes, so nothing can fetch a dangling pointer from it, and the device library is shut down last.
void TestPlaybackPage::cleanupTestCase()
{
    page.reset();
    rec0.reset();
    rec1.reset();
    rec2.reset();
    dead.reset();
    ServiceSlot<DevMsgDistributor>::instance = nullptr;
    hub.reset();
    Service::setCurUser(nullptr);
    DevCleanup();
}

// Runs before each data row. The rows change the edition flag, the sound setting, the record type
// and the channel limit, all of which outlive a page, so every row starts from the same values
// here.
void TestPlaybackPage::init()
{
    Settings::instance()->clearEditionFlags();
    Settings::instance()->multipleSounds.setValue(false);
    Settings::instance()->autoOpenSound.setValue(false);
    Settings::instance()->recordType.setValue(0);
    appMaxPlaybackChannels() = 4;
    // Some tests cut the rights down, ask for a new password or stop a device. Without this loop
    // the next test would inherit a recorder that refuses it.
    for (Recorder *r : {rec0.get(), rec1.get(), rec2.get()}) {
        grantDeviceRights(r->device);
        r->device.setLoginState(LUDevice::Online);
        r->device.askNewPassword = false;
    }
    dead->device.setLoginState(LUDevice::Offline);
}

// Runs after a failed check as well, where the test function has returned early, so anything a
// test must undo for the others belongs here and not only at its own end.
void TestPlaybackPage::cleanup()
{
    page.reset();
    // A test may leave channels chosen, as daySearchRefusedWhileAWindowPlays() does on purpose.
    // They are taken out here so that the next search does not start with them.
    groups->takePlaybackChannels();
    closeToasts();
    // The hooks capture locals of the test function by reference, so a hook must not outlive the
    // test that set it.
    Dialog_Base::setExecHook({});
    loginSuper();
    appMaxPlaybackChannels() = 4;
}

// Gives the latest day of March 2024 on which the channel has records of any type, or an invalid
// date when it has none.
QDate TestPlaybackPage::dayWithRecords(const QString &device, int channel)
{
    const QList<QDate> days = daysWithRecords(devsim, device, channel, QDate(2024, 3, 1));
    return days.isEmpty() ? QDate() : days.last();
}

// Waits while events are handled until the window has a player and its clock shows a real time.
// That does not mean a picture has been decoded yet: tests that look at the picture need a further
// wait of their own.
bool TestPlaybackPage::waitPlaying(Widget_Playback_Video *window, int ms)
{
    return QTest::qWaitFor([&] { return window->playObject() && clockOf(window).isValid(); }, ms);
}

Widget_Playback *TestPlaybackPage::pageWithDay(const QList<LUGroupChannel *> &channels,
                                               const QDate &day,
                                               const std::function<void()> &beforeSearch)
{
    // The day and the file type are set before the channels are chosen, because choosing them
    // already runs the month search with those settings. The page that was there before, if any,
    // is destroyed once the new one has been built.
    page = std::make_unique<Widget_Playback>();
    page->resize(1280, 800);
    page->show();
    page->calendar()->setSelectedDate(day);
    // Records of every type.
    page->fileTypeBox()->setCurrentIndex(page->fileTypeBox()->findData(-1));
    choose(groups, channels);
    // The hook runs between the choice and the day search. Rights taken away earlier would be
    // overwritten, because choosing a channel reads the device's rights again.
    if (beforeSearch)
        beforeSearch();
    page->searchRecFilesByDay();
    return page.get();
}

// --- Page and layouts -------------------------------------------------------

void TestPlaybackPage::constructed_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("four playback channels") << 4;
    QTest::newRow("sixteen playback channels") << 16;
}

void TestPlaybackPage::constructed()
{
    QFETCH(int, limit);
    // The limit has to be set before the page is built: the number of its windows and ruler rows
    // follows from it.
    appMaxPlaybackChannels() = limit;
    Widget_Playback p;
    p.resize(1280, 800);
    p.show();
    QCOMPARE(p.windows().size(), limit);
    QCOMPARE(p.windows().at(0)->titleText(), languageText(1096) + QStringLiteral("01"));
    // The number is padded to two digits, so the last title ends in 04 with a limit of 4 and in 16
    // with a limit of 16.
    QCOMPARE(p.windows().last()->titleText(),
             languageText(1096) + QStringLiteral("%1").arg(limit, 2, 10, QLatin1Char('0')));
    // A new page shows four windows whatever the limit is. With sixteen the others exist but stay
    // hidden, and only then are the buttons for nine and sixteen windows offered.
    QCOMPARE(shownWindows(p), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(p.currentIndex(), 0);
    QCOMPARE(p.layoutCode(), int(Widget_Playback::LayoutFour));
    QCOMPARE(p.control(Widget_Playback::Nine)->isVisibleTo(&p), limit == 16);
    QCOMPARE(p.control(Widget_Playback::Sixteen)->isVisibleTo(&p), limit == 16);
    QCOMPARE(p.ruler()->height(), Widget_Playback_TimeCtrl::FourRowHeight);
    QCOMPARE(p.ruler()->rowCount(), limit);
    QVERIFY(!p.isPlaying());
    QCOMPARE(p.objectName(), QString()); // the page factory names it
}

// A picture missing from the resources leaves its button showing a word:
// every button of the page, its windows' bars and the ruler has its picture.
void TestPlaybackPage::everyButtonShowsAPicture_data()
{
    QTest::addColumn<int>("editionFlag"); // 0: none
    QTest::newRow("plain edition") << 0;
    QTest::newRow("edition with the other slow picture") << 20;
}

void TestPlaybackPage::everyButtonShowsAPicture()
{
    QFETCH(int, editionFlag);
    // The flag is set before the page is built, so the buttons are made under that edition. init()
    // clears it again for the next row.
    if (editionFlag)
        Settings::instance()->setEditionFlag(editionFlag, true);
    Widget_Playback p;
    QStringList wordy;
    // The search goes through all levels below the page, which brings in the buttons of the window
    // bars and the ruler too. The offenders are gathered first, so a failure names all of them at
    // once.
    for (QToolButton *button : p.findChildren<QToolButton *>()) {
        if (button->icon().isNull() || !button->text().isEmpty())
            wordy << button->toolTip() + QLatin1Char('/') + button->text();
    }
    QVERIFY2(wordy.isEmpty(), qPrintable(wordy.join(QLatin1String(", "))));
}

void TestPlaybackPage::oneWindowStepsThroughAll_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("4") << 4;
    QTest::newRow("16") << 16;
}

void TestPlaybackPage::oneWindowStepsThroughAll()
{
    QFETCH(int, limit);
    appMaxPlaybackChannels() = limit;
    Widget_Playback p;
    p.show();
    QList<int> seen;
    // There is one press more than there are windows, to see the wrap. With a limit of 4 the five
    // presses show windows 0, 1, 2, 3 and 0 again. The first press shows window 0 and does not
    // step on to window 1.
    for (int press = 0; press <= limit; ++press) {
        p.control(Widget_Playback::One)->click();
        QVERIFY2(shownWindows(p).size() == 1, qPrintable(QString::number(press)));
        seen << shownWindows(p).first();
    }
    QList<int> expected;
    for (int i = 0; i < limit; ++i)
        expected << i;
    expected << 0;
    QCOMPARE(seen, expected);
    QCOMPARE(p.ruler()->height(), Widget_Playback_TimeCtrl::OneRowHeight);
    QCOMPARE(p.ruler()->currentRow(), 0);
    p.control(Widget_Playback::Four)->click();
    QCOMPARE(p.ruler()->height(), Widget_Playback_TimeCtrl::FourRowHeight);
}

// The signal is emitted directly instead of sending mouse events, so this checks the page's answer
// to it: the first double click leaves that window alone on the page, the second brings the former
// layout back with the same window current.
void TestPlaybackPage::doubleClickShowsAloneAndBack()
{
    Widget_Playback p;
    p.show();
    p.windows().at(2)->setSelected(true);
    emit p.windows().at(2)->mouseDoubleClickSignal();
    QCOMPARE(shownWindows(p), QList<int>{2});
    emit p.windows().at(2)->mouseDoubleClickSignal();
    QCOMPARE(shownWindows(p), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(p.currentIndex(), 2);
    // From the one-window button a double click has nothing to go back to.
    Widget_Playback fresh;
    fresh.show();
    fresh.control(Widget_Playback::One)->click();
    emit fresh.windows().at(0)->mouseDoubleClickSignal();
    QCOMPARE(shownWindows(fresh), QList<int>{0});
}

// --- Searches ---------------------------------------------------------------

void TestPlaybackPage::monthMarksAreTheSeededDays()
{
    Widget_Playback p;
    p.fileTypeBox()->setCurrentIndex(p.fileTypeBox()->findData(-1));
    p.calendar()->setSelectedDate(QDate(2024, 3, 10));
    // Choosing the channel is enough to fill the marks. No search is called for in this half of
    // the test, while the second month below is searched by an explicit call.
    choose(groups, {rec0->channel(3)});
    const QList<QDate> seeded = daysWithRecords(devsim, QStringLiteral("rec0"), 3, QDate(2024, 3, 1));
    QVERIFY(!seeded.isEmpty());
    QCOMPARE(markedDays(p.calendar()), seeded);
    // Another month: the marks follow it.
    p.calendar()->setSelectedDate(QDate(2024, 2, 10));
    p.searchRecFilesByMonth();
    QCOMPARE(markedDays(p.calendar()),
             daysWithRecords(devsim, QStringLiteral("rec0"), 3, QDate(2024, 2, 1)));
}

void TestPlaybackPage::monthSearchPassesAnUnreachableDevice()
{
    Widget_Playback p;
    p.fileTypeBox()->setCurrentIndex(p.fileTypeBox()->findData(-1));
    p.calendar()->setSelectedDate(QDate(2024, 3, 10));
    // The unreachable device is put first, so the search meets the failure before it comes to the
    // channel that answers. The marks must then equal those of the reachable channel alone.
    choose(groups, {dead->channel(0), rec0->channel(1)});
    QCOMPARE(markedDays(p.calendar()),
             daysWithRecords(devsim, QStringLiteral("rec0"), 1, QDate(2024, 3, 1)));
}

void TestPlaybackPage::daySearchFillsRowsAndPicksLayout_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("layout");
    QTest::newRow("one channel: four windows") << 4 << 1 << int(Widget_Playback::LayoutFour);
    QTest::newRow("four channels") << 4 << 4 << int(Widget_Playback::LayoutFour);
    QTest::newRow("five channels: nine windows") << 16 << 5 << int(Widget_Playback::LayoutNine);
    QTest::newRow("ten channels: sixteen windows") << 16 << 10
                                                  << int(Widget_Playback::LayoutSixteen);
}

void TestPlaybackPage::daySearchFillsRowsAndPicksLayout()
{
    QFETCH(int, limit);
    QFETCH(int, count);
    QFETCH(int, layout);
    appMaxPlaybackChannels() = limit;
    struct Pick
    {
        Recorder *r;
        QString name;
        int channel;
    };
    QList<Pick> picks;
    // The candidates are the eight channels of rec0 followed by the four of rec1. A count of 5
    // stays within one device, while 10 takes all of rec0 and channels 0 and 1 of rec1, so that
    // row searches across two devices.
    for (int n = 0; n < 8; ++n)
        picks.append({rec0.get(), QStringLiteral("rec0"), n});
    for (int n = 0; n < 4; ++n)
        picks.append({rec1.get(), QStringLiteral("rec1"), n});
    picks = picks.mid(0, count);
    const QDate day = LastDay.addDays(-2);
    QList<LUGroupChannel *> channels;
    for (const Pick &p : picks)
        channels << p.r->channel(p.channel);
    Widget_Playback *p = pageWithDay(channels, day);
    QCOMPARE(p->layoutCode(), layout);
    // The day search takes the chosen channels over into the windows and leaves the choice empty.
    QVERIFY(groups->playbackChannels().isEmpty());
    bool anyRecords = false;
    // The place in the choice decides everything: the channel chosen as number n gets window n and
    // ruler row n. A channel without records on that day still gets its window, with hasRecords()
    // false.
    for (int row = 0; row < count; ++row) {
        const QList<IndexRecord> seeded =
            indexRecords(devsim, picks.at(row).name, picks.at(row).channel, day);
        const QList<RulerRecordEntry> shown = p->ruler()->records(row);
        QCOMPARE(shown.size(), seeded.size());
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(dateTimeOf(shown.at(i).item.begin), seeded.at(i).start);
            QCOMPARE(shown.at(i).colour, playback::recordTypeColour(int(seeded.at(i).type)));
        }
        QCOMPARE(p->windows().at(row)->channel(), channels.at(row));
        QCOMPARE(p->windows().at(row)->hasRecords(), !seeded.isEmpty());
        anyRecords = anyRecords || !seeded.isEmpty();
    }
    // Without this the comparisons above would also hold if every channel had an empty day.
    QVERIFY(anyRecords);
    QCOMPARE(toasts(), QStringList());
}

// The month marks show days with records of any type; the day search asks
// for the chosen file type only. A marked day of event records answers a
// search for regular records with "no records", and one for every type
// with its records.
void TestPlaybackPage::fileTypeDecidesMarksAndDaySearch()
{
    // The same number serves as the type mask sent to the emulator and as the item data looked up
    // in the page's file type box.
    constexpr int Regular = 1;
    const QDate month(2024, 3, 1);
    int channel = -1;
    QDate day;
    // Looks for a day that has records, but none of the regular type. The inner break leaves only
    // the loop over the days; the valid day then ends the loop over the channels.
    for (int ch = 0; ch < 8 && !day.isValid(); ++ch) {
        const QList<QDate> regular = daysWithRecords(devsim, QStringLiteral("rec0"), ch, month,
                                                     Regular);
        for (const QDate &d : daysWithRecords(devsim, QStringLiteral("rec0"), ch, month)) {
            if (!regular.contains(d)) {
                channel = ch;
                day = d;
                break;
            }
        }
    }
    QVERIFY2(day.isValid(), "the emulator has a day of event records only");

    page = std::make_unique<Widget_Playback>();
    page->resize(1280, 800);
    page->show();
    page->calendar()->setSelectedDate(day);
    QComboBox *types = page->fileTypeBox();
    types->setCurrentIndex(types->findData(Regular));
    choose(groups, {rec0->channel(channel)});
    QCOMPARE(markedDays(page->calendar()),
             daysWithRecords(devsim, QStringLiteral("rec0"), channel, month));
    // The box stands at regular records, yet the day is marked although it holds none of them.
    // This is the difference between the two searches.
    QVERIFY(markedDays(page->calendar()).contains(day));

    page->searchRecFilesByDay();
    QCOMPARE(page->ruler()->recordCount(0), 0);
    QCOMPARE(toasts(), QStringList{languageText(1095)});

    closeToasts();
    types->setCurrentIndex(types->findData(-1));
    // The channel has to be chosen again, because a day search uses up the choice.
    choose(groups, {rec0->channel(channel)});
    page->searchRecFilesByDay();
    QCOMPARE(page->ruler()->recordCount(0),
             int(indexRecords(devsim, QStringLiteral("rec0"), channel, day).size()));
    QVERIFY(toasts().isEmpty());
    QVERIFY(groups->playbackChannels().isEmpty());
}

void TestPlaybackPage::daySearchWithoutRightOnSomeChannels()
{
    // Channels numbered 2 and 5 refused, the others searched.
    const QDate day = LastDay.addDays(-2);
    // Bit n of the mask refuses the channel with index n, whose number is n + 1. Bits 1 and 4
    // therefore refuse numbers 2 and 5, and the toast lists each number followed by a comma. The
    // two channels left move up without a gap: index 2 goes into window 1.
    Widget_Playback *p = pageWithDay(
        {rec0->channel(0), rec0->channel(1), rec0->channel(2), rec0->channel(4)}, day,
        [this] { grantDeviceRights(rec0->device, (1u << 1) | (1u << 4)); });
    QCOMPARE(toasts(), QStringList{QStringLiteral("2,5,") + languageText(1482)});
    QCOMPARE(p->windows().at(0)->channel(), rec0->channel(0));
    QCOMPARE(p->windows().at(1)->channel(), rec0->channel(2));
    QVERIFY(p->ruler()->recordCount(0) + p->ruler()->recordCount(1) > 0);
}

void TestPlaybackPage::daySearchRefusals_data()
{
    // The number selects the branch in daySearchRefusals() that prepares the case; the second
    // column holds all the toasts expected, in order.
    QTest::addColumn<int>("what");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no channel chosen") << 0 << QStringList{languageText(1111)};
    QTest::newRow("unreachable device: no 'no records'") << 1 << QStringList{languageText(1113)};
    QTest::newRow("a day without records") << 2 << QStringList{languageText(1095)};
    QTest::newRow("every channel refused")
        << 3 << QStringList{QStringLiteral("1,") + languageText(1482)};
    QTest::newRow("device stopped before the search") << 4 << QStringList{languageText(1113)};
    // The device account may play; the client user may not: refused at
    // Search, before the ruler shows which hours hold records.
    QTest::newRow("client user without the playback right")
        << 5 << QStringList{QStringLiteral("1,") + languageText(1482)};
}

void TestPlaybackPage::daySearchRefusals()
{
    QFETCH(int, what);
    QFETCH(QStringList, shown);
    QList<LUGroupChannel *> channels;
    QDate day = LastDay.addDays(-2);
    if (what == 1)
        channels = {dead->channel(0)};
    if (what == 2) {
        channels = {rec0->channel(0)};
        day = QDate(2023, 1, 1);
    }
    std::function<void()> beforeSearch;
    if (what == 3) {
        // Checking a channel reads the device's rights again; the refusal
        // comes after it.
        beforeSearch = [this] { grantDeviceRights(rec0->device, 1u); };
        channels = {rec0->channel(0)};
    }
    if (what == 4) {
        // The device is stopped before pageWithDay() is called, so it is already gone when the
        // channel is chosen and the month search runs.
        QVERIFY(devsim.ok({{"cmd", "stop"}, {"device", "rec2"}}));
        channels = {rec2->channel(0)};
    }
    if (what == 5) {
        beforeSearch = [] { loginOperator(); };
        channels = {rec0->channel(0)};
    }
    // A toast lives three seconds, which a starved wait for the stopped
    // device below can outlast: the toasts are counted as they show.
    testsupport::ToastLog toastsShown;
    Widget_Playback *p = pageWithDay(channels, day, beforeSearch);
    if (what == 4) {
        // Later tests use rec2 again. The device is started and its connection event awaited
        // before any check that could end this test early.
        QVERIFY(devsim.ok({{"cmd", "start"}, {"device", "rec2"}}));
        QTRY_VERIFY_WITH_TIMEOUT(rec2->login->receiver.count(ConnectStatusEventType) > 0, 10000);
    }
    // The whole list is compared, so a second message would fail too: an unreachable device must
    // not also be reported as a day without records.
    QCOMPARE(toastsShown.texts(), shown);
    // A refused search has to leave the page ready for another try, with the button enabled and
    // all ruler rows empty.
    QVERIFY(p->searchButton()->isEnabled());
    for (int i = 0; i < p->windows().size(); ++i)
        QCOMPARE(p->ruler()->recordCount(i), 0);
    // A device that cannot be reached and a day without records still put the channel into window
    // 0. The two rows where a right is missing are left out of this check.
    if (!channels.isEmpty() && what != 3 && what != 5)
        QCOMPARE(p->windows().at(0)->channel(), channels.first());
}

void TestPlaybackPage::daySearchRefusedWhileAWindowPlays()
{
    const QDate day = dayWithRecords(QStringLiteral("rec0"), 0);
    Widget_Playback *p = pageWithDay({rec0->channel(0)}, day);
    p->windows().at(0)->play();
    // There is no wait here: the player exists as soon as play() returns, and that is enough for
    // the page to count as playing and to refuse a search.
    QVERIFY(p->windows().at(0)->playObject());
    QVERIFY(p->isPlaying());
    choose(groups, {rec0->channel(1)});
    const int before = p->ruler()->recordCount(0);
    p->searchRecFilesByDay();
    // The choice stays for a later search, the playing window keeps its day.
    QCOMPARE(groups->playbackChannels(), QList<LUGroupChannel *>{rec0->channel(1)});
    QCOMPARE(p->ruler()->recordCount(0), before);
    QVERIFY(p->searchButton()->isEnabled());
    // Day and synchronous mode cannot be changed while anything plays. The calendar is free again
    // right after the stop.
    QVERIFY(!p->synchronousBox()->isEnabled());
    QVERIFY(!p->calendar()->isEnabled());
    p->stopPlayback();
    QVERIFY(!p->isPlaying());
    QVERIFY(p->calendar()->isEnabled());
}

// --- A window plays ---------------------------------------------------------

void TestPlaybackPage::windowPlaysTheDay()
{
    const QDate day = dayWithRecords(QStringLiteral("rec0"), 2);
    QVERIFY(day.isValid());
    const QList<IndexRecord> seeded = indexRecords(devsim, QStringLiteral("rec0"), 2, day);
    Widget_Playback *p = pageWithDay({rec0->channel(2)}, day);
    Widget_Playback_Video *window = p->windows().at(0);
    window->play();
    QVERIFY(waitPlaying(window));
    QCOMPARE(rec0->channel(2)->playbackState(), int(LUGroupChannel::Open));
    // The valid clock comes before the first picture, so the picture gets its own wait. The
    // emulator's media has a colour for each channel, which shows that the right channel is on the
    // surface.
    QTRY_VERIFY_WITH_TIMEOUT(
        showsColour(window->surface()->grab().toImage(), testmedia::channelColour(2)), 10000);
    // The clock shows the device's wall-clock time within the first record.
    const QDateTime clock = clockOf(window);
    QCOMPARE(clock.date(), day);
    // One second is allowed below the record's start because the clock shows whole seconds. The
    // thirty seconds above it leave room for the two waits before, which may take up to 15 and 10
    // seconds while the window plays on.
    QVERIFY(clock >= seeded.first().start.addSecs(-1));
    QVERIFY(clock <= seeded.first().start.addSecs(30));
    QVERIFY(window->button(Widget_Playback_Video::Pause)->isEnabled());
    QVERIFY(!window->button(Widget_Playback_Video::Play)->isEnabled());
    window->stop();
    QCOMPARE(window->clockText(), QStringLiteral("0000-00-00 00:00:00"));
    // Stopping frees the channel as well: its playback state returns to Idle, where it was Open
    // while the window played.
    QCOMPARE(rec0->channel(2)->playbackState(), int(LUGroupChannel::Idle));
    QVERIFY(!p->isPlaying());
}

void TestPlaybackPage::transport_data()
{
    // Each letter of the steps gives one entry in modes and one in speeds, read right after that
    // step. In these rows 1 is play, 3 pause, 48 a single frame, 16 to 19 are x 2 to x 16, and 4
    // to 7 are 1/2 to 1/16.
    QTest::addColumn<int>("kind"); // device's playback-control kind
    QTest::addColumn<QString>("steps"); // p play, a pause, s slow, f fast, 1 single
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<QStringList>("speeds");
    QTest::addColumn<int>("fastOn");  // device-side fast commands sent
    QTest::addColumn<int>("fastOff"); // end commands sent
    // The same steps are used for kind 0 and kind 1, so the rows differ only in what the device
    // gets to see: nothing for kind 0, one fast and one end command for kind 1.
    QTest::newRow("kind 0: fast and back never reach the device")
        << 0 << QStringLiteral("ffp") << QList<int>{16, 17, 1} << QStringList{"x 2", "x 4", ""}
        << 0 << 0;
    QTest::newRow("kind 1: leaving fast by play ends it and seeks")
        << 1 << QStringLiteral("ffp") << QList<int>{16, 17, 1} << QStringList{"x 2", "x 4", ""}
        << 1 << 1;
    QTest::newRow("kind 2: leaving fast by slow ends it")
        << 2 << QStringLiteral("fs") << QList<int>{16, 4} << QStringList{"x 2", "1/2"} << 1 << 1;
    // The fifth press finds the window at the end of the scale already, so mode 19 and x 16 simply
    // stay. The row for slow does the same at mode 7.
    QTest::newRow("fast to its end") << 0 << QStringLiteral("fffff")
                                     << QList<int>{16, 17, 18, 19, 19}
                                     << QStringList{"x 2", "x 4", "x 8", "x 16", "x 16"} << 0
                                     << 0;
    QTest::newRow("slow to its end") << 0 << QStringLiteral("sssss") << QList<int>{4, 5, 6, 7, 7}
                                     << QStringList{"1/2", "1/4", "1/8", "1/16", "1/16"} << 0
                                     << 0;
    // From 1/2 the fast button goes straight to x 2, with no step at normal speed between. The
    // device gets one fast command for both x 2 and x 4, and no end command, because the row
    // finishes while still fast.
    QTest::newRow("1/2 <-> x 2") << 1 << QStringLiteral("sff") << QList<int>{4, 16, 17}
                                 << QStringList{"1/2", "x 2", "x 4"} << 1 << 0;
    QTest::newRow("pause, single frames, play")
        << 0 << QStringLiteral("a11p") << QList<int>{3, 48, 48, 1} << QStringList{"", "", "", ""}
        << 0 << 0;
}

void TestPlaybackPage::transport()
{
    QFETCH(int, kind);
    QFETCH(QString, steps);
    QFETCH(QList<int>, modes);
    QFETCH(QStringList, speeds);
    QFETCH(int, fastOn);
    QFETCH(int, fastOff);
    Recorder *r = kind == 0 ? rec0.get() : kind == 1 ? rec1.get() : rec2.get();
    const QString name = QStringLiteral("rec%1").arg(kind);
    const QDate day = dayWithRecords(name, 1);
    Widget_Playback *p = pageWithDay({r->channel(1)}, day);
    Widget_Playback_Video *window = p->windows().at(0);
    // The speed label belongs to the page and not to the window, so the window is made the current
    // one before the label is read.
    window->setSelected(true);
    window->play();
    QVERIFY(waitPlaying(window));
    QCOMPARE(window->fastControlKind(), kind);
    // The emulator's log grows through all tests and the recorders are shared by the rows. Only
    // the part written after this point, when the window already plays, is counted.
    const int logStart = int(devsim.logText().size());
    const QString on = QStringLiteral("%1: playback of channel 1 fast control [12]").arg(name);
    const QString off = QStringLiteral("%1: playback of channel 1 fast control 0").arg(name);
    const QString seek = QStringLiteral("%1: playback of channel 1 seeks").arg(name);
    QList<int> seenModes;
    QStringList seenSpeeds;
    for (QChar step : steps) {
        switch (step.unicode()) {
        case 'p': window->play(); break;
        case 'a': window->pause(); break;
        case 's': window->slow(); break;
        case 'f': window->fast(); break;
        case '1': window->single(); break;
        }
        seenModes << window->playMode();
        seenSpeeds << p->speedLabel()->text();
    }
    QCOMPARE(seenModes, modes);
    QCOMPARE(seenSpeeds, speeds);
    // The commands reach the log some time after the calls return, so the counts are waited for,
    // while the modes and labels above were read at once.
    QTRY_COMPARE_WITH_TIMEOUT(countLines(devsim.logText().mid(logStart), on), fastOn, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(countLines(devsim.logText().mid(logStart), off), fastOff, 5000);
    // Leaving device-side fast seeks to the shown frame; nothing else seeks.
    QTRY_COMPARE_WITH_TIMEOUT(countLines(devsim.logText().mid(logStart), seek) > 0, fastOff > 0,
                              5000);
    window->stop();
}

void TestPlaybackPage::rulerClickSeeks()
{
    const QDate day = dayWithRecords(QStringLiteral("rec0"), 4);
    const QList<IndexRecord> seeded = indexRecords(devsim, QStringLiteral("rec0"), 4, day);
    QVERIFY(!seeded.isEmpty());
    Widget_Playback *p = pageWithDay({rec0->channel(4)}, day);
    Widget_Playback_Video *window = p->windows().at(0);
    window->play();
    QVERIFY(waitPlaying(window));
    // A point inside the last record, well away from the start.
    const IndexRecord &last = seeded.last();
    // Halfway through the last record: for one from 10:00:00 to 11:00:00 that is 1800 seconds
    // after its start, 10:30:00.
    const QDateTime target = last.start.addSecs(last.start.secsTo(last.end) / 2);
    Widget_Playback_TimeCtrl *ruler = p->ruler();
    const int x = 80 + ruler->scale().xOfTime(target.time());
    const QPoint at(x, 30 + 12);
    QSignalSpy seeks(ruler, &Widget_Playback_TimeCtrl::SendChangePos);
    QElapsedTimer sinceSeek;
    // Started before the click, so that the measured time covers all the window can have played
    // since the seek. Started later, it would make the limit below too tight.
    sinceSeek.start();
    QTest::mousePress(ruler, Qt::LeftButton, {}, at);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, at);
    QCOMPARE(seeks.size(), 1);
    // The signal carries the time first and the ruler row second; the click was made in row 0.
    QCOMPARE(seeks.first().at(1).toInt(), 0);
    // The time is taken from the signal and not from target, because a pixel stands for a span of
    // time and the click cannot hit the target to the second.
    const QTime asked = seeks.first().at(0).toTime();
    // The clock lands within a key-frame interval of the asked time and
    // plays on from there at its own pace: never further past it than the
    // time that went by since the seek. (A starved test may first look
    // seconds after the landing.)
    QTRY_VERIFY_WITH_TIMEOUT(clockOf(window).isValid() && clockOf(window).time().secsTo(asked) <= 2,
                             15000);
    const QTime shown = clockOf(window).time();
    // Whole seconds, rounded up by the added one: 3400 ms give 4, so the clock may stand up to 6
    // seconds past the asked time.
    const qint64 played = sinceSeek.elapsed() / 1000 + 1;
    QVERIFY2(asked.secsTo(shown) <= 2 + played,
             qPrintable(shown.toString() + QStringLiteral(" shown, ") + asked.toString() +
                        QStringLiteral(" asked, %1 s later").arg(played)));
    window->stop();
}

void TestPlaybackPage::endOfDataStopsTheWindow()
{
    const QDate day = dayWithRecords(QStringLiteral("rec0"), 5);
    const QList<IndexRecord> seeded = indexRecords(devsim, QStringLiteral("rec0"), 5, day);
    Widget_Playback *p = pageWithDay({rec0->channel(5)}, day);
    Widget_Playback_Video *window = p->windows().at(0);
    window->play();
    QVERIFY(waitPlaying(window));
    // The spy is attached once the window plays, so its last entry tells of the end of playback.
    QSignalSpy status(window, &Widget_Playback_Video::playStatusChanged);
    // Three seconds before the end keep the wait short. The subtraction wraps around midnight: a
    // record ending at 00:00:00 of the next day gives 23:59:57, which is the right time within the
    // day.
    const QTime nearEnd = seeded.last().end.time().addSecs(-3);
    window->seekInDay(nearEnd.hour(), nearEnd.minute(), nearEnd.second());
    QTRY_VERIFY_WITH_TIMEOUT(!window->playObject(), 30000);
    QCOMPARE(status.last().at(0).toBool(), false);
    QCOMPARE(window->playMode(), int(playback::ModeStopped));
    // Running out of data ends the player but keeps the channel in its window.
    QCOMPARE(window->channel(), rec0->channel(5));
    QVERIFY(!p->isPlaying());
}

void TestPlaybackPage::captureAndClips_data()
{
    QTest::addColumn<int>("recordType");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("our container") << 0 << QStringLiteral("rf");
    QTest::newRow("avi") << 1 << QStringLiteral("avi");
    QTest::newRow("mp4") << 2 << QStringLiteral("mp4");
}

void TestPlaybackPage::captureAndClips()
{
    QFETCH(int, recordType);
    QFETCH(QString, suffix);
    // The setting decides the container of the clip, so it is set before the recording starts.
    Settings::instance()->recordType.setValue(recordType);
    const QDate day = dayWithRecords(QStringLiteral("rec0"), 6);
    Widget_Playback *p = pageWithDay({rec0->channel(6)}, day);
    Widget_Playback_Video *window = p->windows().at(0);
    window->play();
    QVERIFY(waitPlaying(window));
    // The clock runs from the opening on; the capture takes the picture
    // last decoded, so it waits for the first one shown.
    auto *surface = window->findChild<PlaybackSurface *>();
    QVERIFY(surface);
    QTRY_VERIFY(surface->paintedFrames() > 0);

    window->capture();
    QTRY_VERIFY(!toasts().isEmpty());
    // The toast of a capture is the path of the picture itself, which the test uses to find the
    // file.
    const QString picture = toasts().first();
    QVERIFY2(QFileInfo::exists(picture), qPrintable(picture));
    FileSearch::NameFields fields;
    // The file name carries the kind and the channel. They are read back through the parser of the
    // file search, so the names written here must stay readable to it.
    QVERIFY(FileSearch::parseName(QFileInfo(picture).fileName(), &fields));
    QCOMPARE(fields.kind, int(FileSearch::PlaybackCapture));
    QCOMPARE(fields.channelId, rec0->channel(6)->ID);
    QCOMPARE(QFileInfo(picture).suffix(), QStringLiteral("png"));
    // The capture's toast is cleared so that the list compared after the recording holds the
    // clip's path alone.
    closeToasts();

    // The window's clock shows the position it last read to the nearest
    // second: at the press the player is at half a second before it or
    // later (dateTimeToMicroseconds gives that earliest time). It is read
    // afresh: on a starved machine its one-second timer may not have run
    // since the first picture, and it would still show the day's start,
    // seconds before the record's first frame.
    window->SetTitelTime();
    const QDateTime pressed = clockOf(window);
    window->record();
    QVERIFY(window->isRecording());
    // The file page must not delete the clip under its writer.
    QVERIFY(FilesInWriting::instance()->contains(window->clipPath()));
    // The clip runs until the clock shows a second past the mark: by then
    // every frame up to the mark went through the player into it, however
    // long a loaded machine took for them.
    const QDateTime mark = pressed.addSecs(4);
    QTRY_VERIFY_WITH_TIMEOUT(clockOf(window) > mark, 60000);
    window->record();
    QVERIFY(!window->isRecording());
    // The position is read after the recording has ended and before window->stop() takes the
    // player away. No frame of the clip can lie past it, which makes it the upper limit for the
    // last frame below.
    const qint64 stoppedAt =
        DevGetCurPlayedTime(window->session(), window->playObject()->playerInstance, 1, 0);
    const QString clip = window->clipPath();
    // The path is taken out of the list of files being written as soon as the recording ends, and
    // clipPath() still gives it afterwards.
    QVERIFY(!FilesInWriting::instance()->contains(clip));
    QCOMPARE(QFileInfo(clip).suffix(), suffix);
    QVERIFY(FileSearch::parseName(QFileInfo(clip).fileName(), &fields));
    QCOMPARE(fields.kind, int(FileSearch::PlaybackClip));
    QTRY_COMPARE(toasts(), QStringList{clip});
    window->stop();

    // The clip, by its own time stamps: it starts at a key frame at or
    // after the press, holds every frame the record had from there on, and
    // ends past the mark but not past the position at the stop.
    const QList<testsupport::VideoFrame> frames = testsupport::videoFrames(clip);
    // framesMissing() finds nothing to report in fewer than two frames, so the number is checked
    // first.
    QVERIFY2(frames.size() > 1, qPrintable(QStringLiteral("%1: %2 frames in %3 bytes, played %4 to %5")
                                              .arg(clip)
                                              .arg(frames.size())
                                              .arg(QFileInfo(clip).size())
                                              .arg(pressed.toString(Qt::ISODate))
                                              .arg(dateTimeFromMicroseconds(quint64(stoppedAt))
                                                       .toString(Qt::ISODateWithMs))));
    // A clip has to open with a key frame, since the frames after it cannot be decoded without
    // one.
    QVERIFY(frames.first().key);
    const auto at = [](qint64 us) {
        return dateTimeFromMicroseconds(quint64(us)).toString(Qt::ISODateWithMs);
    };
    QVERIFY2(frames.first().us >= qint64(dateTimeToMicroseconds(pressed)),
             qPrintable(at(frames.first().us) + " < " + pressed.toString(Qt::ISODate)));
    QVERIFY2(frames.last().us >= micros(mark),
             qPrintable(at(frames.last().us) + " < " + mark.toString(Qt::ISODate)));
    QVERIFY2(frames.last().us <= stoppedAt,
             qPrintable(at(frames.last().us) + " > " + at(stoppedAt)));
    const QList<IndexRecord> seeded = indexRecords(devsim, QStringLiteral("rec0"), 6, day);
    const QString missing = framesMissing(frames, seeded);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // The clip opens again in the player with the span of its frames.
    PlayFileRequest request{};
    copyStringToBuffer(request.path, clip, sizeof request.path);
    // The clip is opened only to read its time range, so the window description stays empty.
    const PreviewWindow none{nullptr, 0, 0, 0};
    QLUFactory *file = DevOpenPlayFile(0, &none, &request);
    QVERIFY2(file, qPrintable(clip));
    qint64 first = 0, last = 0;
    QCOMPARE(DevGetPlayFileTimeRange(file, request.playerInstance, &first, &last), 0);
    // The range has been copied into first and last before this, so the comparisons below do not
    // need the open file. Closing comes before the logout, which still takes the same handle.
    DevClosePlayFile(file);
    DevLogout(file);
    // The start must match the first frame exactly, while the end only has to reach the mark.
    QCOMPARE(first, frames.first().us);
    QVERIFY2(last >= micros(mark), qPrintable(at(last)));
}

void TestPlaybackPage::withoutRightsOnlyAToast_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("tail");
    QTest::newRow("capture") << int(Widget_Playback_Video::Capture) << 1169;
    QTest::newRow("clip") << int(Widget_Playback_Video::Record) << 1172;
    QTest::newRow("download") << int(Widget_Playback_Video::Download) << 1166;
}

void TestPlaybackPage::withoutRightsOnlyAToast()
{
    QFETCH(int, button);
    QFETCH(int, tail);
    const QDate day = dayWithRecords(QStringLiteral("rec0"), 7);
    Widget_Playback *p = pageWithDay({rec0->channel(7)}, day);
    Widget_Playback_Video *window = p->windows().at(0);
    window->play();
    QVERIFY(waitPlaying(window));
    // The operator logs in only after playback has begun, because a user without the playback
    // right would already be refused at the search.
    loginOperator();
    QSignalSpy download(window, &Widget_Playback_Video::downloadRequested);
    // The slot itself checks, whatever the button shows.
    switch (button) {
    case Widget_Playback_Video::Capture: window->capture(); break;
    case Widget_Playback_Video::Record: window->record(); break;
    default: window->fileDownload(); break;
    }
    // The message is put together from a start, the channel number and an ending that differs for
    // each button. The channel with index 7 is shown to the user as number 8.
    QCOMPARE(toasts(), QStringList{languageText(1489) + QStringLiteral("8") + languageText(tail)});
    QVERIFY(!window->isRecording());
    // The refusal comes before the window asks for a download, so the signal must not have been
    // sent at all.
    QCOMPARE(download.size(), 0);
    loginSuper();
    window->stop();
}

void TestPlaybackPage::soundExclusivity_data()
{
    QTest::addColumn<bool>("multi");
    QTest::newRow("one sound at a time") << false;
    QTest::newRow("gen/enablemultisound") << true;
}

void TestPlaybackPage::soundExclusivity()
{
    QFETCH(bool, multi);
    Settings::instance()->multipleSounds.setValue(multi);
    const QDate day = LastDay.addDays(-2);
    Widget_Playback *p = pageWithDay({rec0->channel(0), rec0->channel(1)}, day);
    Widget_Playback_Video *first = p->windows().at(0);
    Widget_Playback_Video *second = p->windows().at(1);
    QVERIFY(first->hasRecords() && second->hasRecords());
    first->play();
    second->play();
    QVERIFY(waitPlaying(first) && waitPlaying(second));
    // Switching the sound on also makes the window the current one, as the two index checks show.
    first->sound();
    QVERIFY(first->isSoundOn() && first->isSoundActive());
    QCOMPARE(p->currentIndex(), 0);
    second->sound();
    QCOMPARE(p->currentIndex(), 1);
    QVERIFY(second->isSoundActive());
    // The two states are kept apart: a window stays switched on while another one has the sound,
    // and only its active state is lost. With several sounds allowed it keeps both. This is what
    // lets the first window sound again when it is selected.
    QVERIFY(first->isSoundOn());
    QCOMPARE(first->isSoundActive(), multi);
    // Selecting the first again brings its sound back.
    first->setSelected(true);
    QVERIFY(first->isSoundActive());
    QCOMPARE(second->isSoundActive(), multi);
    QVERIFY(p->control(Widget_Playback::SoundButton)->isEnabled());
    p->stopPlayback();
    // Stopping also clears the switch itself, so no window starts with an old sound setting when
    // it plays next.
    QVERIFY(!first->isSoundOn() && !second->isSoundOn());
}

void TestPlaybackPage::volumePopupDrivesTheCurrentWindow()
{
    const QDate day = LastDay.addDays(-2);
    Widget_Playback *p = pageWithDay({rec0->channel(0)}, day);
    Widget_Playback_Video *window = p->windows().at(0);
    window->play();
    QVERIFY(waitPlaying(window));
    window->setSelected(true);
    // The popup's button has no window of its own: it acts on the page's current one, which is why
    // the window was selected before.
    p->control(Widget_Playback::VolumeButton)->click();
    QVERIFY(p->volumePopup()->isVisible());
    p->volumePopup()->audioButton()->click(); // shown as off: opens
    QVERIFY(window->isSoundOn());
    p->volumePopup()->audioButton()->click();
    QVERIFY(!window->isSoundOn());
    window->stop();
}

void TestPlaybackPage::passwordChangeBeforeTheSearch_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("toast");
    QTest::newRow("changed") << true << 1109;
    QTest::newRow("cancelled") << false << 1110;
}

void TestPlaybackPage::passwordChangeBeforeTheSearch()
{
    QFETCH(bool, accept);
    QFETCH(int, toast);
    // Must be set before the channels are chosen, since that choice already asks for the password.
    rec0->device.askNewPassword = true;
    QString content;
    // The hook answers in place of the modal dialog, which would otherwise wait for a user. It
    // notes the class of the content, so the test can tell that the right dialog was asked for.
    Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
        content = QLatin1String(dialog->contentWidget()->metaObject()->className());
        if (!accept)
            return int(RESULT_CANCEL);
        // The accepted answer is given as the dialog gives it, through its signal with a copy of
        // the device. No password is really changed here; the next test takes the whole way.
        auto *copy = new LUDevice(rec0->device);
        emit static_cast<Widget_ChangePwd *>(dialog->contentWidget())
            ->doneRequest(RESULT_ACCEPTED, copy);
        return int(RESULT_ACCEPTED);
    });
    Widget_Playback *p = pageWithDay({rec0->channel(0)}, LastDay.addDays(-2));
    // Checking the channel runs the month search, which asks first; the
    // day search asks again.
    QCOMPARE(content, QStringLiteral("Widget_ChangePwd"));
    // One toast comes from the month search and one from the day search, so the same text is
    // expected twice.
    QCOMPARE(toasts(), QStringList(2, languageText(toast)));
    // Neither answer lets the search go on: the row stays empty even after an accepted change, and
    // the button is free for another try.
    QCOMPARE(p->ruler()->recordCount(0), 0);
    QVERIFY(p->searchButton()->isEnabled());
}

// The page hands the dialog's changed copy to the devices model: the stored
// device takes the new password, and no log line or table row shows it.
void TestPlaybackPage::acceptedPasswordReachesTheStoredDevice()
{
    const QString password = QStringLiteral("739215");
    auto *devices = new LUDevicesModel(this);
    // The page reaches the devices model through this slot. The guard below empties it again
    // before the model is deleted.
    ServiceSlot<LUDevicesModel>::instance = devices;
    auto *stored = new LUDevice;
    stored->Name = QStringLiteral("rec0");
    stored->Address = QStringLiteral("127.0.0.1");
    stored->Port = devsim.port(QStringLiteral("rec0"));
    stored->User = QStringLiteral("admin");
    stored->Password = FleetPassword;
    stored->ChannelNum = 8;
    QCOMPARE(devices->addDevice(stored, false), 0);
    // The page's device is the stored one, as in the client.
    const qint64 ownId = rec0->device.ID;
    // The new password is carried to the stored device by its ID, so the page's device takes that
    // ID for the length of the test.
    rec0->device.ID = stored->ID;
    const QJsonObject reset{
        {"cmd", "password"}, {"device", "rec0"}, {"user", "admin"}, {"password", FleetPassword}};
    // Runs on every way out, a failed check included. The emulator's device gets its old password
    // back, because the other tests still log in to rec0 with that one.
    auto restore = qScopeGuard([&] {
        rec0->device.ID = ownId;
        ServiceSlot<LUDevicesModel>::instance = nullptr;
        delete devices;
        devsim.ok(reset);
    });

    rec0->device.askNewPassword = true;
    int asked = 0;
    // Only the first password dialog is filled in. Later ones are cancelled, as is any dialog with
    // other content, so the change happens once although both searches may ask.
    Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
        auto *content = qobject_cast<Widget_ChangePwd *>(dialog->contentWidget());
        if (!content || asked++ > 0)
            return int(RESULT_CANCEL);
        content->newPasswordEdit()->setText(password);
        content->confirmPasswordEdit()->setText(password);
        content->OnModifyPwd();
        return int(RESULT_ACCEPTED);
    });
    QStringList logged;
    capturedLog = &logged;
    // The handler is in place only for the searches and goes back before the first check. A failed
    // check returns at once and would otherwise leave the handler writing to a list that no longer
    // exists.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    pageWithDay({rec0->channel(0)}, LastDay.addDays(-2));
    qInstallMessageHandler(previous);
    capturedLog = nullptr;

    QVERIFY(asked > 0);
    // The test looks for the toast among others, because the second question may be cancelled and
    // leave its own message.
    QVERIFY2(toasts().contains(languageText(1109)), qPrintable(toasts().join(QLatin1Char('|'))));
    QCOMPARE(devices->deviceById(stored->ID)->Password, password);
    bool reloaded = false;
    // Reads the devices from the table afresh, to show that the password was stored and not just
    // changed in memory. The loaded rows belong to the caller, so each one is deleted here.
    for (LUDevice *row : DeviceTable().loadDevices()) {
        if (row->ID == stored->ID) {
            QCOMPARE(row->Password, password);
            reloaded = true;
        }
        delete row;
    }
    QVERIFY(reloaded);
    for (const QString &line : std::as_const(logged))
        QVERIFY2(!line.contains(password), qPrintable(line));
    // The stored password reads back correctly above, and yet its plain text must not appear in
    // the database.
    QVERIFY(!snapshot(installClientDatabase()).contains(password));
}

// --- The device side --------------------------------------------------------

void TestPlaybackPage::deviceStoppedMidPlayback()
{
    const QDate day = dayWithRecords(QStringLiteral("rec2"), 0);
    Widget_Playback *p = pageWithDay({rec2->channel(0)}, day);
    Widget_Playback_Video *window = p->windows().at(0);
    window->play();
    QVERIFY(waitPlaying(window));
    QVERIFY(devsim.ok({{"cmd", "stop"}, {"device", "rec2"}}));
    // The stream ends without its data: the window stops, keeps its channel.
    QTRY_VERIFY_WITH_TIMEOUT(!window->playObject(), 30000);
    QCOMPARE(window->channel(), rec2->channel(0));
    QVERIFY(devsim.ok({{"cmd", "start"}, {"device", "rec2"}}));
    // The test waits until the device is connected again, so that the tests after it do not find
    // rec2 gone.
    QTRY_VERIFY_WITH_TIMEOUT(rec2->login->receiver.count(ConnectStatusEventType) > 1, 15000);
}

void TestPlaybackPage::playNotice306StopsEveryWindow_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::newRow("windows playing alone") << false;
    QTest::newRow("a synchronous group") << true;
}

void TestPlaybackPage::playNotice306StopsEveryWindow()
{
    QFETCH(bool, synchronous);
    const QDate day = LastDay.addDays(-2);
    Widget_Playback *p = pageWithDay({rec0->channel(0), rec0->channel(1)}, day);
    if (synchronous) {
        // The mode is chosen before anything plays, since the box is disabled during playback.
        p->synchronousBox()->setChecked(true);
        p->play();
        QVERIFY(p->isSyncMode());
    } else {
        p->windows().at(0)->play();
        p->windows().at(1)->play();
    }
    QVERIFY(p->isPlaying());
    // Stopping the players may outlast the toast's seconds on a starved
    // machine: the toast is looked for as it was shown.
    testsupport::ToastLog shown;
    // The notice is posted to window 0 alone, and still every window has to stop. The event queue
    // takes over the event and deletes it, and it is handled only once the loop runs, hence the
    // wait that follows.
    QCoreApplication::postEvent(p->windows().at(0), new QConnectEvent(PlayStatusEventType, 306, 0));
    QTRY_VERIFY(!p->isPlaying());
    QVERIFY2(shown.texts().contains(languageText(1171)), qPrintable(shown.texts().join(" | ")));
    QCOMPARE(p->windows().at(1)->channel(), rec0->channel(1));
}

// The page's own buttons steer the group: one player for both windows, the
// buttons a mode allows, the speed label, and stop keeps the channels.
void TestPlaybackPage::pageButtonsDriveTheGroup()
{
    using namespace PlaybackSpeed;
    const QDate day = LastDay.addDays(-2);
    Widget_Playback *p = pageWithDay({rec0->channel(0), rec0->channel(1)}, day);
    QVERIFY(p->ruler()->recordCount(0) > 0 && p->ruler()->recordCount(1) > 0);
    p->synchronousBox()->setChecked(true);
    // Ticking the box only prepares the group; nothing plays until the play button is pressed.
    QVERIFY(!p->isPlaying());

    struct Step
    {
        Widget_Playback::Control button;
        int mode;
    };
    // One walk through the speeds: two steps forward give x 2 and x 4, and going back gives x 2,
    // then 1/2 and 1/4. Back skips normal speed, just as the windows' own buttons do. Each entry
    // depends on the mode the one before it left, so the order matters.
    const Step steps[] = {
        {Widget_Playback::Play, Play},         {Widget_Playback::Pause, Pause},
        {Widget_Playback::Play, Play},         {Widget_Playback::Forward, Fast2},
        {Widget_Playback::Forward, Fast2 + 1}, {Widget_Playback::Back, Fast2},
        {Widget_Playback::Back, Slow2},        {Widget_Playback::Back, Slow2 + 1},
        {Widget_Playback::Play, Play},         {Widget_Playback::Stop, Stopped},
    };
    for (const Step &step : steps) {
        const QByteArray where = QByteArray::number(int(step.button)) + " -> "
                                 + QByteArray::number(step.mode);
        p->control(step.button)->click();
        QVERIFY2(p->isPlaying() == (step.mode != Stopped), where);
        // Play is offered in every mode but Play itself, fast and slow included, because there it
        // leads back to normal speed. Pause is offered whenever something plays that is not paused
        // yet.
        QVERIFY2(p->control(Widget_Playback::Play)->isEnabled() == (step.mode != Play), where);
        QVERIFY2(p->control(Widget_Playback::Pause)->isEnabled()
                     == (step.mode != Pause && step.mode != Stopped),
                 where);
        if (step.mode != Stopped)
            QCOMPARE(p->speedLabel()->text(), speedText(step.mode));
        if (step.button == Widget_Playback::Play && step.mode == Play) {
            // Both windows are members of the one group player.
            QVERIFY2(p->windows().at(0)->playObject(), where);
            QVERIFY2(p->windows().at(1)->playObject(), where);
        }
    }
    QVERIFY(!p->windows().at(0)->playObject());
    QCOMPARE(p->windows().at(0)->channel(), rec0->channel(0));
    QCOMPARE(p->windows().at(1)->channel(), rec0->channel(1));
}

void TestPlaybackPage::removedChannelStopsItsWindow()
{
    const QDate day = LastDay.addDays(-2);
    Widget_Playback *p = pageWithDay({rec0->channel(0), rec0->channel(1)}, day);
    p->windows().at(0)->play();
    p->windows().at(1)->play();
    // The channel is closed through the hub and not through the page, and the effect is checked
    // with no wait: only the window of that channel stops.
    hub->closeChannel(rec0->channel(1));
    QVERIFY(p->windows().at(0)->playObject());
    QVERIFY(!p->windows().at(1)->playObject());
    // Unlike a stop or the end of the data, a removed channel leaves its window altogether, and
    // its records vanish from the ruler row.
    QCOMPARE(p->windows().at(1)->channel(), nullptr);
    QCOMPARE(p->ruler()->recordCount(1), 0);
    p->stopPlayback();
}

OCELLUS_TEST_MAIN(TestPlaybackPage)

#include "tst_playbackpage.moc"
