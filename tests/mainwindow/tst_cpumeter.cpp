// The clock and CPU meter of the tab row: the load from CPU time samples,
// the /proc/stat reader behind it, the bar, the clock and the user tool tip.

#include "support/testhome.h"
#include "support/usersfixture.h"

#include "core/settings.h"
#include "data/luuser.h"
#include "mainwindow/lucputooltip.h"
#include "mainwindow/myprogressbar1.h"
#include "mainwindow/widget_cpu.h"
#include "os/cpusampler.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <limits>

// Lets CpuTimes, and with it QList<CpuTimes>, be a column of the data tables below.
Q_DECLARE_METATYPE(CpuTimes)

namespace {

// Hands out the samples the test sets, one per call; the last one repeats.
class FakeSampler : public CpuSampler
{
public:
    // Installs itself as the sampler in use. It must be declared before the Widget_Cpu of a test,
    // so that it is in place when the meter is built and is destroyed after it.
    FakeSampler() { setInstance(this); }
    // Withdraws the pointer, so that no later meter reaches a destroyed sampler.
    ~FakeSampler() override { setInstance(nullptr); }

    std::optional<CpuTimes> sample() override
    {
        // The last sample stays in the list, so further calls see unchanged counters. An empty
        // list gives no value, as a failed reading does.
        if (samples.size() > 1)
            return samples.takeFirst();
        return samples.isEmpty() ? std::nullopt : std::optional<CpuTimes>(samples.first());
    }

    QList<CpuTimes> samples;
};

// Kernel time includes the idle time, so kernel plus user is the whole elapsed time and the load
// is the share of it that was not idle.
CpuTimes times(quint64 idle, quint64 kernel, quint64 user)
{
    return CpuTimes{idle, kernel, user};
}

// The image starts out white, a colour the checks do not expect, so a spot the bar leaves
// unpainted is noticed. At a width of 70 each of the ten cells is 7 pixels wide.
QImage paintBar(double value)
{
    myProgressBar1 bar;
    bar.resize(70, 8);
    bar.setValue(value);
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    bar.render(&image);
    return image;
}

} // namespace

class TestCpuMeter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadFromSamples_data();
    void loadFromSamples();
    void readsProcStat_data();
    void readsProcStat();
    void samplerReadsAFile();
    void barShowsLoadInTenCells_data();
    void barShowsLoadInTenCells();
    void clockShowsTimeWithTrailingBlankAndDate();
    void toolTipNamesTheUserLoggedInNow();
};

void TestCpuMeter::initTestCase()
{
    UsersFixture::setUp();
}

// Each row: the samples of the construction and of the ticks after it,
// and the load shown after each tick.
void TestCpuMeter::loadFromSamples_data()
{
    QTest::addColumn<QList<CpuTimes>>("samples");
    QTest::addColumn<QList<int>>("loads");

    // Adding the kernel time of 2000 to this value passes the 64-bit limit and would wrap to 999;
    // the row expects a load of 100 all the same.
    const quint64 huge = std::numeric_limits<quint64>::max() - 1000;
    // First tick: kernel grows by 100 and user by 0, with 50 of it idle, so 50. Second tick: all
    // 100 are idle, so 0.
    QTest::newRow("half busy, then idle")
        << QList<CpuTimes>{times(1000, 3000, 2000), times(1050, 3100, 2000),
                           times(1150, 3200, 2000)}
        << QList<int>{50, 0};
    // On the second tick only the idle count moves and no time has elapsed, so 100 stays. The
    // third tick is measured from the sample before that one: 200 elapsed, 100 idle, so 50. Had
    // the middle sample been adopted, idle would be 50 and the load 75.
    QTest::newRow("zero deltas keep the load and the previous sample")
        << QList<CpuTimes>{times(0, 100, 100), times(0, 200, 100), times(50, 200, 100),
                           times(100, 400, 100)}
        << QList<int>{100, 100, 50};
    QTest::newRow("128 cores at full load")
        << QList<CpuTimes>{times(500, 900, 800), times(500, 900, 800 + 128 * 100)}
        << QList<int>{100};
    QTest::newRow("counts near the 64-bit limit")
        << QList<CpuTimes>{times(0, 0, 0), times(0, 2000, huge)} << QList<int>{100};
    // 500 idle out of 200 elapsed would give a negative load, so it is held at 0.
    QTest::newRow("idle beyond the elapsed time")
        << QList<CpuTimes>{times(0, 0, 0), times(500, 100, 100)} << QList<int>{0};
    // The user count falls from 400 to 300, so that tick shows 0 and its sample becomes the base.
    // From there 200 elapse with 50 idle, which gives 75.
    QTest::newRow("a counter going back starts a new base")
        << QList<CpuTimes>{times(100, 400, 400), times(100, 500, 300), times(150, 600, 400)}
        << QList<int>{0, 75};
}

void TestCpuMeter::loadFromSamples()
{
    QFETCH(QList<CpuTimes>, samples);
    QFETCH(QList<int>, loads);
    FakeSampler sampler;
    sampler.samples = samples;

    Widget_Cpu meter;
    // The construction has taken one sample, and a load needs the difference between two.
    QCOMPARE(meter.load(), 0);
    for (int expected : loads) {
        meter.cpuUpDate();
        QCOMPARE(meter.load(), expected);
        QCOMPARE(meter.bar()->value(), double(expected));
    }
}

// Idle is idle plus iowait; kernel is system, irq, softirq and steal plus that idle sum; user is
// user plus nice. The guest fields stay out, since Linux already counts them in user and nice.
void TestCpuMeter::readsProcStat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<CpuTimes>("expected");

    // user nice system idle iowait irq softirq steal guest guest_nice
    QTest::newRow("current kernel")
        << QByteArray("cpu  10 2 30 400 5 6 7 8 9 10\ncpu0 1 1 1 1 1 1 1 1 1 1\nintr 5\n") << true
        << times(405, 30 + 6 + 7 + 8 + 405, 12);
    // Fields an old kernel does not write count as 0: idle 4, kernel 3 + 4 = 7, user 1 + 2 = 3.
    QTest::newRow("old kernel with four fields")
        << QByteArray("cpu 1 2 3 4\n") << true << times(4, 7, 3);
    QTest::newRow("no trailing newline") << QByteArray("cpu 1 2 3 4 5") << true << times(9, 12, 3);
    // The name must be exactly "cpu"; a line for a single core is no substitute for the total.
    QTest::newRow("only per-CPU lines") << QByteArray("cpu0 1 2 3 4\n") << false << CpuTimes();
    QTest::newRow("too few fields") << QByteArray("cpu 1 2 3\n") << false << CpuTimes();
    QTest::newRow("not a number") << QByteArray("cpu 1 2 x 4\n") << false << CpuTimes();
    QTest::newRow("negative") << QByteArray("cpu 1 2 -3 4\n") << false << CpuTimes();
    QTest::newRow("empty") << QByteArray() << false << CpuTimes();
}

void TestCpuMeter::readsProcStat()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(CpuTimes, expected);

    const std::optional<CpuTimes> parsed = parseProcStat(text);
    QCOMPARE(parsed.has_value(), valid);
    // An empty optional must not be dereferenced below.
    if (!valid)
        return;
    QCOMPARE(parsed->idle, expected.idle);
    QCOMPARE(parsed->kernel, expected.kernel);
    QCOMPARE(parsed->user, expected.user);
}

void TestCpuMeter::samplerReadsAFile()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("cpu 7 1 2 30 0 0 0 0\n");
    file.close();
    const std::optional<CpuTimes> read = ProcStatSampler(file.fileName()).sample();
    QVERIFY(read);
    QCOMPARE(read->user, 8u);
    // A file that cannot be read gives no sample, rather than one full of zeros.
    QVERIFY(!ProcStatSampler(file.fileName() + QStringLiteral(".missing")).sample());
}

void TestCpuMeter::barShowsLoadInTenCells_data()
{
    QTest::addColumn<bool>("orangeEdition");
    QTest::addColumn<QColor>("ground");
    QTest::newRow("usual") << false << QColor(134, 183, 66);
    QTest::newRow("edition flag 27") << true << QColor(255, 153, 0);
}

void TestCpuMeter::barShowsLoadInTenCells()
{
    QFETCH(bool, orangeEdition);
    QFETCH(QColor, ground);
    Service::getSettings()->setEditionFlag(27, orangeEdition);

    const QImage image = paintBar(50);
    // The flag is taken back once the picture exists and before the checks, since a failing one
    // would leave the function with the flag still set.
    Service::getSettings()->setEditionFlag(27, false);
    const QColor red(248, 8, 9);
    // At 50 the first five cells are lit, pixels 0 to 34. Pixel 33 lies in the fifth cell and 37
    // in the sixth, which shows the ground colour.
    QCOMPARE(image.pixelColor(3, 4), red);
    QCOMPARE(image.pixelColor(33, 4), red);
    QCOMPARE(image.pixelColor(37, 4), ground);
    QCOMPARE(image.pixelColor(68, 4), ground);
    // The dividers stand on multiples of 7 and are black in the lit part and the unlit part alike.
    for (int x : {7, 14, 35, 63})
        QCOMPARE(image.pixelColor(x, 4), QColor(Qt::black));
}

void TestCpuMeter::clockShowsTimeWithTrailingBlankAndDate()
{
    // Left without samples, so the meter also has to come up when no CPU times can be had.
    FakeSampler sampler;
    Widget_Cpu meter;
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d $"))
                .match(meter.timeLabel()->text())
                .hasMatch());
    QCOMPARE(meter.dateLabel()->text(), QDate::currentDate().toString(Qt::ISODate));
}

void TestCpuMeter::toolTipNamesTheUserLoggedInNow()
{
    FakeSampler sampler;
    Widget_Cpu meter;
    meter.move(300, 200);
    meter.show();
    LuCpuToolTip *tip = meter.toolTipWindow();
    QCOMPARE(tip->width(), 220);

    auto hover = [&meter] {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), meter.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&meter, &enter);
    };
    // Two users in turn on one meter: a name read once at construction would pass for the first at
    // best and fail for the second.
    for (const char *name : {"anna", "bert"}) {
        auto *user = new LUUser;
        user->Name = QString::fromLatin1(name);
        user->Type = LUUser::Operator;
        user->LastLoginTime = QStringLiteral("2024-05-06 07:08:09");
        UsersFixture::makeCurrent(user);
        hover();
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->userNameLabel()->text(), QString::fromLatin1(name));
        QCOMPARE(tip->userTypeLabel()->text(), user->typeName());
        QCOMPARE(tip->lastLoginLabel()->text(), user->LastLoginTime);
        // The tip opens directly below the meter, shifted 5 pixels to the left.
        QCOMPARE(tip->geometry().topLeft(), meter.mapToGlobal(QPoint(-5, meter.height())));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&meter, &leave);
        QVERIFY(!tip->isVisible());
    }
    UsersFixture::reset();
}

OCELLUS_TEST_MAIN(TestCpuMeter)
#include "tst_cpumeter.moc"
