#pragma once

#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/remotecommand.h"

#include <QByteArray>
#include <QList>

class CheckBox;
class ComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TimeEdit;

// The maintenance page (index 29): the device's automatic reboot plan
// (parameter 525) and the two reboots at once, of the device (command 303)
// and of the IP cameras of ticked channels (329). The window starts the
// reboots and reports them; the page asks for the password and a
// confirmation and keeps the device's answer.
class MaintainPage : public ParamDlg, public RemoteConfig::RemoteCommandPage
{
    Q_OBJECT
public:
    static constexpr int RecordSize = 272;
    static constexpr int CameraBoxes = 32;

    explicit MaintainPage(QWidget *parent = nullptr);

    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;
    void initPage() override;

    // RemoteCommandPage
    int startOperation(Operation operation) override;
    RemoteConfig::RemoteCommand *command(Operation operation) override;
    QList<QPair<Operation, QAbstractButton *>> operationButtons() override;
    QWidget *operationWidget(Operation) override { return this; }
    void detachReplyReceivers() override;

    // The day byte of period 2 holds the day plus 6 on these devices.
    bool combinedDayNumbering() const;
    // A record hour (0-23) on the 12-hour clock (1-12) with AM/PM index, and back.
    static QPair<int, int> to12Hour(int hour);
    static int from12Hour(int hour12, int amPm);

    ComboBox *autoRebootBox() const { return m_autoReboot; }
    ComboBox *periodBox() const { return m_period; }
    ComboBox *dayBox() const { return m_day; }
    ComboBox *amPmBox() const { return m_amPm; }
    ComboBox *entryBox() const { return m_entry; }
    QLabel *entryLabel() const { return m_entryLabel; }
    TimeEdit *timeEdit() const { return m_time; }
    QPushButton *rebootButton() const { return m_reboot; }
    QPushButton *cameraRebootButton() const { return m_cameraReboot; }
    QGroupBox *cameraGroup() const { return m_cameraGroup; }
    CheckBox *cameraBox(int i) const { return m_cameras.value(i); }
    const QByteArray &record() const { return m_record; }

public slots:
    void disableChose(int index);
    void timeChose(int index);
    int OnBtnInstantReboot();
    int OnBtnInstantRebootIPC();

protected:
    void customEvent(QEvent *event) override;

private:
    int query(bool defaults);
    void fillEntryChoice();
    // The password of the connection, then the confirmation: false when
    // the user cancelled either.
    bool passwordChecked();
    bool confirmed();
    int sendReboot();
    int sendIpcReboot();

    QByteArray m_record;
    ComboBox *m_autoReboot;
    QGroupBox *m_plan;
    ComboBox *m_period;
    ComboBox *m_day;
    TimeEdit *m_time;
    ComboBox *m_amPm;
    QLabel *m_entryLabel;
    ComboBox *m_entry;
    QPushButton *m_reboot;
    QGroupBox *m_cameraGroup;
    QList<CheckBox *> m_cameras;
    QPushButton *m_cameraReboot;
    RemoteConfig::RemoteCommand m_command{this};
    bool m_cameraSelected = false;
};
