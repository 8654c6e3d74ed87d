/*
 * Accepts control connections and answers each non-empty line with one line of compact JSON. A
 * line that parses to an object goes to Simulator::command(), whose result is written back; other
 * input gets an error reply and the connection stays open.
 */
#include "controlserver.h"

#include "simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace {
constexpr qint64 MaxLine = 64 * 1024;
}

ControlServer::ControlServer(Simulator *simulator, QObject *parent)
    : QTcpServer(parent), m_simulator(simulator)
{
    connect(this, &QTcpServer::newConnection, this, &ControlServer::onNewConnection);
}

void ControlServer::onNewConnection()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        // Accepted sockets are children of the server, so without this they would pile up until
        // the server itself goes.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // One signal may bring several commands, or half of one; an unfinished line stays
            // buffered until its end arrives.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(MaxLine).trimmed();
                if (line.isEmpty())
                    continue;
                QJsonParseError error;
                const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
                QJsonObject reply;
                if (!doc.isObject()) {
                    reply.insert(QStringLiteral("ok"), false);
                    reply.insert(QStringLiteral("error"), QStringLiteral("not a JSON object"));
                } else {
                    reply = m_simulator->command(doc.object());
                }
                socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            }
            // A line that never ends is not a command.
            if (socket->bytesAvailable() > MaxLine)
                socket->abort();
        });
    }
}
