#pragma once

#include "rodede/media.h"

#include <memory>
#include <mutex>
#include <string>

namespace rodede {

// The local record of one instance: one file at a time, switched to the
// next without losing a frame, and the picture a record asks of its first
// key frame.
// Thread-safe: the instance's thread writes while any thread starts, stops
// or switches. One lock guards the file and is held while a frame is
// written, so a stop returns with every frame before it in the file.
class RecordSink
{
public:
    int start(const char *path, const char *picturePath, int containerKind);
    int stop(int64_t *firstUs, int64_t *lastUs);
    int switchTo(const char *path, int containerKind);
    void write(const MediaPacket &packet);

    // The picture path while the first key frame's picture is still due.
    bool wantsPicture();
    std::string takePicturePath();

    // Finishes the file at the end of the instance.
    void close();

private:
    std::mutex m_mutex;
    std::unique_ptr<Recorder> m_recorder;
    std::string m_picturePath;
};

} // namespace rodede
