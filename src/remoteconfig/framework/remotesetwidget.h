#pragma once

#include "pageeditstate.h"
#include "pagetable.h"
#include "remotecommand.h"
#include "remotedeviceinfo.h"

#include "device/channelstates.h"
#include "device/paramwrite.h"
#include "widgets/widget_dialogbase.h"

#include <QPointer>
#include <QTimer>

#include <array>
#include <optional>

class LUDevice;
class ListTreeWidget;
class ParamDlg;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The remote configuration window of one device: the category menu with the
// page buttons the device shows, the page stack, and the bottom row with
// the status line and Default, Refresh, Save All and Save. A page is created
// on the first press of its button, queried when first shown, and written
// by Save or Save All once the user edited it. The window owns the edit
// state its pages' controls read (a new window starts clear).
class RemoteSetWidget : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit RemoteSetWidget(QWidget *parent = nullptr);
    ~RemoteSetWidget() override;

    // Filled by the dialog before buildMenu.
    void setDevice(LUDevice *device) { m_device = device; }
    LUDevice *device() const { return m_device; }
    RemoteDeviceInfo *deviceInfo() { return &m_info; }
    void setChannelStates(const ChannelStates &states) { m_channelStates = states; }

    void buildMenu();
    // The first page of a new window: the opening page of the device, or,
    // while that class is not built, the first shown page in placement
    // order; its category is opened. -1 when there is none.
    int openFirstPage();
    // A page button's slot: the NVR channel check, the page made on the
    // first press, then showPage.
    void openPage(int index);

    const RemoteConfig::PageContext &pageContext() const { return m_context; }
    RemoteConfig::PageEditState &editState() { return m_editState; }
    ParamDlg *page(int index) const;
    QPushButton *pageButton(int index) const;
    ListTreeWidget *categoryList() const { return m_list; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *saveAllButton() const { return m_saveAll; }
    QPushButton *defaultButton() const { return m_default; }
    QWidget *defaultContainer() const { return m_defaultBox; }
    int shownIndex() const { return m_shown; }
    bool pageNeedsQuery(int index) const;
    // Whether the button shows: the device shows the page and its class is built.
    bool buttonAvailable(int index) const;
    // A page that shows others inside it (the stream settings container) has
    // the window make them: page `index` of class className, attached like
    // any page; a page the window made earlier for the index is returned as
    // it is. The host then takes it into its own stack.
    ParamDlg *hostedPage(int index, const QString &className);

public slots:
    void stackLiveWidgetInit() { openPage(0); }
    void stackIPCameraWidgetInit() { openPage(1); }
    // The stream settings container has no menu button: only this opens it.
    void stackVideoStreamWidgetInit() { openPage(7); }
    void stackHDDWidgetInit() { openPage(17); }
    // The alarm kit has no button the window shows: only this slot opens it.
    void stackAlarmKitWidgetInit() { openPage(43); }
    void showPage(int index);
    void brush();
    void paramSetSlot();
    void allParamSetSlot();
    int defaultParameter();
    void saveTimeGet();
    void saveAllTimeGet();
    void deviceConnectStatus(bool connected);
    void stopPreview();
    // Nothing to stop: a remote command's time-out belongs to the library.
    void stopRemoteTests() {}
    // Every page that holds a reply receiver forgets it: the window closes,
    // and a late answer must reach no destroyed page.
    void detachReplyReceivers();
    void pressListButton();
    // The log page's Search and "Open Log Folder" buttons.
    void IPCQueryDevLog();
    void DevLogToFile();

    // Device tests and commands started by the pages' buttons; the answers
    // arrive through customEvent while the page is shown.
    void email_testing();
    void email_cancel() {}
    void DDNS_testing();
    void DDNS_GetID();
    void FTP_testing();
    void OnBtnClickedButtonCloudActivate();
    void OnBtnClickedUpgradeCheck();
    void OnBtnClickedButtonCloudEmailTest();
    void Instant_Reboot();
    void Instant_RebootIPC();
    void email_testStatus();
    void DDNS_testStatus();
    void DDNS_GetIDStatus();
    void FTP_testStatus();
    void CloudActivateStatus();
    void CloudEmailStatus();
    void InstantReboot_Status();

protected:
    void customEvent(QEvent *event) override;

private:
    void buildBottomRow();
    void addPageButton(QPushButton *button, const QString &text, QWidget *container,
                       QVBoxLayout *layout, bool shown);
    void attachPage(ParamDlg *page, int index);
    // Makes a page current in the window's stack and in the stacks of the
    // pages that host it.
    void bringForward(QWidget *page);
    void expandCategory(int category);
    bool channelCapabilityAvailable(int index, int bit, int bit2);
    // True when a password rule refused the users page's save.
    bool checkPasswordRules(int index);
    bool editionPasswordCheck() const;
    void setStatus(const QString &text);
    void setSaveButtons(bool save, bool saveAll);
    // remotesetwidget_commands.cpp
    RemoteConfig::RemoteCommandPage *commandPage(int index) const;
    void connectOperations(ParamDlg *page);
    void startTest(RemoteConfig::RemoteCommandPage::Operation operation, int startText,
                   int refusedText);
    void reboot(RemoteConfig::RemoteCommandPage::Operation operation);
    void showReplies();
    void emailStatus(RemoteConfig::RemoteCommandPage::Operation operation);

    RemoteConfig::PageEditState m_editState;
    RemoteConfig::PageEditState::Scope m_editScope{&m_editState};
    RemoteDeviceInfo m_info;
    RemoteConfig::PageContext m_context;
    QPointer<LUDevice> m_device;
    ChannelStates m_channelStates;

    ListTreeWidget *m_list = nullptr;
    QScrollArea *m_listArea = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_default = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveAll = nullptr;
    QWidget *m_defaultBox = nullptr;
    QWidget *m_refreshBox = nullptr;
    QWidget *m_saveBox = nullptr;
    QWidget *m_saveAllBox = nullptr;
    QTimer m_saveTimer;
    QTimer m_saveAllTimer;

    std::array<QPushButton *, RemoteConfig::PageCount> m_buttons{};
    std::array<ParamDlg *, RemoteConfig::PageCount> m_pages{};
    std::array<bool, RemoteConfig::PageCount> m_needsQuery{};
    std::array<bool, RemoteConfig::PageCount> m_notCreated{};
    ParamDlg *m_lastRefreshed = nullptr;
    int m_shown = -1;
    // The page whose Save the save timer confirms.
    int m_savedPage = -1;
    bool m_lastSaveSucceeded = false;
    int m_lastQueryResult = 1;
    int m_lastSaveResult = 1;
    // What the first page that Save All could not save met.
    std::optional<ParamWriteStatus> m_saveAllFailure;
    QString m_pageName;
};
