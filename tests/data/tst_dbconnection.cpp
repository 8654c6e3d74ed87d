/*
 * Checks that the DbConnection handles of one thread share a single SQLite connection, that
 * threads do not share one, and how DbTransaction and DbAtomicWrite behave on it when nested,
 * refused or blocked by another writer. Cases install the client database, write through handles,
 * and look at the outcome through a separate connection that sees committed rows alone. The guards
 * finish their transaction when they go out of scope, so the inner blocks in these cases mark
 * where a commit happens. The case for a program without application values has to run first, and
 * cleanup() empties TGroup after each case so that no rows carry over.
 */
#include "support/testhome.h"

#include "support/dbfixture.h"
#include "support/residentmemory.h"

#include "core/appglobals.h"
#include "data/dbatomicwrite.h"
#include "data/dbconnection.h"
#include "data/dbtransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlError>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <optional>
#include <thread>

namespace {

// The driver's QVariant holds the SQLite pointer itself, so constData() points at a pointer and
// has to be dereferenced once. The result serves for comparing identity only.
const void *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() ? *static_cast<void *const *>(handle.constData()) : nullptr;
}

// Open descriptors of this process on the file: one per open connection.
int openDescriptors(const QString &file)
{
    // The links under /proc/self/fd name resolved paths, so the file's own path is resolved before
    // comparing.
    const std::filesystem::path target = QFileInfo(file).canonicalFilePath().toStdString();
    int count = 0;
    // With an error code passed in, a link that cannot be read gives an empty path instead of an
    // exception.
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        if (std::filesystem::read_symlink(entry.path(), ec) == target)
            ++count;
    }
    return count;
}

// A second connection that sees only what has been committed.
class Observer
{
public:
    // The connection name is fixed, so one Observer can exist at a time. The local handle is gone
    // when the constructor returns, which leaves none in use when the destructor removes the
    // connection.
    explicit Observer(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(path);
        db.open();
    }
    ~Observer() { QSqlDatabase::removeDatabase(name()); }

    QStringList groupNames() const
    {
        QStringList names;
        QSqlQuery q(QSqlDatabase::database(name()));
        // A failed query returns its error text as the only name, so the caller's comparison fails
        // and shows the reason.
        if (!q.exec(QStringLiteral("SELECT Name FROM TGroup ORDER BY ID")))
            return {q.lastError().text()};
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

private:
    static QString name() { return QStringLiteral("observer"); }
};

// Uses the handle's own `query`, which drops any result the caller was still reading from it.
// Returns false when the insert is refused, as for an ID already in the table.
bool insertGroup(DbConnection &c, int id, const QString &name)
{
    c.query.prepare(QStringLiteral("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (?, ?, 0)"));
    c.query.addBindValue(id);
    c.query.addBindValue(name);
    return c.query.exec();
}

} // namespace

class TestDbConnection : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs the slots in the order they are declared, and this one needs a program in which
    // no other case has set the application values.
    void unopenedBeforeApplicationValues();
    void databaseFileName_data();
    void databaseFileName();
    void handlesOfOneThreadShareTheConnection();
    void eachThreadHasItsOwnConnection_data();
    void eachThreadHasItsOwnConnection();
    void nestedTransactionCommitsAtTheOuterEnd();
    void failedStatementDoesNotUndoTheOthers();
    void failedCommitLeavesNoTransactionOpen();
    void atomicWriteWaitsForAnotherWriter_data();
    void atomicWriteWaitsForAnotherWriter();
    void noWaitTransactionSaysAnotherWriterHolds_data();
    void noWaitTransactionSaysAnotherWriterHolds();
    void nameById();
    void releasedMemoryHoldsNoPages();
    void closedThreadConnectionOpensAgain();
    void cleanup();
};

// QTest calls this after each test function and data row. While the base name is empty the client
// database has not been set up, so there is nothing to delete.
void TestDbConnection::cleanup()
{
    if (!appBaseName().isEmpty())
        DbConnection().query.exec(QStringLiteral("DELETE FROM TGroup"));
}

void TestDbConnection::unopenedBeforeApplicationValues()
{
    if (!appBaseName().isEmpty())
        QSKIP("the application values are already set in this run");
    {
        // The handle that could not open goes out of scope before the database is installed; the
        // new handle below then opens normally.
        DbConnection early;
        QVERIFY(!early.isOpen());
        QVERIFY(!early.query.exec(QStringLiteral("SELECT 1")));
    }
    installClientDatabase();
    DbConnection later;
    QVERIFY(later.isOpen());
    QCOMPARE(later.databaseName(), DbConnection::databaseFileName());
}

void TestDbConnection::databaseFileName_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("database");
    QTest::newRow("plain") << "/h/.config/v/client.ini"
                           << "/h/.config/v/client.db";
    // Only the file's suffix changes: the database stays beside the settings.
    QTest::newRow("folder with .ini") << "/h/my.ini.d/v/client.ini"
                                      << "/h/my.ini.d/v/client.db";
    QTest::newRow("folder ending in .ini") << "/h/conf.ini/v/client.ini"
                                           << "/h/conf.ini/v/client.db";
    // The suffix is matched by case, so .INI is not replaced and .db is added behind it.
    QTest::newRow("suffix in upper case") << "/h/v/client.INI"
                                          << "/h/v/client.INI.db";
}

void TestDbConnection::databaseFileName()
{
    QFETCH(QString, settings);
    QFETCH(QString, database);
    QCOMPARE(DbConnection::databaseFileNameFor(settings), database);
}

void TestDbConnection::handlesOfOneThreadShareTheConnection()
{
    installClientDatabase();
    DbConnection first;
    DbConnection second;
    QVERIFY(first.isOpen());
    // The same SQLite pointer from two handles means one connection, not two connections to one
    // file.
    QCOMPARE(sqliteHandle(first), sqliteHandle(second));

    // A transaction begun through one handle covers the other's statements.
    QVERIFY(first.beginTransaction());
    QVERIFY(insertGroup(first, 1, QStringLiteral("one")));
    QVERIFY(second.query.exec(QStringLiteral("SELECT Name FROM TGroup")));
    QVERIFY(second.query.next());
    QCOMPARE(second.query.value(0).toString(), QStringLiteral("one"));
    // Ends the SELECT still open on this handle before the transaction beneath it is rolled back.
    second.query.finish();
    // Begun through `first` and rolled back through `second`, since the transaction belongs to the
    // shared connection.
    second.rollbackTransaction();
    QVERIFY(second.query.exec(QStringLiteral("SELECT count(*) FROM TGroup")));
    QVERIFY(second.query.next());
    QCOMPARE(second.query.value(0).toInt(), 0);

    DbConnection assigned;
    // An assigned handle must join the same connection and also have a `query` that works.
    assigned = first;
    QCOMPARE(sqliteHandle(assigned), sqliteHandle(first));
    QVERIFY(assigned.query.exec(QStringLiteral("SELECT 1")));
}

void TestDbConnection::eachThreadHasItsOwnConnection_data()
{
    QTest::addColumn<bool>("qthread");
    QTest::newRow("QThread") << true;
    QTest::newRow("std::thread") << false;
}

void TestDbConnection::eachThreadHasItsOwnConnection()
{
    QFETCH(bool, qthread);
    const QString path = installClientDatabase();
    const void *mainHandle = sqliteHandle(DbConnection());
    // Counted after the main thread has opened its connection, so that one is part of both this
    // number and the later ones.
    const int before = openDescriptors(path);

    constexpr int threadCount = 3;
    QSemaphore opened;
    QSemaphore release;
    const void *handles[threadCount] = {};
    bool shared[threadCount] = {};
    // The inner block destroys the handles before the thread reports. It then waits, so the thread
    // is alive but without any handle while the descriptors are counted.
    auto work = [&](int i) {
        {
            DbConnection c;
            handles[i] = sqliteHandle(c);
            // A second handle in the same thread has to show the same SQLite pointer.
            shared[i] = c.isOpen() && sqliteHandle(DbConnection()) == handles[i];
        }
        opened.release();
        release.acquire();
    };

    std::vector<std::unique_ptr<QThread>> qthreads;
    std::vector<std::thread> stdthreads;
    // Runs twice when the case passes, once by the direct call and once through the guard.
    // Clearing the vectors leaves the second run nothing to wait for.
    auto finish = [&] {
        release.release(threadCount - release.available());
        for (auto &t : qthreads)
            t->wait();
        // Destroying a std::thread that has not been joined terminates the program, so the threads
        // must be joined on the failing paths too.
        for (auto &t : stdthreads)
            t.join();
        qthreads.clear();
        stdthreads.clear();
    };
    // Lets the threads end when a check below fails.
    const auto guard = qScopeGuard(finish);
    for (int i = 0; i < threadCount; ++i) {
        if (qthread) {
            qthreads.emplace_back(QThread::create(work, i));
            qthreads.back()->start();
        } else {
            stdthreads.emplace_back(work, i);
        }
    }
    opened.acquire(threadCount);
    // Every thread holds its connection open after its handles are gone.
    QCOMPARE(openDescriptors(path), before + threadCount);
    finish();

    // The end of a thread closes its connection, for threads started by Qt and for plain ones
    // alike.
    QCOMPARE(openDescriptors(path), before);
    for (int i = 0; i < threadCount; ++i) {
        QVERIFY(shared[i]);
        // The pointers were taken while all the connections were open together, so a difference
        // cannot be blurred by one address being used again.
        QVERIFY(handles[i] != mainHandle);
        for (int j = i + 1; j < threadCount; ++j)
            QVERIFY(handles[i] != handles[j]);
    }
}

void TestDbConnection::nestedTransactionCommitsAtTheOuterEnd()
{
    const Observer observer(installClientDatabase());
    {
        DbTransaction outer;
        QVERIFY(outer.began());
        QVERIFY(insertGroup(outer.connection(), 1, QStringLiteral("outer")));
        {
            DbTransaction inner;
            // A transaction is already open on this thread, so the inner guard begins none. Its
            // statements still go into the outer one.
            QVERIFY(!inner.began());
            QVERIFY(insertGroup(inner.connection(), 2, QStringLiteral("inner")));
        }
        // The inner guard ended nothing: the outer transaction is still open.
        QCOMPARE(observer.groupNames(), QStringList());
    }
    // The outer guard's scope has ended, and the rows of both guards become visible together.
    QCOMPARE(observer.groupNames(), QStringList({"outer", "inner"}));
}

void TestDbConnection::failedStatementDoesNotUndoTheOthers()
{
    const Observer observer(installClientDatabase());
    {
        DbTransaction t;
        QVERIFY(t.began());
        QVERIFY(insertGroup(t.connection(), 1, QStringLiteral("a")));
        // The ID is taken, so this statement fails. SQLite undoes that statement alone, and the
        // transaction stays open for the next insert.
        QVERIFY(!insertGroup(t.connection(), 1, QStringLiteral("duplicate")));
        QVERIFY(insertGroup(t.connection(), 2, QStringLiteral("b")));
    }
    QCOMPARE(observer.groupNames(), QStringList({"a", "b"}));
}

void TestDbConnection::failedCommitLeavesNoTransactionOpen()
{
    const Observer observer(installClientDatabase());
    {
        DbTransaction t;
        QVERIFY(t.began());
        QVERIFY(insertGroup(t.connection(), 1, QStringLiteral("lost")));
        // A deferred constraint makes the commit itself fail, as a lock held
        // too long by another connection would.
        QVERIFY(t.connection().query.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON")));
        // There is no group 999. With the check deferred, the insert itself succeeds and the
        // violation comes up at the commit.
        QVERIFY(t.connection().query.exec(
            QStringLiteral("INSERT INTO TGroupDevice (ID, GroupID) VALUES (1, 999)")));
    }
    // The thread's connection is usable again: later writes are committed.
    {
        DbTransaction next;
        QVERIFY(next.began());
        QVERIFY(insertGroup(next.connection(), 2, QStringLiteral("later")));
    }
    // The group "lost" is missing as well: the failed commit discarded the whole transaction, not
    // just the offending row.
    QCOMPARE(observer.groupNames(), QStringList({"later"}));
}

void TestDbConnection::atomicWriteWaitsForAnotherWriter_data()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("alone") << false;
    QTest::newRow("inside a transaction") << true;
}

// Another connection holds the write lock for a moment, as the log writer's
// thread does while it flushes. An atomic write that reads before it writes
// waits for that lock instead of failing at once.
void TestDbConnection::atomicWriteWaitsForAnotherWriter()
{
    QFETCH(bool, nested);
    const QString path = installClientDatabase();
    const Observer observer(path);
    QSemaphore holding;
    QString writerError;
    std::thread writer([&] {
        // A QSqlDatabase may be used only in the thread that created it, so this thread makes and
        // removes its own.
        const QString name = QStringLiteral("writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            QSqlQuery q(db);
            // BEGIN IMMEDIATE takes the write lock right away instead of at the first write.
            if (!db.open() || !q.exec(QStringLiteral("BEGIN IMMEDIATE")) ||
                !q.exec(QStringLiteral("INSERT INTO TGroup (ID, Name, OrderNum) "
                                       "VALUES (1, 'other', 0)")))
                writerError = q.lastError().text();
            // Reached after an error too, so the main thread does not wait forever. The error text
            // is written before this and read after acquire().
            holding.release();
            // The lock is held for a while, well within the busy wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!q.exec(QStringLiteral("COMMIT")))
                writerError = q.lastError().text();
        }
        // The inner block has destroyed the database handle and the query by now, as removing a
        // connection requires.
        QSqlDatabase::removeDatabase(name);
    });
    // Joins even when a check below returns early, since the thread uses locals of this function.
    const auto joined = qScopeGuard([&] { writer.join(); });
    holding.acquire();
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
    {
        // The optional gives the outer transaction the lifetime of the whole block in the nested
        // row and creates nothing in the other. It is destroyed after `write`, so it ends last.
        std::optional<DbTransaction> outer;
        if (nested)
            outer.emplace();
        DbAtomicWrite write;
        QVERIFY(write.started());
        DbConnection c;
        // In SQLite a transaction that starts with a read and writes later can be denied the write
        // lock without any wait when another connection writes in between. This read before the
        // insert sets up that case.
        QVERIFY(c.query.exec(QStringLiteral("SELECT COUNT(*) FROM TGroup")));
        QVERIFY(c.query.next());
        c.query.finish();
        QVERIFY2(insertGroup(c, 2, QStringLiteral("ours")), qPrintable(c.query.lastError().text()));
        QVERIFY(write.commit());
    }
    // Checked after the block, because in the nested row it is the end of the outer transaction
    // that makes the row visible.
    QCOMPARE(observer.groupNames(), QStringList({"other", "ours"}));
}

void TestDbConnection::noWaitTransactionSaysAnotherWriterHolds_data()
{
    QTest::addColumn<bool>("otherHolds");
    QTest::addColumn<bool>("began");
    QTest::addColumn<bool>("busy");
    QTest::newRow("free") << false << true << false;
    QTest::newRow("another connection writes") << true << false << true;
}

// A writer that must not wait (it holds locks another writer may want)
// learns at once that another connection holds the write lock, and its
// statements do not run in a transaction it believes it has.
void TestDbConnection::noWaitTransactionSaysAnotherWriterHolds()
{
    QFETCH(bool, otherHolds);
    QFETCH(bool, began);
    QFETCH(bool, busy);
    const QString path = installClientDatabase();
    const QString name = QStringLiteral("other writer");
    // Runs after the inner block has destroyed `other` and its query, also when a check returns
    // early.
    const auto removed = qScopeGuard([&] { QSqlDatabase::removeDatabase(name); });
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery q(other);
        if (otherHolds)
            QVERIFY2(q.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(q.lastError().text()));
        {
            // The guard lives in a block of its own, so it is gone before the other connection
            // commits and `next` is tried.
            DbTransaction t(DbTransaction::NoWait);
            QCOMPARE(t.began(), began);
            QCOMPARE(t.busy(), busy);
        }
        if (otherHolds)
            QVERIFY(q.exec(QStringLiteral("COMMIT")));
        // Whatever the other did, the next transaction of this thread begins.
        DbTransaction next(DbTransaction::NoWait);
        QVERIFY(next.began());
        QVERIFY(!next.busy());
    }
}

// A thread's connection closed: its next handle opens it again and finds
// what was written; another thread's connection stays open meanwhile.
void TestDbConnection::closedThreadConnectionOpensAgain()
{
    installClientDatabase();
    DbConnection mine;
    // Set in the other thread and checked after join(), because a failing QTest check would only
    // return from the lambda. If the insert fails, all three stay false and the checks report it.
    bool closedThere = false;
    bool reopenedThere = false;
    bool foundThere = false;
    std::thread other([&] {
        {
            DbConnection before;
            if (!insertGroup(before, 11, QStringLiteral("kept")))
                return;
            // Closes the connection while `before` still refers to it; that handle then reports
            // that it is not open.
            DbConnection::closeThreadConnection();
            closedThere = !before.isOpen();
        }
        DbConnection after;
        reopenedThere = after.isOpen();
        foundThere = after.nameById(QStringLiteral("TGroup"), 11) == QStringLiteral("kept");
    });
    other.join();
    QVERIFY(closedThere);
    QVERIFY(reopenedThere);
    QVERIFY(foundThere);
    QVERIFY(mine.isOpen());
    QCOMPARE(mine.nameById(QStringLiteral("TGroup"), 11), QStringLiteral("kept"));
}

void TestDbConnection::nameById()
{
    installClientDatabase();
    DbConnection c;
    // Both kinds of quote are in the name to show that it comes back unchanged.
    QVERIFY(insertGroup(c, 7, QStringLiteral("Bob's \"room\"")));
    QVERIFY(c.query.exec(QStringLiteral("SELECT ID FROM TGroup")));
    QVERIFY(c.query.next());
    // The lookup must not disturb a caller stepping through `query`.
    QCOMPARE(c.nameById(QStringLiteral("TGroup"), 7), QStringLiteral("Bob's \"room\""));
    // The caller's query still stands on its row, which would be lost if the lookup ran through
    // the same `query`.
    QCOMPARE(c.query.value(0).toInt(), 7);
    // An unknown ID and an unknown table both give an empty string, so a caller cannot tell them
    // apart by the result.
    QCOMPARE(c.nameById(QStringLiteral("TGroup"), 8), QString());
    QCOMPARE(c.nameById(QStringLiteral("NoSuchTable"), 7), QString());
}

void TestDbConnection::releasedMemoryHoldsNoPages()
{
    // A negative count means that the heap cannot be measured in this run.
    if (heapInUseBytes() < 0)
        QSKIP("the system allocator is not in use");
    installClientDatabase();
    DbConnection c;
    // About 4 MB of rows, twice what the connection's page cache holds.
    QVERIFY(c.query.exec(QStringLiteral("CREATE TABLE TBulk (Text TEXT)")));
    // Drops the table even when a check fails, as cleanup() empties only TGroup.
    const auto dropped = qScopeGuard(
        [] { DbConnection().query.exec(QStringLiteral("DROP TABLE TBulk")); });
    // Counts from 1 to 4000 and stores 1000 characters for each number, 4,000,000 in all.
    QVERIFY(c.query.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
        "INSERT INTO TBulk SELECT printf('%.1000c', 'x') FROM n")));
    // Gives back the pages cached by the insert, so the baseline below does not already include
    // them.
    c.releaseMemory();
    const qint64 before = heapInUseBytes();
    QVERIFY(c.query.exec(QStringLiteral("SELECT SUM(LENGTH(Text)) FROM TBulk")));
    QVERIFY(c.query.next());
    // The sum proves that the query went through all the rows, and so through their pages.
    QCOMPARE(c.query.value(0).toLongLong(), 4000LL * 1000);
    c.query.finish();
    // The pages read stay cached after the statement has ended...
    const qint64 read = heapInUseBytes();
    QVERIFY2(read - before >= 1024 * 1024, qPrintable(QString::number(read - before)));
    // ...until the connection gives its memory back.
    c.releaseMemory();
    const qint64 released = heapInUseBytes();
    // Allows 256 KiB of other heap use, far below the 1 MiB or more that the cached pages took.
    QVERIFY2(released - before < 256 * 1024, qPrintable(QString::number(released - before)));
    // The connection goes on as before.
    QVERIFY(c.query.exec(QStringLiteral("SELECT COUNT(*) FROM TBulk")));
    QVERIFY(c.query.next());
    QCOMPARE(c.query.value(0).toInt(), 4000);
}

OCELLUS_TEST_MAIN_CORE(TestDbConnection)
#include "tst_dbconnection.moc"
