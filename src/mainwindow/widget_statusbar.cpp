/*
 * Builds the strip and turns clicks on its buttons into state changes and signals. The collapsed,
 * auto-hide and sound flags are kept here; a change sets the flag, redraws the icons through
 * updateIcons() and then emits the new state. The maximised flag is set from outside and keeps the
 * alarm and event buttons and auto-hide from collapsing or opening the list. Inserted alarms raise
 * the counter of their kind, with m_lastCounted deciding which are new. The sound state is read
 * from the settings at construction and written back at destruction.
 */
#include "widget_statusbar.h"

#include "alarmflicker.h"

#include "alarm/model_alarms.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "distributor/devmsgdistributor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Editions whose status bar offers the alarm sound switch.
constexpr int SoundButtonEditions[] = {11, 18};

void tellDistributor(bool soundOn)
{
    if (DevMsgDistributor *hub = Service::getDevMsgDistributor())
        hub->setAlarmSoundEnabled(soundOn);
}

QToolButton *toolButton(int tooltipId, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(languageText(tooltipId));
    // All the tool buttons share this object name, so it can serve a common style but cannot
    // single one out.
    button->setObjectName(QStringLiteral("toolbutton"));
    button->setIconSize(QSize(20, 20));
    return button;
}

QPushButton *listButton(int textId, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(languageText(textId), parent);
    button->setObjectName(name);
    button->setFixedSize(75, 25);
    return button;
}

} // namespace

Widget_StatusBar::Widget_StatusBar(bool autoHide, bool collapsed, QWidget *parent)
    : QFrame(parent), m_autoHide(autoHide), m_collapsed(collapsed)
{
    m_counters = new AlarmFlicker(this);
    m_counters->hide();
    m_databaseFault = new QLabel(this);
    m_databaseFault->setObjectName(QStringLiteral("databaseFault"));
    m_databaseFault->setStyleSheet(QStringLiteral("color: #ff5050;"));
    m_databaseFault->hide();
    m_alarm = listButton(1175, QStringLiteral("Alarm"), this);
    m_event = listButton(1176, QStringLiteral("Event"), this);
    m_event->hide();
    m_clear = toolButton(1177, this);
    m_autoHideButton = toolButton(1178, this);
    m_max = toolButton(1179, this);
    m_hide = toolButton(1180, this);
    m_sound = toolButton(1181, this);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("statusnotice"));
    m_notice->hide();
    m_clear->setIcon(QIcon(iconPath(QStringLiteral("clearinfo"))));
    m_max->setIcon(QIcon(iconPath(QStringLiteral("statusbarmax"))));

    Settings *settings = Service::getSettings();
    // Without settings the sound starts switched off.
    m_soundOn = settings && settings->alarmSound.value();
    // Told directly, because nobody can be connected to AlarmSoundClicked while the constructor
    // still runs.
    tellDistributor(m_soundOn);
    updateIcons();

    connect(m_alarm, &QPushButton::clicked, this, &Widget_StatusBar::btnAlarmClicked);
    connect(m_event, &QPushButton::clicked, this, &Widget_StatusBar::btnEventClicked);
    connect(m_clear, &QToolButton::clicked, this, &Widget_StatusBar::btnClearClicked);
    connect(m_autoHideButton, &QToolButton::clicked, this, &Widget_StatusBar::btnAutoHideClicked);
    connect(m_max, &QToolButton::clicked, this, &Widget_StatusBar::btnMaxClicked);
    connect(m_hide, &QToolButton::clicked, this, &Widget_StatusBar::btnHideClicked);
    connect(m_sound, &QToolButton::clicked, this, &Widget_StatusBar::btnAlarmSoundClicked);
    // One matching edition is enough; without settings none matches and the button stays hidden.
    bool soundEdition = false;
    for (int flag : SoundButtonEditions)
        soundEdition = soundEdition || (settings && settings->editionFlag(flag));
    if (!soundEdition)
        m_sound->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_alarm);
    buttons->addWidget(m_event);
    m_layout = new QHBoxLayout(this);
    m_layout->addLayout(buttons);
    m_layout->addWidget(m_clear);
    m_layout->addWidget(m_sound);
    m_layout->addWidget(m_counters);
    // The fault text shares the spare width equally with the stretch behind the notice. While
    // hidden it takes no room, so the notice moves up to the counters.
    m_layout->addWidget(m_databaseFault, 1);
    m_layout->addWidget(m_notice);
    m_layout->addStretch(1);
    m_layout->addWidget(m_autoHideButton);
    m_layout->addWidget(m_max);
    m_layout->addWidget(m_hide);
    m_layout->setSpacing(3);
    m_layout->setContentsMargins(5, 0, 5, 0);

    setObjectName(QStringLiteral("widget_statusbar"));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
}

void Widget_StatusBar::showDatabaseFault(const QString &text)
{
    // Unlike showNotice(), an empty text does not hide the label here, and clearing the list
    // leaves it standing.
    m_databaseFault->setText(text);
    m_databaseFault->setToolTip(text);
    m_databaseFault->show();
}

Widget_StatusBar::~Widget_StatusBar()
{
    if (Settings *settings = Service::getSettings())
        settings->alarmSound.setValue(m_soundOn);
}

QString Widget_StatusBar::hideIconName() const
{
    // This name tells what the next click does: a collapsed list offers "statusbarshow". The sound
    // and auto-hide names tell the present state instead.
    return m_collapsed ? QStringLiteral("statusbarshow") : QStringLiteral("statusbarhide");
}

QString Widget_StatusBar::soundIconName() const
{
    return m_soundOn ? QStringLiteral("AlarmSoundOn") : QStringLiteral("AlarmSoundOff");
}

QString Widget_StatusBar::autoHideIconName() const
{
    return m_autoHide ? QStringLiteral("enableautohide") : QStringLiteral("disableautohide");
}

void Widget_StatusBar::updateIcons()
{
    m_hide->setIcon(QIcon(iconPath(hideIconName())));
    m_sound->setIcon(QIcon(iconPath(soundIconName())));
    m_autoHideButton->setIcon(QIcon(iconPath(autoHideIconName())));
}

void Widget_StatusBar::showModeButtons(bool visible)
{
    m_autoHideButton->setVisible(visible);
    m_max->setVisible(visible);
    m_hide->setVisible(visible);
}

// The one place where the collapsed flag changes after construction. HideClicked goes out even if
// the value is the same, as when the event button is clicked with the list already open, so
// receivers must bear repeats.
void Widget_StatusBar::setHide(bool collapsed)
{
    m_collapsed = collapsed;
    updateIcons();
    emit HideClicked(collapsed);
}

// Collapses or opens the list on behalf of auto-hide; it does nothing while the list is maximised
// or auto-hide is off.
void Widget_StatusBar::setAutoHide(bool collapsed)
{
    if (m_maximised || !m_autoHide)
        return;
    setHide(collapsed);
}

void Widget_StatusBar::btnAlarmClicked()
{
    // Toggles the list, so a second click closes it again. HideClicked goes out before
    // AlarmClicked; when maximised, only AlarmClicked does.
    if (!m_maximised)
        setHide(!m_collapsed);
    emit AlarmClicked();
}

void Widget_StatusBar::btnEventClicked()
{
    // Only ever opens the list, where the alarm button toggles it.
    if (!m_maximised)
        setHide(false);
    emit EventClicked();
}

void Widget_StatusBar::btnClearClicked()
{
    // Counters and m_lastCounted must be reset together: had 250 alarms been counted, the new ones
    // numbered 1 to 250 would otherwise be taken for old and skipped.
    m_counters->resetAll();
    m_lastCounted = 0; // the alarm list numbers from 1 again
    showNotice(QString());
    emit ClearClicked();
}

void Widget_StatusBar::btnAutoHideClicked()
{
    // Leaves the list as it is; the new mode takes effect with the next call of setAutoHide().
    m_autoHide = !m_autoHide;
    updateIcons();
    emit AutoHideClicked(m_autoHide);
}

void Widget_StatusBar::btnMaxClicked()
{
    emit MaxClicked();
}

void Widget_StatusBar::btnHideClicked()
{
    setHide(!m_collapsed);
}

// A filter change rebuilds the table and inserts every shown row again;
// only an alarm newer than the last one counted is new.
void Widget_StatusBar::doAlarmInserted(Model_Alarm *alarm)
{
    // With 5 as the last one counted, rows 3, 4 and 5 inserted again are passed over and 6 counts.
    // A null alarm is ignored.
    if (!alarm || alarm->sequence <= m_lastCounted)
        return;
    // Set before the counter is looked up, so an alarm whose kind has no counter is marked as seen
    // too.
    m_lastCounted = alarm->sequence;
    if (Flicker *counter = m_counters->counterOf(alarm->kind))
        counter->increment();
}

void Widget_StatusBar::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setToolTip(text);
    // An empty text takes the notice away, which is how btnClearClicked() removes it.
    m_notice->setVisible(!text.isEmpty());
}

void Widget_StatusBar::btnAlarmSoundClicked()
{
    m_soundOn = !m_soundOn;
    updateIcons();
    emit AlarmSoundClicked(m_soundOn);
}
