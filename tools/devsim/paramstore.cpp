/*
 * Keeps the parameters of a simulated device as raw records and answers queries and writes on
 * them. paramTable joins each row of the protocol's parameter list with the builder, the checks
 * and the use test found for its id. ParamStore::reset runs the builders for one device into
 * m_factory and copies the result to m_current. From then on query reads one of the two, set
 * changes a copy of the current value and stores it once it is accepted, and restoreCategory
 * brings factory values back. reset has to come first, since the channel counts and the
 * information block that the other calls use are filled there.
 */
#include "paramstore.h"

#include "channelstatus.h"
#include "dodiv/dodiv.h"
#include "dodiv/dodivparamlist.h"
#include "alarmparams.h"
#include "ipchannels.h"
#include "olderpageparams.h"
#include "pictureparams.h"
#include "netserviceparams.h"
#include "records.h"
#include "analyticsparams.h"
#include "scheduleparams.h"
#include "streamparams.h"

#include <QtEndian>

#include <cstddef>
#include <cstring>

using namespace dodiv;

namespace {

// Parts after the fourth are ignored and missing ones leave their octets as they were, so the
// callers zero the record first.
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
    // The counts come from the profile, while the names, versions and addresses of the unit come
    // from its configuration.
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
    // The count has to agree with the number of elements appended below, one for each configured
    // user.
    head.count = int32_t(f.config->users.size());
    v->head = bytesOf(head);
    // Rights depend on the position in the list alone. The first user gets backup and PTZ on all
    // channels; later ones get preview and playback only, so reordering the configured users
    // changes who may do what.
    bool first = true;
    for (const UserConfig &u : f.config->users) {
        DODivUserRecord r;
        std::memset(&r, 0, sizeof r);
        copyText(r.user_name, u.name);
        // The password is cut by UTF-8 bytes, not by characters. One of 10 bytes puts its first 8
        // into password and all 10 into long_password, and the bytes after them stay zero from the
        // memset. The confirmation fields are copied from the cut forms, so each pair agrees.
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
    // The addresses are loopback ones for every device; only the two ports below come from the
    // device facts.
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
    // Both forms are built in the same full structure, and the size chosen here decides how much
    // of it is kept at the end.
    r.size = f.config->shortSystemRecord ? DODIV_SYSTEM_RECORD_SHORT : int32_t(sizeof r);
    r.time_block_size = 44;
    r.date_format = 1;
    r.ntp_block_size = 20;
    r.time_zone = 8;
    // The device's own language, fifth of the list: English, which the
    // client's fonts show on any machine.
    if (f.config->shortSystemRecord)
        r.reserved58[64 - 58] = 4;
    else
        r.extra[0] = 4;
    // Cutting the bytes to the size the record states keeps the head's length and its size word in
    // agreement. set() later keeps whichever length is stored here, so a device does not change
    // its form after a write.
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
    // A configured number is held between 1 and 4, so 9 gives 4 disks. At 0 or less the profile
    // decides: 4 disks for type 3, 2 for type 0 and 1 for the others.
    const int count = f.config->disks > 0 ? qBound(1, f.config->disks, 4)
                      : f.profile->type == 3   ? 4
                      : f.profile->type == 0   ? 2
                                               : 1;
    const bool card = f.profile->type == 4;
    constexpr quint64 GiB = 1u << 20; // sizes in KiB
    for (int i = 0; i < count; ++i) {
        DODivHddDisk d;
        std::memset(&d, 0, sizeof d);
        // Indexes 0 and 1 take bits 0 and 1, and later ones move up by one bit, so four disks have
        // the masks 1, 2, 8 and 16. Code that takes the index for the bit number goes wrong from
        // the third disk on.
        d.disk_mask = 1u << (i < 2 ? i : i + 1);
        // The states run 1, 2, 3 and start again at 1 for a fourth disk.
        d.state = quint64(1 + i % 3);
        d.size_b = card ? 32 * GiB : quint64(1000 + 1000 * i) * GiB;
        // Each index from 2 on gets 512 * 1024 KiB, which is 512 MiB. Index 1 gets 500 GiB of its
        // 2000 GiB, and a card 20 GiB of 32.
        d.size_a = card ? 20 * GiB : i >= 2 ? 512 * 1024 : quint64(400 + 100 * i) * GiB;
        d.value_c = quint64(30 - 5 * i);
        v->elements.append(bytesOf(d));
    }
}

// The single-record pages. Every device runs its RTSP service, cameras
// answer SNMPv2c, mobile recorders report a 3G link; every profile answers
// each parameter so that a page the window hides still reads.
bool isCamera(const DeviceFacts &f)
{
    return f.profile->type == 4;
}

void mobileAccessDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivMobileAccessRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    copyText(r.user, QStringLiteral("mobile"));
    r.port = 18600;
    v->head = bytesOf(r);
}

void platformDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivPlatformRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    copyText(r.text1, QStringLiteral("platform.local"));
    copyText(r.text2, QStringLiteral("unit-01"));
    r.number1 = 7660;
    r.transport = 1;
    v->head = bytesOf(r);
}

void ipcAlarmDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivIpcAlarmRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.type = 1;
    r.output_time = 1;
    r.record_time = 2;
    // This record is an element and not a head, and just one is added whatever the number of
    // channels. query passes over the channels that have no element.
    v->elements.append(bytesOf(r));
}

void status3GDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODiv3GStatusRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    const bool mobile = f.profile->type == 1;
    // Only a profile of type 1 shows a link that is being dialled, with a negative status and an
    // address. The others report status 0, the text \"none\" and an empty address, so the page
    // still has a record to read.
    r.status_value = mobile ? -3 : 0;
    copyText(r.status_text, mobile ? QStringLiteral("dialing") : QStringLiteral("none"));
    copyText(r.address, mobile ? QStringLiteral("127.0.0.9") : QString());
    v->head = bytesOf(r);
}

void mvrDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivMvrRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.switch1 = 1;
    copyText(r.text1, QStringLiteral("bus-12"));
    r.number1 = 30;
    r.choice1 = 2;
    v->head = bytesOf(r);
}

void rtspDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivRtspRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    // 554 is the registered port of RTSP. The port and the two switches below stay within what
    // rtspAccepts allows, so a client can write the factory record back unchanged.
    r.port = 554;
    r.enable = 1;
    r.auth_mode = 1;
    copyText(r.user_name, QStringLiteral("viewer"));
    copyText(r.password, QStringLiteral("rtsp-factory"));
    r.check_flag = 0x5a;
    v->head = bytesOf(r);
}

void systemIdDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivSystemIdRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.system_id = 1;
    v->head = bytesOf(r);
}

void voiceDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivVoiceRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.choice1986 = 5;
    r.choice1987 = 5;
    // Row 0 on either codec list; the rate row is the G.711 one (64k).
    r.codec = 0;
    r.bit_rate = 4;
    v->head = bytesOf(r);
}

void alarmBlockDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivAlarmBlockRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.option1935 = 1;
    r.record_time = 1;
    v->head = bytesOf(r);
}

void lensShadeDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivLensShadeRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    // -1 sets every bit of the word.
    r.all = -1;
    r.value348 = 3;
    v->elements.append(bytesOf(r));
}

void snmpDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivSnmpRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    // Bit 1 alone is set for a camera; other devices start with no version bit, though their
    // community texts are filled in all the same.
    r.versions = isCamera(f) ? 0x2 : 0;
    copyText(r.community1, QStringLiteral("public"));
    copyText(r.community2, QStringLiteral("private"));
    copyText(r.trap_community, QStringLiteral("trap"));
    fillOctets(r.trap_address, "127.0.0.1");
    v->head = bytesOf(r);
}

void gb28181Defaults(const DeviceFacts &, ParamValue *v)
{
    DODivGb28181Record r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    // The ids have 20 digits and differ in digits 11 to 13: 132 for the device, 134 for the alarm
    // input and 200 for the SIP server. 5060 below is the usual SIP port.
    copyText(r.device_id, QStringLiteral("34020000001320000001"));
    copyText(r.alarm_input_id, QStringLiteral("34020000001340000001"));
    copyText(r.sip_server_id, QStringLiteral("34020000002000000001"));
    copyText(r.sip_server_ip, QStringLiteral("127.0.0.1"));
    r.sip_server_port = 5060;
    v->head = bytesOf(r);
}

// A camera's IP filter starts empty and open; 802.1X starts off with no
// certificate installed.
void ipFilterDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivIpFilterHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    v->head = bytesOf(head);
}

void ieee8021xDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivIeee8021xRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    v->head = bytesOf(r);
}

// The value checks: a text must end within its field, a port fit 16 bits.
template <size_t N> bool textEnds(const char (&field)[N])
{
    // The search stays within the N bytes of the field, so a full field without a zero is refused
    // without reading into the next one. An empty text passes, since its first byte is the zero.
    return std::memchr(field, 0, N) != nullptr;
}

bool isPort(int32_t port)
{
    // Port 0 passes. The lower bound is needed because the field is signed and a written record
    // may hold a negative number.
    return port >= 0 && port <= 65535;
}

template <typename T> bool headAs(const ParamValue &v, T *r)
{
    // Only a head of exactly the record's size is copied. An empty or shorter one gives false and
    // leaves *r unset, which is why the checks call this first in their && chains: the tests after
    // it must not read the record then.
    if (v.head.size() != int(sizeof(T)))
        return false;
    std::memcpy(r, v.head.constData(), sizeof(T));
    return true;
}

bool mobileAccessAccepts(const ParamValue &v)
{
    DODivMobileAccessRecord r;
    return headAs(v, &r) && textEnds(r.user) && textEnds(r.password) && isPort(r.port);
}

bool platformAccepts(const ParamValue &v)
{
    DODivPlatformRecord r;
    return headAs(v, &r) && textEnds(r.text1) && textEnds(r.text2);
}

bool mvrAccepts(const ParamValue &v)
{
    DODivMvrRecord r;
    return headAs(v, &r) && textEnds(r.text1);
}

bool rtspAccepts(const ParamValue &v)
{
    DODivRtspRecord r;
    return headAs(v, &r) && textEnds(r.user_name) && textEnds(r.password) && isPort(r.port) &&
           (r.enable == 0 || r.enable == 1) && (r.auth_mode == 0 || r.auth_mode == 1);
}

bool systemIdAccepts(const ParamValue &v)
{
    DODivSystemIdRecord r;
    // Valid ids are 0 to 999, both ends included.
    return headAs(v, &r) && r.system_id >= 0 && r.system_id <= 999;
}

bool snmpAccepts(const ParamValue &v)
{
    DODivSnmpRecord r;
    return headAs(v, &r) && textEnds(r.community1) && textEnds(r.community2) &&
           textEnds(r.trap_community);
}

bool gb28181Accepts(const ParamValue &v)
{
    DODivGb28181Record r;
    // All texts are tested, not only the ids, since a client writes the whole record at once and
    // each field could arrive full.
    return headAs(v, &r) && textEnds(r.device_id) && textEnds(r.alarm_input_id) &&
           textEnds(r.sip_server_id) && textEnds(r.sip_server_ip) && textEnds(r.sip_password) &&
           isPort(r.sip_server_port);
}

bool ieee8021xAccepts(const ParamValue &v)
{
    DODivIeee8021xRecord r;
    return headAs(v, &r) && textEnds(r.user_name) && textEnds(r.password) && r.version <= 1 &&
           r.delete_request <= 3 && r.install_request <= 3;
}

using Check = bool (*)(const ParamValue &);
// Finds the check that needs only the value itself; checks that also need the device's information
// block are chosen in paramTable. Groups with their own source are asked by id and may answer
// null, in which case set() makes no test of this kind.
Check checkOf(quint32 id)
{
    switch (id) {
    case DODIV_PARAM_MOBILE_ACCESS:
        return mobileAccessAccepts;
    case DODIV_PARAM_PLATFORM:
        return platformAccepts;
    case DODIV_PARAM_MVR:
        return mvrAccepts;
    case DODIV_PARAM_RTSP:
        return rtspAccepts;
    case DODIV_PARAM_SYSTEM_ID:
        return systemIdAccepts;
    case DODIV_PARAM_SNMP:
        return snmpAccepts;
    case DODIV_PARAM_GB28181:
        return gb28181Accepts;
    case DODIV_PARAM_MAIN_STREAM:
        return StreamParams::mainAccepts;
    case DODIV_PARAM_SUB_STREAM:
        return StreamParams::subAccepts;
    case DODIV_PARAM_MOBILE_STREAM:
        return StreamParams::mobileAccepts;
    case DODIV_PARAM_NEW_LIVE:
        return StreamParams::liveAccepts;
    case DODIV_PARAM_IEEE8021X:
        return ieee8021xAccepts;
    case DODIV_PARAM_PRIVACY_ZONES:
        return PictureParams::privacyAccepts;
    // Both forms of image control share one check although each has its own builder. Which form a
    // device answers is settled by usedOn in paramTable.
    case DODIV_PARAM_IMAGE_CONTROL:
    case DODIV_PARAM_IMAGE_CONTROL_HEAD:
        return PictureParams::imageAccepts;
    case DODIV_PARAM_ROI:
        return PictureParams::roiAccepts;
    case DODIV_PARAM_LINE_RULES:
    case DODIV_PARAM_AREA_RULES:
    case DODIV_PARAM_INTRUSION_RULES:
        return AnalyticsParams::checkOf(id);
    // Mail, DDNS, the older e-mail hours, FTP and cloud storage.
    case DODIV_PARAM_EMAIL:
    case DODIV_PARAM_DDNS:
    case DODIV_PARAM_FTP:
    case DODIV_PARAM_CLOUD_STORAGE:
    case DODIV_PARAM_CLOUD_STORAGE_EX:
    case DODIV_PARAM_CLOUD_EMAIL:
    case DODIV_PARAM_CLOUD_EMAIL_EX:
        return NetServiceParams::checkOf(id);
    default:
        // The older pages are asked first and the schedules only when those have nothing, so a
        // check of the older pages wins for an id known to both.
        if (auto check = OlderPageParams::checkOf(id))
            return check;
        return ScheduleParams::checkOf(id);
    }
}

// The stream records of older recorders: every channel records at 20
// frames (D1), the sub streams at 6, well inside the budgets the dvr
// profile reports.
void recordStreamDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivStreamModeHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    v->head = bytesOf(head);
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivRecordStreamRecord r;
        std::memset(&r, 0, sizeof r);
        r.channel_value = channelSelector(ch);
        r.bitrate_code = 17;
        r.resolution_code = 0;
        // Resolution code 0 and resolution960 10 both count as large in recordStreamAcceptsOn, so
        // a channel costs 20 * 4 = 80 frames in either mode. Sixteen channels then need a budget
        // of 1280.
        r.frame_rate = 20;
        r.resolution960 = 10;
        r.quality = 2;
        v->elements.append(bytesOf(r));
    }
}

void subStreamDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivSubStreamRecord r;
        std::memset(&r, 0, sizeof r);
        r.channel_value = channelSelector(ch);
        r.bitrate_code = 5;
        // 6 frames a channel stay below the average of 10 that subStreamAcceptsOn allows.
        r.frame_rate = 6;
        v->elements.append(bytesOf(r));
    }
}

int fullFrames(const QByteArray &info)
{
    // Any nonzero standard byte means 30 frames. The block must reach as far as that byte, as it
    // is read without a length test.
    return quint8(info.at(offsetof(DODivDeviceInfo, video_standard))) ? 30 : 25;
}

// Frames by channel, resolutions D1, HD1 and their 960 forms counted four
// times, within the budget of the head's mode; no channel above the
// standard's rate.
bool recordStreamAcceptsOn(const QByteArray &info, const ParamValue &v)
{
    DODivStreamModeHead head;
    if (!headAs(v, &head))
        return false;
    const int mode = head.resolution_mode;
    const int channels = quint8(info.at(offsetof(DODivDeviceInfo, channel_count)));
    // Joins two bytes of the block with the low byte first: 0x00 followed by 0x05 gives 1280.
    const auto u16At = [&info](int at) {
        return int(quint8(info.at(at))) | int(quint8(info.at(at + 1))) << 8;
    };
    // Mode 1 has a budget of its own at another offset. Modes 2 and 3 read the ordinary one too,
    // but the comparison at the end leaves it out for them.
    const int budget = mode == 1 ? u16At(226) : u16At(164);
    int sum = 0;
    for (int i = 0; i < v.elements.size(); ++i) {
        DODivRecordStreamRecord r;
        std::memcpy(&r, v.elements.at(i).constData(), sizeof r);
        // The rate limit holds for each record and in every mode, even where the budget does not
        // count.
        if (r.frame_rate > fullFrames(info))
            return false;
        // The mode also decides which resolution field is in force; the other one may hold
        // anything without changing the sum.
        const int resolution = mode == 1 ? r.resolution960 : r.resolution_code;
        const bool large = resolution == 0 || resolution == 1 || resolution == 9 || resolution == 10;
        // Records beyond the device's channel count cost nothing, though their rate has been
        // tested above.
        if (i < channels)
            sum += r.frame_rate * (large ? 4 : 1);
    }
    // With a budget of 1280, sixteen large channels at 20 frames come to exactly 1280 and pass.
    // Raising one of them to 21 gives 1284 and is refused, except in modes 2 and 3.
    return mode == 2 || mode == 3 || sum <= budget;
}

bool subStreamAcceptsOn(const QByteArray &info, const ParamValue &v)
{
    int sum = 0;
    for (const QByteArray &e : v.elements) {
        DODivSubStreamRecord r;
        std::memcpy(&r, e.constData(), sizeof r);
        if (r.frame_rate > fullFrames(info))
            return false;
        sum += r.frame_rate;
    }
    const int channels = quint8(info.at(offsetof(DODivDeviceInfo, channel_count)));
    // The sum matters only when frame_budget is 1. Sixteen channels then share 160 frames: the
    // factory rates take 96, and one channel may go up to 25 while the others stay at 6, which
    // makes 115.
    return quint8(info.at(offsetof(DODivDeviceInfo, frame_budget))) != 1 || sum <= 10 * channels;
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
    case DODIV_PARAM_MOBILE_ACCESS:
        return mobileAccessDefaults;
    case DODIV_PARAM_PLATFORM:
        return platformDefaults;
    case DODIV_PARAM_IPC_ALARM:
        return ipcAlarmDefaults;
    case DODIV_PARAM_3G_STATUS:
        return status3GDefaults;
    case DODIV_PARAM_MVR:
        return mvrDefaults;
    case DODIV_PARAM_RTSP:
        return rtspDefaults;
    case DODIV_PARAM_SYSTEM_ID:
        return systemIdDefaults;
    case DODIV_PARAM_VOICE:
        return voiceDefaults;
    case DODIV_PARAM_ALARM_BLOCK:
        return alarmBlockDefaults;
    case DODIV_PARAM_LENS_SHADE:
        return lensShadeDefaults;
    case DODIV_PARAM_SNMP:
        return snmpDefaults;
    case DODIV_PARAM_GB28181:
        return gb28181Defaults;
    case DODIV_PARAM_IP_CHANNELS:
        return ipChannelDefaults;
    case DODIV_PARAM_ANALOG_CHANNELS:
        return analogChannelDefaults;
    case DODIV_PARAM_RECORD_STREAM:
        return recordStreamDefaults;
    case DODIV_PARAM_OLD_SUB_STREAM:
        return subStreamDefaults;
    case DODIV_PARAM_MAIN_STREAM:
        return StreamParams::mainDefaults;
    case DODIV_PARAM_SUB_STREAM:
        return StreamParams::subDefaults;
    case DODIV_PARAM_MOBILE_STREAM:
        return StreamParams::mobileDefaults;
    case DODIV_PARAM_NEW_LIVE:
        return StreamParams::liveDefaults;
    case DODIV_PARAM_IP_FILTER:
        return ipFilterDefaults;
    case DODIV_PARAM_IEEE8021X:
        return ieee8021xDefaults;
    // Mail, DDNS, the older e-mail hours, FTP and cloud storage.
    case DODIV_PARAM_EMAIL:
    case DODIV_PARAM_DDNS:
    case DODIV_PARAM_OLD_EMAIL_SCHEDULE:
    case DODIV_PARAM_FTP:
    case DODIV_PARAM_CLOUD_STORAGE:
    case DODIV_PARAM_CLOUD_STORAGE_EX:
    case DODIV_PARAM_CLOUD_EMAIL:
    case DODIV_PARAM_CLOUD_EMAIL_EX:
        return NetServiceParams::builderOf(id);
    case DODIV_PARAM_ZERO_CHANNEL:
        return zeroChannelDefaults;
    case DODIV_PARAM_CHANNEL_INFO:
        return channelInfoDefaults;
    case DODIV_PARAM_RECORD_INFO:
        return recordInfoDefaults;
    case DODIV_PARAM_PRIVACY_ZONES:
        return PictureParams::privacyDefaults;
    case DODIV_PARAM_IMAGE_CONTROL:
        return PictureParams::imageChannelDefaults;
    case DODIV_PARAM_IMAGE_CONTROL_HEAD:
        return PictureParams::imageHeadDefaults;
    case DODIV_PARAM_ROI:
        return PictureParams::roiDefaults;
    case DODIV_PARAM_LINE_RULES:
    case DODIV_PARAM_AVD:
    case DODIV_PARAM_AREA_RULES:
    case DODIV_PARAM_INTRUSION_RULES:
        return AnalyticsParams::builderOf(id);
    default:
        // A null from both lookups is not the last word: paramTable then asks the alarm group for
        // a builder.
        if (auto builder = OlderPageParams::builderOf(id))
            return builder;
        return ScheduleParams::builderOf(id);
    }
}

} // namespace

// Channels 0 to 31 become a single set bit, higher ones the channel number under an upper half of
// 0xffff. Channel 2 gives 4, and channel 31 gives the top bit alone, which is negative as a signed
// number. Channel 32 gives 32 - 65536 = -65504, or 0xffff0020.
qint32 channelSelector(int channel)
{
    return channel < 32 ? qint32(1u << channel) : qint32(channel - 65536);
}

// Reverses channelSelector and gives -1 for whatever names no single channel below channels: zero,
// several bits, or a number too high. Callers can use any other result as an index below channels.
int channelFromSelector(qint32 selector, int channels)
{
    const quint32 bits = quint32(selector);
    int channel = -1;
    // The numbered form is tested first. It also takes low channels, so 0xffff0005 and the single
    // bit 0x20 both give channel 5. In the bit form, bits & (bits - 1) clears the lowest set bit:
    // 8 leaves 0 and passes, while 6 leaves 4 and is refused.
    if ((bits >> 16) == 0xffff)
        channel = int(bits & 0xffff);
    else if (bits != 0 && (bits & (bits - 1)) == 0) // one bit: channels 0 to 31
        channel = int(qCountTrailingZeroBits(bits));
    return channel >= 0 && channel < channels ? channel : -1;
}

const QList<ParamSpec> &paramTable()
{
    // The table is built on the first call and shared by all stores afterwards. It never changes,
    // so the pointers that findParam gives out stay valid.
    static const QList<ParamSpec> table = [] {
        QList<ParamSpec> out;
        for (const ParamRow &r : ParamList) {
            ParamSpec s;
            s.descriptor = r.descriptor();
            s.category = r.restoreCategory;
            // The list's one maxCount column has two meanings: the exact number of elements under
            // the Fixed rule, the upper bound under the List rule. The field that does not apply
            // stays 0.
            s.fixedCount = r.countRule == wire::Fixed ? r.maxCount : 0;
            s.maxCount = r.countRule == wire::List ? r.maxCount : 0;
            s.defaults = builderOf(r.id);
            s.accepts = checkOf(r.id);
            if (r.id == DODIV_PARAM_RECORD_STREAM)
                s.acceptsOn = recordStreamAcceptsOn;
            else if (r.id == DODIV_PARAM_OLD_SUB_STREAM)
                s.acceptsOn = subStreamAcceptsOn;
            else if (r.id == DODIV_PARAM_ZERO_CHANNEL)
                s.acceptsOn = zeroChannelAccepts;
            else
                s.acceptsOn = OlderPageParams::checkOnOf(r.id);
            // The alarm records: their builders and checks.
            if (!s.defaults)
                s.defaults = AlarmParams::builderOf(r.id);
            // Like the builder lookup above, this only fills a gap, so a check already chosen for
            // the id is kept.
            if (!s.acceptsOn)
                s.acceptsOn = AlarmParams::checkOnOf(r.id);
            // Image control: each device answers only the form it uses.
            if (r.id == DODIV_PARAM_IMAGE_CONTROL)
                s.usedOn = PictureParams::imageChannelUsed;
            else if (r.id == DODIV_PARAM_IMAGE_CONTROL_HEAD)
                s.usedOn = PictureParams::imageHeadUsed;
            out.append(s);
        }
        return out;
    }();
    return table;
}

// Gives the first row with this id, or null when the list has none; query and set turn null into
// UnknownId.
const ParamSpec *findParam(quint32 id)
{
    for (const ParamSpec &s : paramTable()) {
        if (s.descriptor.id == id)
            return &s;
    }
    return nullptr;
}

// Turns the store into that of the given device and drops all values written so far. The refused
// writes in m_refusedWrites are not touched.
void ParamStore::reset(const DeviceFacts &facts)
{
    m_channels = facts.profile->channels;
    m_analogChannels = facts.profile->analogChannels;
    m_info = facts.config ? buildDeviceInfo(*facts.config, *facts.profile) : QByteArray();
    m_current.clear();
    m_factory.clear();
    // Each row gets an entry, an empty one where no builder exists, so a later lookup by a listed
    // id finds a value in both maps.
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

// Gives the number of elements the rule calls for, which may differ from the number stored; only a
// list is counted by what it holds. The remaining rules give 0, and query then sends no elements
// for them.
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

// Returns the indexes below count that a request is about, in rising order. query uses them to
// pick what it sends, and set to place records that carry no channel of their own.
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
    // The mask block is its own size, 36, followed by eight 32-bit words with one bit for each
    // channel. Channel 37 is bit 5 of the word at byte 8. The test against 256 keeps the reads
    // inside those 36 bytes, so under a mask higher channels are never selected.
    for (int i = 0; i < count; ++i) {
        if (!mask ||
            (i < 256 && (wire::readU32(condition.constData() + 4 + 4 * (i / 32)) >> (i % 32)) & 1))
            out.append(i);
    }
    return out;
}

// The tests run from the id over the use on this device and the form to the sizes, and the first
// one that fails sets the status. The reply carries no data in that case, as head and elements are
// filled only after all tests.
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
    // The use test needs a whole information block. Without one it is skipped, and the parameter
    // counts as used.
    if (s->usedOn && m_info.size() == int(sizeof(DODivDeviceInfo)) && !s->usedOn(m_info)) {
        reply.status = wire::NotAllowed;
        return reply;
    }
    const bool temporary = d.flags & wire::IsTemporary;
    // The temporary flag and the temporary form must go together in both directions: a temporary
    // parameter answers no other form, and an ordinary one never answers that form. Factory values
    // are given out only where the descriptor allows it.
    if (!(d.flags & wire::CanQuery) || temporary != (form == wire::Temporary) ||
        (form == wire::Default && !(d.flags & wire::HasDefault))) {
        reply.status = wire::NotAllowed;
        return reply;
    }
    // A parameter without a head must be asked with head size 0. Where one exists, either of its
    // two sizes will do, and an alternative size of 0 means that there is only one.
    const bool headOk =
        d.headSize == 0 ? headSize == 0
                        : headSize == d.headSize || (d.altHeadSize && headSize == d.altHeadSize);
    // A query for the head alone of a parameter whose fixed element is
    // optional (FTP on recorders) is answered with the head; lists and
    // per-channel records still need their elements asked for.
    const bool headAlone = d.headSize != 0 && d.countRule == wire::Fixed && elementSize == 0 &&
                           elementCount == 0;
    if (!headOk || (elementSize != d.elementSize && !headAlone)) {
        reply.status = wire::WrongSize;
        return reply;
    }
    const ParamValue value = (form == wire::Default ? m_factory : m_current).value(id);
    // A stored head longer than the size asked for is cut; a shorter one goes out as it is,
    // without padding.
    reply.head = value.head.left(int(headSize));
    const QList<int> channels =
        headAlone ? QList<int>() : selectedChannels(*s, condition, countFor(*s, value));
    for (int i : channels) {
        // An elementCount of 0 sets no limit. Otherwise the reply stops once it holds that many
        // records, measured in bytes: 2 records of 100 bytes end it at 200. The product is taken
        // in 64 bits so that large requests do not wrap.
        if (elementCount && quint64(reply.elements.size()) >= quint64(elementCount) * elementSize)
            break;
        // A selected channel without a stored record is left out, so the reply can hold fewer
        // records than were selected.
        if (i < value.elements.size())
            reply.elements += value.elements.at(i);
    }
    return reply;
}

// Works on a copy of the current value and stores it in the last step, so a refusal at any point
// leaves the device as it was, even after part of the records have been placed. Head and elements
// may come together or one without the other; the part that is not sent keeps its value.
quint32 ParamStore::set(quint32 id, const QByteArray &condition, const QByteArray &head,
                        quint32 elementSize, quint32 elementCount, const QByteArray &elements)
{
    const ParamSpec *s = findParam(id);
    if (!s)
        return wire::UnknownId;
    const auto &d = s->descriptor;
    // An id in m_refusedWrites gets the same answer as one that can never be set.
    if (!(d.flags & wire::CanSet) || m_refusedWrites.contains(id))
        return wire::NotAllowed;
    if (s->usedOn && m_info.size() == int(sizeof(DODivDeviceInfo)) && !s->usedOn(m_info))
        return wire::NotAllowed;
    ParamValue value = m_current.value(id);
    if (!head.isEmpty()) {
        const quint32 size = quint32(head.size());
        // The older e-mail hours begin with their own data, not with the
        // record's size.
        const bool sizeWord = id != DODIV_PARAM_OLD_EMAIL_SCHEDULE;
        // The sizes are compared before the first word is read. That word must repeat the head's
        // length, except where the record has no size word. An altHeadSize of 0 cannot match here,
        // because the head is not empty.
        if (d.headSize == 0 || (size != d.headSize && size != d.altHeadSize) ||
            (sizeWord && wire::readU32(head.constData()) != size))
            return wire::WrongSize;
        // The device keeps its own form of the record.
        const int ownSize = value.head.isEmpty() ? int(size) : value.head.size();
        // A head of the other form is cut or filled with zeros to the stored length, and its size
        // word is corrected. If the device holds 120 bytes and 100 arrive, 20 zeros follow and the
        // word becomes 120; the other way round the last 20 bytes are dropped.
        QByteArray stored = head.left(ownSize);
        stored.append(QByteArray(ownSize - stored.size(), '\0'));
        if (sizeWord)
            wire::writeU32(stored.data(), quint32(ownSize));
        value.head = stored;
    } else if (elementCount == 0 && (d.countRule != wire::List || !value.elements.isEmpty())) {
        // Only a list that holds no entries (an alarm kit without sensors)
        // is written back as nothing at all; dropping every entry of a
        // list that has some takes a head.
        return wire::BadRequest;
    }
    if (elementCount > 0) {
        if (elementSize != d.elementSize || d.elementSize == 0)
            return wire::WrongSize;
        // The 64-bit product keeps a huge count from wrapping round to the real length, so the
        // records cut out below all lie within elements.
        if (quint64(elements.size()) != quint64(elementCount) * elementSize)
            return wire::BadRequest;
        QList<QByteArray> records;
        for (quint32 i = 0; i < elementCount; ++i)
            records.append(elements.mid(int(i * elementSize), int(elementSize)));
        const int n = countFor(*s, value);
        switch (d.countRule) {
        case wire::PerChannel:
        case wire::PerAnalogChannel:
            // Records with a selector name their own channel, so they may come in any order and
            // number, and the condition is not read. If two name the same channel, the later one
            // stays. One selector that fits no stored record refuses the whole write.
            if (d.selectorOffset != 0xffff) {
                for (const QByteArray &r : records) {
                    const int ch = channelFromSelector(
                        qint32(wire::readU32(r.constData() + d.selectorOffset)), n);
                    if (ch < 0 || ch >= value.elements.size())
                        return wire::BadRequest;
                    value.elements[ch] = r;
                }
            } else {
                // Without a selector the records go by position to the selected channels: if the
                // mask picks channels 1 and 3, the first record belongs to 1 and the second to 3.
                // Their numbers must therefore agree.
                const QList<int> channels = selectedChannels(*s, condition, n);
                // A device that holds fewer records than channels takes
                // back as many as it gave.
                const bool held = records.size() == value.elements.size() &&
                                  records.size() < channels.size();
                if (channels.size() != records.size() && !held)
                    return wire::BadRequest;
                if (held) {
                    value.elements = records;
                    break;
                }
                for (int i = 0; i < channels.size(); ++i)
                    value.elements[channels[i]] = records[i];
            }
            break;
        case wire::Fixed:
            // A fixed set is replaced as a whole, so a write of only some of its elements is
            // refused.
            if (int(records.size()) != s->fixedCount)
                return wire::BadRequest;
            value.elements = records;
            break;
        case wire::List:
            if (int(records.size()) > s->maxCount)
                return wire::BadRequest;
            value.elements = records;
            // The second word of a list's head holds the number of entries. It is taken from the
            // records that arrived, whatever the written head said; a head shorter than 8 bytes
            // has no room for it.
            if (value.head.size() >= 8)
                wire::writeU32(value.head.data() + 4, quint32(records.size()));
            break;
        default:
            return wire::BadRequest;
        }
    }
    // A value the device already holds (a planted one) is not held against
    // a write that keeps it.
    if (s->accepts && !s->accepts(value) && s->accepts(m_current.value(id)))
        return wire::BadRequest;
    // The check against the information block follows the same rule and refuses only a step from a
    // passing value to a failing one. A device that already holds two fast mobile streams can thus
    // still be written while both remain. Without a whole block the check is left out.
    if (s->acceptsOn && m_info.size() == int(sizeof(DODivDeviceInfo)) &&
        !s->acceptsOn(m_info, value) && s->acceptsOn(m_info, m_current.value(id)))
        return wire::BadRequest;
    m_current.insert(id, value);
    return wire::Ok;
}

// Values of other categories stay as written. Factory values go in directly, without the checks of
// set and without regard to m_refusedWrites.
void ParamStore::restoreCategory(int category)
{
    for (const ParamSpec &s : paramTable()) {
        if (s.category == category)
            m_current.insert(s.descriptor.id, m_factory.value(s.descriptor.id));
    }
}
