/*
 * Splits a device's reply block into code and text, keeping every read within the block's size.
 */
#include "remotereply.h"

#include "device/devicecustomevents.h"

#include <QtEndian>

#include <cstring>

QByteArray textInBlock(const QByteArray &block, int offset)
{
    if (offset < 0 || offset >= block.size())
        return {};
    const char *start = block.constData() + offset;
    const size_t room = size_t(block.size() - offset);
    const void *end = std::memchr(start, 0, room);
    return QByteArray(start,
                      end ? qsizetype(static_cast<const char *>(end) - start) : qsizetype(room));
}

RemoteReply readRemoteReply(const QByteArray &block)
{
    RemoteReply reply;
    // A block of exactly 4 bytes is still valid: textInBlock finds the offset at the block's end
    // and gives an empty text.
    if (block.size() < RemoteReply::TextOffset)
        return reply;
    reply.valid = true;
    reply.code = qFromLittleEndian<qint32>(block.constData());
    reply.text = textInBlock(block, RemoteReply::TextOffset);
    return reply;
}

RemoteReply readRemoteReply(const QAlaramEvent &event)
{
    return readRemoteReply(event.data());
}
