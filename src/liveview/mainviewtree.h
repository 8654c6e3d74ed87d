#pragma once

#include <QModelIndex>
#include <QPoint>
#include <QTreeView>

class QAction;
class QActionGroup;
class QMenu;

// The group tree on the left of the live-view page. It decides what each
// row's context menu offers and what a drag carries (the node's kind and
// ID, see grouptreedrag.h); the entries' commands are slots of the page,
// which connects them, and the drop is the grid's. The menus only offer:
// every page slot checks rights and login state again itself.
class MainViewTree : public QTreeView
{
    Q_OBJECT
public:
    enum Entry {
        GroupMainStream,
        GroupSubStream,
        GroupDeviceTime,
        OpenAll,
        CloseAll,
        DeviceMainStream,
        DeviceSubStream,
        DeviceMobileStream,
        AlarmSubscription,
        RemoteConfig,
        TwoWayTalk,
        // Shown for a device refused for a changed certificate.
        TrustCertificate,
        // Connected by the page but placed in no menu.
        TwoWayAudio,
        ChannelMainStream,
        ChannelSubStream,
        ChannelMobileStream,
        EntryCount
    };

    explicit MainViewTree(QWidget *parent = nullptr);

    QAction *entry(Entry e) const { return m_entries[e]; }
    // Adjusts and returns the menu for the row of index: null for an
    // invalid index or a row whose menu holds no entry.
    QMenu *menuFor(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildMenus();
    void adjustGroupMenu(QObject *node);
    void adjustDeviceMenu(QObject *node);
    void adjustChannelMenu(QObject *node);

    QPoint m_pressPosition;
    QMenu *m_groupMenu = nullptr;
    QMenu *m_deviceMenu = nullptr;
    QMenu *m_channelMenu = nullptr;
    QAction *m_entries[EntryCount] = {};
};
