// Run by hand: a device list of n entries imported while the process may
// hold no more descriptors than a limit (as under `ulimit -n`), then its
// devices logging in to emulated ones on loopback (figures in RESULTS.md).
//
//   bench_deviceimport [devices=4000] [runs=5] [descriptors=1024] [seconds=60]
//
// The emulators (one per thousand devices, each on a loopback address
// of its own and with the hard descriptor limit) and the list file are made
// once; each run imports the file in a process of its own with a fresh home
// and the real device library, and reports: the import's time and the
// longest stall of the GUI thread during it, the devices added and the rows
// refused, the longest stall while the devices log in, how many are online
// when all are or the seconds are over, and the most descriptors and
// threads the process held, the limit in force after the client raised it
// and the logins it allows at once, how many still wait for one, and the
// memory the process grew by per online device. The
// list carries three rows to refuse: a repeated address and port, a row
// without a name, a foreign element.

#include "benchrun.h"
#include "installation.h"
#include "support/devsim/devsimfixture.h"

#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/devicefacade.h"
#include "device/loginslots.h"
#include "device/ludevice.h"
#include "devices/devicelistfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// Devices per emulator: two listening ports each, within one address's
// free ports and the hard descriptor limit of 20,000 here. An emulator
// serves its devices on one thread: with 4,000 TLS handshakes at once on one
// of them, every handshake outlasted the library's 5 s and they all started
// again together, so that after a minute a few hundred were online.
constexpr int DevicesPerEmulator = 1000;
constexpr int DevicesPerEntry = 1024; // the emulator's most per fleet entry
// Threads on the whole machine past which a run stops early: a library
// that gave every login a thread again would take the shared machine down.
constexpr long MostMachineThreads = 28000;
// Threads the process may hold besides two per core, whatever the number
// of devices: the GUI thread, the client's own workers (log writer, record
// operator, disk watcher, alarm pictures), Qt's and the bench's sampler.
constexpr long FixedThreads = 24;
const QString User = QStringLiteral("admin");
const QString Password = QStringLiteral("Bench123");

struct Endpoint
{
    QString address;
    int port = 0;
};

int arg(int argc, char **argv, int i, int fallback)
{
    return argc > i ? std::atoi(argv[i]) : fallback;
}

bool setDescriptorLimit(rlim_t soft)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    limit.rlim_cur = std::min(soft, limit.rlim_max);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Counted from the names alone: a QDir listing looks at every entry's file
// kind, and with ten thousand descriptors open that took the GUI thread for
// hundreds of ms at each sample, which the stall figures then showed.
long openDescriptors()
{
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    long count = 0;
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(folder);
    return count - 1; // the listing's own
}

long statusField(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "Threads:\t12", "VmRSS:\t  123456 kB": the number before any unit.
        if (line.startsWith(key))
            return line.mid(key.size()).simplified().split(' ').value(0).toLong();
    }
    return -1;
}

long threadLimit()
{
    return 2 * long(std::thread::hardware_concurrency()) + FixedThreads;
}

// The fourth field of /proc/loadavg: running/total scheduling entities.
long machineThreads()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray field = file.readAll().split(' ').value(3);
    return field.mid(field.indexOf('/') + 1).toLong();
}

// The k-th emulator's fleet: count cameras with one account, on free ports
// of 127.0.0.(11 + k).
QJsonObject fleetOf(int k, int count)
{
    QJsonArray devices;
    for (int done = 0; done < count; done += DevicesPerEntry) {
        QJsonObject entry = DevsimFixture::device(
            QStringLiteral("cam%1x%2").arg(k).arg(done / DevicesPerEntry), QStringLiteral("camera"),
            User, Password);
        entry.insert(QStringLiteral("count"), std::min(DevicesPerEntry, count - done));
        devices.append(entry);
    }
    return {{QStringLiteral("bind"), QStringLiteral("127.0.0.%1").arg(11 + k)},
            {QStringLiteral("devices"), devices}};
}

// The list file's bytes: one entry per emulated device with its password in
// the clear (no "encode"), then the three rows the import must refuse.
QByteArray listOf(const std::vector<Endpoint> &endpoints)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartElement(QStringLiteral("tree"));
    const auto entry = [&xml](const QString &name, const Endpoint &at) {
        xml.writeStartElement(QStringLiteral("NO"));
        xml.writeAttribute(QStringLiteral("DeviceName"), name);
        xml.writeAttribute(QStringLiteral("IP"), at.address);
        xml.writeAttribute(QStringLiteral("MediaPort"), QString::number(at.port));
        xml.writeAttribute(QStringLiteral("UserName"), User);
        xml.writeAttribute(QStringLiteral("Password"), Password);
        xml.writeEndElement();
    };
    for (size_t i = 0; i < endpoints.size(); ++i)
        entry(QStringLiteral("device %1").arg(i + 1), endpoints[i]);
    entry(QStringLiteral("same address and port"), endpoints.front());
    entry(QString(), endpoints.back());
    xml.writeEmptyElement(QStringLiteral("html"));
    xml.writeEndElement();
    return bytes;
}

// One import and its logins, in this process; prints the figures and ends
// without taking the thousands of logins down one by one.
int importOnce(const QString &path, int descriptors, int seconds)
{
    DevPrepare();
    DevSetEncryption(0, 1);
    BenchInstallation::Models models;
    models.use({});
    LUDevicesModel *model = Service::getDevicesModel();
    const long rssBeforeKB = statusField("VmRSS");

    // Sampled on a thread of the bench's own: the listing of ten thousand
    // descriptors took a quarter of the GUI thread's time during the
    // logins, a stall the client itself does not have.
    std::atomic<long> peakDescriptors{0}, peakThreads{0};
    std::atomic<bool> sampling{true};
    const auto sample = [&] {
        peakDescriptors = std::max(peakDescriptors.load(), openDescriptors());
        peakThreads = std::max(peakThreads.load(), statusField("Threads"));
    };
    std::thread sampler([&] {
        while (sampling) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    BenchRun::StallWatch watch;
    QElapsedTimer clock;
    clock.start();
    const DeviceListFile::ImportReport report = DeviceListFile::importDevices(path, model);
    const qint64 importMs = clock.elapsed();
    const long long importStallMs = watch.longestMs();

    watch.restart();
    clock.restart();
    const QList<LUDevice *> devices = model->devices();
    int online = 0;
    qint64 allOnlineMs = -1;
    bool stoppedEarly = false;
    BenchRun::waitUntil(
        [&] {
            online = int(std::count_if(devices.cbegin(), devices.cend(), [](const LUDevice *d) {
                return d->getLoginState() == LUDevice::Online;
            }));
            if (!devices.isEmpty() && online == devices.size()) {
                allOnlineMs = clock.elapsed();
                return true;
            }
            stoppedEarly = machineThreads() > MostMachineThreads;
            return stoppedEarly;
        },
        seconds * 1000);
    sampling = false;
    sampler.join();
    sample();
    const long rssOnlineKB = statusField("VmRSS");
    BenchRun::printFigures(
        {{"descriptorLimit", double(descriptors)},
         {"limitInForce", double(LoginSlots::descriptorLimit())},
         {"loginSlots", double(LoginSlots::capacity())},
         {"waiting", double(model->pendingLogins())},
         {"importMs", double(importMs)},
         {"importStallMs", double(importStallMs)},
         {"entries", double(report.entries)},
         {"added", double(report.added)},
         {"refused", double(report.refused)},
         {"storeFailed", report.added == 0 ? 1.0 : 0.0},
         {"online", double(online)},
         {"allOnlineMs", double(allOnlineMs)},
         {"loginStallMs", double(watch.longestMs())},
         {"peakDescriptors", double(peakDescriptors.load())},
         {"peakThreads", double(peakThreads.load())},
         {"threadLimit", double(threadLimit())},
         {"rssGrowthMB", double(rssOnlineKB - rssBeforeKB) / 1024.0},
         {"kbPerOnlineDevice", online > 0 ? double(rssOnlineKB - rssBeforeKB) / online : -1.0},
         {"stoppedEarly", stoppedEarly ? 1.0 : 0.0}});
    std::fflush(stdout);
    QDir(QDir::homePath()).removeRecursively();
    std::_Exit(0);
}

int measure(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int devices = std::max(1, arg(argc, argv, 1, 4000));
    const int runs = std::max(1, arg(argc, argv, 2, 5));
    const int descriptors = arg(argc, argv, 3, 1024);
    const int seconds = arg(argc, argv, 4, 60);
    // The emulators inherit the hard limit; each run sets its own.
    setDescriptorLimit(RLIM_INFINITY);

    std::vector<std::unique_ptr<DevsimFixture>> emulators;
    std::vector<Endpoint> endpoints;
    for (int k = 0, first = 0; first < devices; ++k, first += DevicesPerEmulator) {
        auto emulator = std::make_unique<DevsimFixture>();
        if (!emulator->start(fleetOf(k, std::min(DevicesPerEmulator, devices - first)), 300000)) {
            std::fprintf(stderr, "emulator %d: %s\n", k, qPrintable(emulator->error()));
            return 1;
        }
        const QString address = emulator->bound().value(QStringLiteral("bind")).toString();
        for (const QJsonValue &device :
             emulator->bound().value(QStringLiteral("devices")).toArray())
            endpoints.push_back({address, device.toObject().value(QStringLiteral("port")).toInt()});
        emulators.push_back(std::move(emulator));
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Device.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(listOf(endpoints)) < 0) {
        std::fprintf(stderr, "the list file cannot be written\n");
        return 1;
    }
    file.close();
    std::printf("%zu emulated devices on %zu addresses; %d runs under %d descriptors\n",
                endpoints.size(), emulators.size(), runs, descriptors);
    std::fflush(stdout);

    const double loadBefore = BenchRun::loadAverage();
    std::vector<BenchRun::Figures> figures;
    for (int run = 0; run < runs; ++run) {
        figures.push_back(BenchRun::runAgain(
            {"--run", path.toStdString(), std::to_string(descriptors), std::to_string(seconds)},
            (seconds + 600) * 1000));
    }
    BenchRun::printSpreads(figures, loadBefore, BenchRun::loadAverage());
    // A run that ended early, crashed, printed nothing or left devices
    // offline measured less than the figures say.
    for (size_t run = 0; run < figures.size(); ++run) {
        const BenchRun::Figures &f = figures[run];
        const auto value = [&](const char *key) {
            const auto it = f.find(key);
            return it == f.end() ? -1.0 : it->second;
        };
        const std::string which = "run " + std::to_string(run + 1) + ": ";
        if (value("added") < 0 || value("exitCode") != 0)
            BenchRun::fail(which + "ended without its figures");
        if (value("stoppedEarly") != 0)
            BenchRun::fail(which + "stopped early, the machine's threads running out");
        if (value("peakThreads") > double(threadLimit()))
            BenchRun::fail(which + std::to_string(long(value("peakThreads"))) +
                           " threads, more than two per core and " + std::to_string(FixedThreads));
        if (value("online") < value("added"))
            BenchRun::fail(which + "only " + std::to_string(int(value("online"))) + " of " +
                           std::to_string(int(value("added"))) + " devices came online");
        if (value("added") + value("refused") != value("entries") || value("refused") != 3)
            BenchRun::fail(which + "the list's rows were not all added or refused as written");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 4 && std::string(argv[1]) == "--run") {
        // The limit holds from the start, as one set by the shell would;
        // then the client's start-up raises it as far as the hard limit.
        const int descriptors = std::atoi(argv[3]);
        setDescriptorLimit(rlim_t(descriptors));
        LoginSlots::raiseDescriptorLimit();
        const QString path = QString::fromLocal8Bit(argv[2]);
        const int seconds = std::atoi(argv[4]);
        return BenchInstallation::runProgram(
            argc, argv, [&] { return importOnce(path, descriptors, seconds); });
    }
    return measure(argc, argv);
}
