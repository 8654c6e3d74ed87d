#pragma once

// What serves one stream connection of a device once its ticket was taken:
// a live stream, a playback or download, a talk or a firmware upgrade. The
// session that owns it does the framing and the socket.

#include "simdevice.h"

#include "dodiv/wire.h"

#include <QObject>
#include <QPointer>

class DeviceSession;

class StreamHandler : public QObject
{
    Q_OBJECT

public:
    // The handler of a stream kind, a child of the session; null for an
    // unknown kind.
    static StreamHandler *create(quint32 kind, SimDevice *device, DeviceSession *session);

    // Checks the request; 0 or the refusal status. May add fields to the
    // reply (such as the size of a download).
    virtual quint32 open(const dodiv::wire::Message &request, dodiv::wire::Writer *reply) = 0;
    // The reply went out: data may flow.
    virtual void start() {}
    // A message of the client other than a keep-alive.
    virtual void message(const dodiv::wire::Message &message) = 0;
    // The socket took what was queued; send more if there is more.
    virtual void drained() {}

protected:
    StreamHandler(SimDevice *device, DeviceSession *session);

    // Bytes written to the session and not yet taken by its socket; a
    // handler sends more only below SendWindow.
    qint64 backlog() const;
    static constexpr qint64 SendWindow = 512 * 1024;
    void send(const std::string &frame);
    // What is sent from hold() until flush() goes to the socket together.
    void hold();
    void flush();
    void notice(quint32 code);
    void close();

    QPointer<SimDevice> m_device;
    DeviceSession *m_session;
};
