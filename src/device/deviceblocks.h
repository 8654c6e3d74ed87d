#pragma once

#include <QByteArray>
#include <QtEndian>

// Field reads of the blocks a device reports. A field that lies beyond the
// received bytes reads as zero, so a short report never reads past its end.
namespace DeviceBlocks {

inline quint8 u8(const QByteArray &block, qsizetype at)
{
    return at >= 0 && at < block.size() ? quint8(block.at(at)) : 0;
}

inline quint16 u16(const QByteArray &block, qsizetype at)
{
    if (at < 0 || at + 2 > block.size())
        return 0;
    return qFromLittleEndian<quint16>(block.constData() + at);
}

inline qint16 s16(const QByteArray &block, qsizetype at)
{
    return qint16(u16(block, at));
}

inline quint32 u32(const QByteArray &block, qsizetype at)
{
    if (at < 0 || at + 4 > block.size())
        return 0;
    return qFromLittleEndian<quint32>(block.constData() + at);
}

inline quint64 u64(const QByteArray &block, qsizetype at)
{
    if (at < 0 || at + 8 > block.size())
        return 0;
    return qFromLittleEndian<quint64>(block.constData() + at);
}

inline void putU32(QByteArray &block, qsizetype at, quint32 value)
{
    if (at >= 0 && at + 4 <= block.size())
        qToLittleEndian(value, block.data() + at);
}

// A copy of the first size bytes, zero-filled when the source is shorter.
inline QByteArray fixedCopy(const QByteArray &source, qsizetype size)
{
    QByteArray copy = source.left(size);
    if (copy.size() < size)
        copy.append(size - copy.size(), '\0');
    return copy;
}

// The zero-terminated text of a fixed-width field, never beyond the field.
inline QByteArray text(const QByteArray &block, qsizetype at, qsizetype width)
{
    const QByteArray field = block.mid(at, width);
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

} // namespace DeviceBlocks

// Sizes and offsets of the device information block that the client reads
// (offsets within the block; a record of the device library begins 8 bytes
// earlier).
namespace DevInfo {
inline constexpr int Size = 1232;
inline constexpr int TypeField = 0; // 64 bits: low word model, high word family
inline constexpr int IdText = 80;
inline constexpr int IdTextWidth = 40;
inline constexpr int Ability = 120; // bit 0 of its first byte: writes accepted
inline constexpr quint32 AbilityAudio = 0x200;
inline constexpr int ChannelCount = 166;
inline constexpr int AlarmPageCount = 168;
inline constexpr int NewPassword = 173; // also the user-rights flag
inline constexpr int Talk = 185;
inline constexpr int ShownChannels = 220;
inline constexpr int MobileHidden = 223;
inline constexpr int Flags228 = 228;
inline constexpr int Flags229 = 229;
inline constexpr int Flags230 = 230;
inline constexpr int Flags231 = 231;
inline constexpr int Flags232 = 232;
inline constexpr int FamilyCode = 234;
inline constexpr int ReportChoice = 240;
inline constexpr int StateSubscription = 244; // low 4 bits: the hybrid nibble
inline constexpr int AnalogChannels = 245;
inline constexpr int Flags247 = 247;
inline constexpr int StrictLogin = 285;
inline constexpr int RemoteSearchLog = 286;
inline constexpr int Flags287 = 287;
inline constexpr int Flags416 = 416;
inline constexpr int Flags418 = 418; // bit 0: the RTSP service has no account
// The account's rights on channels 32 to 255: four masks of 32 bytes (live
// view, playback, the fourth right, PTZ, the order of the capability block),
// each words 1 to 7 of the right's channel mask.
inline constexpr int RightsEx = 512;

inline quint32 familyValue(const QByteArray &info)
{
    return quint32(DeviceBlocks::u64(info, TypeField) >> 32);
}
inline quint32 modelWord(const QByteArray &info)
{
    return quint32(DeviceBlocks::u64(info, TypeField));
}
inline int hybridNibble(const QByteArray &info)
{
    return DeviceBlocks::u8(info, StateSubscription) & 0x0F;
}

// Bits 40 to 43 of the first 64-bit value.
inline int deviceKind(const QByteArray &info)
{
    return int((DeviceBlocks::u64(info, 0) >> 40) & 0xF);
}
inline bool extendedReports(const QByteArray &info)
{
    return DeviceBlocks::u8(info, Flags247) & 0x04;
}
// The device plays sound with its video.
inline bool hasAudio(const QByteArray &info)
{
    return DeviceBlocks::u32(info, Ability) & AbilityAudio;
}
// The device hides the colour settings of its channels.
inline bool hidesColour(const QByteArray &info)
{
    return DeviceBlocks::u8(info, Flags230) & 0x20;
}
// Word 1 to 7 of the channel mask of a right kind (0 live view, 1 playback,
// 2 PTZ, 3 the fourth right); bit k % 32 of word k / 32 is channel k.
inline quint32 extendedRightWord(const QByteArray &info, int kind, int word)
{
    static constexpr int MaskOfKind[4] = {0, 1, 3, 2};
    if (kind < 0 || kind > 3 || word < 1 || word > 7)
        return 0;
    return DeviceBlocks::u32(info, RightsEx + MaskOfKind[kind] * 32 + (word - 1) * 4);
}
// The device wants to hear which of its channels the grid shows.
inline bool takesShownChannels(const QByteArray &info)
{
    return DeviceBlocks::u8(info, ShownChannels) != 0;
}
} // namespace DevInfo

// The 896-byte status block of reports 610 and 614.
namespace StatusBlock {
inline constexpr int Size = 896;
inline constexpr int Motion = 20;
inline constexpr int AlarmInput = 28;
inline constexpr int BitsLine3 = 32;
inline constexpr int Disks = 36;
inline constexpr int DiskCount = 8;
inline constexpr int RecordState = 300;
inline constexpr int UpgradeState = 332;
inline constexpr int BitsLine5 = 336;
inline constexpr int MarkMode = 372;

inline int recordStateAt(int channel)
{
    return channel < 32 ? RecordState + channel : 416 + channel;
}
inline int motionWordAt(int channel)
{
    return channel < 32 ? Motion : 380 + 4 * (channel / 32);
}
inline int alarmWordAt(int channel)
{
    return channel < 32 ? AlarmInput : 412 + 4 * (channel / 32);
}
} // namespace StatusBlock
