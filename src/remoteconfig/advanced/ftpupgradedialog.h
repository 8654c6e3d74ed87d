#pragma once

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QWidget>

class LUDevice;
class QPushButton;
class QTableWidget;

// The one dialog of the run that lists the devices with new firmware
// waiting for an FTP upgrade. The operator ticks devices and presses Start;
// each ticked device is told to upgrade, and its later progress reports fill
// in the status column. A device leaves the list when it goes offline.
class Widget_Ftp_Upgrade : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Ftp_Upgrade(QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    QPushButton *startButton() const { return m_start; }

    // Adds a row for the device unless it is listed already.
    void addDevice(LUDevice *device);
    // Ticks the device's row and starts the upgrade of every ticked row.
    void startUpgradeNow(LUDevice *device);
    // With remove the device's row goes (the rows below move up); otherwise
    // its status shows state 1 as "<percent>%", 0 and 2 as success and any
    // other state as failure. Unlisted devices are ignored.
    bool removeDevice(LUDevice *device, int state, int percent, bool remove);

    int entryCount() const;
    bool isChecked(LUDevice *device) const;
    bool isSent(LUDevice *device) const;
    int rowOf(LUDevice *device) const;

public slots:
    void OnClickBtnStart();
    void OnFtpItemCheckeChanged(int row, int column);
    void CloseRsp() {}

private:
    struct FtpUpgradeEntry
    {
        QPointer<LUDevice> device;
        int row = 0;
        bool checked = false;
        bool sent = false;
    };

    void showAdded();

    QTableWidget *m_table;
    QPushButton *m_start;
    mutable QMutex m_mutex;
    QHash<qint64, FtpUpgradeEntry> m_entries;
};

// The process-wide dialog: created on first use and kept for the run.
Widget_Ftp_Upgrade *ftpUpgradeDialog();
bool hasFtpUpgradeDialog();

// Whether adding a device pops the dialog up. The start-up routine allows
// it once the main window is shown; a dialog that already lists devices
// shows itself then.
void setFtpUpgradePopupEnabled(bool enabled);
bool ftpUpgradePopupEnabled();

// What device reports do with the dialog: a device offering new firmware
// joins it (and with startNow its upgrade starts), progress and departures
// update it. A departure never creates the dialog.
void addFtpUpgradeDevice(LUDevice *device);
void startFtpUpgradeNow(LUDevice *device);
bool updateFtpUpgradeState(LUDevice *device, int state, int percent, bool remove);
// Connects the devices' firmware reports (DeviceEvents) to the operations
// above for as long as context lives.
void connectFtpUpgradeDialog(QObject *context);
