/*
 * Builds the text and connection state of each row in a device's channel list. channelRowsOf picks
 * the real or the virtual variant, and both take the state from channelConnected, which falls back
 * to the login state when a device has no channel records.
 */
#include "channelrows.h"

#include "core/languagetable.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

namespace {

constexpr quint8 KindReportingChannels = 3;
constexpr quint8 SecondKindReportingChannels = 6;

// The device must not be null. With sixReports false, a device of type 6 is judged by its login
// alone.
bool channelConnected(const LUDevice *device, int channel, bool sixReports)
{
    const bool reports = device->deviceType == KindReportingChannels ||
                         (sixReports && device->deviceType == SecondKindReportingChannels);
    if (reports && device->hasChannelRecords())
        return device->channelConnectState(channel) == LUDevice::ChannelConnected;
    return device->getLoginState() == LUDevice::Online;
}

QList<ChannelRow> realRows(const LUDevice *device)
{
    const QString word = languageText(1489);
    const int count = int(device->ChannelNum);
    QList<ChannelRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The zero channel is the last one: with ChannelNum 5 the labels run 1, 2, 3, 4, 0, while
        // the state is still looked up by index 4.
        const bool zero = device->zeroChannel && i == count - 1;
        rows.append({channelConnected(device, i, true), word + QString::number(zero ? 0 : i + 1)});
    }
    return rows;
}

QList<ChannelRow> virtualRows(const LUDevice *device)
{
    const QString word = languageText(1489);
    QList<ChannelRow> rows;
    for (const LUVirtualChannel *entry : device->virtualChannels()) {
        const LUDevice *real = entry->realDevice.data();
        // ChannelNo counts from 0, so 2 is shown as 3.
        const QString number = QString::number(entry->ChannelNo + 1);
        if (!real) {
            rows.append({false, word + number});
            continue;
        }
        // All three texts go into one arg() call, so a "%1" inside a device name is not replaced
        // again.
        rows.append({channelConnected(real, entry->ChannelNo, false),
                     QStringLiteral("%1(%2_%3)").arg(word, real->Name, number)});
    }
    return rows;
}

} // namespace

QList<ChannelRow> channelRowsOf(const LUDevice *device)
{
    if (!device)
        return {};
    return device->IsVirtualDevice ? virtualRows(device) : realRows(device);
}

bool anyRowConnected(const QList<ChannelRow> &rows)
{
    for (const ChannelRow &row : rows) {
        if (row.connected)
            return true;
    }
    return false;
}
