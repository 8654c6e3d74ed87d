#pragma once

// The control port: one JSON object per line in, one per line out.

#include <QTcpServer>

class Simulator;

class ControlServer : public QTcpServer
{
    Q_OBJECT

public:
    ControlServer(Simulator *simulator, QObject *parent = nullptr);

private:
    void onNewConnection();

    Simulator *m_simulator;
};
