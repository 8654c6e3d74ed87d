// Sequence switching of live-view pages: the own countdown of one page,
// following the global countdown of the distributor with and without force
// sync, the settings it keeps, the first restore that reads them, stop-all,
// the controls of the following mode, and the menu's life with its page.
// The countdowns are stepped by hand on a clock whose timers never fire by
// themselves; one test lets them run on a fast clock.

#include "liveview/screenswitchctrlmenu.h"

#include "core/languagetable.h"
#include "core/serviceslot.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "distributor/devmsgdistributor.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Timers started on it are active but never fire: the test steps them.
class SteppedClock : public LUClock
{
public:
    // A day in milliseconds, 86,400,000, which still fits an int. It is far longer than a test
    // lasts, and globalTimerActive() also uses the value to tell the distributor's countdown timer
    // from its other timers.
    static constexpr int Interval = 24 * 3600 * 1000;
    int timerInterval(qint64) const override { return Interval; }
};

// One second of wall time passes in a millisecond.
class FastClock : public LUClock
{
public:
    // The floor of 1 matters for wall times under a second: 500 / 1000 is 0 in integer division,
    // and a QTimer with interval 0 fires on each pass of the event loop. A 1000 ms tick becomes 1
    // ms, so a 20 s countdown takes about 20 ms.
    int timerInterval(qint64 wallMs) const override { return int(qMax<qint64>(1, wallMs / 1000)); }
};

QString remainingText(int seconds)
{
    return languageText(702).arg(seconds);
}

// A live-view page as far as the menu sees it: the host widget, the steps
// it is asked for and the texts for its remaining-ticks label.
struct Page
{
    // Members are initialised in the order of their declaration, so host exists before the menu
    // takes it as parent, and the menu exists before the spies connect to it. Keep host first and
    // the spies last when adding members.
    Page()
        : menu(new ScreenSwitchCtrlMenu(&host)),
          switches(menu, &ScreenSwitchCtrlMenu::autoSwitchScreenRequest),
          texts(menu, &ScreenSwitchCtrlMenu::updateRemainTicksRequest)
    {
    }

    // The own countdown's timer fires once.
    void stepOwn()
    {
        // A failing QVERIFY returns from this helper, not from the test that called it: the step
        // is skipped, the test is marked as failed and its remaining lines still run.
        QVERIFY(menu->ownTimer()->isActive());
        menu->processSoleScreenSwitch();
    }
    // Returns the texts sent since the last call and empties the spy, so each comparison covers
    // just the steps between two calls. Call it once beforehand to drop texts from the setup.
    QStringList takeTexts()
    {
        QStringList out;
        for (const QList<QVariant> &args : std::as_const(texts))
            out << args.at(0).toString();
        texts.clear();
        return out;
    }
    // The interval is a slider position, not seconds: 2 means 40 s. The mode comes first because a
    // following page has its apply button disabled, and click() on a disabled button does nothing.
    void startOwn(int interval)
    {
        menu->independentButton()->click();
        menu->soleSlider()->setValue(interval);
        menu->soleApplyButton()->click();
    }
    void follow() { menu->syncWithGlobalButton()->click(); }

    QWidget host;
    // Not deleted here: the menu is a child of host and goes when host is destroyed.
    ScreenSwitchCtrlMenu *menu;
    QSignalSpy switches;
    QSignalSpy texts;
};

// A value as the settings file on the disk holds it.
QVariant stored(const char *key)
{
    // QSettings may hold written values back in memory, so they are synced before the file is
    // opened by name. A key that is absent gives an invalid QVariant, which reads as 0 or false.
    syncAppSettings();
    return QSettings(appSettingsFileName(), QSettings::IniFormat).value(QLatin1String(key));
}

} // namespace

// Each test runs against a fresh distributor, reset shared menu values and cleared settings keys,
// all prepared in init(). Tests build their pages as locals, so the pages are gone before
// cleanup() takes the distributor away.
class TestScreenSwitchMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void ownCountdown_data();
    void ownCountdown();
    void ownStartAndStopButtons();
    void followingPageStepsWithGlobal();
    void globalStartReachesEveryPage_data();
    void globalStartReachesEveryPage();
    void globalSettingsWritten();
    void firstRestoreReadsSettings_data();
    void firstRestoreReadsSettings();
    void laterRestoreKeepsRunningGlobal();
    void restoreIndependentRunning();
    void stopAllStopsBoth();
    void followingDisablesOwnControls();
    void showRefreshesFromSharedValues();
    void menuGoesWithItsPage();
    void countdownsRunOnTheClock();

private:
    bool globalTimerActive() const;
    void stepGlobal();

    // Owned here; the service slot holds a plain pointer to it between init() and cleanup().
    std::unique_ptr<DevMsgDistributor> m_hub;
    SteppedClock m_clock;
};

void TestScreenSwitchMenu::initTestCase()
{
    ClientDb::setUp();
}

void TestScreenSwitchMenu::cleanupTestCase()
{
    // The installed clock is a member of this object, so the global pointer is dropped before the
    // object dies.
    LUClock::setInstance(nullptr);
}

void TestScreenSwitchMenu::init()
{
    // Installed before the distributor is built, so that whatever timers it starts take their
    // interval from the stepped clock.
    LUClock::setInstance(&m_clock);
    // Earlier tests write these keys, for example position 4 with force sync. Left in place they
    // would be read by the next first restore, and the "nothing stored" row would find a value.
    for (const char *key : {"screenAutoSwitch/interval", "screenAutoSwitch/forceSync",
                            "screenAutoSwitch/isOn"})
        appSettings()->remove(QLatin1String(key));
    // The global interval, force sync and on state are shared by all menus and outlive any page.
    // After the reset globalInterval() is 0 and the next restoreStatus() counts as the first one
    // again.
    ScreenSwitchCtrlMenu::resetShared();
    m_hub = std::make_unique<DevMsgDistributor>();
    ServiceSlot<DevMsgDistributor>::instance = m_hub.get();
}

void TestScreenSwitchMenu::cleanup()
{
    // The slot is emptied before the distributor is destroyed, so it does not point to a dead
    // object.
    ServiceSlot<DevMsgDistributor>::instance = nullptr;
    m_hub.reset();
    // Puts the member clock back after a test that installed a local one, which no longer exists
    // at this point.
    LUClock::setInstance(&m_clock);
}

// The distributor's timers are searched by interval, since it may own others that have nothing to
// do with switching. This works under SteppedClock alone; with FastClock the intervals differ and
// the result would be false.
bool TestScreenSwitchMenu::globalTimerActive() const
{
    for (const QTimer *timer : m_hub->findChildren<QTimer *>())
        if (timer->interval() == SteppedClock::Interval && timer->isActive())
            return true;
    return false;
}

void TestScreenSwitchMenu::stepGlobal()
{
    QVERIFY(globalTimerActive());
    m_hub->processScreenSwitch();
}

void TestScreenSwitchMenu::ownCountdown_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("seconds");
    // Positions 1 to 5 are valid. Anything outside falls back to position 1, hence the 20 s
    // expected for 0, 6 and -4.
    QTest::newRow("position 1 is 20 s") << 1 << 20;
    QTest::newRow("position 2 is 40 s") << 2 << 40;
    QTest::newRow("position 3 is 1 min") << 3 << 60;
    QTest::newRow("position 4 is 3 min") << 4 << 180;
    QTest::newRow("position 5 is 5 min") << 5 << 300;
    QTest::newRow("saved position 0 reads as 1") << 0 << 20;
    QTest::newRow("saved position 6 reads as 1") << 6 << 20;
    QTest::newRow("saved negative position reads as 1") << -4 << 20;
}

// The label counts period - 1 down to 0, the page switches at 0, and the
// next interval starts full again.
void TestScreenSwitchMenu::ownCountdown()
{
    QFETCH(int, interval);
    QFETCH(int, seconds);
    Page page;
    // The arguments are the position, the independent flag and the running flag. Restoring as
    // running starts the countdown without touching the slider, so out-of-range positions reach
    // the menu as saved.
    page.menu->restoreStatus(interval, true, true);

    QStringList expected;
    // One text per step: 20 s gives 19 down to 0, which is 20 texts. As no texts are dropped
    // beforehand, the comparison also shows that restoring sends none itself.
    for (int n = seconds - 1; n >= 0; --n)
        expected << remainingText(n);
    for (int i = 0; i < seconds; ++i) {
        page.stepOwn();
        // The switch comes with the step that shows 0, so for 20 s the count stays 0 up to i = 18
        // and becomes 1 at i = 19.
        QCOMPARE(page.switches.size(), i == seconds - 1 ? 1 : 0);
    }
    QCOMPARE(page.takeTexts(), expected);
    page.stepOwn();
    QCOMPARE(page.takeTexts(), QStringList{remainingText(seconds - 1)});
    QCOMPARE(page.switches.size(), 1);
    // A period of 20 s occurs just in the rows with position 1 or a fallback to it, so those must
    // report 1; the others report the position they were given.
    QCOMPARE(page.menu->status().interval, seconds == 20 ? 1 : interval);
}

void TestScreenSwitchMenu::ownStartAndStopButtons()
{
    Page page;
    QVERIFY(!page.menu->soleStopButton()->isEnabled());
    page.startOwn(2);
    QVERIFY(page.menu->isRunning());
    // Text 701 is shown on the apply button while a countdown runs, text 697 while it is stopped.
    QCOMPARE(page.menu->soleApplyButton()->text(), languageText(701));
    QVERIFY(page.menu->soleStopButton()->isEnabled());
    page.stepOwn();
    QCOMPARE(page.takeTexts(), QStringList{remainingText(39)});

    // Start while running begins the new interval from full.
    page.menu->soleSlider()->setValue(1);
    page.menu->soleApplyButton()->click();
    page.stepOwn();
    QCOMPARE(page.takeTexts(), QStringList{remainingText(19)});

    page.menu->soleStopButton()->click();
    QVERIFY(!page.menu->ownTimer()->isActive());
    // The empty text is what clears the page's label. Exactly one is expected for a stop.
    QCOMPARE(page.takeTexts(), QStringList{QString()});
    QCOMPARE(page.menu->soleApplyButton()->text(), languageText(697));
    QVERIFY(!page.menu->soleStopButton()->isEnabled());
    const auto saved = page.menu->status();
    QCOMPARE(saved.interval, 1);
    QVERIFY(saved.independent);
    QVERIFY(!saved.running);

    // A second stop finds nothing to stop and says nothing.
    page.menu->doSoleStopBtnClicked();
    // The slot is called directly because the stop button is disabled by now and would ignore a
    // click.
    QVERIFY(page.takeTexts().isEmpty());
}

// A following page shows the global countdown and steps with it; an
// independent one ignores both and keeps its own.
void TestScreenSwitchMenu::followingPageStepsWithGlobal()
{
    Page own;
    Page following;
    own.startOwn(1);
    following.follow();
    // Drops whatever the change of mode sent, so that the list below holds countdown texts alone.
    following.takeTexts();
    // Position 1 gives both pages the same 20 s period, so one expected list serves for both
    // although two separate timers are stepped.
    following.menu->globalSlider()->setValue(1);
    following.menu->globalApplyButton()->click();
    QVERIFY(following.menu->isIndependent() == false);
    QVERIFY(own.menu->isIndependent());

    for (int i = 0; i < 20; ++i) {
        stepGlobal();
        own.stepOwn();
    }
    QStringList expected;
    for (int n = 19; n >= 0; --n)
        expected << remainingText(n);
    QCOMPARE(following.takeTexts(), expected);
    QCOMPARE(own.takeTexts(), expected);
    QCOMPARE(following.switches.size(), 1);
    QCOMPARE(own.switches.size(), 1);

    // Once the global countdown stops, the following label is cleared and
    // the independent page runs on alone.
    following.menu->globalStopButton()->click();
    QCOMPARE(following.takeTexts(), QStringList{QString()});
    QVERIFY(own.takeTexts().isEmpty());
    // The 20 steps above ended a full interval, so the own countdown starts again at 19 and is not
    // affected by the global stop.
    own.stepOwn();
    QCOMPARE(own.takeTexts(), QStringList{remainingText(19)});
}

void TestScreenSwitchMenu::globalStartReachesEveryPage_data()
{
    QTest::addColumn<bool>("forceSync");
    QTest::newRow("without force sync independent pages keep their own") << false;
    QTest::newRow("force sync makes every page follow") << true;
}

void TestScreenSwitchMenu::globalStartReachesEveryPage()
{
    QFETCH(bool, forceSync);
    // Three starting states: independent with a countdown running, independent and idle as a new
    // page is, and following.
    Page running;
    Page stopped;
    Page following;
    running.startOwn(3);
    following.follow();

    following.menu->forceSyncBox()->setChecked(forceSync);
    following.menu->globalSlider()->setValue(2);
    following.menu->globalApplyButton()->click();
    QVERIFY(globalTimerActive());
    // No step has been taken yet, so the full 40 s of position 2 remain; the first stepGlobal()
    // brings it to 39.
    QCOMPARE(m_hub->switchRemain(), 40);

    QCOMPARE(running.menu->isIndependent(), !forceSync);
    QCOMPARE(running.menu->isRunning(), !forceSync);
    QCOMPARE(running.menu->ownTimer()->isActive(), !forceSync);
    QCOMPARE(stopped.menu->isIndependent(), !forceSync);
    QVERIFY(!following.menu->isIndependent());
    if (forceSync) {
        QVERIFY(running.menu->syncWithGlobalButton()->isChecked());
        // The page was started at position 3. Under force sync its own slider shows the global
        // position 2, and its apply button reads as running because the global countdown runs,
        // though its own timer is stopped.
        QCOMPARE(running.menu->soleSlider()->value(), 2);
        QCOMPARE(running.menu->soleApplyButton()->text(), languageText(701));
    }

    running.takeTexts();
    stopped.takeTexts();
    following.takeTexts();
    stepGlobal();
    const QStringList globalText{remainingText(39)};
    QCOMPARE(following.takeTexts(), globalText);
    // Without force sync this page sends nothing, since its own countdown is not stepped here.
    QCOMPARE(running.takeTexts(), forceSync ? globalText : QStringList());
    QCOMPARE(stopped.takeTexts(), forceSync ? globalText : QStringList());
}

void TestScreenSwitchMenu::globalSettingsWritten()
{
    Page page;
    page.menu->globalSlider()->setValue(4);
    page.menu->forceSyncBox()->setChecked(true);
    page.menu->globalApplyButton()->click();
    QCOMPARE(stored("screenAutoSwitch/interval").toInt(), 4);
    QCOMPARE(stored("screenAutoSwitch/forceSync").toBool(), true);
    QCOMPARE(stored("screenAutoSwitch/isOn").toBool(), true);
    QCOMPARE(page.menu->globalApplyButton()->text(), languageText(701));
    QVERIFY(page.menu->globalStopButton()->isEnabled());

    page.menu->globalStopButton()->click();
    QVERIFY(!globalTimerActive());
    QVERIFY(!ScreenSwitchCtrlMenu::globalOn());
    // Stopping changes just the on state in the file; interval and force sync stay for the next
    // start.
    QCOMPARE(stored("screenAutoSwitch/interval").toInt(), 4);
    QCOMPARE(stored("screenAutoSwitch/forceSync").toBool(), true);
    QCOMPARE(stored("screenAutoSwitch/isOn").toBool(), false);
    QCOMPARE(page.menu->globalApplyButton()->text(), languageText(697));
    QVERIFY(!page.menu->globalStopButton()->isEnabled());
}

void TestScreenSwitchMenu::firstRestoreReadsSettings_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("interval");
    QTest::newRow("on at 3 min starts the global countdown") << QVariant(4) << true << 4;
    QTest::newRow("off keeps it stopped") << QVariant(4) << false << 4;
    QTest::newRow("position 0 reads as 1") << QVariant(0) << true << 1;
    QTest::newRow("position 6 reads as 1") << QVariant(6) << true << 1;
    // A text that is no number converts to 0, which is out of range and therefore becomes 1.
    QTest::newRow("a text reads as 1") << QVariant(QStringLiteral("fast")) << true << 1;
    // An invalid QVariant makes the test leave the key out instead of storing an empty value.
    QTest::newRow("nothing stored reads as 1") << QVariant() << true << 1;
}

void TestScreenSwitchMenu::firstRestoreReadsSettings()
{
    QFETCH(QVariant, value);
    QFETCH(bool, on);
    QFETCH(int, interval);
    if (value.isValid())
        appSettings()->setValue("screenAutoSwitch/interval", value);
    appSettings()->setValue("screenAutoSwitch/isOn", on);
    appSettings()->setValue("screenAutoSwitch/forceSync", true);
    Page page;
    QCOMPARE(ScreenSwitchCtrlMenu::globalInterval(), 0); // not read before a restore
    // Attached before the restore, because the sync request is sent while restoreStatus() runs.
    QSignalSpy syncs(m_hub.get(), &DevMsgDistributor::syncAllScreenSwitchRequest);

    // The saved state asks for independent while the stored force sync is true, so the two
    // conflict on purpose.
    page.menu->restoreStatus(2, true, false);
    QCOMPARE(ScreenSwitchCtrlMenu::globalInterval(), interval);
    QVERIFY(ScreenSwitchCtrlMenu::globalForceSync());
    QCOMPARE(ScreenSwitchCtrlMenu::globalOn(), on);
    QCOMPARE(globalTimerActive(), on);
    QCOMPARE(syncs.size(), on ? 1 : 0);
    if (on)
        QCOMPARE(m_hub->switchRemain(), ScreenSwitchCtrlMenu::secondsOf(interval));
    QCOMPARE(page.menu->globalApplyButton()->text(), languageText(on ? 701 : 697));
    QCOMPARE(page.menu->globalStopButton()->isEnabled(), on);
    // The countdown's force sync reached the page before its own saved
    // state was applied: what the page saved wins.
    QVERIFY(page.menu->isIndependent());
    QVERIFY(page.menu->independentButton()->isChecked());
}

// The stored global switching starts at the first restore only; a page
// restored after a global start keeps the countdown under way.
void TestScreenSwitchMenu::laterRestoreKeepsRunningGlobal()
{
    appSettings()->setValue("screenAutoSwitch/interval", 5);
    appSettings()->setValue("screenAutoSwitch/isOn", true);
    Page first;
    first.menu->restoreStatus(1, false, false);
    stepGlobal();
    QCOMPARE(m_hub->switchRemain(), 299);
    Page second;
    second.menu->restoreStatus(1, false, false);
    // A restore that started the countdown again would show 300 here.
    QCOMPARE(m_hub->switchRemain(), 299);

    // Makes the shared values unread again, so this half has a global start by click before any
    // restore. The restore that follows must not take itself for the first one and start over: 19
    // remains, not 20.
    ScreenSwitchCtrlMenu::resetShared();
    Page started;
    started.menu->globalSlider()->setValue(1);
    started.menu->globalApplyButton()->click();
    stepGlobal();
    Page restored;
    restored.menu->restoreStatus(1, false, false);
    QCOMPARE(m_hub->switchRemain(), 19);
}

void TestScreenSwitchMenu::restoreIndependentRunning()
{
    Page page;
    page.menu->restoreStatus(2, true, true);
    QVERIFY(page.menu->independentButton()->isChecked());
    QCOMPARE(page.menu->soleApplyButton()->text(), languageText(701));
    QVERIFY(page.menu->soleStopButton()->isEnabled());
    page.stepOwn();
    QCOMPARE(page.takeTexts(), QStringList{remainingText(39)});

    // A following page has no countdown of its own to restore.
    Page following;
    // The running flag is passed as true but dropped, because it applies to independent pages; the
    // position 3 is still kept for saving.
    following.menu->restoreStatus(3, false, true);
    QVERIFY(!following.menu->ownTimer()->isActive());
    const auto saved = following.menu->status();
    QCOMPARE(saved.interval, 3);
    QVERIFY(!saved.independent);
    QVERIFY(!saved.running);
}

void TestScreenSwitchMenu::stopAllStopsBoth()
{
    Page own;
    Page following;
    own.startOwn(1);
    following.follow();
    own.menu->globalApplyButton()->click();
    own.takeTexts();
    following.takeTexts();

    own.menu->stopAll();
    QVERIFY(!own.menu->ownTimer()->isActive());
    QVERIFY(!own.menu->isRunning());
    QVERIFY(!globalTimerActive());
    QVERIFY(!ScreenSwitchCtrlMenu::globalOn());
    QCOMPARE(stored("screenAutoSwitch/isOn").toBool(), false);
    // Two countdowns stop, yet this page gets a single empty text: it is independent, so the
    // global stop does not clear its label a second time.
    QCOMPARE(own.takeTexts(), QStringList{QString()});
    QCOMPARE(following.takeTexts(), QStringList{QString()});

    // With nothing running a stop-all changes nothing, not even the file.
    appSettings()->setValue("screenAutoSwitch/interval", 3);
    following.menu->stopAll();
    QCOMPARE(stored("screenAutoSwitch/interval").toInt(), 3);
    QVERIFY(following.takeTexts().isEmpty());
}

// In the following mode the own slider and buttons are disabled; back to
// independent, stop stays disabled while nothing runs.
void TestScreenSwitchMenu::followingDisablesOwnControls()
{
    Page page;
    page.startOwn(1);
    page.follow();
    QVERIFY(!page.menu->isRunning());
    QVERIFY(!page.menu->ownTimer()->isActive());
    QVERIFY(!page.menu->soleSlider()->isEnabled());
    QVERIFY(!page.menu->soleApplyButton()->isEnabled());
    QVERIFY(!page.menu->soleStopButton()->isEnabled());
    // Just the last text is checked: however many the change of mode sends, the label must end up
    // cleared.
    QCOMPARE(page.takeTexts().last(), QString());

    page.menu->independentButton()->click();
    QVERIFY(page.menu->soleSlider()->isEnabled());
    QVERIFY(page.menu->soleApplyButton()->isEnabled());
    QVERIFY(!page.menu->soleStopButton()->isEnabled());
    QVERIFY(!page.menu->isRunning()); // the user starts it again
    QCOMPARE(page.menu->soleApplyButton()->text(), languageText(697));
}

void TestScreenSwitchMenu::showRefreshesFromSharedValues()
{
    Page starter;
    Page following;
    following.follow();
    starter.menu->globalSlider()->setValue(3);
    starter.menu->forceSyncBox()->setChecked(false);
    starter.menu->globalApplyButton()->click();
    Page other;
    // This page appears after the global start and its global slider is not touched, so the
    // position 3 seen below can come from the shared values alone.
    other.menu->restoreStatus(5, true, false);

    other.menu->show();
    QCOMPARE(other.menu->globalSlider()->value(), 3);
    QCOMPARE(other.menu->globalApplyButton()->text(), languageText(701));
    QVERIFY(other.menu->globalStopButton()->isEnabled());
    QCOMPARE(other.menu->soleSlider()->value(), 5);
    QVERIFY(other.menu->independentButton()->isChecked());
    other.menu->hide();

    following.menu->show();
    // In following mode the own slider mirrors the global position, disabled; the independent page
    // above kept its own 5.
    QCOMPARE(following.menu->soleSlider()->value(), 3);
    QVERIFY(!following.menu->soleSlider()->isEnabled());
    following.menu->hide();

    // Stopped from another page while this menu is hidden, so the next show has to pick up the new
    // state.
    starter.menu->globalStopButton()->click();
    following.menu->show();
    QCOMPARE(following.menu->soleApplyButton()->text(), languageText(697));
    QCOMPARE(following.menu->globalApplyButton()->text(), languageText(697));
    QVERIFY(!following.menu->globalStopButton()->isEnabled());
    following.menu->hide();
}

void TestScreenSwitchMenu::menuGoesWithItsPage()
{
    // Held on the heap so that the page can be destroyed in the middle of the test while the
    // global countdown is still running.
    auto page = std::make_unique<Page>();
    QPointer<ScreenSwitchCtrlMenu> menu = page->menu;
    menu->globalApplyButton()->click();
    page->menu->show();
    QVERIFY(menu->isWindow()); // a popup of its own, owned by the page
    page.reset();
    QVERIFY(menu.isNull());
    stepGlobal(); // the distributor's steps reach no dead menu
    // The menu that started the countdown is gone, so it is stopped at the distributor itself.
    m_hub->stopScreenSwitch();
}

void TestScreenSwitchMenu::countdownsRunOnTheClock()
{
    // Declared before the pages, so it is destroyed after them and their timers.
    FastClock fast;
    LUClock::setInstance(&fast);
    Page own;
    Page following;
    own.startOwn(1);
    following.follow();
    following.menu->globalApplyButton()->click();
    // Two switches show that a countdown starts its next interval by itself. At 1 ms per tick the
    // own page needs about 40 ms for them; the 20 s limit is slack for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(own.switches.size() >= 2 && following.switches.size() >= 2, true,
                              20000);
    // Stops the own and the global countdown in one call, before the local clock and pages go
    // away.
    own.menu->stopAll();
}

OCELLUS_TEST_MAIN(TestScreenSwitchMenu)
#include "tst_screenswitchmenu.moc"
