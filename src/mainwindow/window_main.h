#pragma once

#include "window_base.h"

#include "widgets/tabpage.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>

class CAppUpdate;
class Dialog_Base;
class LuDockWidget;
class QAction;
class QMenu;
class QMenuBar;
class QThread;
class Widget_Menu_OpenPicture;
class Widget_Menu_OpenVideo;
class Widget_StatusBar;
class Widget_StatusWidget;
struct WindowStatus;

// The client's main window: the first window, alive for the whole run. It
// owns the menu bar, the control panel, the page slots and the list of
// every page in any window, the saved window status and the client's
// worker threads; closing it closes the client.
class Window_Main : public Window_Base
{
    Q_OBJECT
public:
    explicit Window_Main(QWidget *parent = nullptr);
    ~Window_Main() override;

    // Runs the first-run wizard's menu entry.
    void startWizard();
    // From now on a device's firmware-upgrade report may pop up its dialog.
    void enableFirmwareUpgradePopup();
    // A file of the local player's dialog, played from the position
    // (microseconds since the epoch); an empty name only shows the dialog.
    void openLocalVideoFile(const QString &fileName, qint64 startMicroseconds);

    // The control panel's tab is added or made current.
    void showControlPanel();

    void saveStatus();
    void restoreStatus();

    // Cleared by the client update before it closes the client for an
    // installer: the close then asks nothing.
    void setConfirmClose(bool confirm) { m_confirmClose = confirm; }
    bool liveViewRestored() const { return m_liveViewRestored; }

    QWidget *controlPanel() const { return m_controlPanel; }
    QMenuBar *menuBar() const { return m_menuBar; }
    // The menu entries, in the order they are made (text ids 1324 ... 2093).
    const QList<QAction *> &menuActions() const { return m_actions; }
    QAction *menuAction(int textId) const;
    QList<QMenu *> menus() const { return m_menus; }
    Dialog_Base *pictureDialog() const { return m_pictureDialog; }
    // The dialog of the local-file player; one for the whole run.
    static Dialog_Base *localPlayerDialog();

    // The alarm panel at the bottom: the dock with the status bar on top of
    // the alarm and event lists.
    LuDockWidget *alarmDock() const { return m_dock; }
    Widget_StatusBar *statusBar() const { return m_statusBar; }
    Widget_StatusWidget *statusWidget() const { return m_statusWidget; }

    // The client update's check, in a thread of its own, with the server
    // and account of the settings; the second form takes a prepared update
    // (it is moved to the thread and deleted with it).
    void startAppUpdate();
    void startAppUpdate(CAppUpdate *update);
    Dialog_Base *updateProgressDialog() const;

    // The workers' threads while they run (empty after the close).
    QList<QThread *> workerThreads() const;

signals:
    // At close: each worker stops its timers in its own thread; the GUI
    // thread waits for all of them.
    void quitSig();
    void recordStop();
    void updateOrNotRequest(bool agreed);
    // The local settings were saved with their record folders.
    void recordFilePathSwitchReq();

public slots:
    void openPictureResponse();
    void ShowMessage(QString path);
    void addLocalRecordSavepathRes();
    void closeResponse();
    void openVideoResponse();
    void switchUserResponse();
    void openwizardResponse();
    void openmanualResponse();
    void openaboutResponse();
    void openContactUsResponse();
    void controlpanelResponse();
    void mainviewResponse();
    void playbackResponse();
    void logResponse();
    void systemConfigureationResponse();
    void importConfigurationResponse();
    void ExportConfigurationResponse();
    void accountResponse();
    void deviceResponse();
    void importResponse();
    void systemResponse();
    void fileResponse();
    void eMapResponse();
    void localplayBackResponse();
    void localRecordSchedule();
    void AlarmConfigResponse();
    void configChangedResponse(QString key, QVariant value);
    void DirFullShowMsg();
    void DevInfoResponse();

    void btnAlarmClicked();
    void btnEventClicked();
    void btnClearClicked();
    void btnAutoHideClicked(bool autoHide);
    void btnMaxClicked();
    void btnHideClicked(bool collapsed);
    void btnAlarmSoundClicked(bool on);

    void updateCommandResponse(int command);
    void downloadAppFinishResponse(const QString &installerPath);
    void closeUpdateResponse();
    void updateFailedResponse(const QString &message);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void placeAlarmList(QWidget *list) override;

private:
    struct Worker
    {
        QObject *object = nullptr;
        QThread *thread = nullptr;
    };

    void startWorkers();
    void startWorker(QObject *worker, const QString &name, const char *quitSlot);
    // Tells every worker to stop, waits for each and ends their threads.
    void stopWorkers();
    void stopAppUpdate();
    void initMainWidgets();
    void createMenuBar();
    void createStatusBar();
    void connectSignals();

    void openSinglePage(ViewType kind);
    QWidget *createPage(ViewType kind);
    bool inPageList(const QWidget *page) const;
    Window_Base *hostOf(QWidget *page) const;
    void runConfigDialog(int titleId);
    void runFileDialog(int filterId, int titleId);

    void restoreWindow(WindowStatus window);
    void showCentredControlPanel();
    void restoreAlarmSubscriptions(bool all);
    void saveAlarmSubscriptions();
    // The subscriptions are written when one changes, not only at close:
    // a client that is killed or crashes keeps them.
    void followAlarmSubscriptions();

    QHash<int, QWidget *> m_kindPages;
    QWidget *m_controlPanel = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QList<QMenu *> m_menus;
    QList<QAction *> m_actions;
    Widget_Menu_OpenPicture *m_picture = nullptr;
    Dialog_Base *m_pictureDialog = nullptr;
    QList<Worker> m_workers;
    QThread *m_recordThread = nullptr; // the record operator's own
    bool m_confirmClose = true;
    bool m_liveViewRestored = false;
    // A subscription changed and its save waits for the end of the turn.
    bool m_subscriptionsSavePending = false;
    LuDockWidget *m_dock = nullptr;
    Widget_StatusBar *m_statusBar = nullptr;
    Widget_StatusWidget *m_statusWidget = nullptr;
    QPointer<Dialog_Base> m_updateProgress;
    CAppUpdate *m_update = nullptr;
    QThread *m_updateThread = nullptr;
};
