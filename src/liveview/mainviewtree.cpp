/*
 * Builds three context menus once, adapts them to a row each time one is asked for, and starts the
 * drags of the tree's rows. The actions sit in one table indexed by Entry and serve every row, so
 * they are changed in place just before a menu opens. A request runs from the event through
 * menuFor(), which gets the node and its kind from the model, to the adjust method for that kind.
 * A drag takes another path, from the remembered press position to a payload of kind and ID.
 */
#include "liveview/mainviewtree.h"

#include "livepreview/griddevice.h"
#include "liveview/grouptreedrag.h"
#include "mediaui/certificatetrust.h"
#include "mediaui/liveviewflags.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/deviceoptions.h"
#include "device/ludevice.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>

namespace {

constexpr int DragIconWidth = 30;

// Tallies channels by stream type and preview state, so that the adjust methods can compare each
// count with the total. A type other than 0 or 1 counts only in all: types 0, 1 and 2 give main 1,
// sub 1 and all 3.
struct StreamCounts
{
    int all = 0;
    int main = 0;
    int sub = 0;
    int open = 0;

    void add(const LUGroupChannel *channel)
    {
        ++all;
        main += channel->StreamType == 0 ? 1 : 0;
        sub += channel->StreamType == 1 ? 1 : 0;
        // OfflineWaiting counts as open, so a device whose channels are all in that state offers
        // closing and not opening.
        open += channel->previewState() == LUGroupChannel::Open
                        || channel->previewState() == LUGroupChannel::OfflineWaiting
                    ? 1
                    : 0;
    }
};

void enable(QAction *action, bool on)
{
    action->setEnabled(on);
}

} // namespace

MainViewTree::MainViewTree(QWidget *parent) : QTreeView(parent)
{
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    header()->setHidden(true);
    header()->setCascadingSectionResizes(false);
    header()->setHighlightSections(false);
    setFixedWidth(200);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoScroll(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(25, 25));
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformRowHeights(false);
    setItemsExpandable(true);
    setAnimated(true);
    setWordWrap(false);
    setFocusPolicy(Qt::NoFocus);
    buildMenus();
}

void MainViewTree::buildMenus()
{
    // In the compact edition the stream entries are still created, only not placed in a menu. The
    // table therefore has no gaps, and the adjust methods can use these entries without a null
    // test.
    const bool compact = Settings::instance()->editionFlag(liveview::CompactEditionFlag);
    auto make = [this](Entry e, int textId, QObject *parent) {
        m_entries[e] = new QAction(languageText(textId), parent);
        return m_entries[e];
    };
    m_groupMenu = new QMenu(this);
    m_deviceMenu = new QMenu(this);
    m_channelMenu = new QMenu(this);

    // An action whose parent is a QActionGroup joins that group by itself, which is why make() is
    // given the group as parent. Groups start out exclusive, which suits a choice of one among
    // several and not a list of commands.
    auto *groupEntries = new QActionGroup(this);
    groupEntries->setExclusive(false);
    make(GroupMainStream, 285, groupEntries);
    make(GroupSubStream, 286, groupEntries);
    make(GroupDeviceTime, 1783, groupEntries);
    if (!compact) {
        m_groupMenu->addAction(m_entries[GroupMainStream]);
        m_groupMenu->addAction(m_entries[GroupSubStream]);
    }
    m_groupMenu->addAction(m_entries[GroupDeviceTime]);
    m_entries[GroupDeviceTime]->setVisible(
        Settings::instance()->editionFlag(liveview::GroupTimeEditionFlag));

    auto *openClose = new QActionGroup(this);
    openClose->setExclusive(false);
    m_deviceMenu->addAction(make(OpenAll, 287, openClose));
    m_deviceMenu->addAction(make(CloseAll, 288, openClose));
    m_deviceMenu->addSeparator();
    auto *deviceStreams = new QActionGroup(this);
    deviceStreams->setExclusive(false);
    make(DeviceMainStream, 285, deviceStreams);
    make(DeviceSubStream, 286, deviceStreams);
    make(DeviceMobileStream, 1787, deviceStreams)->setVisible(false);
    if (!compact) {
        m_deviceMenu->addAction(m_entries[DeviceMainStream]);
        m_deviceMenu->addAction(m_entries[DeviceSubStream]);
        m_deviceMenu->addAction(m_entries[DeviceMobileStream]);
    }
    m_deviceMenu->addSeparator();
    QAction *alarm = make(AlarmSubscription, 292, this);
    alarm->setCheckable(true);
    alarm->setChecked(true);
    m_deviceMenu->addAction(alarm);
    m_deviceMenu->addAction(make(RemoteConfig, 289, this));
    QAction *talk = make(TwoWayTalk, 290, this);
    talk->setCheckable(true);
    talk->setChecked(true);
    talk->setVisible(false);
    m_deviceMenu->addAction(talk);
    // This text comes from DeviceOptions and not from the language table, so make() cannot build
    // the entry.
    m_entries[TrustCertificate] = new QAction(DeviceOptions::trustActionText(), this);
    m_deviceMenu->addAction(m_entries[TrustCertificate]);
    make(TwoWayAudio, 291, this);

    auto *channelStreams = new QActionGroup(this);
    channelStreams->setExclusive(false);
    make(ChannelMainStream, 293, channelStreams);
    make(ChannelSubStream, 294, channelStreams);
    make(ChannelMobileStream, 1788, channelStreams)->setVisible(false);
    if (!compact) {
        m_channelMenu->addAction(m_entries[ChannelMainStream]);
        m_channelMenu->addAction(m_entries[ChannelSubStream]);
        m_channelMenu->addAction(m_entries[ChannelMobileStream]);
    }
}

void MainViewTree::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so selecting and expanding work as usual. The position kept
    // afterwards is where a later drag is taken to begin.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position().toPoint();
}

void MainViewTree::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Below Qt's drag distance the move is still part of a click, so a slightly unsteady hand does
    // not start a drag.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength()
        < QApplication::startDragDistance())
        return;
    // The row comes from where the button went down, because the pointer may already be over a
    // neighbouring row once the drag distance is reached.
    const QModelIndex index = indexAt(m_pressPosition);
    auto *model = qobject_cast<LUGroupsModel *>(this->model());
    if (!index.isValid() || !model)
        return;
    const int kind = model->itemType(index);
    QObject *node = model->itemFromIndex(index);
    qint64 id = -1;
    QString icon;
    // The object's class and the kind the model reports must agree. For any other row the method
    // returns before a QDrag exists, so nothing is dragged.
    if (auto *group = qobject_cast<LUGroup *>(node); group && kind == LUGroupsModel::ItemGroup) {
        id = group->ID;
        icon = QStringLiteral("addgroup");
    } else if (auto *groupDevice = qobject_cast<LUGroupDevice *>(node);
               groupDevice && kind == LUGroupsModel::ItemGroupDevice) {
        id = groupDevice->ID;
        icon = QStringLiteral("device");
    } else if (auto *channel = qobject_cast<LUGroupChannel *>(node);
               channel && kind == LUGroupsModel::ItemChannel) {
        id = channel->ID;
        icon = QStringLiteral("channel");
    } else {
        return;
    }
    // QDrag has to be on the heap: Qt deletes it when the drag is over, and it owns the mime data
    // handed to it.
    auto *drag = new QDrag(this);
    drag->setMimeData(grouptreedrag::make(kind, id));
    const QPixmap picture(iconPath(icon));
    if (!picture.isNull())
        drag->setPixmap(picture.scaledToWidth(DragIconWidth, Qt::FastTransformation));
    drag->exec(Qt::MoveAction);
    // exec() returns only when the drag has ended, and the mouse release that ended it does not
    // reach this view as an ordinary event. Resetting the state by hand drops whatever dragging or
    // selecting state the base class entered during the move.
    setState(NoState);
}

void MainViewTree::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once and the menu stays open after this handler; the menus are members,
    // so they outlive the event.
    if (QMenu *menu = menuFor(indexAt(event->pos())))
        menu->popup(event->globalPos());
}

QMenu *MainViewTree::menuFor(const QModelIndex &index)
{
    auto *model = qobject_cast<LUGroupsModel *>(this->model());
    if (!index.isValid() || !model)
        return nullptr;
    QObject *node = model->itemFromIndex(index);
    QMenu *menu = nullptr;
    switch (model->itemType(index)) {
    case LUGroupsModel::ItemGroup:
        adjustGroupMenu(node);
        menu = m_groupMenu;
        break;
    case LUGroupsModel::ItemGroupDevice:
        adjustDeviceMenu(node);
        menu = m_deviceMenu;
        break;
    case LUGroupsModel::ItemChannel:
        adjustChannelMenu(node);
        menu = m_channelMenu;
        break;
    default:
        return nullptr;
    }
    // isEmpty() looks at visible entries only, so it has to be asked after the adjusting. In the
    // compact edition the channel menu has no entries, and the group menu has none to show when
    // the device time entry is hidden; both then give null instead of an empty popup.
    return menu->isEmpty() ? nullptr : menu;
}

void MainViewTree::adjustGroupMenu(QObject *node)
{
    auto *group = qobject_cast<LUGroup *>(node);
    if (!group)
        return;
    StreamCounts counts;
    for (const LUGroupDevice *groupDevice : group->groupDevices())
        for (const LUGroupChannel *channel : groupDevice->channels())
            counts.add(channel);
    // With no channels both totals would match at 0, so main takes precedence and allSub is tested
    // only when allMain is false: an empty group offers the sub stream alone. With 3 main and 1
    // sub channel neither holds, and both entries are enabled.
    const bool allMain = group->groupDevices().isEmpty() || counts.main == counts.all;
    const bool allSub = !allMain && counts.sub == counts.all;
    enable(m_entries[GroupMainStream], !allMain);
    enable(m_entries[GroupSubStream], !allSub);
}

void MainViewTree::adjustDeviceMenu(QObject *node)
{
    auto *groupDevice = qobject_cast<LUGroupDevice *>(node);
    if (!groupDevice)
        return;
    // There may be no configured device, so the type falls back to 0. talkSupport is true only
    // with a device, which is what allows talkHandle() to be called further down without another
    // test.
    const LUDevice *device = groupDevice->device();
    const int kind = device ? device->deviceType : 0;
    const bool talkSupport = device && device->talkSupport;
    const bool online = groupDevice->loginState() == LUDevice::Online;

    m_entries[TrustCertificate]->setVisible(!online && !groupDevice->isVirtual &&
                                            hasChangedCertificate(device));
    m_entries[DeviceMobileStream]->setVisible(kind == 3);
    QAction *alarm = m_entries[AlarmSubscription];
    QAction *talk = m_entries[TwoWayTalk];
    alarm->setEnabled(online);
    // The mark is set for an offline row too, so the greyed entry still tells the stored choice.
    alarm->setChecked(groupDevice->alarmEnabled);
    if (online) {
        const LUCurUserRight *rights = Service::getCurUserRight();
        // All conditions must hold together: a configured device that is not virtual and both
        // rights checks. With no rights object the entry is disabled.
        m_entries[RemoteConfig]->setEnabled(device && !groupDevice->isVirtual && rights
                                            && rights->canConfigDevice(device->ID)
                                            && rights->hasDeviceRight());
        talk->setEnabled(false);
        if (talkSupport) {
            talk->setEnabled(true);
            talk->setVisible(true);
            talk->setChecked(device->talkHandle() != nullptr);
        }
    } else {
        m_entries[RemoteConfig]->setEnabled(false);
        if (talkSupport)
            talk->setVisible(true);
        talk->setChecked(false);
        talk->setEnabled(false);
    }

    StreamCounts counts;
    for (const LUGroupChannel *channel : groupDevice->channels())
        counts.add(channel);
    // Opening needs a login, closing does not: an offline device with 2 of 8 channels open still
    // offers closing but not opening. A device without channels falls in this first branch, so
    // closing is disabled.
    if (counts.open == 0) {
        enable(m_entries[OpenAll], online);
        enable(m_entries[CloseAll], false);
    } else if (counts.open < counts.all) {
        enable(m_entries[OpenAll], online);
        enable(m_entries[CloseAll], true);
    } else {
        enable(m_entries[OpenAll], false);
        enable(m_entries[CloseAll], true);
    }

    const bool allMain = counts.main == counts.all;
    bool main = true, sub = true, mobile = true;
    // The entry of the stream that all channels already use is disabled. Type 3 has a third
    // stream, so there "none on main" does not mean "all on sub": with 4 channels on type 1 and 2
    // on another, all three entries stay enabled. For other device types no main channel is enough
    // to disable the sub entry, and the mobile entry is hidden.
    if (kind == 3) {
        if (allMain)
            main = false;
        else if (counts.sub == counts.all)
            sub = false;
        else if (counts.main == 0 && counts.sub == 0)
            mobile = false;
    } else if (allMain) {
        main = false;
    } else if (counts.main == 0) {
        sub = false;
    }
    enable(m_entries[DeviceMainStream], main);
    enable(m_entries[DeviceSubStream], sub);
    enable(m_entries[DeviceMobileStream], mobile);
}

void MainViewTree::adjustChannelMenu(QObject *node)
{
    auto *channel = qobject_cast<LUGroupChannel *>(node);
    if (!channel)
        return;
    const LUDevice *device = griddevice::deviceOf(channel);
    const int kind = device ? device->deviceType : 0;
    bool mobileShown = kind == 3 || kind == 4;
    // For type 6 the channel number decides: with analogChannelNum 16, NO 15 hides the entry and
    // NO 16 shows it. The device cannot be null here, as a null one gave kind 0.
    if (kind == 6)
        mobileShown = channel->NO >= device->analogChannelNum;
    m_entries[ChannelMobileStream]->setVisible(mobileShown);
    const int type = channel->StreamType;
    // The entry of the current stream is disabled. Any type other than 0 and 1 is treated as the
    // mobile stream, leaving main and sub to choose from.
    enable(m_entries[ChannelMainStream], type != 0);
    enable(m_entries[ChannelSubStream], type != 1);
    enable(m_entries[ChannelMobileStream], type == 0 || type == 1);
}
