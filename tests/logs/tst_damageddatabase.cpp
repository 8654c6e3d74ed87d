// The database damaged under the running log writer: the first failed write
// is told once (signal and stderr), the writer stores nothing more and
// counts what it did not store, and the damaged file is still refused as a
// database afterwards.
#include "support/logtestdb.h"
#include "support/testhome.h"

#include "data/dbconnection.h"
#include "data/dbfaults.h"
#include "data/lulog.h"
#include "data/lulogwriter.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

int operationRows()
{
    return ClientDb::value(QStringLiteral("SELECT COUNT(*) FROM TOperationLog")).toInt();
}

// Garbage over the whole file, keeping its size: what a disk fault or
// another program writing into it leaves behind.
void damage(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray garbage(int(file.size()), '\xa5');
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(garbage), qint64(garbage.size()));
    QVERIFY(file.flush());
}

} // namespace

class TestDamagedDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void faultIsToldOnceAndTheWriterStops_data();
    void faultIsToldOnceAndTheWriterStops();

private:
    QString m_path;
    QByteArray m_intact;
};

void TestDamagedDatabase::initTestCase()
{
    ClientDb::setUp();
    LULogWriter::setFlushInterval(50);
    m_path = DbConnection::databaseFileName();
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_intact = file.readAll();
}

void TestDamagedDatabase::cleanupTestCase()
{
    if (LULogWriter::isThreadRunning())
        LULogWriter::stopThread();
}

void TestDamagedDatabase::faultIsToldOnceAndTheWriterStops_data()
{
    QTest::addColumn<bool>("batched"); // several entries per flush, or one at a time
    QTest::newRow("one at a time") << false;
    QTest::newRow("batched") << true;
}

void TestDamagedDatabase::faultIsToldOnceAndTheWriterStops()
{
    QFETCH(bool, batched);
    // Each row starts from the intact file and a run without a fault.
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_intact), qint64(m_intact.size()));
    }
    DbFaults::resetForTests();
    clearLogTestTables();
    QSignalSpy faults(DbFaults::instance(), &DbFaults::faultSeen);
    LULogWriter::startThread();
    LULogWriter *writer = LULogWriter::instance();
    const int notStoredBefore = writer->notStoredCount();

    logAddDevice();
    QTRY_COMPARE_WITH_TIMEOUT(operationRows(), 1, 30000);
    QCOMPARE(faults.count(), 0);

    damage(m_path);
    for (int i = 0; i < (batched ? 50 : 1); ++i)
        logAddDevice();
    QTRY_COMPARE_WITH_TIMEOUT(faults.count(), 1, 30000);
    QCOMPARE(faults.at(0).at(0).toString(), m_path);
    QVERIFY(!DbFaults::firstFault().isEmpty());

    // Later entries are dropped and counted, and the fault is not told again.
    QTRY_COMPARE_WITH_TIMEOUT(writer->queuedCount(), 0, 30000);
    const int dropped = writer->notStoredCount();
    for (int i = 0; i < 5; ++i)
        logAddDevice();
    QTRY_COMPARE_WITH_TIMEOUT(writer->notStoredCount(), dropped + 5, 30000);
    QVERIFY(dropped > notStoredBefore);
    LULogWriter::stopThread();
    QCOMPARE(faults.count(), 1);

    // A fresh connection, as the next start opens, finds no database there.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("damaged check"));
        db.setDatabaseName(m_path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")));
        QVERIFY(DbFaults::note(query.lastError()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damaged check"));
}

OCELLUS_TEST_MAIN(TestDamagedDatabase)
#include "tst_damageddatabase.moc"
