#pragma once

#include "device/eventtarget.h"

#include <QHostAddress>
#include <QObject>
#include <QSemaphore>

#include <atomic>

class QThread;
class QTimer;
class QUdpSocket;
struct SearchReceiver;

// The second family's background work, one role per instance: the LAN
// discovery in a thread of its own (one probe, every answer posted as event
// 1001), or the progress poll of a download (event 1008 every second, in
// the thread that started the download).
class QThreadWorker : public QObject
{
    Q_OBJECT

public:
    // The probe: compact JSON and one "."; 160 bytes.
    static const QByteArray Probe;

    explicit QThreadWorker(QObject *parent = nullptr);
    ~QThreadWorker() override;

    void setReceiver(QObject *receiver, qintptr userValue = 0);
    // Starts the 1000 ms poll, or moves a running one to the new handle.
    bool startProgressPoll(quint32 command);
    void stopWork();

    // The discovery's target and ports (settings device/discoveryAddress,
    // device/discoveryPort, device/discoveryLocalPort).
    void setDiscoveryTarget(const QHostAddress &address, quint16 port, quint16 localPort);
    // After doSearchWork: whether the socket was bound.
    bool waitBound(int timeoutMs);

public slots:
    void doSearchWork();
    void processSearchDevices();
    void processDownloadProgress();

private:
    EventTarget mTarget;
    QUdpSocket *mSocket = nullptr;
    std::atomic<bool> mStopped{false};
    QTimer *mTimer = nullptr;
    quint32 mDownloadHandle = 0;
    QHostAddress mProbeAddress{QHostAddress::LocalHost};
    quint16 mProbePort = 7971;
    quint16 mLocalPort = 7972;
    QSemaphore mBindDone;
    std::atomic<bool> mBound{false};
};

// The discovery of the second family; null when it cannot start (its socket
// cannot be bound). Stopping waits for its thread.
QThread *RMStartSearch(const SearchReceiver &receiver);
void RMStopSearch();
