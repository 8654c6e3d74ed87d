#include "rodede/recordsink.h"

#include "rodede/rodede.h"

#include <utility>

namespace rodede {

int RecordSink::start(const char *path, const char *picturePath, int containerKind)
{
    if (!path || !*path)
        return RODEDE_FAIL;
    std::lock_guard lock(m_mutex);
    if (m_recorder)
        return RODEDE_FAIL; // one record at a time; switch files to continue
    m_recorder = Recorder::create(path, containerKind);
    if (!m_recorder)
        return RODEDE_FAIL;
    m_picturePath = picturePath ? picturePath : "";
    return RODEDE_OK;
}

int RecordSink::stop(int64_t *firstUs, int64_t *lastUs)
{
    std::unique_ptr<Recorder> r;
    {
        std::lock_guard lock(m_mutex);
        r = std::move(m_recorder);
        m_picturePath.clear();
    }
    if (!r)
        return RODEDE_FAIL;
    const bool ok = r->close();
    if (firstUs)
        *firstUs = r->firstUs();
    if (lastUs)
        *lastUs = r->lastUs();
    return ok ? RODEDE_OK : RODEDE_FAIL;
}

int RecordSink::switchTo(const char *path, int containerKind)
{
    if (!path || !*path)
        return RODEDE_FAIL;
    {
        // Creating the next file empties it: nothing to switch must not cost
        // the file at that path.
        std::lock_guard lock(m_mutex);
        if (!m_recorder)
            return RODEDE_FAIL;
    }
    auto next = Recorder::create(path, containerKind);
    if (!next)
        return RODEDE_FAIL;
    std::unique_ptr<Recorder> old;
    {
        std::lock_guard lock(m_mutex);
        if (!m_recorder)
            return RODEDE_FAIL;
        old = std::move(m_recorder);
        m_recorder = std::move(next);
    }
    // The new file records either way; the caller must still learn that
    // the old one may be unusable.
    return old->close() ? RODEDE_OK : RODEDE_FAIL;
}

void RecordSink::write(const MediaPacket &packet)
{
    std::lock_guard lock(m_mutex);
    if (m_recorder)
        m_recorder->write(packet);
}

bool RecordSink::wantsPicture()
{
    std::lock_guard lock(m_mutex);
    return !m_picturePath.empty();
}

std::string RecordSink::takePicturePath()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_picturePath, {});
}

void RecordSink::close()
{
    std::lock_guard lock(m_mutex);
    if (m_recorder)
        m_recorder->close();
    m_recorder.reset();
}

} // namespace rodede
