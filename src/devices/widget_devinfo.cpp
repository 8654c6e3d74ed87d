/*
 * Asks the devices of all groups for a status summary and shows the answers as tree rows. For each
 * device the network parameters are read through its session, an HTTP address is built from them,
 * and a GET request is sent. The replies come back later through one slot, which parses them and
 * adds rows. A search number stamped on each reply ties it to the search that sent it, so late
 * answers to an earlier search are dropped.
 */
#include "widget_devinfo.h"

#include "devinforeply.h"

#include "core/logcategories.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulog.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"

#include <QDebug>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr int NetworkParam = 511;
// Layout of the parameter block as used here: its own size in the first four bytes, the address
// octets from byte 4, the web port in bytes 20 to 23.
constexpr int NetworkBlockSize = 272;
constexpr int AddressOffset = 4;
constexpr int WebPortOffset = 20;
const char *const GenerationProperty = "devInfoSearch";

} // namespace

Widget_DevInfo::Widget_DevInfo(QWidget *parent)
    : QFrame(parent), TabPage(parent), m_network(new QNetworkAccessManager(this))
{
    setObjectName(PageName::of(ViewType::DeviceInfo));
    setAutoFillBackground(true);
    m_search = new QPushButton(QStringLiteral("Search Device"), this);
    m_search->setObjectName(QStringLiteral("Search_2"));
    m_search->setFixedSize(124, 23);
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(9);
    QStringList header{QStringLiteral("Device Name"), QStringLiteral("Param")};
    // Two named headers and seven blank ones make up the nine columns.
    for (int i = 0; i < 7; ++i)
        header << QStringLiteral(" ");
    m_tree->setHeaderLabels(header);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_search);
    layout->addWidget(m_tree, 1);
    connect(m_search, &QPushButton::clicked, this, &Widget_DevInfo::OnOKButtonClic);
    // The manager's own signal covers the replies to all its requests, so they need no connections
    // of their own.
    connect(m_network, &QNetworkAccessManager::finished, this,
            &Widget_DevInfo::HttpreplyFinished);
}

QString Widget_DevInfo::requestUrl(const QByteArray &block)
{
    // The port is the last field read, so 24 bytes are enough for both fields.
    if (block.size() < WebPortOffset + 4)
        return QString();
    quint32 port = 0;
    // Copied instead of cast, since the bytes need not be aligned for a quint32. They are taken in
    // the machine's own byte order. Port 0 and anything above 65535 give an empty URL, and the
    // caller then sends nothing.
    std::memcpy(&port, block.constData() + WebPortOffset, sizeof port);
    if (port < 1 || port > 65535)
        return QString();
    const auto *octets = reinterpret_cast<const unsigned char *>(block.constData() + AddressOffset);
    return QStringLiteral("http://%1:%2/action/getDeviceInfo").arg(devInfoHost(octets)).arg(port);
}

void Widget_DevInfo::OnOKButtonClic()
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups || groups->groups().isEmpty())
        return;
    // Makes the replies still under way outdated. They no longer touch m_pending, so it can
    // restart from zero.
    ++m_search_generation;
    m_pending = 0;
    for (LUGroup *group : groups->groups())
        openGroupRequest(group, QModelIndex());
}

void Widget_DevInfo::openGroupRequest(LUGroup *group, const QModelIndex &index)
{
    Q_UNUSED(index)
    if (!group)
        return;
    const QList<LUGroupDevice *> nodes = group->groupDevices();
    if (nodes.isEmpty()) {
        UserPrompt::tell(QStringLiteral("No Device in Group!"));
    }
    for (LUGroupDevice *node : nodes)
        requestDevice(node);
    // Removes the rows already shown. The requests just sent add theirs from HttpreplyFinished(),
    // once the event loop delivers the replies.
    m_tree->clear();
}

void Widget_DevInfo::requestDevice(LUGroupDevice *node)
{
    LUDevice *device = node ? node->device() : nullptr;
    if (!device)
        return;
    QByteArray block(NetworkBlockSize, '\0');
    const qint32 size = NetworkBlockSize;
    // The block states its own size before the query, which then fills the same buffer through
    // request.head. The buffer must therefore outlive the call.
    std::memcpy(block.data(), &size, sizeof size);
    ParamQueryExRequest request{};
    request.param_id = NetworkParam;
    request.head = block.data();
    request.head_size = NetworkBlockSize;
    if (DevQueryParamEx(device->getSession(), &request) != 0)
        return;
    const QString url = requestUrl(block);
    if (url.isEmpty()) {
        qCDebug(lcDevice) << "device information: no usable web port for device" << device->ID;
        return;
    }
    QNetworkRequest get{QUrl(url)};
    // A device that stays silent this long has its request aborted. It still ends in
    // HttpreplyFinished(), so m_pending goes down for it too.
    get.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_network->get(get);
    reply->setProperty(GenerationProperty, m_search_generation);
    ++m_pending;
}

void Widget_DevInfo::HttpreplyFinished(QNetworkReply *reply)
{
    // The receiver has to dispose of the reply, and must not delete it directly inside a slot for
    // its finished signal.
    reply->deleteLater();
    // Has to precede the decrement: if a new search has three requests open, a late reply to the
    // old one would otherwise leave the count at two.
    if (reply->property(GenerationProperty).toULongLong() != m_search_generation)
        return; // the tree it belonged to was cleared by a later search
    --m_pending;
    // Failed and aborted requests arrive here as well; whether there is a row depends only on what
    // the parser makes of the body.
    if (const std::optional<DevInfoRow> row = parseDevInfoReply(reply->readAll()))
        addRow(*row, nullptr);
    else
        qCDebug(lcDevice) << "device information: no row for the reply of" << reply->url().host();
    emit replyHandled();
}

// Calls itself for the children, so the tree nests as deep as the parsed row does. Cells beyond
// the column count are left out.
void Widget_DevInfo::addRow(const DevInfoRow &row, QTreeWidgetItem *parent)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    for (int c = 0; c < row.cells.size() && c < m_tree->columnCount(); ++c)
        item->setText(c, row.cells.at(c));
    for (const DevInfoRow &child : row.children)
        addRow(child, item);
}

// The page has no search of its own for Return to start; the press is
// recorded like a log query and left to the parent.
void Widget_DevInfo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        logLogQuery();
    event->ignore();
}
