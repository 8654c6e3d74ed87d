#include "support/logtestdb.h"
#include "support/residentmemory.h"
#include "support/testhome.h"

#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/luclock.h"
#include "data/logtypecatalogue.h"
#include "data/lulog.h"
#include "data/lulogstruct.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "data/operationlogtable.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <ctime>
#include <memory>

namespace {
// What the fake records' write() saw, in order, and on which thread.
QMutex s_writtenMutex;
QStringList s_written;
QList<QThread *> s_writeThreads;

class FakeRecord : public LULogStruct
{
public:
    explicit FakeRecord(const QString &tag, bool atOnce = false)
    {
        comment = tag;
        writeAtOnce = atOnce;
    }
    // A writer that looked at a record after deleting it would find it
    // asking for nothing.
    ~FakeRecord() override { writeAtOnce = false; }
    void write() override
    {
        QMutexLocker lock(&s_writtenMutex);
        s_written << comment;
        s_writeThreads << QThread::currentThread();
    }
};

QStringList written()
{
    QMutexLocker lock(&s_writtenMutex);
    return s_written;
}

void clearWritten()
{
    QMutexLocker lock(&s_writtenMutex);
    s_written.clear();
    s_writeThreads.clear();
}

// Open descriptors of the database file: one for each open connection.
int databaseHandles()
{
    const QString database = QFileInfo(DbConnection::databaseFileName()).canonicalFilePath();
    int handles = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
        handles += fd.symLinkTarget() == database ? 1 : 0;
    return handles;
}

int rowCount(const char *table)
{
    return ClientDb::value(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
}
} // namespace

class TestLogWriter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordsWaitUntilAFlush();
    void writeAtOnceWritesTheQueueBeforeItsSignal();
    void writeAtOnceOnAnEmptyQueue();
    void anIdleFlushGivesBackWhatABurstCached();
    // Runs before any test has stopped the writer thread: from then on the
    // writer stores records on arrival.
    void threadFlushesPeriodicallyInItsOwnThread();
    void afterQuitRecordsWaitForTheNextWriteAtOnce();
    void entriesAfterTheIdleCloseAllArrive();
    void systemEntriesWithoutALoggedInUser();
    void logQueryIsSearchableOnCompletion();
    void entryQueuedJustBeforeShutdownIsStored();
    void workerEntriesAroundTheStopAreStored();
    void entriesCarryTheLoggedInUser();
    void catalogue();
    void localSecondFollowsTheZone_data();
    void localSecondFollowsTheZone();
};

void TestLogWriter::initTestCase()
{
    ClientDb::setUp();
    LULogWriter::setFlushInterval(50);
}

void TestLogWriter::init()
{
    clearLogTestTables();
    clearWritten();
}

void TestLogWriter::cleanup()
{
    if (LULogWriter::isThreadRunning())
        LULogWriter::stopThread();
}

void TestLogWriter::recordsWaitUntilAFlush()
{
    // Before its thread starts the writer only queues.
    LULogWriter *writer = LULogWriter::instance();
    QVERIFY(!LULogWriter::isThreadRunning());
    writer->writeLogs(new FakeRecord("a"));
    writer->writeLogs(new FakeRecord("b"));
    QCOMPARE(writer->queuedCount(), 2);
    QVERIFY(written().isEmpty());
    writer->wmQuit();
    QCOMPARE(written(), QStringList({"a", "b"}));
    QCOMPARE(writer->queuedCount(), 0);
}

void TestLogWriter::writeAtOnceWritesTheQueueBeforeItsSignal()
{
    LULogWriter *writer = LULogWriter::instance();
    QStringList seenAtSignal;
    auto c = connect(writer, &LULogWriter::wrLogComplete, this,
                     [&seenAtSignal] { seenAtSignal = written(); });
    writer->writeLogs(new FakeRecord("a"));
    writer->writeLogs(new FakeRecord("b"));
    writer->writeLogs(new FakeRecord("query", true));
    disconnect(c);
    QCOMPARE(seenAtSignal, QStringList({"a", "b", "query"}));
    QCOMPARE(writer->queuedCount(), 0);
}

void TestLogWriter::writeAtOnceOnAnEmptyQueue()
{
    QSignalSpy done(LULogWriter::instance(), &LULogWriter::wrLogComplete);
    LULogWriter::instance()->writeLogs(new FakeRecord("query", true));
    QCOMPARE(done.count(), 1);
    QCOMPARE(written(), QStringList({"query"}));
}

void TestLogWriter::anIdleFlushGivesBackWhatABurstCached()
{
    if (heapInUseBytes() < 0)
        QSKIP("the system allocator is not in use");
    // Before its thread starts the writer flushes on this thread's connection.
    LULogWriter *writer = LULogWriter::instance();
    QVERIFY(!LULogWriter::isThreadRunning());
    DbConnection().releaseMemory();
    const qint64 before = heapInUseBytes();
    constexpr int Burst = 4000;
    for (int i = 0; i < Burst; ++i) {
        auto *entry = new LUOperationLog(1, 1, LogLevelUser);
        entry->comment = QString(500, QLatin1Char('c'));
        writer->writeLogs(entry);
    }
    writer->wmQuit();
    QCOMPARE(rowCount("TOperationLog"), Burst);
    // The stored burst's pages stay in the connection's cache...
    const qint64 stored = heapInUseBytes();
    QVERIFY2(stored - before >= 1024 * 1024, qPrintable(QString::number(stored - before)));
    // ...until a flush finds nothing to store.
    writer->wmQuit();
    const qint64 idle = heapInUseBytes();
    QVERIFY2(idle - before < 256 * 1024, qPrintable(QString::number(idle - before)));
    // And the next entry is stored as before.
    writer->writeLogs(new LUOperationLog(1, 1, LogLevelUser));
    writer->wmQuit();
    QCOMPARE(rowCount("TOperationLog"), Burst + 1);
}

void TestLogWriter::afterQuitRecordsWaitForTheNextWriteAtOnce()
{
    LULogWriter::startThread();
    LULogWriter *writer = LULogWriter::instance();
    QMetaObject::invokeMethod(writer, &LULogWriter::wmQuit, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        writer, [writer] { writer->writeLogs(new FakeRecord("late")); },
        Qt::BlockingQueuedConnection);
    // Ten flush intervals pass without a timer flush.
    QTest::qWait(10 * LULogWriter::flushInterval());
    QVERIFY(written().isEmpty());
    QSignalSpy done(writer, &LULogWriter::wrLogComplete);
    QMetaObject::invokeMethod(
        writer, [writer] { writer->writeLogs(new FakeRecord("query", true)); },
        Qt::BlockingQueuedConnection);
    QCOMPARE(written(), QStringList({"late", "query"}));
    QTRY_COMPARE(done.count(), 1);
}

void TestLogWriter::threadFlushesPeriodicallyInItsOwnThread()
{
    LULogWriter *writer = LULogWriter::instance();
    // Queued before the start: written by the first timer flush.
    writer->writeLogs(new FakeRecord("early"));
    LULogWriter::startThread();
    QTRY_COMPARE(written(), QStringList({"early"}));
    emit LULog::instance()->writeLog(new FakeRecord("queued"));
    QTRY_COMPARE(written(), QStringList({"early", "queued"}));
    QMutexLocker lock(&s_writtenMutex);
    for (QThread *thread : s_writeThreads)
        QVERIFY(thread != QThread::currentThread());
}

// Idle after a burst, the writer's thread closes its connection; the next
// entries open it again, and every one of them is stored.
void TestLogWriter::entriesAfterTheIdleCloseAllArrive()
{
    DbConnection own; // this thread's connection, open all along
    const int handlesWithoutWriter = databaseHandles();
    QVERIFY(handlesWithoutWriter > 0);
    LULogWriter::startThread();
    for (int round = 1; round <= 3; ++round) {
        for (int i = 0; i < 50; ++i)
            LULogWriter::submit(new LUOperationLog(1, round, LogLevelUser));
        QTRY_COMPARE(rowCount("TOperationLog"), 50 * round);
        QTRY_COMPARE(databaseHandles(), handlesWithoutWriter);
    }
    QCOMPARE(ClientDb::value("SELECT COUNT(DISTINCT Content) FROM TOperationLog").toInt(), 3);
}

void TestLogWriter::systemEntriesWithoutALoggedInUser()
{
    LULogWriter::startThread();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    logLogin();
    logLock();
    logUnlock();
    logLogout();
    QTRY_COMPARE(rowCount("TSystemLog"), 4);
    QCOMPARE(
        ClientDb::value("SELECT group_concat(LogType) FROM (SELECT LogType FROM TSystemLog ORDER "
                        "BY ID)")
            .toString(),
        QStringLiteral("1,3,4,2"));
    QCOMPARE(ClientDb::value("SELECT COUNT(*) FROM TSystemLog WHERE UserID IS NULL").toInt(), 4);
    const QDateTime stamped =
        QDateTime::fromString(ClientDb::value("SELECT MIN(HappenTime) FROM TSystemLog").toString(),
                              "yyyy-MM-dd hh:mm:ss");
    QVERIFY(stamped >= before.addSecs(-1));
    QVERIFY(stamped <= QDateTime::currentDateTime());
}

void TestLogWriter::logQueryIsSearchableOnCompletion()
{
    LULogWriter::startThread();
    logAddDevice();
    int found = -1;
    // The search runs in the completion slot, as the log page does.
    auto c = connect(LULogWriter::instance(), &LULogWriter::wrLogComplete, this, [&found] {
        LogSearch search;
        search.type = 14;
        search.from = QDateTime::currentDateTime().addSecs(-60);
        search.to = QDateTime::currentDateTime().addSecs(60);
        search.viewer = LogViewer{0, true};
        QList<LULogStruct *> logs = OperationLogTable().queryLogs(search);
        found = int(logs.size());
        qDeleteAll(logs);
    });
    logLogQuery();
    QTRY_VERIFY(found >= 0);
    disconnect(c);
    QCOMPARE(found, 1);
    // The entry queued before the query went in with it.
    QCOMPARE(rowCount("TOperationLog"), 2);
}

void TestLogWriter::entryQueuedJustBeforeShutdownIsStored()
{
    LULogWriter::startThread();
    // The main window has closed: the writer flushed and stopped its timer.
    QMetaObject::invokeMethod(LULogWriter::instance(), &LULogWriter::wmQuit,
                              Qt::BlockingQueuedConnection);
    logModifyUser();
    logLogout();
    LULogWriter::stopThread();
    QVERIFY(!LULogWriter::isThreadRunning());
    QCOMPARE(rowCount("TSystemLog"), 1);
    QCOMPARE(rowCount("TOperationLog"), 1);
    // With the thread gone, later entries are written at once.
    logLogin();
    QCOMPARE(rowCount("TSystemLog"), 2);
}

// A worker logs before, during and after the stop; once the stop has
// returned the GUI thread runs no event loop any more, as after the main
// window closed, so an entry handed to it would never be stored.
void TestLogWriter::workerEntriesAroundTheStopAreStored()
{
    LULogWriter::startThread();
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    int logged = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 20; ++i, ++logged)
            logAddDevice();
        started = true;
        // Keeps logging while the writer stops, then waits for the stop.
        while (!stopped) {
            if (logged < 2000) {
                logAddDevice();
                ++logged;
            } else {
                QThread::yieldCurrentThread();
            }
        }
        for (int i = 0; i < 5; ++i, ++logged)
            logAddDevice();
        logLogout();
    }));
    worker->start();
    while (!started)
        QThread::yieldCurrentThread();
    LULogWriter::stopThread();
    stopped = true;
    QVERIFY(worker->wait(30000));

    QCOMPARE(rowCount("TOperationLog"), logged);
    QCOMPARE(rowCount("TSystemLog"), 1);
}

void TestLogWriter::entriesCarryTheLoggedInUser()
{
    ClientDb::exec("INSERT INTO TUser(ID, Name, Type, ParentUserID) VALUES(1, 'super', 0, NULL), "
                   "(7, 'op', 2, 1)");
    auto *user = new LUUser;
    user->ID = 7;
    user->Name = QStringLiteral("op");
    user->Type = LUUser::Operator;
    Service::setCurUser(user);
    QCOMPARE(currentLogViewer()->userId, 7);
    QVERIFY(!currentLogViewer()->superUser);
    LULogWriter::startThread();
    logLogin();
    logAddDevice();
    LULogWriter::stopThread();
    QCOMPARE(ClientDb::value("SELECT UserID || ' ' || LogType || ' ' || Content FROM TSystemLog")
                 .toString(),
             QStringLiteral("7 1 1"));
    QCOMPARE(ClientDb::value("SELECT UserID || ' ' || LogType || ' ' || Content FROM TOperationLog")
                 .toString(),
             QStringLiteral("7 1 0"));
    Service::setCurUser(nullptr);
    QVERIFY(!currentLogViewer());
}

void TestLogWriter::catalogue()
{
    LogTypeCatalogue *c = LogTypeCatalogue::instance();
    QCOMPARE(c->logTypeNames(LogKindOperation).size(), 17);
    QCOMPARE(c->logTypeNames(LogKindAlarm).size(), 12);
    QCOMPARE(c->logTypeNames(LogKindSystem).size(), 5);
    QVERIFY(c->logTypeNames(3).isEmpty());
    QCOMPARE(c->logTypeCode(3, 0), quint8(0));
    for (int i = 0; i < 17; ++i)
        QVERIFY(c->typeCodeAt(LogKindOperation, i) != 11);
    QCOMPARE(c->typeCodeAt(LogKindAlarm, 0), AlarmLogAllTypes);
    QCOMPARE(c->typeCodeAt(LogKindOperation, 0), OperationLogAllTypes);
    QCOMPARE(c->typeCodeAt(LogKindSystem, 0), SystemLogAllTypes);
    QCOMPARE(c->typeCodeAt(LogKindOperation, 11), 12);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(c->logTypeCode(LogKindSystem, i), quint8(0));
    QCOMPARE(c->logTypeCode(LogKindOperation, 2), quint8(LogFilterGroup));
    QCOMPARE(c->logTypeCode(LogKindAlarm, 2), quint8(7));
    // Every entry has a text, and the three "all types" entries share one.
    for (int kind = 0; kind < 3; ++kind)
        for (const QString &name : c->logTypeNames(kind))
            QVERIFY(!name.isEmpty());
    QCOMPARE(c->logTypeNames(0).first(), c->logTypeNames(2).first());
}

// The text and offset made once a second are those of the zone at that
// second, across a change of the zone's offset and before the epoch.
void TestLogWriter::localSecondFollowsTheZone_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    // Central European time, summer time from the last Sunday of March.
    const qint64 change = QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("winter") << change - 500 << "2026-03-29 01:59:59" << 3600;
    QTest::newRow("summer") << change << "2026-03-29 03:00:00" << 7200;
    QTest::newRow("within the second") << change + 999 << "2026-03-29 03:00:00" << 7200;
    QTest::newRow("before the epoch") << qint64(-1) << "1970-01-01 00:59:59" << 3600;
    QTest::newRow("epoch") << qint64(0) << "1970-01-01 01:00:00" << 3600;
}

void TestLogWriter::localSecondFollowsTheZone()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QFETCH(int, offset);
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const LocalSecond &local = localSecond(ms);
    const QString madeText = local.text;
    const int madeOffset = local.offsetFromUtc;
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    QCOMPARE(madeText, text);
    QCOMPARE(madeOffset, offset);
}

OCELLUS_TEST_MAIN_CORE(TestLogWriter)
#include "tst_logwriter.moc"
