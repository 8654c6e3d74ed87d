#include "paramstore.h"

#include "dodiv/dodivparamlist.h"
#include "records.h"

#include <QtEndian>

#include <cstring>

using namespace dodiv;

namespace {

void fillOctets(uint8_t *out, const char *dotted)
{
    const QStringList parts = QString::fromLatin1(dotted).split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        out[i] = uint8_t(parts[i].toUInt());
}

void deviceInfoDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivParamDeviceInfo r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    copyText(r.device_name, f.config->name);
    r.device_id = 1;
    copyText(r.model, f.config->model);
    copyText(r.hardware, QStringLiteral("HW1.0"));
    copyText(r.firmware, f.config->firmware);
    copyText(r.kernel, QStringLiteral("4.9.0"));
    copyText(r.build_date, QStringLiteral("2024-01-01"));
    copyText(r.serial, f.config->serial);
    r.value244 = f.profile->channels;
    r.value248 = f.profile->alarmInputs;
    r.value252 = 1;
    copyText(r.mac, f.config->mac);
    v->head = bytesOf(r);
}

void userDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivUsersHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    head.count = int32_t(f.config->users.size());
    v->head = bytesOf(head);
    bool first = true;
    for (const UserConfig &u : f.config->users) {
        DODivUserRecord r;
        std::memset(&r, 0, sizeof r);
        copyText(r.user_name, u.name);
        const QByteArray pw = u.password.toUtf8();
        // Short password fields have no terminator when full.
        std::memcpy(r.password, pw.constData(), size_t(qMin(pw.size(), 8)));
        std::memcpy(r.confirm_password, r.password, sizeof r.password);
        std::memcpy(r.long_password, pw.constData(), size_t(qMin(pw.size(), 32)));
        std::memcpy(r.long_confirm, r.long_password, sizeof r.long_password);
        r.use_password = u.usePassword ? 1 : 0;
        r.user_enable = u.enabled ? 1 : 0;
        // The first account is the administrator with every right.
        r.rights = first ? 0x3ff : 0x011;
        const uint32_t all = 0xffffffffu;
        r.preview_channels = r.playback_channels = all;
        r.backup_channels = first ? all : 0;
        r.ptz_channels = first ? all : 0;
        r.preview_enable = r.playback_enable = 1;
        r.backup_enable = r.ptz_enable = first ? 1 : 0;
        for (int i = 0; i < 7; ++i) {
            r.preview_ex[i] = r.playback_ex[i] = all;
            r.backup_ex[i] = r.ptz_ex[i] = first ? all : 0;
        }
        v->elements.append(bytesOf(r));
        first = false;
    }
}

void colorDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivColorRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.channel = channelSelector(ch);
        r.hue = r.brightness = r.contrast = r.saturation = 128;
        r.sharpness = 128;
        v->elements.append(bytesOf(r));
    }
}

void networkDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivNetworkRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    fillOctets(r.address, "127.0.0.1");
    fillOctets(r.netmask, "255.0.0.0");
    fillOctets(r.gateway, "127.0.0.1");
    r.media_port = f.port;
    r.web_port = f.webPort;
    r.mode = 2;
    fillOctets(r.dns1, "127.0.0.1");
    fillOctets(r.dns2, "127.0.0.1");
    v->head = bytesOf(r);
}

void defaultsDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivDefaultsRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    v->head = bytesOf(r);
}

void systemDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivSystemRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = f.config->shortSystemRecord ? DODIV_SYSTEM_RECORD_SHORT : int32_t(sizeof r);
    r.time_block_size = 44;
    r.date_format = 1;
    r.ntp_block_size = 20;
    r.time_zone = 8;
    v->head = bytesOf(r).left(r.size);
}

void maintainDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivMaintainRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.hour = 3;
    v->head = bytesOf(r);
}

void logSearchDefaults(const DeviceFacts &, ParamValue *v)
{
    // No search written yet: size 0 lists the whole log.
    v->head = QByteArray(int(sizeof(DODivDeviceLogSearch)), '\0');
}

void onlineUpgradeDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivOnlineUpgrade r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.check = 1;
    v->head = bytesOf(r);
}

// Disks of the profile: a recorder's hard disks (the last one of three or
// more nearly full, so that its free space is counted in MiB) or a camera's
// SD card; their masks leave position 3 free so that the two numberings
// differ.
void diskDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivHddHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    head.overwrite = 1;
    head.number_by_row = f.config->diskNumberByRow ? 1 : 0;
    v->head = bytesOf(head);
    const int count = f.config->disks > 0 ? qBound(1, f.config->disks, 4)
                      : f.profile->type == 3   ? 4
                      : f.profile->type == 0   ? 2
                                               : 1;
    const bool card = f.profile->type == 4;
    constexpr quint64 GiB = 1u << 20; // sizes in KiB
    for (int i = 0; i < count; ++i) {
        DODivHddDisk d;
        std::memset(&d, 0, sizeof d);
        d.disk_mask = 1u << (i < 2 ? i : i + 1);
        d.state = quint64(1 + i % 3);
        d.size_b = card ? 32 * GiB : quint64(1000 + 1000 * i) * GiB;
        d.size_a = card ? 20 * GiB : i >= 2 ? 512 * 1024 : quint64(400 + 100 * i) * GiB;
        d.value_c = quint64(30 - 5 * i);
        v->elements.append(bytesOf(d));
    }
}

// The factory values of each listed parameter; a parameter without a
// builder starts empty.
using Builder = void (*)(const DeviceFacts &, ParamValue *);
Builder builderOf(quint32 id)
{
    switch (id) {
    case DODIV_PARAM_DEVICE_INFO:
        return deviceInfoDefaults;
    case DODIV_PARAM_DISKS:
        return diskDefaults;
    case DODIV_PARAM_USERS:
        return userDefaults;
    case DODIV_PARAM_COLOR:
        return colorDefaults;
    case DODIV_PARAM_NETWORK:
        return networkDefaults;
    case DODIV_PARAM_DEFAULTS:
        return defaultsDefaults;
    case DODIV_PARAM_SYSTEM:
        return systemDefaults;
    case DODIV_PARAM_MAINTAIN:
        return maintainDefaults;
    case DODIV_PARAM_LOG_SEARCH:
        return logSearchDefaults;
    case DODIV_PARAM_ONLINE_UPGRADE:
        return onlineUpgradeDefaults;
    default:
        return nullptr;
    }
}

} // namespace

qint32 channelSelector(int channel)
{
    return channel < 32 ? qint32(1u << channel) : qint32(channel - 65536);
}

int channelFromSelector(qint32 selector, int channels)
{
    const quint32 bits = quint32(selector);
    int channel = -1;
    if ((bits >> 16) == 0xffff)
        channel = int(bits & 0xffff);
    else if (bits != 0 && (bits & (bits - 1)) == 0) // one bit: channels 0 to 31
        channel = int(qCountTrailingZeroBits(bits));
    return channel >= 0 && channel < channels ? channel : -1;
}

const QList<ParamSpec> &paramTable()
{
    static const QList<ParamSpec> table = [] {
        QList<ParamSpec> out;
        for (const ParamRow &r : ParamList) {
            ParamSpec s;
            s.descriptor = r.descriptor();
            s.category = r.restoreCategory;
            s.fixedCount = r.countRule == wire::Fixed ? r.maxCount : 0;
            s.maxCount = r.countRule == wire::List ? r.maxCount : 0;
            s.defaults = builderOf(r.id);
            out.append(s);
        }
        return out;
    }();
    return table;
}

const ParamSpec *findParam(quint32 id)
{
    for (const ParamSpec &s : paramTable()) {
        if (s.descriptor.id == id)
            return &s;
    }
    return nullptr;
}

void ParamStore::reset(const DeviceFacts &facts)
{
    m_channels = facts.profile->channels;
    m_analogChannels = facts.profile->analogChannels;
    m_current.clear();
    m_factory.clear();
    for (const ParamSpec &s : paramTable()) {
        ParamValue v;
        if (s.defaults)
            s.defaults(facts, &v);
        m_factory.insert(s.descriptor.id, v);
    }
    m_current = m_factory;
}

std::vector<wire::ParamDescriptor> ParamStore::descriptors() const
{
    std::vector<wire::ParamDescriptor> out;
    for (const ParamSpec &s : paramTable())
        out.push_back(s.descriptor);
    return out;
}

int ParamStore::countFor(const ParamSpec &spec, const ParamValue &value) const
{
    switch (spec.descriptor.countRule) {
    case wire::PerChannel:
        return m_channels;
    case wire::PerAnalogChannel:
        return m_analogChannels;
    case wire::Fixed:
        return spec.fixedCount;
    case wire::List:
        return int(value.elements.size());
    default:
        return 0;
    }
}

QList<int> ParamStore::selectedChannels(const ParamSpec &spec, const QByteArray &condition,
                                        int count) const
{
    QList<int> out;
    const bool perChannel = spec.descriptor.countRule == wire::PerChannel ||
                            spec.descriptor.countRule == wire::PerAnalogChannel;
    // Only a channel mask selects; other condition blocks (a parameter's
    // own record) leave every element selected.
    const bool mask =
        perChannel && condition.size() >= 36 && wire::readU32(condition.constData()) == 36;
    for (int i = 0; i < count; ++i) {
        if (!mask ||
            (i < 256 && (wire::readU32(condition.constData() + 4 + 4 * (i / 32)) >> (i % 32)) & 1))
            out.append(i);
    }
    return out;
}

ParamStore::Reply ParamStore::query(quint32 id, quint32 form, const QByteArray &condition,
                                    quint32 headSize, quint32 elementSize,
                                    quint32 elementCount) const
{
    Reply reply;
    const ParamSpec *s = findParam(id);
    if (!s) {
        reply.status = wire::UnknownId;
        return reply;
    }
    const auto &d = s->descriptor;
    const bool temporary = d.flags & wire::IsTemporary;
    if (!(d.flags & wire::CanQuery) || temporary != (form == wire::Temporary) ||
        (form == wire::Default && !(d.flags & wire::HasDefault))) {
        reply.status = wire::NotAllowed;
        return reply;
    }
    const bool headOk =
        d.headSize == 0 ? headSize == 0
                        : headSize == d.headSize || (d.altHeadSize && headSize == d.altHeadSize);
    if (!headOk || elementSize != d.elementSize) {
        reply.status = wire::WrongSize;
        return reply;
    }
    const ParamValue value = (form == wire::Default ? m_factory : m_current).value(id);
    reply.head = value.head.left(int(headSize));
    const QList<int> channels = selectedChannels(*s, condition, countFor(*s, value));
    for (int i : channels) {
        if (elementCount && quint64(reply.elements.size()) >= quint64(elementCount) * elementSize)
            break;
        if (i < value.elements.size())
            reply.elements += value.elements.at(i);
    }
    return reply;
}

quint32 ParamStore::set(quint32 id, const QByteArray &condition, const QByteArray &head,
                        quint32 elementSize, quint32 elementCount, const QByteArray &elements)
{
    const ParamSpec *s = findParam(id);
    if (!s)
        return wire::UnknownId;
    const auto &d = s->descriptor;
    if (!(d.flags & wire::CanSet) || m_refusedWrites.contains(id))
        return wire::NotAllowed;
    ParamValue value = m_current.value(id);
    if (!head.isEmpty()) {
        const quint32 size = quint32(head.size());
        if (d.headSize == 0 || (size != d.headSize && size != d.altHeadSize) ||
            wire::readU32(head.constData()) != size)
            return wire::WrongSize;
        // The device keeps its own form of the record.
        const int ownSize = value.head.isEmpty() ? int(size) : value.head.size();
        QByteArray stored = head.left(ownSize);
        stored.append(QByteArray(ownSize - stored.size(), '\0'));
        wire::writeU32(stored.data(), quint32(ownSize));
        value.head = stored;
    } else if (elementCount == 0) {
        return wire::BadRequest;
    }
    if (elementCount > 0) {
        if (elementSize != d.elementSize || d.elementSize == 0)
            return wire::WrongSize;
        if (quint64(elements.size()) != quint64(elementCount) * elementSize)
            return wire::BadRequest;
        QList<QByteArray> records;
        for (quint32 i = 0; i < elementCount; ++i)
            records.append(elements.mid(int(i * elementSize), int(elementSize)));
        const int n = countFor(*s, value);
        switch (d.countRule) {
        case wire::PerChannel:
        case wire::PerAnalogChannel:
            if (d.selectorOffset != 0xffff) {
                for (const QByteArray &r : records) {
                    const int ch = channelFromSelector(
                        qint32(wire::readU32(r.constData() + d.selectorOffset)), n);
                    if (ch < 0 || ch >= value.elements.size())
                        return wire::BadRequest;
                    value.elements[ch] = r;
                }
            } else {
                const QList<int> channels = selectedChannels(*s, condition, n);
                if (channels.size() != records.size())
                    return wire::BadRequest;
                for (int i = 0; i < channels.size(); ++i)
                    value.elements[channels[i]] = records[i];
            }
            break;
        case wire::Fixed:
            if (int(records.size()) != s->fixedCount)
                return wire::BadRequest;
            value.elements = records;
            break;
        case wire::List:
            if (int(records.size()) > s->maxCount)
                return wire::BadRequest;
            value.elements = records;
            if (value.head.size() >= 8)
                wire::writeU32(value.head.data() + 4, quint32(records.size()));
            break;
        default:
            return wire::BadRequest;
        }
    }
    m_current.insert(id, value);
    return wire::Ok;
}

void ParamStore::restoreCategory(int category)
{
    for (const ParamSpec &s : paramTable()) {
        if (s.category == category)
            m_current.insert(s.descriptor.id, m_factory.value(s.descriptor.id));
    }
}
