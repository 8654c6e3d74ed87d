#pragma once

#include <QFrame>

class AlarmFlicker;
class Model_Alarm;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

// The 30 px strip at the bottom of the main window: alarm and event
// buttons, clear, alarm sound, the alarm counters and the buttons that
// collapse, auto-hide and maximise the alarm list.
class Widget_StatusBar : public QFrame
{
    Q_OBJECT
public:
    Widget_StatusBar(bool autoHide, bool collapsed, QWidget *parent = nullptr);
    // Stores the sound state for the next start.
    ~Widget_StatusBar() override;

    void showModeButtons(bool visible);
    bool isCollapsed() const { return m_collapsed; }
    bool isAutoHide() const { return m_autoHide; }
    bool isSoundOn() const { return m_soundOn; }
    bool isMaximised() const { return m_maximised; }
    void setMaximised(bool maximised) { m_maximised = maximised; }
    AlarmFlicker *alarmCounters() const { return m_counters; }
    // A fault of the database, shown until the client ends; empty before.
    void showDatabaseFault(const QString &text);
    QLabel *databaseFaultLabel() const { return m_databaseFault; }

    QPushButton *alarmButton() const { return m_alarm; }
    QPushButton *eventButton() const { return m_event; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *autoHideButton() const { return m_autoHideButton; }
    QToolButton *maxButton() const { return m_max; }
    QToolButton *hideButton() const { return m_hide; }
    QToolButton *soundButton() const { return m_sound; }
    // A line beside the counters that stays until the list is cleared:
    // what the operator must know about the list itself (reports dropped).
    QLabel *noticeLabel() const { return m_notice; }
    void showNotice(const QString &text);
    // The icon name each two-state button shows now.
    QString hideIconName() const;
    QString soundIconName() const;
    QString autoHideIconName() const;

signals:
    void AlarmClicked();
    void EventClicked();
    void ClearClicked();
    void AutoHideClicked(bool autoHide);
    void MaxClicked();
    void HideClicked(bool collapsed);
    void AlarmSoundClicked(bool on);

public slots:
    void setHide(bool collapsed);
    void setAutoHide(bool collapsed);
    void btnAlarmClicked();
    void btnEventClicked();
    void btnClearClicked();
    void btnAutoHideClicked();
    void btnMaxClicked();
    void btnHideClicked();
    void doAlarmInserted(Model_Alarm *alarm);
    void btnAlarmSoundClicked();

private:
    void updateIcons();

    bool m_maximised = false;
    AlarmFlicker *m_counters = nullptr;
    QLabel *m_databaseFault = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QPushButton *m_alarm = nullptr;
    QPushButton *m_event = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_autoHideButton = nullptr;
    QToolButton *m_max = nullptr;
    QToolButton *m_hide = nullptr;
    QToolButton *m_sound = nullptr;
    QLabel *m_notice = nullptr;
    bool m_autoHide = false;
    bool m_collapsed = true;
    bool m_soundOn = false;
    quint64 m_lastCounted = 0;
};
