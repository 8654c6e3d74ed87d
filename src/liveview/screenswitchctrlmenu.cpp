/*
 * Asks for the next screen at a fixed interval, timed either by the page's own QTimer or by a
 * global countdown that the distributor runs. Each menu holds its page's interval, mode and
 * running flag; the global interval and flags are shared by all menus through s_shared and written
 * to the settings. Both countdowns end in the same two signals, one with the remaining time as
 * text and one asking for the switch, so a receiver need not know which is at work. The first
 * restoreStatus() loads the shared values, unless a global start has set them before.
 */
#include "screenswitchctrlmenu.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "distributor/devmsgdistributor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int TickMs = 1000;
// Indexed by interval minus one, in step with the two text tables below, so all three need an
// entry for each interval up to MaxInterval. Interval 3 is index 2, that is 60 seconds.
constexpr int IntervalSeconds[] = {20, 40, 60, 180, 300};
constexpr int IntervalTexts[] = {1508, 1510, 1512, 1514, 1515};
constexpr const char *IntervalFormTexts[] = {"20s", "40s", "1min", "3min", "5min"};

constexpr int TextStart = 697;
constexpr int TextStop = 698;
constexpr int TextRunning = 701;
constexpr int TextRemaining = 702;

// Shared by every menu of the process; GUI thread only.
struct Shared
{
    // 0 is not a usable interval; it stands until the settings are loaded or a global start is
    // made, and readers pass it through validInterval().
    int interval = 0;
    bool forceSync = false;
    bool on = false;
    // Lets only the first restore of the process read the settings and resume a saved global
    // countdown.
    bool loaded = false;
};
Shared s_shared;

// A value above MaxInterval becomes MinInterval too, not the nearest bound. Values from settings
// or a saved status have to pass here before they index the tables.
int validInterval(int interval)
{
    return interval >= ScreenSwitchCtrlMenu::MinInterval
                   && interval <= ScreenSwitchCtrlMenu::MaxInterval
               ? interval
               : ScreenSwitchCtrlMenu::MinInterval;
}

QString remainingText(int seconds)
{
    return languageText(TextRemaining).arg(seconds);
}

// The texts are white on the sliders' dark ground, so the whole panel is
// dark: on the application's light grey they could not be read.
const char *const StyleSheet =
    "QFrame#screenSwitchCtrlMenu{background-color:#3a4048;}"
    "QLabel{color:white;}"
    "QTabWidget::pane{border:none;}"
    "QTabBar::tab{background:#4a515a;color:#d8dce0;padding:4px 10px;}"
    "QTabBar::tab:selected{background:#5d6874;color:white;}"
    "QSlider::groove:horizontal{background:#5a5a5a;height:4px;}"
    "QSlider::handle:horizontal{background:#9a9a9a;width:10px;margin:-5px 0;}"
    "QSlider{background:#2b2b2b;}"
    "QRadioButton,QCheckBox{color:white;}"
    "QRadioButton:disabled,QCheckBox:disabled,QSlider:disabled{color:#8a9099;}"
    // The style's own marks take the white text colour and vanish in their
    // white boxes: the marks are drawn here.
    "QRadioButton::indicator,QCheckBox::indicator{width:12px;height:12px;"
    "border:1px solid #c8ccd0;background:#2b2f34;}"
    "QRadioButton::indicator{border-radius:7px;}"
    "QRadioButton::indicator:checked{background:qradialgradient(cx:0.5,cy:0.5,radius:0.5,"
    "fx:0.5,fy:0.5,stop:0 white,stop:0.5 white,stop:0.6 #2b2f34);}"
    "QCheckBox::indicator:checked{background:#d8dce0;border-color:white;}";

QSlider *makeSlider(QWidget *parent, const char *name)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(ScreenSwitchCtrlMenu::MinInterval, ScreenSwitchCtrlMenu::MaxInterval);
    slider->setPageStep(1);
    // With tracking off the slider's value changes when the handle is released, so the start slots
    // read a settled position.
    slider->setTracking(false);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(1);
    return slider;
}

// The start and stop buttons at the foot of a tab.
void addButtons(QVBoxLayout *column, QWidget *page, const char *applyName, QPushButton **apply,
                const char *stopName, QPushButton **stop)
{
    auto *row = new QHBoxLayout;
    // Each pair ties an object name to the caller's pointer, through which the new button is
    // handed back. The buttons get their captions later, in setTexts().
    for (auto [name, button] : {std::pair{applyName, apply}, std::pair{stopName, stop}}) {
        *button = new QPushButton(page);
        (*button)->setObjectName(QLatin1String(name));
        row->addWidget(*button);
    }
    column->addLayout(row);
}

// "Switch Interval :", the five interval names over the slider, the slider.
void addIntervalRows(QVBoxLayout *column, QWidget *page, QSlider *slider)
{
    auto *caption = new QLabel(languageText(696), page);
    column->addWidget(caption);
    auto *names = new QHBoxLayout;
    for (int i = 0; i < ScreenSwitchCtrlMenu::MaxInterval; ++i) {
        const QString text = languageText(IntervalTexts[i]);
        // An empty language text is replaced by the built-in short form, so that no interval goes
        // without a name.
        auto *label = new QLabel(text.isEmpty() ? QLatin1String(IntervalFormTexts[i]) : text, page);
        label->setAlignment(Qt::AlignCenter);
        names->addWidget(label);
    }
    column->addLayout(names);
    column->addWidget(slider);
}

} // namespace

ScreenSwitchCtrlMenu::ScreenSwitchCtrlMenu(QWidget *parent)
    : QFrame(parent), m_distributor(Service::getDevMsgDistributor()), m_timer(new QTimer(this))
{
    // The order counts: buildForm() creates the widgets that setTexts() fills and the connections
    // below need. The two mode slots are connected after the form is built, so the initial check
    // of the independent button does not run setIndependent().
    buildForm();
    setTexts();
    connectDistributor();
    connect(m_timer, &QTimer::timeout, this, &ScreenSwitchCtrlMenu::processSoleScreenSwitch);
    connect(m_soleApply, &QPushButton::clicked, this, &ScreenSwitchCtrlMenu::doSoleApplyBtnClicked);
    connect(m_globalApply, &QPushButton::clicked, this,
            &ScreenSwitchCtrlMenu::doGlobalApplyBtnClicked);
    connect(m_soleStop, &QPushButton::clicked, this, &ScreenSwitchCtrlMenu::doSoleStopBtnClicked);
    connect(m_globalStop, &QPushButton::clicked, this,
            &ScreenSwitchCtrlMenu::doGlobalStopBtnClicked);
    connect(m_soleSyncGlobal, &QRadioButton::toggled, this,
            &ScreenSwitchCtrlMenu::setSyncWithGlobal);
    connect(m_soleIndependent, &QRadioButton::toggled, this, &ScreenSwitchCtrlMenu::setIndependent);
    // A popup with a parent is still a window of its own; the parent only
    // ends its life.
    setWindowFlags(Qt::Popup);
}

ScreenSwitchCtrlMenu::~ScreenSwitchCtrlMenu() = default;

void ScreenSwitchCtrlMenu::buildForm()
{
    setObjectName(QStringLiteral("screenSwitchCtrlMenu"));
    resize(331, 239);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setStyleSheet(QLatin1String(StyleSheet));

    auto *column = new QVBoxLayout(this);
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSize(11);
    m_title->setFont(bold);
    column->addWidget(m_title);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("screenSwitchMenuTabWidget"));
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setTabShape(QTabWidget::Rounded);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabsClosable(false);
    m_tabs->tabBar()->setObjectName(QStringLiteral("screenSwitchMenuTabBar"));
    m_tabs->tabBar()->setDrawBase(false);
    column->addWidget(m_tabs);

    // Created without a parent; addTab() hands the page to the tab widget, which then owns it.
    auto *sole = new QWidget;
    sole->setObjectName(QStringLiteral("mSoleSwitchPage"));
    auto *soleColumn = new QVBoxLayout(sole);
    auto *modes = new QHBoxLayout;
    // The two radio buttons share a parent, so Qt makes them exclusive: checking one unchecks the
    // other and both emit toggled(). The mode slots therefore ignore a call with false.
    m_soleIndependent = new QRadioButton(sole);
    m_soleIndependent->setObjectName(QStringLiteral("mSoleIndependent"));
    m_soleSyncGlobal = new QRadioButton(sole);
    m_soleSyncGlobal->setObjectName(QStringLiteral("mSoleSyncGlobal"));
    m_soleIndependent->setChecked(true);
    modes->addWidget(m_soleIndependent);
    modes->addWidget(m_soleSyncGlobal);
    soleColumn->addLayout(modes);
    m_soleSlider = makeSlider(sole, "mSoleSlider");
    addIntervalRows(soleColumn, sole, m_soleSlider);
    addButtons(soleColumn, sole, "mSoleApply", &m_soleApply, "mSoleStop", &m_soleStop);
    m_tabs->addTab(sole, QString());

    auto *global = new QWidget;
    global->setObjectName(QStringLiteral("mGlobalSwitchPage"));
    auto *globalColumn = new QVBoxLayout(global);
    m_globalSlider = makeSlider(global, "mGlobalSlider");
    addIntervalRows(globalColumn, global, m_globalSlider);
    m_globalForceSync = new QCheckBox(global);
    m_globalForceSync->setObjectName(QStringLiteral("mGlobalForceSync"));
    globalColumn->addWidget(m_globalForceSync);
    addButtons(globalColumn, global, "mGlobalApply", &m_globalApply, "mGlobalStop", &m_globalStop);
    m_tabs->addTab(global, QString());
    m_tabs->setCurrentIndex(0);

    // Following the global switching leaves nothing of the page's own to set.
    for (QWidget *own : std::initializer_list<QWidget *>{m_soleSlider, m_soleApply, m_soleStop})
        connect(m_soleSyncGlobal, &QRadioButton::toggled, own, &QWidget::setDisabled);

    // Named for the application style sheet.
    m_soleSlider->setObjectName(QStringLiteral("screenSwitchSlider"));
    m_globalSlider->setObjectName(QStringLiteral("screenSwitchSlider"));
    m_soleIndependent->setObjectName(QStringLiteral("screenSwitchRadioBox"));
    m_soleSyncGlobal->setObjectName(QStringLiteral("screenSwitchRadioBox"));

    m_soleSlider->setValue(m_interval);
    m_soleStop->setEnabled(false);
    m_globalStop->setEnabled(false);
}

void ScreenSwitchCtrlMenu::setTexts()
{
    m_title->setText(languageText(692));
    m_tabs->setTabText(0, languageText(693));
    m_tabs->setTabText(1, languageText(699));
    m_soleIndependent->setText(languageText(694));
    m_soleSyncGlobal->setText(languageText(695));
    m_soleApply->setText(languageText(TextStart));
    m_globalApply->setText(languageText(TextStart));
    m_soleStop->setText(languageText(TextStop));
    m_globalStop->setText(languageText(TextStop));
    m_globalForceSync->setText(languageText(700));
}

void ScreenSwitchCtrlMenu::connectDistributor()
{
    // Without a distributor there is no global countdown, but the page's own timer still works;
    // the other uses of the pointer are guarded in the same way.
    if (!m_distributor)
        return;
    // Each menu connects to these signals, and its slots decide by the page's own mode whether to
    // react.
    connect(m_distributor, &DevMsgDistributor::multiScreenSwitchRequest, this,
            &ScreenSwitchCtrlMenu::processGlobalScreenSwitch);
    connect(m_distributor, &DevMsgDistributor::syncAllScreenSwitchRequest, this,
            &ScreenSwitchCtrlMenu::doSyncWithGlobal);
    connect(m_distributor, &DevMsgDistributor::screenSwitchRemainTick, this,
            &ScreenSwitchCtrlMenu::processGlobalRemainTicks);
}

// --- Shared values ---------------------------------------------------------

int ScreenSwitchCtrlMenu::secondsOf(int interval)
{
    // The check keeps the index inside the table: interval 2 gives 40 seconds, and 0 counts as
    // MinInterval.
    return IntervalSeconds[validInterval(interval) - 1];
}

int ScreenSwitchCtrlMenu::globalInterval()
{
    return s_shared.interval;
}

bool ScreenSwitchCtrlMenu::globalForceSync()
{
    return s_shared.forceSync;
}

bool ScreenSwitchCtrlMenu::globalOn()
{
    return s_shared.on;
}

void ScreenSwitchCtrlMenu::resetShared()
{
    // Clears loaded as well, so the next restoreStatus() reads the settings again. The distributor
    // and the stored settings are left as they are.
    s_shared = Shared();
}

void ScreenSwitchCtrlMenu::writeGlobalSettings()
{
    Settings *settings = Service::getSettings();
    settings->switchInterval.setValue(s_shared.interval);
    settings->switchForceSync.setValue(s_shared.forceSync);
    settings->switchOn.setValue(s_shared.on);
}

void ScreenSwitchCtrlMenu::loadGlobalSettings()
{
    const Settings *settings = Service::getSettings();
    s_shared.interval = validInterval(settings->switchInterval.value());
    s_shared.forceSync = settings->switchForceSync.value();
    s_shared.on = settings->switchOn.value();
    s_shared.loaded = true;
}

void ScreenSwitchCtrlMenu::startGlobalCountdown()
{
    // The distributor is given milliseconds: interval 4 is 180 seconds, so 180000.
    if (m_distributor)
        m_distributor->startScreenSwitch(secondsOf(s_shared.interval) * 1000);
}

// --- Page state ------------------------------------------------------------

ScreenSwitchCtrlMenu::Status ScreenSwitchCtrlMenu::status() const
{
    return {m_interval, m_independent, m_running};
}

void ScreenSwitchCtrlMenu::restoreStatus(int interval, bool independent, bool running)
{
    // Done once per process, as a second start would throw the countdown under way back to its
    // beginning. Only this menu's button is updated here; the others take the state from s_shared
    // when they are shown.
    if (!s_shared.loaded) {
        loadGlobalSettings();
        if (s_shared.on) {
            startGlobalCountdown();
            showGlobalRunning(true);
        }
    }
    m_interval = validInterval(interval);
    m_independent = independent;
    m_running = running;
    // A page that follows the global switching has no countdown of its own, so a saved running
    // flag is dropped. showEvent() later checks the matching radio button.
    if (!m_independent) {
        m_running = false;
        return;
    }
    // If this changes the button, setIndependent() runs at once and reads m_interval and
    // m_running, so both must be set before.
    m_soleIndependent->setChecked(true);
    if (m_running)
        startOwnCountdown();
}

void ScreenSwitchCtrlMenu::stopAll()
{
    // Each slot returns at once when its countdown is not on. The second one ends the global
    // switching for every page that follows it, not just for this one.
    doSoleStopBtnClicked();
    doGlobalStopBtnClicked();
}

// --- Countdowns --------------------------------------------------------------

void ScreenSwitchCtrlMenu::startOwnCountdown()
{
    // m_period is kept so that each round can start again from the full length without looking at
    // m_interval.
    m_period = m_remaining = secondsOf(m_interval);
    // The timer period is what LUClock makes of TickMs, while m_remaining falls by one per tick
    // whatever that period is. Starting a timer that already runs restarts it, so pressing start
    // again begins a full new round.
    m_timer->start(LUClock::instance()->timerInterval(TickMs));
    m_running = true;
    showOwnRunning(true);
}

void ScreenSwitchCtrlMenu::showOwnRunning(bool running)
{
    m_soleApply->setText(languageText(running ? TextRunning : TextStart));
    m_soleStop->setEnabled(running);
}

void ScreenSwitchCtrlMenu::showGlobalRunning(bool running)
{
    m_globalApply->setText(languageText(running ? TextRunning : TextStart));
    m_globalStop->setEnabled(running);
}

void ScreenSwitchCtrlMenu::processSoleScreenSwitch()
{
    // The count is lowered before it is shown: with a period of 20 the first tick shows 19 and the
    // twentieth shows 0, refills the count and asks for the next screen. The tick after that shows
    // 19 again.
    --m_remaining;
    emit updateRemainTicksRequest(remainingText(m_remaining));
    if (m_remaining <= 0) {
        m_remaining = m_period;
        emit autoSwitchScreenRequest();
    }
}

void ScreenSwitchCtrlMenu::processGlobalRemainTicks(int remain)
{
    // An independent page shows its own countdown in the same place, so global ticks must not
    // overwrite it. For a following page a negative remain clears the text.
    if (m_independent)
        return;
    emit updateRemainTicksRequest(remain < 0 ? QString() : remainingText(remain));
}

void ScreenSwitchCtrlMenu::processGlobalScreenSwitch()
{
    if (!m_independent)
        emit autoSwitchScreenRequest();
}

// --- Buttons -----------------------------------------------------------------

void ScreenSwitchCtrlMenu::doSoleApplyBtnClicked()
{
    // The slider is read only here, so moving it leaves a running countdown alone until start is
    // pressed again.
    m_interval = validInterval(m_soleSlider->value());
    m_independent = m_soleIndependent->isChecked();
    if (!m_independent)
        return;
    startOwnCountdown();
}

void ScreenSwitchCtrlMenu::doSoleStopBtnClicked()
{
    // m_running is false for a following page as well, so a stop there does not wipe the text of
    // the global countdown.
    if (!m_running)
        return;
    m_timer->stop();
    m_running = false;
    showOwnRunning(false);
    emit updateRemainTicksRequest(QString());
}

void ScreenSwitchCtrlMenu::doGlobalApplyBtnClicked()
{
    // The shared values are set before the distributor starts, because startGlobalCountdown()
    // takes the interval from them and the slots that answer the distributor's signals read them
    // too.
    s_shared.interval = validInterval(m_globalSlider->value());
    s_shared.forceSync = m_globalForceSync->isChecked();
    s_shared.on = true;
    // What was just written is what the settings hold: a later first restore
    // must not read them again and restart the countdown under way.
    s_shared.loaded = true;
    writeGlobalSettings();
    startGlobalCountdown();
    showGlobalRunning(true);
}

void ScreenSwitchCtrlMenu::doGlobalStopBtnClicked()
{
    if (!s_shared.on)
        return;
    if (m_distributor)
        m_distributor->stopScreenSwitch();
    s_shared.on = false;
    showGlobalRunning(false);
    // On a following page the own start button mirrors the global state, so its caption has to go
    // back as well. An independent page's button shows its own countdown and is left alone.
    if (!m_independent)
        m_soleApply->setText(languageText(TextStart));
    writeGlobalSettings();
}

void ScreenSwitchCtrlMenu::setSyncWithGlobal(bool on)
{
    if (!on)
        return;
    // The own timer must stop before the page follows, or two countdowns would write the same text
    // and both ask for switches.
    if (m_running) {
        m_timer->stop();
        m_running = false;
    }
    m_independent = false;
    // The slider now shows the global interval, while m_interval keeps the page's own value for
    // setIndependent() to put back.
    m_soleSlider->setValue(validInterval(s_shared.interval));
    // While the global switching is on, its next tick replaces the text; otherwise nothing would,
    // and the last count of the page's own countdown would stay on show.
    if (s_shared.on) {
        m_soleApply->setText(languageText(TextRunning));
    } else {
        m_soleApply->setText(languageText(TextStart));
        emit updateRemainTicksRequest(QString());
    }
    // Checking it calls this slot again through toggled(); the state is set
    // already, so that call changes nothing.
    if (!m_soleSyncGlobal->isChecked())
        m_soleSyncGlobal->setChecked(true);
}

void ScreenSwitchCtrlMenu::setIndependent(bool on)
{
    if (!on)
        return;
    m_independent = true;
    m_soleSlider->setValue(m_interval);
    if (!m_soleIndependent->isChecked())
        m_soleIndependent->setChecked(true);
    // After following, m_running is false, so going back to independent starts nothing: the user
    // has to press start. In that case the text left by the global countdown is cleared.
    showOwnRunning(m_running);
    if (!m_running)
        emit updateRemainTicksRequest(QString());
}

void ScreenSwitchCtrlMenu::doSyncWithGlobal()
{
    // A page that already follows takes over the new global values; an independent one is pulled
    // along only when the force flag is set.
    if (!m_independent || s_shared.forceSync)
        setSyncWithGlobal(true);
}

void ScreenSwitchCtrlMenu::showEvent(QShowEvent *event)
{
    // Another menu may have changed the shared values since this one was last shown, so the
    // widgets are filled from them again each time.
    m_globalSlider->setValue(validInterval(s_shared.interval));
    m_globalForceSync->setChecked(s_shared.forceSync);
    showGlobalRunning(s_shared.on);
    m_soleSlider->setValue(m_interval);
    if (m_independent) {
        m_soleIndependent->setChecked(true);
        showOwnRunning(m_running);
    } else {
        // This emits toggled() only if the button was not checked yet. The caption and the slider
        // are therefore set again below, for the case where setSyncWithGlobal() does not run.
        m_soleSyncGlobal->setChecked(true);
        m_soleApply->setText(languageText(s_shared.on ? TextRunning : TextStart));
        m_soleSlider->setValue(validInterval(s_shared.interval));
    }
    QFrame::showEvent(event);
}
