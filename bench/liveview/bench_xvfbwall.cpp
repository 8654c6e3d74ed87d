// The operator's wall on a real X server: the client as main composes it,
// on a private Xvfb, with the Demo NVR of devsim's demo fleet dragged onto
// the grid (16 windows, one channel offline in the fleet), against ffmpeg
// decoding the same streams with one thread each (-threads 1), paced at
// their frame rate (-re), in the same seconds. Both sides decode the same
// pictures: each ffmpeg reads the picture loop devsim sends for its
// channel, written to a file and repeated for the measure.
//
// Ratio = (client process CPU + the X server's CPU) / (CPU of every ffmpeg),
// each read from /proc over the same window. Every run checks that every
// window painted new pictures during the measure.
//
// Usage: bench_xvfbwall [seconds, default 60] [runs, default 1]
#include "support/scenario/scenarioclient.h"

#include "benchrun.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"

#include "data/lugroupchannel.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/videoscreen.h"
#include "liveview/luvideoscreen.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PlayTimeoutMs = 30000;

int argSeconds = 60;
int argRuns = 1;

// The X server this program started (a child of ours named Xvfb).
qint64 xServerPid()
{
    const QString self = QString::number(getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = file.readAll();
        const int close = line.lastIndexOf(')');
        const QByteArray name = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (name == "Xvfb" && fields.size() > 1 && fields.at(1) == self.toLatin1())
            return pid;
    }
    return -1;
}

// The loop devsim sends for a channel, repeated to last `seconds`, as a raw
// H.264 stream.
bool writeLoop(const QString &path, testmedia::Resolution resolution, int channel, int seconds)
{
    const auto loop = testmedia::VideoLoop::ofColour(resolution, channel);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qsizetype frames = qsizetype(seconds) * loop->fps();
    for (qsizetype i = 0; i < frames; ++i) {
        const auto &frame = loop->frames().at(size_t(i) % loop->frames().size());
        file.write(reinterpret_cast<const char *>(frame.data.data()), qint64(frame.data.size()));
    }
    return file.error() == QFileDevice::NoError;
}

quint64 decodedBy(PreviewVideo *pane)
{
    rodede::InstanceStats st;
    return pane->isPlaying() && rodede::instanceStats(pane->playerInstance(), &st)
               ? st.framesDecoded
               : 0;
}

int channelNumber(const QString &name)
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const auto match = digits.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

class BenchXvfbWall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_client.finish(); }
    void wall();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }

    ScenarioClient m_client;
};

void BenchXvfbWall::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

void BenchXvfbWall::wall()
{
    Widget_MainView *page = livePage();
    QTRY_VERIFY_WITH_TIMEOUT(ScenarioClient::channelOnline(page, {"Demo", "Demo NVR", "Channel 1"}),
                             PlayTimeoutMs);
    const QModelIndex nvr = ScenarioClient::rowAt(page->tree(), {"Demo", "Demo NVR"});
    QVERIFY(nvr.isValid());
    ScenarioClient::dragRow(page->tree(), nvr, page->screen());
    QTRY_COMPARE_WITH_TIMEOUT(ScenarioClient::boundFrames(*page->screen()).size(), 15,
                              PlayTimeoutMs);
    const QList<PreviewVideoFrame *> frames = ScenarioClient::boundFrames(*page->screen());
    for (PreviewVideoFrame *frame : frames)
        QVERIFY(ScenarioClient::pictureMoves(frame, PlayTimeoutMs));

    const qint64 xServer = xServerPid();
    QVERIFY2(xServer > 0, "the X server of this program was not found");

    // ffmpeg's files: the loop of each playing window's channel and stream.
    // BENCH_LOOP_DIR keeps the files there, to run ffmpeg on them by hand.
    QTemporaryDir dir(qEnvironmentVariable("BENCH_LOOP_DIR", QDir::tempPath()) +
                      QStringLiteral("/bench_xvfbwall-XXXXXX"));
    dir.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_LOOP_DIR"));
    QVERIFY(dir.isValid());
    std::vector<QString> files;
    for (PreviewVideoFrame *frame : frames) {
        const int channel = channelNumber(frame->channel()->Name);
        QVERIFY2(channel > 0, qPrintable(frame->channel()->Name));
        // The stream the window really plays, by its pictures' width.
        int32_t width = 0, height = 0;
        RODedeGetPlayPicSize(frame->pane()->playerInstance(), &width, &height);
        testmedia::Resolution resolution = testmedia::Resolution::D1;
        for (auto r : {testmedia::Resolution::CIF, testmedia::Resolution::D1,
                       testmedia::Resolution::HD720, testmedia::Resolution::HD1080})
            if (testmedia::sizeOf(r).width == width)
                resolution = r;
        QVERIFY2(testmedia::sizeOf(resolution).width == width, "a picture size of no loop");
        const QString path = dir.filePath(QStringLiteral("channel%1.h264").arg(channel));
        QVERIFY(writeLoop(path, resolution, channel, argSeconds + 10));
        files.push_back(path);
    }
    int32_t width = 0, height = 0;
    RODedeGetPlayPicSize(frames.first()->pane()->playerInstance(), &width, &height);
    std::printf("%zu windows playing pictures of %dx%d; X server pid %lld\n", files.size(),
                int(width), int(height), static_cast<long long>(xServer));
    std::printf("%4s %10s %10s %10s %10s %7s %13s %6s\n", "run", "client", "X server", "ffmpeg",
                "client+X", "ratio", "painted", "load");

    std::vector<double> ratios;
    for (int run = 1; run <= argRuns; ++run) {
        std::vector<std::unique_ptr<QProcess>> decoders;
        for (const QString &file : files) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->setStandardOutputFile(QProcess::nullDevice());
            p->start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-loglevel", "error", "-threads", "1", "-re", "-f", "h264",
                      "-framerate", "25", "-i", file, "-threads", "1", "-f", "null", "-"});
            QVERIFY2(p->waitForStarted(), "ffmpeg did not start");
            decoders.push_back(std::move(p));
        }
        // Both sides warm before the measure.
        BenchRun::runFor(3000);

        std::vector<quint64> before, decodedBefore, againBefore;
        for (PreviewVideoFrame *frame : frames) {
            before.push_back(frame->pane()->surface()->paintedFrames());
            decodedBefore.push_back(decodedBy(frame->pane()));
            againBefore.push_back(frame->pane()->surface()->repaintedFrames());
        }
        const double load = BenchRun::loadAverage();
        const double client0 = BenchRun::cpuSeconds();
        const double x0 = BenchRun::processCpuSeconds(xServer);
        std::vector<double> ff0;
        for (const auto &p : decoders)
            ff0.push_back(BenchRun::processCpuSeconds(p->processId()));

        BenchRun::runFor(argSeconds * 1000);

        const double client = BenchRun::cpuSeconds() - client0;
        const double x = BenchRun::processCpuSeconds(xServer) - x0;
        double ff = 0;
        for (size_t i = 0; i < decoders.size(); ++i) {
            const double now = BenchRun::processCpuSeconds(decoders[i]->processId());
            QVERIFY2(now >= 0, "an ffmpeg ended before the measure did");
            ff += now - ff0[i];
        }
        // Every window paints nearly every picture of the measure (a
        // window may be a picture or two behind at either end).
        quint64 painted = 0, decoded = 0, again = 0;
        int behind = 0;
        const quint64 expected = quint64(argSeconds) * 25;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const quint64 n = frames[i]->pane()->surface()->paintedFrames() - before[size_t(i)];
            painted += n;
            decoded += decodedBy(frames[i]->pane()) - decodedBefore[size_t(i)];
            again += frames[i]->pane()->surface()->repaintedFrames() - againBefore[size_t(i)];
            behind += n < expected * 95 / 100 ? 1 : 0;
        }
        for (const auto &p : decoders) {
            p->kill();
            p->waitForFinished();
        }
        const double ratio = (client + x) / ff;
        ratios.push_back(ratio);
        std::printf("%4d %9.2fs %9.2fs %9.2fs %9.2fs %7.3f %6llu/%-6llu %6.2f\n", run, client, x,
                    ff, client + x, ratio, static_cast<unsigned long long>(painted),
                    static_cast<unsigned long long>(expected * quint64(frames.size())), load);
        std::printf("     decoded %llu, painted again %llu\n",
                    static_cast<unsigned long long>(decoded),
                    static_cast<unsigned long long>(again));
        std::fflush(stdout);
        QCOMPARE(behind, 0);
    }
    const BenchRun::Spread spread = BenchRun::spreadOf(ratios);
    std::printf("client + X server / ffmpeg -threads 1: median %.3f min %.3f max %.3f over %zu "
                "runs\n",
                spread.median, spread.min, spread.max, ratios.size());
}

int main(int argc, char **argv)
{
    // Our own arguments first; QTest sees none of them.
    if (argc > 1)
        argSeconds = std::max(5, std::atoi(argv[1]));
    if (argc > 2)
        argRuns = std::max(1, std::atoi(argv[2]));
    // The runs take longer than a test function may by default.
    qputenv("QTEST_FUNCTION_TIMEOUT",
            QByteArray::number((qint64(argSeconds) + 30) * argRuns * 1000 + 120000));
    char *qtestArgs[] = {argv[0], nullptr};
    return runScenario(
        1, qtestArgs, [] { return static_cast<QObject *>(new BenchXvfbWall); }, true);
}

#include "bench_xvfbwall.moc"
