/*
 * Serves two sets of log texts: the type lists offered for a search, built once per kind, and the
 * language ids for stored rows, worked out on each call by three free functions. The catalogue's
 * lookups go through entries, so a name, its code and its mask share one list position, and an
 * unknown kind gives an empty list.
 */
#include "logtypecatalogue.h"

#include "core/languagetable.h"

namespace {
struct EntryId
{
    int code;
    int textId;
    // A sum of LogFilterBit values: 3 is group and group device, 7 adds the group channel, 0 is no
    // tree filter.
    quint8 mask;
};

constexpr int AllTypesText = 1634;
constexpr int TrustCertificateText = 95062;

// A position is not a code: index 0 gives 13 here and index 1 gives 2.
const EntryId alarmEntries[] = {
    {AlarmLogAllTypes, AllTypesText, 1},
    {2, 1635, 3},
    {3, 1636, 7},
    {4, 1637, 7},
    {5, 1638, 3},
    {6, 1639, 3},
    {7, 1640, 7},
    {8, 1641, 3},
    {9, 1642, 7},
    {10, 1643, 7},
    {11, 1644, 7},
    {12, 1645, 7},
};

// Code 11 has no entry of its own.
const EntryId operationEntries[] = {
    {OperationLogAllTypes, AllTypesText, 1},
    {1, 1646, 3},
    {2, 1647, 1},
    {3, 1648, 7},
    {4, 1649, 7},
    {5, 1650, 3},
    {6, 1651, 3},
    {7, 1652, 7},
    {8, 1653, 7},
    {9, 1654, 7},
    {10, 1655, 7},
    {12, 1656, 3},
    {13, 1657, 3},
    {14, 1658, 0},
    {15, 1659, 0},
    {16, 1660, 0},
    {17, 1661, 0},
};

const EntryId systemEntries[] = {
    {SystemLogAllTypes, AllTypesText, 0}, {1, 1662, 0}, {2, 1663, 0}, {3, 1664, 0}, {4, 1665, 0},
};

template <size_t N> QList<LogTypeEntry> buildList(const EntryId (&ids)[N])
{
    // The texts are fetched once here, and the list keeps those strings.
    QList<LogTypeEntry> list;
    list.reserve(int(N));
    for (const EntryId &e : ids)
        list.append({e.code, languageText(e.textId), e.mask});
    return list;
}

// entries returns a reference, so its empty result must outlive the call.
const QList<LogTypeEntry> s_noEntries;

// Text ids of operation rows by type; -2 marks "same text for any action".
struct OperationTexts
{
    // Indexed by the row's content, 0 to 4; -1 where that action has no text.
    int byContent[5];
    // A value of 0 or more wins over byContent.
    int any;
};
// Indexed directly by type, hence the row for type 0. Type 7 with content 1 gives 1735.
const OperationTexts operationTexts[18] = {
    {{-1, -1, -1, -1, -1}, -1},       // 0
    {{1721, 1722, 1723, -1, -1}, -1}, // 1 devices
    {{1724, 1725, 1726, -1, -1}, -1}, // 2 groups
    {{-1, -1, -1, 1727, 1728}, -1},   // 3 live view
    {{-1, -1, -1, 1729, 1730}, -1},   // 4
    {{-1, -1, -1, 1731, 1732}, -1},   // 5
    {{-1, -1, -1, -1, -1}, 1733},     // 6
    {{1734, 1735, 1736, -1, -1}, -1}, // 7 group channels
    {{-1, -1, -1, -1, -1}, 1737},     // 8
    {{-1, -1, -1, 1738, 1739}, -1},   // 9 playback
    {{-1, -1, -1, 1740, 1741}, -1},   // 10
    {{-1, -1, -1, -1, -1}, 1742},     // 11
    {{1743, 1744, 1745, -1, -1}, -1}, // 12 group devices
    {{-1, -1, -1, -1, -1}, 1746},     // 13
    {{-1, -1, -1, -1, -1}, 1747},     // 14 log query
    {{-1, -1, -1, -1, -1}, 1748},     // 15
    {{1749, 1750, 1751, -1, -1}, -1}, // 16 users
    {{-1, -1, -1, -1, -1}, 1752},     // 17
};
} // namespace

LogTypeCatalogue::LogTypeCatalogue()
{
    m_lists[LogKindAlarm] = buildList(alarmEntries);
    m_lists[LogKindOperation] = buildList(operationEntries);
    m_lists[LogKindSystem] = buildList(systemEntries);
}

LogTypeCatalogue *LogTypeCatalogue::instance()
{
    // Never deleted, so references from entries stay valid until the process ends.
    static LogTypeCatalogue *catalogue = new LogTypeCatalogue;
    return catalogue;
}

const QList<LogTypeEntry> &LogTypeCatalogue::entries(int kind) const
{
    if (kind < LogKindAlarm || kind > LogKindSystem)
        return s_noEntries;
    return m_lists[kind];
}

QStringList LogTypeCatalogue::logTypeNames(int kind) const
{
    QStringList names;
    for (const LogTypeEntry &e : entries(kind))
        names.append(e.text);
    return names;
}

quint8 LogTypeCatalogue::logTypeCode(int kind, int index) const
{
    const QList<LogTypeEntry> &list = entries(kind);
    return index >= 0 && index < list.size() ? list.at(index).mask : 0;
}

int LogTypeCatalogue::typeCodeAt(int kind, int index) const
{
    const QList<LogTypeEntry> &list = entries(kind);
    return index >= 0 && index < list.size() ? list.at(index).code : -1;
}

int systemLogTextId(int type)
{
    // Types 1 to 4 give 1662 to 1665, the ids the system entries use too.
    return type >= 1 && type <= 4 ? 1661 + type : -1;
}

int alarmLogTextId(int type)
{
    // Types 1 to 12 give 1709 to 1720, apart from the ids of the alarm entries.
    return type >= 1 && type <= 12 ? 1708 + type : -1;
}

int operationLogTextId(int type, quint32 content)
{
    if (type < 1 || type > 17)
        return -1;
    // Must come before the table lookup: content 6 lies past the five byContent slots and would
    // end as -1.
    if (isTrustCertificateEntry(type, content))
        return TrustCertificateText;
    const OperationTexts &t = operationTexts[type];
    if (t.any >= 0)
        return t.any;
    return content < 5 ? t.byContent[content] : -1;
}
