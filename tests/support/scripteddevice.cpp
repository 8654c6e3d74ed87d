/*
 * Plays one device session for a client under test, on a thread the constructor starts. That
 * thread binds a local port, hands its number back through a promise, takes one connection,
 * greets, accepts the login and then runs the script, which drives the session's methods. Reads
 * and the closing wait poll in 50 ms steps, so the release flag set by the destructor ends them.
 */
#include "scripteddevice.h"

#include "dodiv/dodivparams.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>
#include <memory>

using namespace dodiv::wire;

std::optional<Message> ScriptedDevice::Session::read()
{
    // Set once per call, so skipped keep-alives do not extend the five seconds.
    const QDeadlineTimer deadline(5000);
    Message m;
    for (;;) {
        // The reader is asked before the socket, because one chunk may have brought several frames
        // or only part of one.
        const auto r = m_reader.next(&m);
        if (r == FrameReader::Bad)
            return std::nullopt;
        if (r == FrameReader::Ok) {
            if (m.kind == Ping || m.kind == Pong)
                continue;
            return m;
        }
        // Short waits, so that a test letting go is not kept waiting.
        while (!m_socket->bytesAvailable() && !m_socket->waitForReadyRead(50)) {
            // Checked only after a wait brought nothing, so bytes that have already arrived are
            // still parsed after a release or a disconnect.
            if (m_released->load() || deadline.hasExpired() ||
                m_socket->state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
        }
        const QByteArray data = m_socket->readAll();
        m_reader.append(data.constData(), size_t(data.size()));
    }
}

void ScriptedDevice::Session::send(const std::string &frame)
{
    m_socket->write(frame.data(), qint64(frame.size()));
    m_socket->waitForBytesWritten(5000);
}

void ScriptedDevice::Session::serve(const std::vector<ParamDescriptor> &table,
                                    const std::function<std::string(uint32_t)> &reply,
                                    const std::map<uint32_t, std::string> &heads)
{
    while (const auto request = read()) {
        if (request->kind == ParamQuery) {
            const uint32_t id = request->u32Or(TParamId, 0);
            std::string head;
            for (const ParamDescriptor &d : table) {
                if (d.id == id)
                    head.assign(d.headSize, '\0');
            }
            // The size word takes four bytes, so a shorter head stays all zeros. A headSize of 72
            // gives 72 in the first word and 68 zero bytes after it.
            if (head.size() >= 4)
                writeU32(head.data(), uint32_t(head.size()));
            // A planted head replaces the built one whole, size word included, so it may disagree
            // with the table's size.
            if (const auto planted = heads.find(id); planted != heads.end())
                head = planted->second;
            send(Writer(ParamReply, request->seq)
                     .u32(TStatus, Ok)
                     .bytes(THead, head)
                     .bytes(TElements, std::string())
                     .finish());
            continue;
        }
        // The result goes out before the pushed block, and both carry the request's sequence
        // number.
        send(Writer(Result, request->seq).u32(TStatus, Ok).finish());
        if (request->kind == RemoteTest) {
            const uint32_t command = request->u32Or(TCommand, 0);
            send(Writer(PushRemoteReply, request->seq)
                     .u32(TCommand, command)
                     .bytes(TData, reply(command))
                     .finish());
        }
    }
}

bool ScriptedDevice::Session::greet()
{
    send(Writer(Hello)
             .u32(TVersionMin, 1)
             .u32(TVersionMax, 1)
             .bytes(TNonce, std::string(32, 'n'))
             .finish());
    // Whatever message comes first counts as the login; its content is not checked.
    return read().has_value();
}

void ScriptedDevice::Session::acceptLogin(const QByteArray &info,
                                          const std::vector<ParamDescriptor> &table)
{
    send(Writer(LoginReply)
             .u32(TStatus, 0)
             .bytes(TInfo, std::string(info.constData(), size_t(info.size())))
             .bytes(TParamTable, encodeParamTable(table))
             .finish());
}

ScriptedDevice::ScriptedDevice(std::vector<ParamDescriptor> table, Script script, QByteArray info)
{
    if (info.isEmpty())
        info = QByteArray(int(sizeof(DODivDeviceInfo)), '\0');
    std::promise<quint16> bound;
    auto port = bound.get_future();
    // Table, script and info are captured by copy because the thread outlives the constructor's
    // parameters. Server and socket are created inside it, as Qt sockets belong to the thread that
    // uses them.
    m_thread = std::thread([this, table, script, info, &bound] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        bound.set_value(server.serverPort());
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        Session session(socket.get(), &m_release);
        if (!session.greet())
            return;
        session.acceptLogin(info, table);
        script(session);
        // Stays false when no client connected within ten seconds or the greeting got no answer.
        done = true;
        // Keeps the session open until the test let go of it.
        while (!m_release)
            socket->waitForReadyRead(50);
    });
    // Blocks until the thread has tried to listen, so a client can use port() as soon as the
    // constructor returns.
    m_port = port.get();
}

ScriptedDevice::~ScriptedDevice()
{
    // Must come before the join, or the thread would stay in its closing loop and the join would
    // never return.
    m_release = true;
    m_thread.join();
}
