/*
 * Keeps a group's list of device nodes in step with their database rows, QObject parentage and
 * tick states. insertGroupDevice parents and wires a node; removal deletes its row before the node
 * itself, while detachGroupDevice leaves both alive. A wired node's checkStateChange makes the
 * group work out its own state again and pass the signal on.
 */
#include "lugroup.h"

#include "data/groupdevicetable.h"
#include "data/lugroupdevice.h"
#include "device/ludevice.h"

#include <algorithm>

LUGroup::LUGroup(QObject *parent) : LUModel_Base(KindGroup, parent) {}

LUGroup::LUGroup(const QString &name, quint16 order, QObject *parent)
    : LUModel_Base(KindGroup, parent), Name(name), OrderNum(order)
{}

// The order number is not copied and stays 0; a null source leaves the ID at -1.
LUGroup::LUGroup(const LUGroup *other, QObject *parent) : LUModel_Base(KindGroup, parent)
{
    if (other) {
        ID = other->ID;
        Name = other->Name;
    }
}

LUGroup::~LUGroup()
{
    // The nodes go while the list still exists; ~QObject would reach them only after the list is
    // gone.
    for (int i = m_groupDevices.size() - 1; i >= 0; --i) {
        m_groupDevices[i]->setParent(nullptr);
        delete m_groupDevices[i];
    }
    m_groupDevices.clear();
}

bool LUGroup::setChecked(char state)
{
    for (LUGroupDevice *node : std::as_const(m_groupDevices))
        node->setChecked(state);
    // Set after the loop, because a node that signals its change runs checkStateChangeResponse,
    // which writes checkState too.
    checkState = state;
    emit checkStateChange();
    return true;
}

LUGroupDevice *LUGroup::groupDeviceAt(int position) const
{
    if (position < 0 || position >= m_groupDevices.size())
        return nullptr;
    return m_groupDevices.at(position);
}

void LUGroup::loadGroupDevices()
{
    for (int i = m_groupDevices.size() - 1; i >= 0; --i) {
        m_groupDevices[i]->setParent(nullptr);
        delete m_groupDevices[i];
    }
    m_groupDevices.clear();
    GroupDeviceTable table;
    const QList<LUGroupDevice *> loaded = table.loadGroupDevices(this);
    for (LUGroupDevice *node : loaded) {
        // Inserted first, so the node has its parent and connections in place while its channels
        // load.
        insertGroupDevice(int(m_groupDevices.size()), node);
        node->loadChannels();
    }
}

// The position is clamped: -1 puts the node first, one past the end puts it last. A node listed in
// another group must be detached there first, since setParent does not touch that group's list.
void LUGroup::insertGroupDevice(int position, LUGroupDevice *node)
{
    node->setParent(this);
    m_groupDevices.insert(qBound(0, position, int(m_groupDevices.size())), node);
    connect(node, &LUModel_Base::destroyedRequest, this, &LUGroup::destroyedResponse,
            Qt::UniqueConnection);
    connect(node, &LUGroupDevice::checkStateChange, this, &LUGroup::checkStateChangeResponse,
            Qt::UniqueConnection);
}

bool LUGroup::removeGroupDevice(LUGroupDevice *node)
{
    const int at = int(m_groupDevices.indexOf(node));
    return at >= 0 && removeGroupDeviceAt(at);
}

bool LUGroup::removeGroupDeviceAt(int position)
{
    if (position < 0 || position >= m_groupDevices.size())
        return false;
    LUGroupDevice *node = m_groupDevices.at(position);
    GroupDeviceTable table;
    if (!table.deleteGroupDevice(node))
        return false;
    node->alarmEnabled = false;
    m_groupDevices.removeAt(position);
    node->setParent(nullptr);
    delete node;
    return true;
}

void LUGroup::detachGroupDevice(LUGroupDevice *node)
{
    m_groupDevices.removeOne(node);
    // The group remains the QObject parent, so a node that gets no new parent is still deleted
    // along with it.
    disconnect(node, nullptr, this, nullptr);
}

int LUGroup::findDeviceConflict(const LUGroupDevice *candidate, int kind) const
{
    if (!candidate)
        return 0;
    for (const LUGroupDevice *node : m_groupDevices) {
        if (node == candidate)
            continue;
        if (kind == DeviceSameDevice && sameDevice(node->device(), candidate->device()))
            return 1;
        if (kind == DeviceSameName && node->Name == candidate->Name)
            return 2;
    }
    return 0;
}

bool LUGroup::sameDevice(const LUDevice *a, const LUDevice *b)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    // Virtual devices have no address; two objects are two devices.
    if (a->IsVirtualDevice || b->IsVirtualDevice)
        return false;
    // One ID is enough to make IDs decide: a device with an ID and one without differ even at the
    // same address and port.
    if (!a->DeviceID.isEmpty() || !b->DeviceID.isEmpty())
        return a->DeviceID == b->DeviceID;
    return a->Address == b->Address && a->Port == b->Port;
}

void LUGroup::sortGroupDevices()
{
    std::stable_sort(
        m_groupDevices.begin(), m_groupDevices.end(),
        [](const LUGroupDevice *a, const LUGroupDevice *b) { return a->Name < b->Name; });
}

void LUGroup::destroyedResponse(QObject *object)
{
    emit dostroyDev(qobject_cast<LUGroupDevice *>(object));
}

void LUGroup::checkStateChangeResponse()
{
    const int n = int(m_groupDevices.size());
    int c = 0;
    int p = 0;
    int e = 0;
    for (const LUGroupDevice *node : std::as_const(m_groupDevices)) {
        c += node->checkState == Qt::Checked ? 1 : 0;
        p += node->checkState == Qt::PartiallyChecked ? 1 : 0;
        e += node->channels().isEmpty() ? 1 : 0;
    }
    if (n == 0) {
        checkState = Qt::Unchecked;
    } else {
        // Nodes without channels do not count towards the target n - e. With n = 3 and e = 1, c =
        // 1 gives PartiallyChecked and c = 2 gives Checked below; a partly ticked node then
        // overrides either.
        if (c > 0 && c < n - e)
            checkState = Qt::PartiallyChecked;
        if (c == 0 && p == 0)
            checkState = Qt::Unchecked;
    }
    if (c == n - e)
        checkState = Qt::Checked;
    if (p > 0)
        checkState = Qt::PartiallyChecked;
    emit checkStateChange();
}
