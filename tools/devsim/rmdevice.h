#pragma once

// One emulated device of the second family: JSON commands over its own
// framing (docs/protocol.md, second section), TLS always, the same media as
// the maker's devices, alarms on command and answers to discovery probes.

#include "devicecertificate.h"
#include "deviceclock.h"
#include "fleetconfig.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class MediaSource;
class QTcpServer;
class RmSession;

class RmDevice : public QObject
{
    Q_OBJECT

public:
    // Video colour defaults: brightness, colour, contrast, saturation.
    static constexpr int DefaultBright = 33;
    static constexpr int DefaultChroma = 30;
    static constexpr int DefaultContrast = 30;
    static constexpr int DefaultSatura = 29;
    static constexpr int DefaultChannels = 4;

    RmDevice(const DeviceConfig &config, const QHostAddress &bind, QObject *parent = nullptr);
    ~RmDevice() override;

    bool start(QString *error);
    void stop();
    void rekey();
    // Closes every session; the device keeps listening.
    void dropSessions();
    // Closes every session and refuses connections for downMs, then
    // listens again on the same port with the same identity.
    void reboot(int downMs);

    QString name() const { return m_config.name; }
    const DeviceConfig &config() const { return m_config; }
    quint16 port() const { return m_port; }
    int channels() const { return m_channels; }
    const DeviceCertificate &certificate() const { return m_certificate; }
    MediaSource *mediaSource() const { return m_media.get(); }
    DeviceClock &clock() const { return *m_clock; }

    // 0, or the refusal code (103 wrong proof, 110 no such user).
    quint32 checkLogin(const QString &user, const QByteArray &serverNonce,
                       const QByteArray &clientNonce, const QByteArray &proof) const;
    // Changes an account's password for the logins from now on; false for
    // an unknown user.
    bool setPassword(const QString &user, const QString &password);
    // A command that needs no stream: the reply object {"STATUS", ...};
    // null for a command the session handles itself.
    QJsonObject answer(const QString &key, const QJsonObject &param);

    // Pushes an "ALARMINFO" to every logged-in session.
    void pushAlarm(int type, quint32 channels, quint32 alarmed, int compareType);
    // One malformed media message on the live streams of every session
    // (RmSession::sendMalformed).
    void sendMalformed(bool brokenHeader);
    void countTalkEcho() { ++m_talkEchoes; }
    // While on, each session is closed right behind its login reply; the
    // logins accepted so far count either way.
    void setCloseAfterLogin(bool on) { m_closeAfterLogin = on; }
    bool closesAfterLogin() const { return m_closeAfterLogin; }
    void countLogin() { ++m_loginsAccepted; }
    quint64 loginsAccepted() const { return m_loginsAccepted; }
    // Control interface: last PTZ codes, colour values, talk echoes, sessions.
    QJsonObject state() const;
    // The answer to a discovery probe.
    QJsonObject discoveryAnswer() const;

    void addSession(RmSession *session);

private:
    QJsonObject videoParams() const;
    bool setVideoParams(const QJsonObject &param);
    QJsonObject searchMonth(const QJsonObject &param) const;
    QJsonObject searchDay(const QJsonObject &param) const;

    DeviceConfig m_config;
    QHostAddress m_bind;
    int m_channels = DefaultChannels;
    quint16 m_port = 0;
    QTcpServer *m_server = nullptr;
    DeviceCertificate m_certificate;
    std::shared_ptr<DeviceClock> m_clock = std::make_shared<DeviceClock>();
    std::unique_ptr<MediaSource> m_media;
    QList<QPointer<RmSession>> m_sessions;
    struct Colour
    {
        int bright = DefaultBright, chroma = DefaultChroma, contrast = DefaultContrast,
            satura = DefaultSatura;
    };
    QList<Colour> m_colours;
    QList<int> m_lastPtz;
    int m_talkEchoes = 0;
    bool m_closeAfterLogin = false;
    quint64 m_loginsAccepted = 0;
};

// Times of the family's texts ("yyyyMMddHHmmss") and the media times of
// the device clock (docs/formats.md) are the same wall clock.
qint64 rmUsOfText(const QString &text);
QString rmTextOfUs(qint64 us);
