#pragma once

// What the LAN search tests share: the emulated fleet that answers the
// search (three devices of the maker's family and one of the second), the
// libraries pointed at it, and the search dialog run to its end.

#include "support/devicefixture.h"
#include "support/secondfixture.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luonlinedevicesmodel.h"
#include "devices/widget_device_online.h"
#include "dodiv/dodiv.h"
#include "support/groupsfixture.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/lutableview.h"

#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUdpSocket>
#include <QTest>

#include <cstring>
#include <memory>

namespace LanSearch {

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}

// The second family's discovery asks the emulator, answering on a free port.
inline void pointDiscoveryAt(DevsimFixture &devsim)
{
    setConfigValue(QStringLiteral("device/discoveryAddress"), QStringLiteral("127.0.0.1"));
    setConfigValue(QStringLiteral("device/discoveryPort"),
                   devsim.command({{"cmd", "list"}}).value("discovery").toInt());
    setConfigValue(QStringLiteral("device/discoveryLocalPort"), freeUdpPort());
}

// The fleet, the libraries and the models; an error text, empty when done.
inline QString startFleetAndModels(DevsimFixture *devsim)
{
    GroupsFixture::setUp();
    const QString error = startFleet(
        devsim, {DevsimFixture::device(QStringLiteral("nvr"), QStringLiteral("nvr"),
                                       QStringLiteral("admin"), FleetPassword, {{"channels", 8}}),
                 secondFamilyDevice(QStringLiteral("nvd"))});
    if (!error.isEmpty())
        return error;
    pointDiscoveryAt(*devsim);
    GroupsFixture::reset();
    GroupsFixture::startModels();
    GroupsFixture::login(0);
    return {};
}

inline void setFlags(const QList<int> &flags)
{
    Settings *settings = Service::getSettings();
    settings->clearEditionFlags();
    for (int flag : flags)
        settings->setEditionFlag(flag, true);
}

inline LuTableView *table(Widget_Device_Online *dialog)
{
    return dialog->findChild<LuTableView *>(QStringLiteral("OnlineTableView"));
}

inline QPushButton *button(Widget_Device_Online *dialog, int textId)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == languageText(textId))
            return b;
    }
    return nullptr;
}

// A detail field by the object name of the label in front of it.
inline QLineEdit *detail(Widget_Device_Online *dialog, const char *labelName)
{
    auto *label = dialog->findChild<QWidget *>(QString::fromLatin1(labelName));
    QLayout *column = label && label->parentWidget() ? label->parentWidget()->layout() : nullptr;
    for (int i = 0; column && i < column->count(); ++i) {
        QLayout *line = column->itemAt(i)->layout();
        if (line && line->count() == 2 && line->itemAt(0)->widget() == label)
            return qobject_cast<QLineEdit *>(line->itemAt(1)->widget());
    }
    return nullptr;
}

// Until the search ended; the bound only catches one that never ends.
inline bool waitIdle(Widget_Device_Online *dialog, int ms = DeviceHangMs)
{
    return QTest::qWaitFor([dialog] { return !dialog->isSearching(); }, ms);
}

// Row of the found device with that media port, -1 when it is not listed.
inline int rowOfPort(quint16 port)
{
    LUOnlineDevicesModel *found = Service::getOnlineDevicesModel();
    for (int row = 0; found && row < found->rowCount(); ++row) {
        const LUDevice *d = found->deviceFromIndex(found->index(row, 0));
        if (d && d->Port == port)
            return row;
    }
    return -1;
}

inline QModelIndex rowIndex(int row, int column = 2)
{
    return Service::getOnlineDevicesModel()->index(row, column);
}

// Clicks a row as the user does: selected, then the click signal.
inline void clickRow(Widget_Device_Online *dialog, int row,
                     QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect)
{
    LuTableView *view = table(dialog);
    view->selectionModel()->select(rowIndex(row), how | QItemSelectionModel::Rows);
    emit view->clicked(rowIndex(row));
}

// A search record as a device sends it.
inline QByteArray searchRecord(const char *address, quint32 mediaPort, qint32 channels,
                               const char *type = "DVR", const char *mac = "02:00:00:00:00:09")
{
    DODivSearchRecord r;
    std::memset(&r, 0, sizeof r);
    qstrncpy(r.address, address, sizeof r.address);
    qstrncpy(r.netmask, "255.0.0.0", sizeof r.netmask);
    qstrncpy(r.gateway, "127.0.0.1", sizeof r.gateway);
    r.media_port = mediaPort;
    r.web_port = 80;
    r.address_mode = 2;
    qstrncpy(r.second_name, "crafted", sizeof r.second_name);
    qstrncpy(r.version, "v1", sizeof r.version);
    qstrncpy(r.device_type, type, sizeof r.device_type);
    qstrncpy(r.mac, mac, sizeof r.mac);
    r.channel_count = channels;
    qstrncpy(r.p2p_id, "SN0009", sizeof r.p2p_id);
    return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
}

} // namespace LanSearch
