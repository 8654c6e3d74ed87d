#include "csingleapp.h"

#include "core/logcategories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <QWidget>

#include <unistd.h>

CSingleApp::CSingleApp(int &argc, char **argv) : QApplication(argc, argv)
{
    const QString name = serverName();
    {
        QLocalSocket probe;
        probe.connectToServer(name, QIODevice::ReadWrite);
        if (probe.waitForConnected(500)) {
            m_isRunning = true;
            return;
        }
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CSingleApp::newLocalSocketConnection);
    if (!m_server->listen(name) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered, so the socket was left by an instance that died.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            qCWarning(lcStartup, "single instance: cannot listen on %s", qPrintable(name));
    }
}

CSingleApp::~CSingleApp()
{
    delete m_connection;
    delete m_server;
}

QString CSingleApp::serverName()
{
    return serverName(QFileInfo(applicationFilePath()).fileName(), QDir::homePath(),
                      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                      QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")));
}

QString CSingleApp::serverName(const QString &executable, const QString &home,
                               const QString &configRoot, const QString &runtimeDir)
{
    // One instance per settings file and data folder: a client started
    // with another home (or settings folder) on the same account runs
    // beside the first, with its own database. A digest keeps the name
    // within a socket path's length whatever the folders are called.
    const QByteArray folders = QDir::cleanPath(QDir(home).absolutePath()).toUtf8() + '\0' +
                               QDir::cleanPath(QDir(configRoot).absolutePath()).toUtf8();
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(folders, QCryptographicHash::Sha256).toHex().left(16));
    const QString name = executable + QLatin1Char('-') + QString::number(getuid()) +
                         QLatin1Char('-') + key;
    // The per-user runtime folder keeps other users apart; without one the
    // name alone goes to the shared temporary folder.
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return runtimeDir + QLatin1Char('/') + name;
    return name;
}

void CSingleApp::newLocalSocketConnection()
{
    QLocalSocket *socket = m_server ? m_server->nextPendingConnection() : nullptr;
    if (!socket)
        return;
    if (m_keepConnection) {
        delete m_connection;
        m_connection = socket;
    } else {
        socket->abort();
        socket->deleteLater();
    }
    if (m_mainWindow) {
        const QRect desktop = m_mainWindow->screen()->geometry();
        m_mainWindow->move(desktop.x() + (desktop.width() - m_mainWindow->width()) / 2,
                           desktop.y() + (desktop.height() - m_mainWindow->height()) / 2);
        m_mainWindow->activateWindow();
        m_mainWindow->showNormal();
    }
}

void CSingleApp::SendFileName(QString &text)
{
    if (!m_server || !m_connection)
        return;
    QTextStream stream(m_connection);
    stream << text;
    stream.flush();
    m_connection->waitForBytesWritten(30000);
}
