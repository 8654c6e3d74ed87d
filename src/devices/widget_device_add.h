#pragma once

#include "widgets/widget_dialogbase.h"

#include <QString>

class LUDevice;
class LuComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The form that adds a device by address or cloud ID, or changes a stored
// one. It validates itself and hands one filled LUDevice to its opener
// (result 1), who owns it from then on; it never writes the database.
class Widget_Device_Add : public Widget_DialogBase
{
    Q_OBJECT
public:
    // stored: the device to modify, null to add one. The form works on a
    // copy; the stored device is not touched.
    Widget_Device_Add(LUDevice *stored, QWidget *parent = nullptr, int batchMode = 0);
    ~Widget_Device_Add() override;

    // Set by an opener that adds several LAN-found devices with one set of
    // credentials: name, address and port are then neither asked for nor
    // checked.
    int batchMode = 0;

    void setAddressText(const QString &text);
    void setPortValue(int port);
    void setChannelCount(int count);
    // Selects the family; locked: the combo box cannot be changed.
    void setFactoryType(int index, bool locked);
    void disableAddress();
    void disablePort();
    void disableName();
    void focusName();
    void focusUserName();
    void focusFirstField();
    // The user name in batch mode (the only field asked for), else the name.
    void focusByMode();
    QString deviceName() const;
    QString userName() const;
    QString password() const;

    bool isModifyMode() const { return m_modify; }
    // The P2P host that goes with the accepted address.
    QString p2pServer() const { return m_p2pServer; }
    // The field the last refusal pointed at and its text; null and empty
    // while nothing was refused.
    QWidget *refusedField() const { return m_refusedField; }
    QString refusalText() const { return m_refusalText; }

public slots:
    void addDevice();
    void cancel();
    void deviceboxtip(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void applyTexts();
    void applyEditionPrefills();
    void showStored(const LUDevice *stored);
    bool checkInput();
    bool refuse(QWidget *field, const QString &text);

    LUDevice *m_device = nullptr;
    bool m_modify = false;
    QString storedAddress;
    QString m_p2pServer;
    QWidget *m_refusedField = nullptr;
    QString m_refusalText;

    QLabel *label_2 = nullptr;
    QLabel *label = nullptr;
    QLabel *IPAddressLabel = nullptr;
    QLabel *PortLabel = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *label_8 = nullptr;
    QLabel *label_9 = nullptr;
    LuComboBox *cmbFactory = nullptr;
    QLineEdit *NknlineEdit = nullptr;
    QLineEdit *IpAddresslineEdit = nullptr;
    QLineEdit *PortlineEdit = nullptr;
    QLineEdit *UserNamelineEdit = nullptr;
    QLineEdit *PassWordlineEdit = nullptr;
    QLineEdit *ChanelsEdit = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
