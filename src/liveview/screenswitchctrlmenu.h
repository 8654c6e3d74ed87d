#pragma once

#include <QFrame>
#include <QPointer>

class DevMsgDistributor;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;

// The sequence-switching popup of one live-view page. A page either steps
// through its grid's pages on its own countdown (independent) or follows
// the global countdown that the device-message distributor keeps for every
// page. The global interval, force-sync and on flags are shared by all
// menus of the process and persist in the settings keys
// "screenAutoSwitch/interval", "screenAutoSwitch/forceSync" and
// "screenAutoSwitch/isOn"; a stored interval outside 1..5 reads as 1.
// Both countdowns run on LUClock's timer intervals, so tests step them.
// GUI thread only.
//
// It is a child of its page (a popup window, so a click outside closes it)
// and is destroyed with it. What the page does with it:
//   - places it at 325 x 250 with its left edge at the switch button's left
//     edge and its bottom edge one pixel above the button, and shows it;
//   - connects autoSwitchScreenRequest() to LUVideoScreen::nextScreenPage()
//     and updateRemainTicksRequest(QString) to its remaining-ticks label's
//     setText (an empty text clears it);
//   - calls stopAll() from its stop-all command;
//   - saves status() as autoSwitchInterval / autoSwitchIndependent /
//     autoSwitchIsOn of its "mainview_status" entry and hands them back to
//     restoreStatus() when it is restored.
class ScreenSwitchCtrlMenu : public QFrame
{
    Q_OBJECT
public:
    static constexpr int MinInterval = 1;
    static constexpr int MaxInterval = 5;
    static constexpr int MenuWidth = 325;
    static constexpr int MenuHeight = 250;

    // What a page saves of its own switching.
    struct Status
    {
        int interval = MinInterval;
        bool independent = true;
        bool running = false;
    };

    explicit ScreenSwitchCtrlMenu(QWidget *parent);
    ~ScreenSwitchCtrlMenu() override;

    // Seconds of a slider position; a position outside 1..5 reads as 1.
    static int secondsOf(int interval);
    // The values all menus share; with no page restored yet they are
    // position 0 and off, and the settings are not read.
    static int globalInterval();
    static bool globalForceSync();
    static bool globalOn();
    // Forgets the shared values so the next restore reads the settings
    // again (a new session of the client, or a test).
    static void resetShared();

    Status status() const;
    void restoreStatus(int interval, bool independent, bool running);
    void restoreStatus(const Status &saved)
    {
        restoreStatus(saved.interval, saved.independent, saved.running);
    }
    // Stops this page's own switching and the global switching of all pages.
    void stopAll();

    bool isIndependent() const { return m_independent; }
    bool isRunning() const { return m_running; }
    int remaining() const { return m_remaining; }
    // The page's own countdown; its interval is LUClock's for one second.
    const QTimer *ownTimer() const { return m_timer; }

    // The controls, for the page's tests and the style sheet's checks.
    QTabWidget *tabs() const { return m_tabs; }
    QRadioButton *independentButton() const { return m_soleIndependent; }
    QRadioButton *syncWithGlobalButton() const { return m_soleSyncGlobal; }
    QSlider *soleSlider() const { return m_soleSlider; }
    QPushButton *soleApplyButton() const { return m_soleApply; }
    QPushButton *soleStopButton() const { return m_soleStop; }
    QSlider *globalSlider() const { return m_globalSlider; }
    QCheckBox *forceSyncBox() const { return m_globalForceSync; }
    QPushButton *globalApplyButton() const { return m_globalApply; }
    QPushButton *globalStopButton() const { return m_globalStop; }

signals:
    void autoSwitchScreenRequest();
    void updateRemainTicksRequest(const QString &text);

public slots:
    void processGlobalScreenSwitch();
    void processGlobalRemainTicks(int remain);
    void processSoleScreenSwitch();
    void doSoleApplyBtnClicked();
    void doGlobalApplyBtnClicked();
    void doSoleStopBtnClicked();
    void doGlobalStopBtnClicked();
    void setSyncWithGlobal(bool on);
    void setIndependent(bool on);
    void doSyncWithGlobal();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void setTexts();
    void connectDistributor();
    void startOwnCountdown();
    void showOwnRunning(bool running);
    void showGlobalRunning(bool running);
    void startGlobalCountdown();
    static void writeGlobalSettings();
    static void loadGlobalSettings();

    // The distributor of the session the page was made in; it may end first.
    QPointer<DevMsgDistributor> m_distributor;
    QTimer *m_timer = nullptr;
    int m_interval = MinInterval;
    bool m_independent = true;
    bool m_running = false;
    int m_remaining = 0;
    int m_period = 0;

    QLabel *m_title = nullptr;
    QTabWidget *m_tabs = nullptr;
    QRadioButton *m_soleIndependent = nullptr;
    QRadioButton *m_soleSyncGlobal = nullptr;
    QSlider *m_soleSlider = nullptr;
    QPushButton *m_soleApply = nullptr;
    QPushButton *m_soleStop = nullptr;
    QSlider *m_globalSlider = nullptr;
    QCheckBox *m_globalForceSync = nullptr;
    QPushButton *m_globalApply = nullptr;
    QPushButton *m_globalStop = nullptr;
};
