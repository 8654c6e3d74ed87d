#pragma once

// One client connection of a second-family device: TLS, greeting, login,
// the JSON commands and the streams the device multiplexes on the
// connection (live, playback, download, talk echo).

#include "napi/napiwire.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class MediaStream;
class QSslSocket;
class QTimer;
class RmDevice;

class RmSession : public QObject
{
    Q_OBJECT

public:
    RmSession(RmDevice *device, qintptr socketDescriptor, QObject *parent = nullptr);
    // Without a socket: output goes to sink and the session starts logged
    // in (fuzzing, tests).
    RmSession(RmDevice *device, std::function<void(const std::string &)> sink,
              QObject *parent = nullptr);
    ~RmSession() override;

    bool isLoggedIn() const { return m_state == State::Ready; }
    void pushNotice(const QJsonObject &notice);
    // One media message the client cannot use, on each live stream: a
    // whole message whose picture frame is one byte shorter than its own
    // header says; or, with brokenHeader, one message whose frame header
    // is broken, after which nothing on the connection can be read.
    void sendMalformed(bool brokenHeader);
    void close();
    // Bytes as if received from the client.
    void feed(const char *data, size_t length);

private:
    enum class State { Handshake, Greeted, Ready, Closed };
    enum class Kind { Live, Playback, Download, Talk };
    struct Open
    {
        Kind kind = Kind::Live;
        std::vector<int> channels;
        std::vector<std::unique_ptr<MediaStream>> streams; // by channel position
        bool held = false; // the client's player is full
        std::vector<std::pair<quint32, qint64>> next; // sequence and time after the last frame
    };

    void sendHello();
    void onReadyRead();
    void handle(const napi::wire::Frame &frame);
    void handleLogin(const QByteArray &payload);
    void handleCommand(quint32 seq, const QByteArray &payload);
    QJsonObject streamCommand(const QString &key, const QJsonObject &param);
    void handleMedia(const std::string &payload);
    void handleControl(const QByteArray &payload);
    QJsonObject seek(quint32 id, qint64 timeUs);
    void send(const std::string &bytes);
    void pump();
    qint64 backlog() const;

    QPointer<RmDevice> m_device;
    QSslSocket *m_socket = nullptr;
    std::function<void(const std::string &)> m_sink;
    QTimer *m_pump = nullptr;
    napi::wire::FrameReader m_reader;
    State m_state = State::Handshake;
    QByteArray m_nonce;
    std::map<quint32, Open> m_streams;
};
