/*
 * Passes packets as read from a media reader to a recorder, in two ways: a conversion on a thread
 * of its own that reports percentages, and a repair that runs on the calling thread and ends by
 * renaming the copy over the source. In both, success needs each write to succeed, then close(),
 * and started() to be true.
 */
#include "rodede/converter.h"

#include "rodede/media.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace rodede {

int Converter::start(const char *source, const char *target, void *receiver,
                     RODedeConvertProgressFun progress)
{
    if (!source || !target || !*source || !*target)
        return RODEDE_FAIL;
    std::lock_guard lock(m_mutex);
    if (m_converting)
        return RODEDE_FAIL;
    if (std::string(source) == std::string(target))
        return RODEDE_FAIL;
    auto reader = MediaReader::open(source);
    if (!reader)
        return RODEDE_FAIL;
    int64_t s = 0, e = 0;
    reader->timeRange(&s, &e);
    auto recorder = Recorder::create(target, 0);
    if (!recorder)
        return RODEDE_FAIL;
    m_converting = true;
    m_stop = false;
    m_thread.start([this, reader = std::move(reader), recorder = std::move(recorder), receiver,
                    progress, s, e, targetPath = std::string(target)]() mutable {
        int last = -1;
        auto report = [&](int percent) {
            if (percent != last && progress && !m_stop) {
                last = percent;
                progress(percent, receiver);
            }
        };
        report(0);
        MediaPacket p;
        bool ok = true;
        while (!m_stop && reader->next(&p)) {
            if (!recorder->write(p)) {
                ok = false;
                break;
            }
            // Scaled to 99 so that 100 stays for the end: with s = 0 and e = 10 s, a frame at 5 s
            // gives 49. Unless e lies after s, only 0 and the final value are reported.
            if (e > s && p.isVideo())
                report(int(std::clamp<int64_t>((p.timeUs - s) * 99 / (e - s), 0, 99)));
        }
        // close() stands first so that it runs even after a failed write.
        ok = recorder->close() && ok && recorder->started();
        // A stopped conversion reports nothing and leaves what it wrote in place.
        if (m_stop)
            return;
        if (!ok)
            std::remove(targetPath.c_str());
        // 100 only once the target is complete; a failure ends with -1.
        report(ok ? 100 : -1);
    });
    return RODEDE_OK;
}

int Converter::stop(std::shared_ptr<void> owner)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_converting)
            return RODEDE_FAIL;
        m_stop = true;
    }
    // Joined without m_mutex: a progress callback that calls stop() needs it, and the join would
    // wait for ever. m_converting is still true, so start() is refused meanwhile.
    m_thread.stop(std::move(owner));
    std::lock_guard lock(m_mutex);
    m_converting = false;
    return RODEDE_OK;
}

int repairRecordFile(const std::string &path)
{
    auto reader = MediaReader::open(path);
    if (!reader)
        return RODEDE_FAIL;
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // "/rec/a.mp4" gives the folder "/rec/" and a copy beginning "/rec/.a.mp4.repair."; the same
    // folder keeps the rename within one file system.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Hidden, so that no search lists it; the extension picks the container.
    const std::string copy = folder + "." + name + ".repair." + extensionOf(path);
    auto recorder = Recorder::create(copy, 0);
    if (!recorder)
        return RODEDE_FAIL;
    MediaPacket p;
    bool ok = true;
    while (ok && reader->next(&p))
        ok = recorder->write(p);
    ok = recorder->close() && ok && recorder->started();
    if (!ok || std::rename(copy.c_str(), path.c_str()) != 0) {
        std::remove(copy.c_str());
        return RODEDE_FAIL;
    }
    return RODEDE_OK;
}

} // namespace rodede
