#pragma once

// One client connection of an emulated device: TLS or plain (decided by the
// first byte the client sends), greeting, login and the requests of a
// logged-in session.

#include "dodiv/wire.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;
class SessionSocket;
class SimDevice;
class StreamHandler;

class DeviceSession : public QObject
{
    Q_OBJECT

public:
    // A session on an accepted socket.
    DeviceSession(SimDevice *device, qintptr socketDescriptor, QObject *parent = nullptr);
    // A session without a socket that writes its output to sink; with
    // loggedIn it starts as an authenticated session (fuzzing, tests).
    DeviceSession(SimDevice *device, std::function<void(const std::string &)> sink, bool loggedIn,
                  QObject *parent = nullptr);
    ~DeviceSession() override;

    bool isLoggedIn() const { return m_state == State::Ready; }
    // A stream connection (opened with a ticket), not a login.
    bool isStream() const { return m_state == State::Streaming; }
    bool isSubscribed() const { return m_subscribed && isLoggedIn(); }
    QString userName() const { return m_user; }
    bool isEncrypted() const { return m_encrypted; }

    void pushData(quint32 type, const QByteArray &data);
    void pushNotice(quint32 code);
    void pushRemoteReply(quint32 seq, quint32 command, const QByteArray &data);
    void close();
    // Bytes as if received from the client.
    void feed(const char *data, size_t length);
    void send(const std::string &frame);
    // What is sent from hold() until flush() goes to the socket together,
    // in one system call.
    void hold();
    void flush();
    // Bytes written and not yet taken by the socket.
    qint64 backlog() const;

signals:
    void closed(DeviceSession *session);

private:
    enum class State { Peeking, WaitingFirst, Greeted, Ready, Streaming, Closed };

    void onPeek();
    void sendHello();
    void handle(const dodiv::wire::Message &message);
    void handleLogin(const dodiv::wire::Message &message);
    void handleRequest(const dodiv::wire::Message &message);
    void handleStreamOpen(const dodiv::wire::Message &message);
    void handleStream(const dodiv::wire::Message &message);
    void reply(quint32 seq, quint32 status);
    void onWritten();
    void checkIdle();

    QPointer<SimDevice> m_device;
    qintptr m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    SessionSocket *m_socket = nullptr;
    QTimer *m_idleTimer = nullptr;
    std::function<void(const std::string &)> m_sink;
    qint64 m_sinkBytes = 0; // a sink never drains: streams stop at their window
    dodiv::wire::FrameReader m_reader;
    State m_state = State::Peeking;
    QByteArray m_nonce;
    QString m_user;
    bool m_subscribed = false;
    bool m_encrypted = false;
    QElapsedTimer m_lastReceive;
    StreamHandler *m_stream = nullptr; // a child of the session
};
