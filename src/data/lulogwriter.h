#pragma once

#include <QAtomicInt>
#include <QList>
#include <QMutex>
#include <QObject>

class LULogStruct;
class QThread;

// Writes log records in a thread of its own: records arrive by a queued
// signal, wait in a queue and are stored once a second (or at once for a
// write-at-once record) on the writer thread's own database connection.
class LULogWriter : public QObject
{
    Q_OBJECT
public:
    // The one writer; the first call (GUI thread) creates it.
    static LULogWriter *instance();

    // Moves the writer to a new thread and starts it; the first periodic
    // flush comes one interval after the start. Does nothing when running.
    static void startThread();
    // Shutdown: writes everything queued, stops the writer thread and waits
    // for it. Later records are stored at once on the thread that logs them,
    // so nothing logged after the main window closed is lost, whichever
    // thread logs it.
    static void stopThread();
    static bool isThreadRunning();

    // The road of every entry from the thread that logs it: to the writer
    // while its thread runs, else stored on the calling thread. Takes the
    // record.
    static void submit(LULogStruct *log);

    // Flush interval in milliseconds (1000); tests shorten it. Takes effect
    // at the next doWork().
    static void setFlushInterval(int ms);
    static int flushInterval();

    ~LULogWriter() override;

    int queuedCount() const;
    // Entries dropped since the database failed (DbFaults); shutdown tells
    // their number on stderr.
    int notStoredCount() const;

signals:
    // The records queued so far, a write-at-once record among them, are stored.
    void wrLogComplete();

public slots:
    void writeLogs(LULogStruct *log);
    void doWork();
    void wmQuit();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    LULogWriter();
    void flush();
    void threadFinishing();
    void enqueue(LULogStruct *log);

    // Filled by the threads that log, emptied by the writer's flush.
    mutable QMutex m_queueMutex;
    QList<LULogStruct *> m_logQueue;
    int m_timerId = 0;
    // Set once the writer thread has stopped: records are stored on arrival.
    bool m_writeOnArrival = false;
    QAtomicInt m_notStored;
    bool m_lossTold = false;
    // Entries were stored since the connection last gave its memory back.
    bool m_storedSinceRelease = false;
};
