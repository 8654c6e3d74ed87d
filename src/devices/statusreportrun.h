#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class LUDevice;
class QTimer;

// One status report of the import page: asks every given device that has
// a session for its status and last report, waits for the answers the
// message distributor counts, and writes the report file once every asked
// device answered. When the wait ends first it names the devices that
// stayed silent and writes nothing.
class StatusReportRun : public QObject
{
    Q_OBJECT
public:
    // Wall time an asked device has to answer.
    static constexpr int WaitMs = 5000;
    // Commands of the status request and the last-report request, and
    // their argument.
    static constexpr int StatusCommand = 614;
    static constexpr int LastReportCommand = 616;
    static constexpr int CommandArgument = 890;

    explicit StatusReportRun(QObject *parent = nullptr);

    // False, with a toast, when no device could be asked; a run already
    // waiting is replaced.
    bool start(const QList<LUDevice *> &devices);
    bool isWaiting() const;
    QList<LUDevice *> askedDevices() const;
    QTimer *timer() const { return m_timer; }

public slots:
    // The wait ended.
    void OnTimeOut();
    // The distributor counted every answer of one kind.
    void StopTimer();

private:
    void finish();

    QTimer *m_timer = nullptr;
    QList<QPointer<LUDevice>> m_asked;
};
