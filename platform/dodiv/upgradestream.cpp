#include "upgradestream.h"

#include "log.h"

#include <cstdint>
#include <cstring>

namespace dodiv {

namespace {
// The file goes out in pieces of this size, with at most OutputWindow bytes
// waiting in the stream's queue, so progress and stop stay prompt.
constexpr size_t ChunkSize = 64 * 1024;
constexpr size_t OutputWindow = 256 * 1024;
} // namespace

UpgradeStream::UpgradeStream(std::shared_ptr<Connection> login, std::string file, std::string name,
                             int32_t type, uint32_t channelMask,
                             DODivProgressCallback callback, void *user)
    : Stream(std::move(login), wire::UpgradeStream), m_file(std::move(file)),
      m_name(std::move(name)), m_type(type), m_channelMask(channelMask), m_callback(callback),
      m_user(user)
{
}

void UpgradeStream::fillOpen(wire::Writer &w)
{
    w.u32(wire::TType, uint32_t(m_type))
        .i64(wire::TTotal, int64_t(m_file.size()))
        .text(wire::TName, m_name);
    // Only a camera upgrade names the channels it goes to.
    if (m_type == 4 || m_type == 5)
        w.u32(wire::TChannelMask, m_channelMask);
}

void UpgradeStream::report(int code, const void *data)
{
    if (!stopping() && m_callback)
        m_callback(code, data, m_user);
}

void UpgradeStream::tick(Clock::time_point)
{
    while (!m_over && m_sent < m_file.size() && pendingOutput() < OutputWindow) {
        const size_t n = std::min(ChunkSize, m_file.size() - m_sent);
        wire::Writer w(wire::MediaData);
        w.bytes(wire::TData, m_file.data() + m_sent, n);
        send(w.finish());
        m_sent += n;
    }
    if (!m_over && !m_endSent && m_sent == m_file.size()) {
        m_endSent = true;
        wire::Writer w(wire::StreamControl);
        w.u32(wire::TCommand, wire::EndOfData);
        send(w.finish());
    }
}

UpgradeStream::Clock::time_point UpgradeStream::nextTick() const
{
    // Written output leaves room in the window, and the device need not say
    // anything meanwhile: the next piece goes out in the next round, not at
    // the next keep-alive.
    if (!m_over && !m_endSent && pendingOutput() < OutputWindow)
        return Clock::now();
    return Clock::time_point::max();
}

bool UpgradeStream::handle(wire::Message &message)
{
    if (message.kind != wire::StreamNotice) {
        debugLine("message %u on an upgrade of %s dropped", message.kind, peer().c_str());
        return true;
    }
    if (m_over)
        return true;
    const auto code = message.u32(wire::TCode);
    if (!code)
        return false;
    switch (*code) {
    case DODIV_UPGRADE_PROGRESS: {
        const auto value = message.u32(wire::TValue);
        if (!value)
            return false;
        report(DODIV_UPGRADE_PROGRESS,
               reinterpret_cast<const void *>(intptr_t(std::min<uint32_t>(*value, 100))));
        return true;
    }
    case DODIV_PROGRESS_RECORD: {
        const std::string_view record = message.bytes(wire::TData);
        if (record.size() != sizeof m_record)
            return false;
        std::memcpy(&m_record, record.data(), sizeof m_record);
        report(DODIV_PROGRESS_RECORD, &m_record);
        return true;
    }
    case DODIV_UPGRADE_DONE:
    case DODIV_UPGRADE_REFUSED:
    case DODIV_UPGRADE_BROKEN:
    case DODIV_UPGRADE_WRITE:
    case DODIV_UPGRADE_BUSY:
    case DODIV_UPGRADE_TIMEOUT:
        m_over = true;
        report(int(*code), nullptr);
        finish();
        return true;
    default:
        return false;
    }
}

void UpgradeStream::broken(bool timedOut)
{
    if (m_over)
        return;
    m_over = true;
    report(timedOut ? DODIV_UPGRADE_TIMEOUT : DODIV_UPGRADE_BROKEN, nullptr);
}

} // namespace dodiv
