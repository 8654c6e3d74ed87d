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
    // Name of the local socket: the executable's file name and the user id,
    // in the user's runtime folder when there is one.
    static QString serverName();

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
