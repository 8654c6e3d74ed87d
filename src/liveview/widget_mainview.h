#pragma once

#include "liveview/mainstreamload.h"
#include "liveview/mainviewstatus.h"

#include "widgets/tabpage.h"

// The slots carry these nodes; moc needs them whole.
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"

#include <QFrame>
#include <QModelIndex>
#include <QVector>

#include <memory>

class LUDevice;
class LUVideoScreen;
class MainViewTree;
class PreviewVideoFrame;
class ScreenSwitchCtrlMenu;
class Widget_MainView_Date;
class Widget_MainView_LayoutMenu;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class Widget_MainView_PTZ;
class MainViewSoundView;

// The live-view page: the group tree on the left, the screen grid in the
// middle and a control bar below it. It wires tree, grid, popups and PTZ
// panel together, answers the tree's double click and menu entries, keeps
// the control bar's buttons in step with the selected window, and saves
// and restores its state for the main window. Several pages may exist,
// one per window that hosts a live view; all grids share the preview
// registry, so a channel shows in one window of the whole client.
//
// Every command slot checks what it needs itself (the node's kind, the
// user's rights, the device's login state): the tree's menus only offer.
// GUI thread.
class Widget_MainView : public QFrame, public TabPage
{
    Q_OBJECT
public:
    // The layout chosen when a page has no saved status: 2 x 2.
    static constexpr int DefaultLayout = 1;
    // The 128-window layout, for more windows than the catalogue's list.
    static constexpr int LargestLayout = 17;

    // hostWindow: the window whose tab shows the page; also the page's
    // first parent. The groups model and the current user come from the
    // service locator.
    explicit Widget_MainView(QWidget *hostWindow = nullptr);
    ~Widget_MainView() override;

    // TabPage
    ViewType viewType() const override { return ViewType::MainView; }
    bool isBusy() const override { return hasOpenedVideo(); }
    void stop() override { stopAllPreview(); }

    bool hasOpenedVideo() const;
    void stopAllPreview();
    void restoreOpenChannels();
    void getStatus(MainviewStatus &status) const;
    void restoreStatus(const MainviewStatus &status);
    void updateSoundButton();
    void togglePlayAll();
    void switchAllToLowerStream();

    // The layout index of the catalogue that first holds n windows.
    static int layoutForWindows(int n);

    LUVideoScreen *screen() const { return m_screen; }
    MainViewTree *tree() const { return m_tree; }
    Widget_MainView_PTZ *ptzPanel() const { return m_ptz; }
    QToolButton *button(const QString &objectName) const;
    QPushButton *showHideButton() const { return m_btnShow; }
    QToolButton *recordButton() const { return m_btnRecording; }
    QToolButton *captureButton() const { return m_btnCapture; }
    QLabel *infoLabel() const { return m_infoLabel; }
    QLabel *remainTicksLabel() const { return m_remainTicksLabel; }
    Widget_MainView_LayoutMenu *layoutMenu() const { return m_layoutMenu.get(); }
    ScreenSwitchCtrlMenu *switchMenu() const { return m_switchMenu; }
    Widget_MainView_Date *dateLabel() const { return m_date; }
    int currentLayout() const { return m_layoutIndex; }
    int streamMode() const { return m_streamMode; }
    bool soundAllState() const { return m_soundAll; }
    bool recordAllState() const { return m_recordAll; }
    bool playingAllState() const { return m_playingAll; }
    int lastLoad() const { return m_load.lastLoad(); }
    // The name of the icon a button shows (its "iconName" property).
    static QString iconOf(const QWidget *button);

public slots:
    void showLayoutMenu();
    void switchScreenLayout(int index);
    void showGroupList();
    void mainStreamAll();
    void subStreamAll();
    void setDevTimeAll();
    void closeAllChannel();
    void mainStreamAll1(LUGroupDevice *groupDevice);
    void mainStreamAll1();
    void subStreamAll1(LUGroupDevice *groupDevice);
    void subStreamAll1();
    void mobileStreamAll1(LUGroupDevice *groupDevice);
    void mobileStreamAll1();
    void remoteConfig();
    // The device's new certificate shown and, once confirmed, trusted.
    void trustCertificate();
    void devDualTalk(bool on);
    void twowayAudio();
    void mainStream(LUGroupChannel *channel);
    void mainStream();
    void subStream(LUGroupChannel *channel);
    void subStream();
    void mobileStream(LUGroupChannel *channel);
    void mobileStream();
    void subscribeAlarm(bool on);
    void openChannel(LUGroupChannel *channel, const QModelIndex &index);
    void openChannel(LUGroupChannel *channel);
    void openAllChannel(LUGroupDevice *groupDevice, const QModelIndex &index);
    void openAllChannel(LUGroupDevice *groupDevice);
    void openAllChannel();
    void syncCurrentVideo(const QModelIndex &index);
    void doTreeItemDoubleClicked(const QModelIndex &index);
    void doSyncCurrentTreeIndex(const QModelIndex &index);
    void doCurVideoStatusChanged(PreviewVideoFrame *frame);
    void doSoundButtonClicked();
    void doRecordButtonClicked();
    void doCaptureButtonClicked();
    void doStopAllClicked();
    void doSwitchAllStreamMode();
    void showScreenAutoSwitchMenu();
    void ChangeScreenLayout(int windowCount);

protected:
    void customEvent(QEvent *event) override;

private:
    enum class Stream { Main = 0, Sub = 1, Mobile = 2 };

    void buildForm();
    void buildControlBar();
    void setUpButtons();
    void connectAll();
    void connectTree();
    void applyEditionTexts();
    void setIcon(QWidget *button, const QString &name);

    // Nodes of the tree's current index, null for another kind.
    template <typename Node> Node *currentNode(int kind) const;
    LUGroup *currentGroup() const;
    LUGroupDevice *currentGroupDevice() const;
    LUGroupChannel *currentChannel() const;

    // One channel's stream change within a command; false when nothing
    // was stored.
    bool setStream(LUGroupChannel *channel, Stream stream, MainStreamVerdict &verdict);
    void streamOfDevice(LUGroupDevice *groupDevice, Stream stream, MainStreamVerdict &verdict);
    void streamOfGroup(LUGroup *group, Stream stream);
    void streamCommandDone(const MainStreamVerdict &verdict);
    bool lacksStream(const LUGroupChannel *channel, Stream stream) const;
    bool mayConfigure(const LUDevice *device) const;
    // Shows the password change in place of the action; false when the
    // device needs none.
    bool passwordGate(LUDevice *device, bool logLine);
    void stopTalk(LUDevice *device);
    void followFrameCompact(PreviewVideoFrame *frame);
    void followFrame(PreviewVideoFrame *frame);

    int m_layoutIndex = DefaultLayout;
    LUVideoScreen *m_screen = nullptr;
    MainViewTree *m_tree = nullptr;
    Widget_MainView_PTZ *m_ptz = nullptr;
    QPushButton *m_btnShow = nullptr;
    QStackedWidget *m_stack = nullptr;
    QFrame *m_controlBar = nullptr;
    QLabel *m_remainTicksLabel = nullptr;
    QLabel *m_infoLabel = nullptr;
    QToolButton *m_btnVideoMode = nullptr;
    QToolButton *m_btnFullScreen = nullptr;
    QToolButton *m_btnLayout = nullptr;
    QToolButton *m_btnStopAll = nullptr;
    QToolButton *m_btnRecording = nullptr;
    QToolButton *m_btnCapture = nullptr;
    QToolButton *m_btnPrev = nullptr;
    QToolButton *m_btnNext = nullptr;
    QToolButton *m_btnAutoSwitch = nullptr;
    QToolButton *m_btnVolume = nullptr;
    QToolButton *m_btnOriginal = nullptr;
    // A top-level popup, so no child of the page: the page deletes it.
    std::unique_ptr<Widget_MainView_LayoutMenu> m_layoutMenu;
    // A child of the page (a popup window) that goes with it.
    ScreenSwitchCtrlMenu *m_switchMenu = nullptr;
    Widget_MainView_Date *m_date = nullptr;
    bool m_soundAll = false;
    bool m_recordAll = false;
    bool m_playingAll = false;
    int m_streamMode = 1;
    MainStreamLoad m_load;
    std::unique_ptr<MainViewSoundView> m_soundView;
};
