#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include "device/devicerequests.h"

#include <QString>

#include <array>

class CheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// The firmware upgrade page (index 26): the device's own firmware from a
// file, and, on network recorders of one edition, the firmware of its IP
// cameras by channel. The upgrade runs in the device library, which posts
// its progress to the page.
class FirmwareUpdatePage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int MaxCameraChannels = 32;

    explicit FirmwareUpdatePage(QWidget *parent = nullptr);

    int getParam() override { return 0; }
    int getDefaultParam() override { return 0; }
    int setParam() override { return 1; }
    void initPage() override;

    // What the file dialogs' OK does with the chosen file.
    void chooseDeviceFile(const QString &path);
    void chooseCameraFile(const QString &path);

    // The upgrade type of a device upgrade, and of a camera file (-1: none).
    int deviceUpgradeType() const;
    static int cameraUpgradeType(const QString &path);
    // Added to the end text of a file the device refused (status 391),
    // which alone reads like any other end.
    static QString refusedNote() { return QStringLiteral("The device refused this file."); }
    // The tool tip of Start pressed with no file chosen.
    static QString noFileNote() { return QStringLiteral("Choose a firmware file first."); }

    QLineEdit *devicePath() const { return m_devicePath; }
    QLineEdit *deviceStatus() const { return m_deviceStatus; }
    QProgressBar *deviceProgress() const { return m_deviceProgress; }
    QPushButton *deviceStart() const { return m_deviceStart; }
    QPushButton *stopButton() const { return m_stop; }
    QWidget *cameraSection() const { return m_cameraSection; }
    QLineEdit *cameraStatus() const { return m_cameraStatus; }
    QProgressBar *cameraProgress() const { return m_cameraProgress; }
    QPushButton *cameraStart() const { return m_cameraStart; }
    CheckBox *channelBox(int channel) const { return m_channels.at(size_t(channel)); }
    bool deviceRunning() const { return m_deviceHandle != 0; }
    bool cameraRunning() const { return m_cameraHandle != 0; }

public slots:
    void showfiledialog();
    void showIPCfiledialog();
    void clickCheckbox();
    void clickedButtonStart();
    void clickedButtonStop();
    void IPCclickedButtonStart();

protected:
    void customEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString chooseFile(const QString &start, const QString &filter);
    // final: the upgrade of that section has ended and is handed back.
    void report(bool device, int textId, bool final = true);
    // Hands a section's upgrade back to the library.
    void stopSection(bool device);
    void refuseStart();
    // Nothing starts without a file; the path field says so.
    void askForFile(QLineEdit *path);

    QString m_deviceFile;
    QString m_cameraFile;
    DevLibHandle m_deviceHandle = 0;
    DevLibHandle m_cameraHandle = 0;
    bool m_deviceSectionRunning = true;

    QLineEdit *m_devicePath;
    QLineEdit *m_deviceStatus;
    QProgressBar *m_deviceProgress;
    QPushButton *m_deviceStart;
    QPushButton *m_stop;
    QWidget *m_cameraSection;
    QLineEdit *m_cameraPath;
    QLineEdit *m_cameraStatus;
    QProgressBar *m_cameraProgress;
    QGroupBox *m_channelGroup;
    std::array<CheckBox *, MaxCameraChannels> m_channels{};
    QPushButton *m_cameraStart;
};
