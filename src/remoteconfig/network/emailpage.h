#pragma once

#include "servicerecord.h"
#include "servicetest.h"

#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/remotecommand.h"

class ComboBox;
class LineEdit;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;

// The device's outgoing mail (parameter 514) and its test mail (command 413
// on devices with the extended mail form, else 301). It lives inside the
// e-mail container, which forwards the window's operations to it; its
// controls report their edits to the container.
class EmailPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int TestBlockSize = ServiceTest::MailTestBlockSize;

    explicit EmailPage(QWidget *parent = nullptr);

    void initPage() override;
    int setParam() override;

    // Device byte 295 bit 4: four encryptions, three receivers, a user.
    bool extendedForm() const;
    int testCommand() const { return extendedForm() ? 413 : 301; }
    bool scheduleAvailable() const { return m_scheduleAvailable; }
    QPushButton *scheduleButton() const { return m_schedule; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *cancelButton() const { return m_cancel; }
    RemoteConfig::RemoteCommand &command() { return m_command; }
    const ServiceRecord &record() const { return m_record; }

    ComboBox *enableBox() const { return m_enable; }
    ComboBox *encryptionBox() const { return m_encryption; }
    ComboBox *intervalBox() const { return m_interval; }
    LineEdit *serverEdit() const { return m_server; }
    LineEdit *portEdit() const { return m_port; }
    LineEdit *senderEdit() const { return m_sender; }
    LineEdit *passwordEdit() const { return m_password; }
    LineEdit *receiverEdit(int i) const { return m_receivers[i]; }
    LineEdit *userEdit() const { return m_user; }

    // The host of the preset mail service, a setting of the installation.
    static QString presetHost();

public slots:
    void disableChose(int index);
    void OnCbnSelchangeComboSsl() {}
    void OnBnClickedBtnSchedule() {}
    int OnBtnEMailTest();
    int OnBtnCancel() { return 1; }

protected:
    void customEvent(QEvent *event) override;

private:
    int readValues(bool defaults) override;
    void setRowShown(QWidget *field, bool shown);

    ServiceRecord m_record;
    RemoteConfig::RemoteCommand m_command{this};
    ComboBox *m_enable;
    QPushButton *m_schedule;
    QGroupBox *m_group;
    QFormLayout *m_formLayout;
    ComboBox *m_encryption;
    QLabel *m_encryptionLabel;
    LineEdit *m_port;
    LineEdit *m_server;
    LineEdit *m_user;
    LineEdit *m_sender;
    LineEdit *m_password;
    LineEdit *m_receivers[3];
    ComboBox *m_interval;
    QPushButton *m_test;
    QPushButton *m_cancel;
    bool m_loading = false;
    bool m_filling = false;
    bool m_scheduleAvailable = false;
};

// Page 10: the mail settings and, on devices that offer one, the hours at
// which mails may go out; one of the two shows at a time.
class Email_And_EmailSchedulePage : public ParamDlg, public RemoteConfig::RemoteCommandPage
{
    Q_OBJECT
public:
    explicit Email_And_EmailSchedulePage(QWidget *parent = nullptr);

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;

    EmailPage *emailPage() const { return m_email; }
    ParamDlg *schedulePage() const { return m_schedule; }
    bool visited() const { return m_visited; }

    // RemoteCommandPage
    int startOperation(Operation operation) override;
    RemoteConfig::RemoteCommand *command(Operation operation) override;
    QList<QPair<Operation, QAbstractButton *>> operationButtons() override;
    QWidget *operationWidget(Operation) override { return m_email; }
    void detachReplyReceivers() override;

public slots:
    void emailPageSwitchEmailSchedule();

private:
    EmailPage *m_email;
    ParamDlg *m_schedule = nullptr;
    bool m_visited = false;
};
