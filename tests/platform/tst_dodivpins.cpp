// The file of pinned certificate fingerprints under many first logins at
// once, from one process and from two, and when it cannot be written.

#include "support/testhome.h"

#include "dodiv/library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {

using dodiv::PinStore;

std::string fingerprintOf(int n)
{
    return QByteArray::number(n).rightJustified(64, '0').toStdString();
}

std::string keyOf(int n)
{
    return "127.0.0." + std::to_string(1 + n % 200) + ":" + std::to_string(20000 + n);
}

QMap<QByteArray, QByteArray> readFile(const QString &path)
{
    QMap<QByteArray, QByteArray> pins;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pins;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            pins.insert(line.left(space), line.mid(space + 1));
    }
    return pins;
}

} // namespace

class TestDodivPins : public QObject
{
    Q_OBJECT

private slots:
    // Two stores on one file stand for two client processes; each pins
    // from several threads at once, as first logins do. Every pin ends in
    // the file, and no temporary file is left beside it.
    void concurrentFirstLoginsKeepEveryPin()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pins"));
        PinStore stores[2];
        for (PinStore &store : stores)
            store.setFile(path.toStdString());
        constexpr int Threads = 4, PerThread = 150;
        std::vector<std::thread> threads;
        std::atomic<int> notPinned{0};
        for (int t = 0; t < 2 * Threads; ++t) {
            threads.emplace_back([&, t] {
                PinStore &store = stores[t % 2];
                for (int i = 0; i < PerThread; ++i) {
                    const int n = t * PerThread + i;
                    if (store.check(keyOf(n), fingerprintOf(n)) != PinStore::Check::Pinned)
                        ++notPinned;
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(notPinned.load(), 0);

        const auto pins = readFile(path);
        QCOMPARE(pins.size(), 2 * Threads * PerThread);
        for (int n = 0; n < 2 * Threads * PerThread; ++n)
            QCOMPARE(pins.value(QByteArray::fromStdString(keyOf(n))),
                     QByteArray::fromStdString(fingerprintOf(n)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("pins"), QStringLiteral("pins.lock")}));

        // What one process pinned holds in the other once it wrote again.
        stores[0].check(keyOf(99998), fingerprintOf(99998));
        stores[1].check(keyOf(99999), fingerprintOf(99999));
        QCOMPARE(stores[0].check(keyOf(1), fingerprintOf(2)), PinStore::Check::Changed);
        QCOMPARE(stores[1].check(keyOf(0), fingerprintOf(7)), PinStore::Check::Changed);
    }

    // A pin that could not be written stays in memory and is written with
    // the next check, even one that only matches.
    void unwrittenPinIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pins"));
        PinStore store;
        store.setFile(path.toStdString());
        QCOMPARE(store.check(keyOf(1), fingerprintOf(1)), PinStore::Check::Pinned);

        // A folder where the lock file belongs: no write can succeed.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("pins.lock"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pins.lock")));
        QCOMPARE(store.check(keyOf(2), fingerprintOf(2)), PinStore::Check::Pinned);
        QVERIFY(!store.flush());
        QCOMPARE(readFile(path).size(), 1);
        QCOMPARE(store.check(keyOf(2), fingerprintOf(3)), PinStore::Check::Changed);

        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("pins.lock")));
        QCOMPARE(store.check(keyOf(1), fingerprintOf(1)), PinStore::Check::Matches);
        const auto pins = readFile(path);
        QCOMPARE(pins.size(), 2);
        QCOMPARE(pins.value(QByteArray::fromStdString(keyOf(2))),
                 QByteArray::fromStdString(fingerprintOf(2)));

        PinStore later;
        later.setFile(path.toStdString());
        QCOMPARE(later.check(keyOf(2), fingerprintOf(2)), PinStore::Check::Matches);
        later.forget(keyOf(2));
        QCOMPARE(readFile(path).size(), 1);
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivPins)
#include "tst_dodivpins.moc"
