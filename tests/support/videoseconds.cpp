#include "support/videoseconds.h"

#include "support/hangguard.h"

#include "rodede/media.h"
#include "rodede/rodede.h"

#include <QProcess>
#include <QStringList>

#include <memory>

namespace testsupport {

namespace {

constexpr double FramesPerSecond = 25.0;
constexpr qint64 FrameUs = 40000;

double playerSeconds(const QString &path)
{
    const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
    int64_t start = 0;
    int64_t end = 0;
    const bool ok = RODedeOpenPlayFile(port, path.toUtf8().constData()) == RODEDE_OK
                    && RODedeGetPlayFileTimeRange(port, &start, &end) == RODEDE_OK;
    RODedeDestroyPlayInstance(port);
    // The range runs from the first frame's stamp to the last one's.
    return ok ? double(end - start + FrameUs) / 1e6 : -1;
}

double probedSeconds(const QString &path)
{
    // Packets, counted without decoding them: one per picture in these
    // files. Decoding every frame took ffprobe past its time on a loaded
    // machine. Even so, a program started on a machine that gives the test
    // a sliver of a core took more than 30 s to load and answer: it is
    // waited for as any child process is.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                 "stream=nb_read_packets,codec_name", "-of", "default=nw=1:nk=1", path});
    if (!probe.waitForFinished(ChildHangMs) || probe.exitCode() != 0)
        return -1;
    const QStringList out = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
    if (out.size() < 2 || out[0] != QLatin1String("h264"))
        return -1;
    return out[1].toDouble() / FramesPerSecond;
}

} // namespace

QList<VideoFrame> videoFrames(const QString &path)
{
    QList<VideoFrame> frames;
    const std::unique_ptr<rodede::MediaReader> reader =
        rodede::MediaReader::open(path.toStdString());
    rodede::MediaPacket packet;
    while (reader && reader->next(&packet)) {
        if (packet.isVideo())
            frames.append({packet.timeUs, packet.key});
    }
    return frames;
}

double videoSeconds(const QString &path)
{
    return path.endsWith(QLatin1String(".rf")) ? playerSeconds(path) : probedSeconds(path);
}

} // namespace testsupport
