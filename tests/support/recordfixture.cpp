/*
 * Makes files for tests: recordings, got by feeding a generated video stream to a live port of the
 * player library while that port records, and plain empty files.
 */
#include "support/recordfixture.h"

#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace RecordFixture {

bool writeRecord(const QString &path, qint64 startUs, int seconds)
{
    RODedeInitPlayLib(0, 0, 0);
    const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
    if (!port)
        return false;
    const QByteArray file = path.toUtf8();
    RODedeLocalRecordBlock block{};
    block.recordPath = file.constData();
    bool ok = RODedeStartlocalrecordFile(port, &block) == RODEDE_OK;
    testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                     startUs);
    // At 25 frames a second the extra frame closes the last interval: 2 seconds make 51 frames,
    // the last 50 intervals after the first.
    const int frames = seconds * 25 + 1;
    for (int i = 0; ok && i < frames; ++i) {
        const std::vector<uint8_t> frame = stream.next();
        int result;
        int tries = 0;
        // A full port gets the same frame again every 2 ms, for about 4 s at most; another error
        // ends the feeding at once.
        while ((result = RODedeInputNetFrame(port, frame.data(), int(frame.size()))) ==
                   RODEDE_E_FULL &&
               ++tries < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ok = result == RODEDE_OK;
    }
    QElapsedTimer waited;
    waited.start();
    rodede::InstanceStats stats;
    // Frames taken in are handled later, so the stop waits for them, up to 10 s.
    while (ok && waited.elapsed() < 10000 && rodede::instanceStats(port, &stats) &&
           stats.framesHandled < stats.framesIn)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int64_t first = 0;
    int64_t last = 0;
    // Stands left of the && so that the stop is called even after a failed feed.
    ok = RODedeStoplocalrecord(port, &first, &last) == RODEDE_OK && ok;
    RODedeDestroyPlayInstance(port);
    return ok;
}

bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace RecordFixture
