/*
 * Counts the attributes of each tag byte by byte, keeping its state in members so that a tag split
 * between two feed calls is still counted as one.
 */
#include "inputbounds.h"

#include <algorithm>

namespace InputBounds {

void AttributeCounter::feed(const char *bytes, qint64 size)
{
    const char *p = bytes;
    const char *end = bytes + size;
    for (; p != end; ++p) {
        const char c = *p;
        if (m_afterOpen) {
            m_afterOpen = false;
            if (c != '!' && c != '?' && c != '/') {
                m_inTag = true;
                m_count = 0;
            }
        }
        if (!m_inTag) {
            if (c == '<')
                m_afterOpen = true;
        } else if (m_quote) {
            // Only the quote character that opened a value closes it, so the = and > in a="x'=>y"
            // are skipped.
            if (c == m_quote)
                m_quote = 0;
        } else if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (c == '=') {
            m_most = std::max(m_most, ++m_count);
        } else if (c == '>') {
            m_inTag = false;
        }
    }
}

} // namespace InputBounds
