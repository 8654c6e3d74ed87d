#pragma once

#include <QApplication>
#include <QPointer>

class QLocalServer;
class QLocalSocket;

// The application object. The first instance of a user listens on a local
// socket; a later one finds it, connects and ends, and the first brings its
// main window to the front.
class CSingleApp : public QApplication
{
    Q_OBJECT
public:
    CSingleApp(int &argc, char **argv);
    ~CSingleApp() override;

    bool isRunning() const { return m_isRunning; }
    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    void setKeepConnection(bool keep) { m_keepConnection = keep; }
    // Name of the local socket: the executable's file name, the user id and
    // a key of the home and settings folders, in the user's runtime folder
    // when there is one. A second start with the same folders finds the
    // first; one with another home runs beside it.
    static QString serverName();
    static QString serverName(const QString &executable, const QString &home,
                              const QString &configRoot, const QString &runtimeDir);

public slots:
    void SendFileName(QString &text);
    void newLocalSocketConnection();

private:
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_connection = nullptr;
    bool m_isRunning = false;
    bool m_keepConnection = false;
    QPointer<QWidget> m_mainWindow;
};
