#pragma once

// The IP channel records (parameter 530) as the channel page and its
// dialogs read them: field access over a 448-byte record kept whole, so
// that every byte the page does not interpret goes back as read.

#include "device/configrecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>

class QLUFactory;
class QTableWidget;

namespace IpChannels {

inline constexpr int ParamId = DODIV_PARAM_IP_CHANNELS;
inline constexpr int RecordSize = int(sizeof(IpChannelRecord));
inline constexpr int AnalogParamId = DODIV_PARAM_ANALOG_CHANNELS;
inline constexpr int AnalogRecordSize = int(sizeof(AnalogChannelRecord));
inline constexpr int SearchParamId = DODIV_PARAM_FOUND_CAMERAS;
inline constexpr int SearchRecordSize = 336;
// Records one write of parameter 530 carries.
inline constexpr int MaxRecordsPerWrite = 32;
// The device-information word a camera search hands to the device.
inline constexpr int SearchInputOffset = 160;
inline constexpr int PoeChannelsOffset = 233;

// The records of the first count analog channels (parameter 597), into
// records; 0 on success, else the library's result.
int readAnalogRecords(QLUFactory *session, int count, QByteArray *records);

// The camera tables (the channel page's, the quick add's): a row's check
// box and its selection follow each other. A click sets the row's box to
// its selection (false when the row has no box in that column); a box the
// user ticks selects its row, one cleared unselects it.
bool checkFollowsSelection(QTableWidget *table, int row, int column, bool *selected);
void selectionFollowsCheck(QTableWidget *table, int row, int column);

// The channel word: one bit for channels 0 to 31, 0xFFFF0000 + n above.
quint32 channelWord(int channel);
// The channel number a dialog shows for a word (1-based): the lowest set
// bit's position + 1, or the word + 1 when none of the 32 bits is set.
quint32 shownChannel(quint32 word);

// Fields over a whole record.
qint64 number(const QByteArray &record, int offset, int width);
void setNumber(QByteArray *record, int offset, int width, qint64 value);
QString text(const QByteArray &record, int offset, int width);
// At most width - 1 bytes, zero-padded over the field.
void setText(QByteArray *record, int offset, int width, const QByteArray &text);

#define IPC_FIELD(name) int(offsetof(IpChannelRecord, name))
inline constexpr int Size = IPC_FIELD(size);
inline constexpr int Channel = IPC_FIELD(channel);
inline constexpr int Port = IPC_FIELD(port);
inline constexpr int UserName = IPC_FIELD(user_name);
inline constexpr int Password = IPC_FIELD(password);
inline constexpr int Protocol = IPC_FIELD(protocol);
inline constexpr int Configured = IPC_FIELD(configured);
inline constexpr int State = IPC_FIELD(state);
inline constexpr int PoeFree = IPC_FIELD(poe_free);
inline constexpr int Text104 = IPC_FIELD(text104);
inline constexpr int Text140 = IPC_FIELD(text140);
inline constexpr int Text176 = IPC_FIELD(text176);
inline constexpr int Text212 = IPC_FIELD(text212);
inline constexpr int Text248 = IPC_FIELD(text248);
inline constexpr int Netmask = IPC_FIELD(netmask);
inline constexpr int Alias = IPC_FIELD(alias);
inline constexpr int AliasPosition = IPC_FIELD(alias_position);
inline constexpr int Address = IPC_FIELD(address);
inline constexpr int AddressWidth = 64;
inline constexpr int TextWidth = 36;
#undef IPC_FIELD
inline constexpr int AnalogEnable = int(offsetof(AnalogChannelRecord, enable));

// The name the channel table shows for a protocol. Values 8 and 10 are
// other makers' protocols and get neutral names of their own.
QString protocolName(int value);

// "192.168.001.010" -> "192.168.1.10": each part read as its digits.
QString normalizeAddress(const QString &text);
// Four octets as "%03d.%03d.%03d.%03d".
QString paddedOctets(const QByteArray &record, int offset);

// One capacity rule for every way of binding cameras: on a device of type
// 6 the analog channels switched on take a channel each, on the others
// they are not counted. True when `adding` more cameras fit beside the
// `inUse` bound ones.
bool fits(int deviceType, int channels, int inUse, int analogOn, int adding);

} // namespace IpChannels
