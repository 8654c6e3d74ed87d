// The map grid of a large installation: 100 maps whose pictures are
// 4000 x 3000 PNG files. Target: building the grid costs at most 1.2 times
// decoding the 100 pictures once, so each picture is decoded once. The map
// canvas pans and zooms a large map with many hot spots, idles with them
// and keeps the GUI thread responsive while 100 of them blink (below).
#include "benchrun.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "alarm/model_alarms.h"
#include "app/model_servicelocator.h"
#include "data/dbconnection.h"
#include "emap/emappictures.h"
#include "emap/lueditemapwidget.h"
#include "emap/luemap.h"
#include "emap/luemapobject.h"
#include "emap/luemappreview.h"
#include "emap/luemapsmodel.h"
#include "emap/lupiclable.h"
#include "emap/widget_emap_object.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

#include <benchmark/benchmark.h>

namespace {
constexpr int Maps = 100;
QStringList s_pictures;

// A picture that compresses like a photographed plan: shapes over noise.
QImage planPicture()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0x1f1f1fu) | 0xc0c0c0u;
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 9));
    for (int i = 0; i < 200; ++i)
        painter.drawRect(random.bounded(3800), random.bounded(2800), 200, 150);
    return image;
}

void fillDatabase()
{
    QDir().mkpath(EmapPictures::folder());
    const QString first = EmapPictures::folder() + QStringLiteral("plan0.png");
    planPicture().save(first);
    DbConnection db;
    QSqlQuery q(db);
    db.beginTransaction();
    q.prepare(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES(?, ?)"));
    for (int m = 0; m < Maps; ++m) {
        const QString path = EmapPictures::folder() + QStringLiteral("plan%1.png").arg(m);
        if (m > 0)
            QFile::copy(first, path);
        s_pictures << path;
        q.addBindValue(QStringLiteral("Floor %1").arg(m));
        q.addBindValue(path);
        q.exec();
    }
    db.endTransaction();
}

// The 100 maps, made by the first grid benchmark that runs (the canvas
// benchmarks need none of them).
void ensureMaps()
{
    if (!s_pictures.isEmpty())
        return;
    fillDatabase();
    Service::getEMapsModel()->load();
}

void BM_DecodePicturesOnce(benchmark::State &state)
{
    ensureMaps();
    for (auto _ : state) {
        for (const QString &path : std::as_const(s_pictures)) {
            QImageReader reader(path);
            QImage image = reader.read();
            benchmark::DoNotOptimize(image.constBits());
        }
    }
}
BENCHMARK(BM_DecodePicturesOnce)->Unit(benchmark::kMillisecond);

void BM_BuildGrid(benchmark::State &state)
{
    ensureMaps();
    for (auto _ : state) {
        auto *grid = new LUEmapPreview;
        state.PauseTiming();
        delete grid;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond);

// The canvas showing one 4000 x 3000 map with n hot spots, 1200 x 800
// pixels at 100 %. A pan step moves the view by one arrow step, repaints
// and places every object; a zoom step is one wheel notch. Target: a
// median of at most 16 ms, and at most twice the step with 10 hot spots.
struct CanvasMap
{
    std::unique_ptr<LUEmap> map;
    std::unique_ptr<LUPicLable> label;
    std::unique_ptr<LUEditEmapWidget> canvas;
};

CanvasMap showCanvas(int spots)
{
    static QString picture;
    if (picture.isEmpty()) {
        // The canvas runs may come first, before the grid made the folder.
        QDir().mkpath(EmapPictures::folder());
        picture = EmapPictures::folder() + QStringLiteral("canvas.png");
        planPicture().save(picture);
    }
    DbConnection db;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO TEmap(Name, Path, ZoomRate, CoordinateX, CoordinateY, "
                             "Width, Height) VALUES(?, ?, 1, 0, 0, 63, 48)"));
    q.addBindValue(QStringLiteral("Canvas %1").arg(spots));
    q.addBindValue(picture);
    if (!q.exec())
        qFatal("map row: %s", qPrintable(q.lastError().text()));
    const qint64 mapId = q.lastInsertId().toLongLong();
    db.beginTransaction();
    // Hot regions back to the map itself: drawn and placed as hot spots are,
    // without a channel row each.
    q.prepare(QStringLiteral("INSERT INTO TEmapObject(Type, EmapID, LinkMapID, Name, "
                             "CoordinateX, CoordinateY) VALUES(1, ?, ?, 'spot', ?, ?)"));
    QRandomGenerator random(11);
    for (int n = 0; n < spots; ++n) {
        q.addBindValue(mapId);
        q.addBindValue(mapId);
        q.addBindValue(random.bounded(210.0));
        q.addBindValue(random.bounded(180.0));
        if (!q.exec())
            qFatal("object row: %s", qPrintable(q.lastError().text()));
    }
    db.endTransaction();
    CanvasMap shown;
    shown.map = std::make_unique<LUEmap>(QStringLiteral("Canvas"), picture);
    shown.map->ID = mapId;
    shown.map->ZoomRate = 1;
    shown.map->Width = 63;
    shown.map->Height = 48;
    shown.label = std::make_unique<LUPicLable>(shown.map.get());
    shown.canvas = std::make_unique<LUEditEmapWidget>();
    shown.canvas->resize(1200, 800);
    shown.canvas->show();
    shown.canvas->showMap(shown.label.get(), 1200, 800);
    // Exposed, so that a repaint draws.
    for (int n = 0; n < 20 && !shown.canvas->windowHandle()->isExposed(); ++n)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (shown.canvas->picture().isNull())
        qFatal("the map picture was not loaded");
    return shown;
}

void BM_CanvasPanStep(benchmark::State &state)
{
    CanvasMap shown = showCanvas(int(state.range(0)));
    LUEditEmapWidget *canvas = shown.canvas.get();
    int step = 0;
    for (auto _ : state) {
        // Back and forth, so the view never sticks at an edge.
        if ((step++ / 20) % 2 == 0)
            canvas->forwordToRight();
        else
            canvas->forwordToLeft();
        canvas->repaint();
    }
    state.counters["hot spots"] = double(canvas->objectWidgets().size());
}
BENCHMARK(BM_CanvasPanStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CanvasWheelZoomStep(benchmark::State &state)
{
    CanvasMap shown = showCanvas(int(state.range(0)));
    LUEditEmapWidget *canvas = shown.canvas.get();
    int step = 0;
    for (auto _ : state) {
        const QPoint delta(0, (step++ / 5) % 2 == 0 ? 120 : -120);
        QWheelEvent wheel(QPointF(600, 400), QPointF(600, 400), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
        canvas->repaint();
    }
    state.counters["hot spots"] = double(canvas->objectWidgets().size());
}
BENCHMARK(BM_CanvasWheelZoomStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// The event loop left to itself for 10 s with a heartbeat: the process's
// CPU time per second, and the GUI thread's longest stall.
constexpr int LoopMs = 10000;

void runIdleLoop(benchmark::State &state)
{
    BenchRun::Heartbeat beat;
    QElapsedTimer clock;
    const double cpuBefore = BenchRun::cpuSeconds();
    clock.start();
    beat.start();
    BenchRun::runFor(LoopMs);
    beat.stop();
    const double cpu = BenchRun::cpuSeconds() - cpuBefore;
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(wall);
    state.counters["cpu ms/s"] = cpu * 1e3 / wall;
    state.counters["stall ms"] = beat.longestStallMs();
}

// A shown 4000 x 3000 map with n hot spots and nothing happening. Target:
// the CPU of 1,000 hot spots at most 1.1 times that of the empty map.
void BM_CanvasIdle(benchmark::State &state)
{
    CanvasMap shown = showCanvas(int(state.range(0)));
    for (auto _ : state)
        runIdleLoop(state);
    state.counters["hot spots"] = double(shown.canvas->objectWidgets().size());
}
BENCHMARK(BM_CanvasIdle)->Arg(0)->Arg(1000)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same map with n hot spots, all of them showing a motion alarm and
// blinking. Target: the longest stall at most 50 ms with 100.
void BM_CanvasBlinking(benchmark::State &state)
{
    CanvasMap shown = showCanvas(int(state.range(0)));
    Model_Alarm motion(nullptr, 0, Model_Alarm::Motion, 1);
    for (Widget_emap_Object *widget : shown.canvas->objectWidgets())
        widget->showAlarm(&motion);
    for (auto _ : state)
        runIdleLoop(state);
    int blinking = 0;
    for (Widget_emap_Object *widget : shown.canvas->objectWidgets())
        blinking += widget->blinkTimer()->isActive() ? 1 : 0;
    state.counters["blinking"] = blinking;
}
BENCHMARK(BM_CanvasBlinking)->Arg(100)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    installClientDatabase();
    Model_ServiceLocator locator;
    locator.createModels();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
