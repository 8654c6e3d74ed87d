#include "lulogwriter.h"

#include "core/freememory.h"
#include "data/dbconnection.h"
#include "data/dbfaults.h"
#include "data/lulog.h"
#include "data/lulogstruct.h"

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QCoreApplication>
#include <QRecursiveMutex>
#include <QThread>
#include <QTimerEvent>

#include <cstdio>
#include <utility>

namespace {
QAtomicPointer<LULogWriter> s_writer;
QThread *s_thread = nullptr;
QAtomicInt s_flushInterval(1000);

// Decides between handing an entry to the writer and storing it directly.
// Held while an entry is handed over and for the whole stop, so an entry
// is either in the writer's queue before the stop drains it or stored by
// its own thread after the stop: never posted to a thread whose event loop
// may already have ended. Recursive, because a receiver of wrLogComplete on
// the handing thread may log in turn.
QRecursiveMutex s_routeMutex;
bool s_storeDirectly = false;
} // namespace

LULogWriter::LULogWriter() = default;

LULogWriter::~LULogWriter()
{
    // Records still queued here could only be lost; they are at least freed.
    QMutexLocker lock(&m_queueMutex);
    qDeleteAll(m_logQueue);
    s_writer.testAndSetOrdered(this, nullptr);
}

LULogWriter *LULogWriter::instance()
{
    LULogWriter *writer = s_writer.loadAcquire();
    if (writer)
        return writer;
    auto *created = new LULogWriter;
    if (!s_writer.testAndSetOrdered(nullptr, created)) {
        delete created;
        return s_writer.loadAcquire();
    }
    return created;
}

void LULogWriter::startThread()
{
    if (s_thread)
        return;
    LULogWriter *writer = instance();
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("log writer"));
    connect(thread, &QThread::started, writer, &LULogWriter::doWork);
    // Runs in the writer thread itself, after its event loop has ended.
    connect(thread, &QThread::finished, writer, &LULogWriter::threadFinishing,
            Qt::DirectConnection);
    writer->m_writeOnArrival = false;
    {
        QMutexLocker route(&s_routeMutex);
        s_storeDirectly = false;
    }
    writer->moveToThread(thread);
    s_thread = thread;
    thread->start(QThread::InheritPriority);
}

void LULogWriter::stopThread()
{
    LULogWriter *writer = instance();
    // Threads that log meanwhile wait here and then store their entries
    // themselves, after everything queued before them.
    QMutexLocker route(&s_routeMutex);
    if (s_thread) {
        QThread *thread = s_thread;
        // Whatever was queued before this call is in the writer thread's event
        // queue ahead of the blocking call, so wmQuit writes it too.
        QMetaObject::invokeMethod(writer, &LULogWriter::wmQuit, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
        s_thread = nullptr;
        // Records posted after the blocking call were carried along with the
        // writer's move back to this thread.
        QCoreApplication::sendPostedEvents(writer, QEvent::MetaCall);
    }
    writer->flush();
    writer->m_writeOnArrival = true;
    s_storeDirectly = true;
    if (const int lost = writer->notStoredCount(); lost > 0 && !writer->m_lossTold) {
        writer->m_lossTold = true;
        std::fprintf(stderr, "ocellus: %d log entries were not stored: the database failed\n",
                     lost);
        std::fflush(stderr);
    }
}

void LULogWriter::submit(LULogStruct *log)
{
    {
        QMutexLocker route(&s_routeMutex);
        if (!s_storeDirectly) {
            // An entry that waits for the next flush anyway goes straight
            // into the queue: an alarm storm logs a thousand a second, and
            // an event for each woke the writer's thread as often.
            if (log->writeAtOnce)
                emit LULog::instance()->writeLog(log);
            else
                instance()->enqueue(log);
            return;
        }
    }
    // The calling thread's own connection stores it.
    if (DbFaults::seen())
        instance()->m_notStored += 1;
    else
        log->write();
    const bool atOnce = log->writeAtOnce;
    delete log;
    if (atOnce)
        emit instance()->wrLogComplete();
}

bool LULogWriter::isThreadRunning()
{
    return s_thread != nullptr;
}

void LULogWriter::setFlushInterval(int ms)
{
    s_flushInterval.storeRelaxed(ms > 0 ? ms : 1000);
}

int LULogWriter::flushInterval()
{
    return s_flushInterval.loadRelaxed();
}

void LULogWriter::threadFinishing()
{
    // Still in the writer thread: hand the writer and the records posted to
    // it back to the main thread, where stopThread writes them.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

int LULogWriter::queuedCount() const
{
    QMutexLocker lock(&m_queueMutex);
    return int(m_logQueue.size());
}

void LULogWriter::enqueue(LULogStruct *log)
{
    QMutexLocker lock(&m_queueMutex);
    m_logQueue.append(log);
}

void LULogWriter::writeLogs(LULogStruct *log)
{
    if (!log)
        return;
    // The flush stores and deletes the entry: what it asked for is read first.
    const bool atOnce = log->writeAtOnce;
    enqueue(log);
    if (atOnce || m_writeOnArrival) {
        flush();
        if (atOnce)
            emit wrLogComplete();
    }
}

void LULogWriter::doWork()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = startTimer(flushInterval());
}

void LULogWriter::wmQuit()
{
    flush();
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void LULogWriter::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event);
    flush();
}

// The queue is stored in one transaction: an alarm storm logs a thousand
// entries a second, and each committed on its own waits for the disk, so
// the writer fell behind and the queue grew. Entries logged while the batch
// is written stay queued for the next flush.
void LULogWriter::flush()
{
    QList<LULogStruct *> batch;
    {
        QMutexLocker lock(&m_queueMutex);
        batch.swap(m_logQueue);
        // The next second's entries fit without growing the queue on the way.
        m_logQueue.reserve(batch.size());
    }
    if (batch.isEmpty()) {
        // A storm's entries filled the connection's page cache and its
        // lookaside memory, which it keeps for good, and grew this thread's
        // arena: the first flush with nothing to store closes the
        // connection and gives the arena's free memory back (the client
        // held it long after the storm). The next entry opens it again.
        // Stored on another thread once the writer's has stopped, the
        // entries leave that thread's connection open: it may be in use.
        if (std::exchange(m_storedSinceRelease, false)) {
            if (QThread::currentThread() == s_thread) {
                DbConnection::closeThreadConnection();
                giveBackThreadMemory();
            } else {
                DbConnection().releaseMemory();
            }
        }
        return;
    }
    m_storedSinceRelease = true;
    // A database that failed under the client (told once by DbFaults) gets
    // nothing more: each row would fail alike, and a row written into a
    // damaged file is no safer.
    const bool failedBefore = DbFaults::seen();
    if (!failedBefore) {
        DbConnection db;
        const bool inTransaction = batch.size() > 1 && db.beginTransaction();
        for (LULogStruct *log : batch) {
            if (DbFaults::seen())
                break;
            log->write();
        }
        if (inTransaction && !db.endTransaction()) {
            // Not committed: the batch is stored entry by entry instead.
            db.rollbackTransaction();
            for (LULogStruct *log : batch) {
                if (DbFaults::seen())
                    break;
                log->write();
            }
        }
    }
    // Where the fault came amid the batch, none of it is counted as stored.
    if (DbFaults::seen())
        m_notStored += int(batch.size());
    qDeleteAll(batch);
}

int LULogWriter::notStoredCount() const
{
    return m_notStored.loadRelaxed();
}
