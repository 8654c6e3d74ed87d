#pragma once

#include "servicerecord.h"

#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/remotecommand.h"

class ComboBox;
class GroupBox;
class LineEdit;
class QGridLayout;
class QLabel;
class QPushButton;

// Page 12: the device's dynamic DNS client (parameter 512), its test
// (command 302) and the fetch of a domain id the device assigns (command
// 403, the Get button of some services).
class DDNSPage : public ParamDlg, public RemoteConfig::RemoteCommandPage
{
    Q_OBJECT
public:
    static constexpr int TestBlockSize = 124;

    explicit DDNSPage(QWidget *parent = nullptr);

    void initPage() override;
    int setParam() override;

    // The name a service value is listed under: the public services by
    // their own names, the customers' from the installation's settings.
    static QString serviceName(int value);
    // The fixed domain suffix of a customer's service, or empty.
    static QString serviceSuffix(int value);
    // Services whose domain is an id the device assigns.
    static bool idMode(int value) { return value == 18 || value == 23 || value == 44; }

    // RemoteCommandPage
    int startOperation(Operation operation) override;
    RemoteConfig::RemoteCommand *command(Operation operation) override;
    QList<QPair<Operation, QAbstractButton *>> operationButtons() override;
    QWidget *operationWidget(Operation) override { return this; }
    void detachReplyReceivers() override;
    void setTested(bool tested) override { m_tested = tested; }
    int idResult() const override;

    GroupBox *enableBox() const { return m_group; }
    ComboBox *serviceBox() const { return m_service; }
    LineEdit *domainEdit() const { return m_domain; }
    LineEdit *userEdit() const { return m_user; }
    LineEdit *passwordEdit() const { return m_password; }
    QLabel *suffixLabel() const { return m_suffix; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *getButton() const { return m_get; }
    const ServiceRecord &record() const { return m_record; }
    // The account name Get took from the device's first account.
    const QString &accountName() const { return m_account; }

public slots:
    void OnCbnSelchangeComboAddress();
    void OnBnClickedCheckDdns();
    void OnUserLoginComboxChange();
    int OnBtnDDNSTest();
    int OnGetButtonClicked();

protected:
    void customEvent(QEvent *event) override;

private:
    int readValues(bool defaults) override;
    void switchDomainMode(bool normal);
    int currentValue() const;
    QString recordText(int offset, int width) const;
    int readFirstAccount();

    ServiceRecord m_record;
    RemoteConfig::RemoteCommand m_testCommand{this};
    RemoteConfig::RemoteCommand m_idCommand{this};
    GroupBox *m_group;
    ComboBox *m_service;
    QLabel *m_domainLabel;
    LineEdit *m_domain;
    QLabel *m_suffix;
    QPushButton *m_get;
    ComboBox *m_userLogin;
    QWidget *m_userLoginLabel;
    QLabel *m_userLabel;
    LineEdit *m_user;
    QLabel *m_passwordLabel;
    LineEdit *m_password;
    QLabel *m_deviceIdLabel;
    LineEdit *m_deviceId;
    QLabel *m_idStateLabel;
    LineEdit *m_idState;
    QPushButton *m_test;
    QString m_normalDomain;
    QString m_idText;
    bool m_normalLoaded = false;
    bool m_idLoaded = false;
    bool m_lastNormal = true;
    bool m_tested = false;
    bool m_filling = false;
    QString m_account;
};
