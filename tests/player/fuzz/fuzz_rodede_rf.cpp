// A ".rf" record file as a crash, a full disk or another program may leave
// it: opened while it grows, read record by record, then sought.

#include "rodede/media.h"

#include <QLoggingCategory>

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool append(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w <= 0)
            return false;
        data += w;
        size -= size_t(w);
    }
    return true;
}

// Every packet a reader hands on carries a payload a record can hold.
void readOn(rodede::MediaReader &reader, int most)
{
    rodede::MediaPacket p;
    for (int n = 0; n < most && reader.next(&p); ++n)
        if (p.data.empty() || p.data.size() > rodede::kRfMaxPayload)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("ocellus.rodede.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Other files go to libavformat, which is not ours to fuzz here.
    if (size < 4 || !rodede::hasRfMagic(data))
        return 0;
    const int fd = memfd_create("rf", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The reader first finds half of the file; the writer appends the rest.
    const size_t first = size / 2;
    std::unique_ptr<rodede::MediaReader> reader;
    if (append(fd, data, first) && (reader = rodede::MediaReader::open(path)))
        readOn(*reader, 100000);
    if (append(fd, data + first, size - first) && !reader)
        reader = rodede::MediaReader::open(path);
    if (reader) {
        readOn(*reader, 100000);
        int64_t start = 0, end = 0;
        if (reader->timeRange(&start, &end)) {
            // The file's own times may sit at the limits of the type.
            const int64_t beforeStart = start == INT64_MIN ? start : start - 1;
            for (int64_t t : {INT64_MIN, beforeStart, start, start / 2 + end / 2, end, INT64_MAX}) {
                reader->seek(t);
                readOn(*reader, 3);
            }
        }
    }
    ::close(fd);
    return 0;
}
