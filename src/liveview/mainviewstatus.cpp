/*
 * Turns a page's saved status into a map of named values and back. Writing copies the fields
 * unchecked, while reading tests each value for its type or range and falls back to a default, so
 * one bad value costs only itself. Stream entries are read in list order with the windows and
 * channels already taken kept in two sets, so of two clashing entries the earlier one stays.
 */
#include "liveview/mainviewstatus.h"

#include "livepreview/liveviewlog.h"
#include "liveview/luvideoscreen.h"

#include <QSet>

namespace {

const QString LayoutKey = QStringLiteral("screenIndex");
const QString IntervalKey = QStringLiteral("autoSwitchInterval");
const QString IndependentKey = QStringLiteral("autoSwitchIndependent");
const QString SwitchOnKey = QStringLiteral("autoSwitchIsOn");
const QString BeginKey = QStringLiteral("screenBeginIndex");
const QString EnlargeKey = QStringLiteral("isScreenEnlarge");
const QString StreamsKey = QStringLiteral("streams");
const QString ChannelKey = QStringLiteral("groupChannelID");
const QString IndexKey = QStringLiteral("videoIndex");
const QString SelectedKey = QStringLiteral("isCurSelected");
const QString SoundKey = QStringLiteral("isSoundOn");

// Reads through 64 bits, so a number too large for int fails the range test instead of wrapping
// round. On failure result keeps its old value.
bool readInRange(const QVariant &value, int low, int high, int &result)
{
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    if (!ok || v < low || v > high)
        return false;
    result = int(v);
    return true;
}

bool readIndex(const QVariant &value, int &index)
{
    return readInRange(value, 0, LUVideoScreen::MaxFrames - 1, index);
}

// A flag written by this program is "true" or "false"; anything else is
// not a flag.
bool readFlag(const QVariant &value, bool &flag)
{
    // A missing key arrives as an invalid QVariant; it reads as false and counts as success.
    if (!value.isValid()) {
        flag = false;
        return true;
    }
    if (value.typeId() == QMetaType::Bool) {
        flag = value.toBool();
        return true;
    }
    // Text is taken trimmed and in any letter case, so " True " gives true; "yes" or "2" fails and
    // leaves flag unchanged.
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        flag = true;
    else if (text == QLatin1String("false") || text == QLatin1String("0"))
        flag = false;
    else
        return false;
    return true;
}

} // namespace

QVariantMap MainviewStatus::toVariant() const
{
    QVariantList list;
    for (const StreamStatus &s : streams)
        list.append(QVariantMap{{ChannelKey, s.groupChannelID},
                                {IndexKey, s.videoIndex},
                                {SelectedKey, s.isCurSelected},
                                {SoundKey, s.isSoundOn}});
    return {{LayoutKey, screenIndex},
            {IntervalKey, autoSwitchInterval},
            {IndependentKey, autoSwitchIndependent},
            {SwitchOnKey, autoSwitchIsOn},
            {BeginKey, screenBeginIndex},
            {EnlargeKey, isScreenEnlarge},
            {StreamsKey, list}};
}

MainviewStatus MainviewStatus::fromVariant(const QVariantMap &map)
{
    MainviewStatus status;
    if (map.contains(LayoutKey)
        && !readInRange(map.value(LayoutKey), 0, LayoutCount - 1, status.screenIndex)) {
        qCDebug(lcLiveView) << "status: layout out of range" << map.value(LayoutKey);
        status.screenIndex = 1;
    }
    if (map.contains(IntervalKey)
        && !readInRange(map.value(IntervalKey), 1, SwitchIntervals, status.autoSwitchInterval)) {
        qCDebug(lcLiveView) << "status: switching interval out of range" << map.value(IntervalKey);
        status.autoSwitchInterval = 1;
    }
    // The default here is true, and readFlag() would turn a missing key into false, so the key is
    // looked up only when it is present.
    if (map.contains(IndependentKey)
        && !readFlag(map.value(IndependentKey), status.autoSwitchIndependent))
        status.autoSwitchIndependent = true;
    if (!readFlag(map.value(SwitchOnKey), status.autoSwitchIsOn))
        status.autoSwitchIsOn = false;
    if (map.contains(BeginKey) && !readIndex(map.value(BeginKey), status.screenBeginIndex)) {
        qCDebug(lcLiveView) << "status: first window out of range" << map.value(BeginKey);
        status.screenBeginIndex = 0;
    }
    if (!readFlag(map.value(EnlargeKey), status.isScreenEnlarge))
        status.isScreenEnlarge = false;
    QSet<int> windows;
    QSet<qint64> channels;
    bool selected = false;
    for (const QVariant &entry : map.value(StreamsKey).toList()) {
        const QVariantMap m = entry.toMap();
        StreamStatus s;
        bool idOk = false;
        s.groupChannelID = m.value(ChannelKey).toLongLong(&idOk);
        // Every test comes before the inserts below, so a dropped entry reserves neither its
        // window nor its channel. With window 3 given first to channel 7 and then to channel 8, 7
        // stays and 8 is dropped, but 8 may still be accepted later in another window.
        if (!idOk || !readIndex(m.value(IndexKey), s.videoIndex)
            || !readFlag(m.value(SelectedKey), s.isCurSelected)
            || !readFlag(m.value(SoundKey), s.isSoundOn) || windows.contains(s.videoIndex)
            || channels.contains(s.groupChannelID)) {
            qCDebug(lcLiveView) << "status: stream entry dropped" << m;
            continue;
        }
        // One selection at most: the first one stands.
        if (s.isCurSelected && selected)
            s.isCurSelected = false;
        // Reached only by entries that are kept, so a selected entry that was dropped does not use
        // up the one selection.
        selected = selected || s.isCurSelected;
        windows.insert(s.videoIndex);
        channels.insert(s.groupChannelID);
        status.streams.append(s);
    }
    return status;
}
