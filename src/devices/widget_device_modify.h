#pragma once

#include "devices/networkchange.h"
#include "widgets/widget_dialogbase.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct OnlineDeviceInfo;

// The network settings of one found device: address (when the device
// allows it), ports, and the device's user name and password. It checks
// what was typed and writes it into the record it was given only when every
// field passes; sending the change is the search dialog's.
class widget_device_modify : public Widget_DialogBase
{
    Q_OBJECT
public:
    // The record stays the caller's and must outlive the dialog.
    widget_device_modify(QWidget *parent, OnlineDeviceInfo *info);

    // The field the last refusal named, null while nothing was refused.
    QWidget *refusedField() const { return m_refusedField; }

signals:
    void ModifyClicked(void *info);

public slots:
    void Modify();
    void cancel();

private:
    void buildForm();
    void fill();
    void refuse(QWidget *field, NetworkChange::Field which);

    OnlineDeviceInfo *m_info = nullptr;
    QWidget *m_refusedField = nullptr;

    QLabel *m_LabelIP = nullptr;
    QLabel *m_LabelGateWay = nullptr;
    QLabel *m_LableNetMask = nullptr;
    QLabel *m_LabelWebPort = nullptr;
    QLabel *m_LabelMediaPort = nullptr;
    QLabel *m_LabelName = nullptr;
    QLabel *m_LabelPwd = nullptr;
    QLineEdit *m_EditIP = nullptr;
    QLineEdit *m_EditGateWay = nullptr;
    QLineEdit *m_EditNetMask = nullptr;
    QLineEdit *m_EditWebPort = nullptr;
    QLineEdit *m_EditMediaPort = nullptr;
    QLineEdit *m_EditName = nullptr;
    QLineEdit *m_EditPwd = nullptr;
    QPushButton *m_btnModify = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
