// The map grid of a large installation: 100 maps whose pictures are
// 4000 x 3000 PNG files. Target: building the grid costs at most 1.2 times
// decoding the 100 pictures once, so each picture is decoded once.
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "app/model_servicelocator.h"
#include "data/dbconnection.h"
#include "emap/emappictures.h"
#include "emap/luemappreview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>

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

void BM_DecodePicturesOnce(benchmark::State &state)
{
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
    for (auto _ : state) {
        auto *grid = new LUEmapPreview;
        state.PauseTiming();
        delete grid;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    installClientDatabase();
    fillDatabase();
    Model_ServiceLocator locator;
    locator.createModels();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
