#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>

class CheckBox;
class LUDevice;
class ComboBox;
class QPushButton;

// The online upgrade page (index 34): the device's automatic upgrade switch
// and its check for updates (parameter 556), and Detect, which asks the
// device for a status report carrying its upgrade state.
class AutoUpgrade : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int ParamId = 556;
    static constexpr int RecordSize = 88;

    explicit AutoUpgrade(QWidget *parent = nullptr);

    int setParam() override;
    void initPage() override;

    ComboBox *autoSwitch() const { return m_switch; }
    CheckBox *checkForUpdate() const { return m_check; }
    QPushButton *detectButton() const { return m_detect; }
    const QByteArray &record() const { return m_record; }

    // The device's answer to Detect (its status report's upgrade state):
    // asks whether to upgrade when new firmware is available, else says
    // that an upgrade runs or that the firmware is the latest.
    Q_INVOKABLE void showUpgradeState(int state);

public slots:
    void OnDetectBtnClicked();

private:
    int readValues(bool defaults) override;
    LUDevice *device() const;

    QByteArray m_record = QByteArray(RecordSize, '\0');
    ComboBox *m_switch;
    CheckBox *m_check;
    QPushButton *m_detect;
};
