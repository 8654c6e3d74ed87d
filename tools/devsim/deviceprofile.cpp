/*
 * Turns a fleet entry into the figures of one device kind, and those into the information block.
 * forConfig() starts from fixed values chosen by the profile name, applies the channel count of
 * the fleet entry and then derives the analog channels and alarm inputs from the result.
 * buildDeviceInfo() writes them into a zeroed record, so a field not set here is sent as 0, and
 * patches single bytes last.
 */
#include "deviceprofile.h"

#include "dodiv/dodiv.h"

#include <cstring>

DeviceProfile DeviceProfile::forConfig(const DeviceConfig &config)
{
    DeviceProfile p;
    const QString &name = config.profile;
    if (name == QLatin1String("dvr")) {
        p.type = 0;
        p.familyWord = 0x4C550001;
        p.modelCode = 0x50100;
        p.channels = 8;
        p.typeText = QStringLiteral("DVR");
    } else if (name == QLatin1String("hybrid")) {
        p.type = 0;
        p.familyWord = 0x4C550002;
        p.modelCode = 0x50200;
        p.channels = 8;
        p.typeText = QStringLiteral("HVR");
        p.channelRecords = true;
    } else if (name == QLatin1String("nvr")) {
        p.type = 3;
        p.familyWord = 0x4C550301;
        p.modelCode = 0x50300;
        p.channels = 16;
        p.typeText = QStringLiteral("NVR");
        p.extendedReports = true;
        p.channelRecords = true;
    } else if (name == QLatin1String("mobile")) {
        p.type = 1;
        p.familyWord = 0x4C550101;
        p.modelCode = 0x50400;
        p.channels = 4;
        p.typeText = QStringLiteral("MVR");
    } else { // camera
        p.type = 4;
        p.familyWord = 0x4C550406;
        p.modelCode = 0x50500;
        p.channels = 1;
        p.typeText = QStringLiteral("IPC");
    }
    // This must precede the lines below, which derive their defaults from the final channel count.
    if (config.channels > 0)
        p.channels = config.channels;
    // A hybrid's analog share is capped at its channels and defaults to half: of 8 channels, 4
    // without a setting and 8 when 12 are asked for. Network recorders have none, and on the
    // remaining kinds each channel counts as analog.
    if (name == QLatin1String("hybrid"))
        p.analogChannels =
            config.analogChannels >= 0 ? qMin(config.analogChannels, p.channels) : p.channels / 2;
    else if (p.type == 3)
        p.analogChannels = 0;
    else
        p.analogChannels = p.channels;
    // A negative setting means not given, while 0 is a real choice of no inputs. The default
    // follows the channels up to 16, so 32 channels still give 16.
    p.alarmInputs = config.alarmInputs >= 0 ? config.alarmInputs : qMin(p.channels, 16);
    // A camera's default is one input, whatever its channel count.
    if (p.type == 4)
        p.alarmInputs = config.alarmInputs >= 0 ? config.alarmInputs : 1;
    // The setting is optional, so a given false also switches the reports off for a network
    // recorder.
    if (config.extendedReports)
        p.extendedReports = *config.extendedReports;
    return p;
}

QByteArray buildDeviceInfo(const DeviceConfig &config, const DeviceProfile &p)
{
    DODivDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    // The device type sits in bits 40 to 43, within the family word: 0x4C550301 has 3 there, the
    // NVR's type. A new profile's family word has to agree with its type in the same way.
    info.type_field = quint64(p.familyWord) << 32 | p.modelCode;
    // Cutting one byte short of the field leaves its last byte zero, so the text stays terminated.
    const QByteArray ident = config.serial.toUtf8().left(sizeof info.ident - 1);
    std::memcpy(info.ident, ident.constData(), size_t(ident.size()));
    info.channel_count = quint8(p.channels);
    info.video_standard = 0;
    info.alarm_inputs = quint8(p.alarmInputs);
    info.user_rights = p.type == 4 ? 0 : 1;
    info.max_privacy_zones = 4;
    info.bitrate_index_min = 0;
    info.bitrate_index_max = 12;
    info.talk_support = 1;
    info.flags228 = config.longPasswords ? 0x08 : 0;
    info.flags228 |= 0x02; // the device has the RTSP page
    info.flags232 = 0x01;  // extended remote-test reply codes
    info.flags240 = 0x02;  // status report 614
    if (p.type == 3 || config.profile == QLatin1String("hybrid"))
        info.ip_channel_kind = 1;
    // Network recorders keep e-mail hours.
    if (p.type == 3) {
        info.flags228 |= 0x80;
        info.flags229 |= 0x01;
    }
    info.analog_channels = quint8(p.analogChannels);
    if (p.extendedReports)
        info.flags247 |= 0x04;
    info.edition_check = 1;
    info.remote_log = 1;
    if (p.channelRecords)
        info.flags416 |= 1u << 20; // channel online subscription 611
    if (config.profile == QLatin1String("dvr")) {
        // The stream budgets: 25 frames of D1 on every record stream, ten
        // frames a channel shared by the sub streams.
        const int budget = p.channels * 100;
        // Low byte first: 8 channels give 800, or 0x320, stored as 0x20 and 0x03.
        info.reserved164[0] = quint8(budget);
        info.reserved164[1] = quint8(budget >> 8);
        info.frame_budget = 1;
    }
    QByteArray block(reinterpret_cast<const char *>(&info), sizeof info);
    // The fleet's own bytes, keyed by offset into the block, come last and so win over everything
    // set above.
    for (auto it = config.infoBytes.begin(); it != config.infoBytes.end(); ++it)
        block[it.key()] = char(it.value());
    return block;
}
