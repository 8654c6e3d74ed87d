#pragma once

#include <QtGlobal>

// The bounds of the XML files a user picks for the client to read: the
// device list and the log backup. A file beyond one is refused with a
// message naming it, before it can hold the client for minutes or fill its
// memory. They lie far above anything the client writes itself.
namespace InputBounds {

// Any element of either file: an entry of the device list carries seven
// attributes and one per channel name, a log entry none. Counted before the
// XML reader sees the element, whose attribute check grows with the square
// of their count.
inline constexpr int MaxAttributes = 300;

namespace DeviceList {
// A thousand devices take about 1 MB; the file is read whole into memory.
inline constexpr qint64 MaxFileSize = 32 * 1024 * 1024;
} // namespace DeviceList

namespace LogBackup {
// About 250,000 entries as the client writes them. The file is read in
// pieces, but every character of it may end up in a shown field.
inline constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
inline constexpr qint64 MaxEntries = 250000;
// A field's text, nested elements included; the client's own fields are
// names and one line of text.
inline constexpr qint64 MaxFieldLength = 4096;
// Levels of elements, the root being the first; the client writes three.
inline constexpr int MaxDepth = 32;
} // namespace LogBackup

// The most attributes of one tag in bytes fed in any pieces, counted as
// the "=" outside quotes between "<name" and ">": one pass, so a tag with
// a few hundred thousand of them is turned down before the XML reader
// spends minutes on it. Comments, declarations and processing instructions
// are not tags. A piece may end anywhere, even inside a tag.
class AttributeCounter
{
public:
    void feed(const char *bytes, qint64 size);
    int most() const { return m_most; }

private:
    int m_most = 0;
    int m_count = 0;
    bool m_inTag = false;
    // The last piece ended on "<": whether a tag begins depends on the
    // next byte.
    bool m_afterOpen = false;
    char m_quote = 0;
};

} // namespace InputBounds
