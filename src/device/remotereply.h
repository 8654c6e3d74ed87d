#pragma once

#include <QByteArray>

class QAlaramEvent;

// The reply block of a remote command (event 1010): a code at byte 0 and a
// zero-terminated text at byte 4, within the length the device sent. Every
// receiver of replies reads them through here, so a block whose text runs
// to its end without a terminator is cut there, and a block too short for
// its code is no reply.
struct RemoteReply
{
    static constexpr int TextOffset = 4;

    bool valid = false; // the block holds at least the code
    int code = 0;
    QByteArray text;
};

RemoteReply readRemoteReply(const QByteArray &block);
RemoteReply readRemoteReply(const QAlaramEvent &event);

// The zero-terminated text at offset in the block:
// up to its terminator, or to the block's end when it has none.
QByteArray textInBlock(const QByteArray &block, int offset);
