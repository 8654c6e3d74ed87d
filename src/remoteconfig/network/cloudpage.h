#pragma once

#include "servicerecord.h"

#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/remotecommand.h"

#include "widgets/widget_dialogbase.h"

#include <memory>

class ComboBox;
class LineEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class RecScheduleBox;

// The question of the cloud storage upgrade: OK (and Return) accepts,
// Cancel cancels.
class Confirm_Widget : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Confirm_Widget(const QString &message, QWidget *parent = nullptr);

    QLabel *m_pLabel;
    QPushButton *m_pOK;
    QPushButton *m_pCancel;

public slots:
    void OkResponse();
    void cancelResponse();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

namespace CloudReplies {
// The answer of the upgrade command: its phase at byte 1 and its status,
// the int32 at byte 4; false for a block too short to hold them.
bool upgradeAnswer(const QByteArray &block, int *phase, int *status);
// The toast an upgrade answer stands for, or 0 (none; phase 1 status 2
// asks the second question instead).
int upgradeToast(int phase, int status);
} // namespace CloudReplies

// The cloud storage uploads (parameter 551, or 563 on cloud kind 3), the
// activation (command 321, whose answer carries the activation page) and
// the two-step upgrade (command 337) the user confirms.
class CloudStoragePage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int ActivateCommand = 321;
    static constexpr int UpgradeCommand = 337;
    static constexpr int UpgradeBlockSize = 32;

    explicit CloudStoragePage(QWidget *parent = nullptr);
    ~CloudStoragePage() override;

    void initPage() override;
    int getParam() override;
    // The page has no factory values.
    int getDefaultParam() override { return 0; }
    int setParam() override;

    // Bits 1-4 of device byte 238.
    int cloudKind() const { return m_kind; }
    bool extendedForm() const { return m_kind == 3; }
    QString receiverText() const;
    RemoteConfig::RemoteCommand &command() { return m_command; }
    const ServiceRecord *record() const { return m_record.get(); }

    ComboBox *enableBox() const { return m_enable; }
    ComboBox *serviceBox() const { return m_service; }
    ComboBox *periodBox() const { return m_period; }
    ComboBox *optionBox() const { return m_option; }
    LineEdit *accountEdit() const { return m_account; }
    LineEdit *receiverEdit() const { return m_receiver; }
    RecScheduleBox *channelBox() const { return m_channels; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *emailButton() const { return m_email; }
    QPushButton *upgradeButton() const { return m_upgrade; }

public slots:
    int OnBtnCloudStorageTest();
    int OnBtnUpgradeCloudStorage();
    void OnCurrentIndexChanged(int index);

protected:
    void customEvent(QEvent *event) override;

private:
    bool confirmed(int textId);
    int sendUpgrade(int step);
    void upgradeAnswered();
    void loadChannels();
    QByteArray withChannels(QByteArray record) const;

    std::unique_ptr<ServiceRecord> m_record;
    RemoteConfig::RemoteCommand m_command{this};
    int m_kind = 0;
    QGridLayout *m_grid;
    ComboBox *m_enable;
    QLabel *m_serviceLabel;
    ComboBox *m_service;
    RecScheduleBox *m_channels;
    ComboBox *m_period;
    ComboBox *m_option;
    LineEdit *m_account;
    QLabel *m_receiverLabel;
    LineEdit *m_receiver;
    QPushButton *m_test;
    QPushButton *m_email;
    QPushButton *m_upgrade;
};

// The mail account of the cloud mails (parameter 552, or 564 on cloud kind
// 3) and its test mail (command 301).
class CloudEmailPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int TestCommand = 301;

    explicit CloudEmailPage(CloudStoragePage *storage, QWidget *parent = nullptr);
    ~CloudEmailPage() override;

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override { return 0; }
    int setParam() override;

    bool extendedForm() const { return m_kind == 3; }
    RemoteConfig::RemoteCommand &command() { return m_command; }
    const ServiceRecord *record() const { return m_record.get(); }

    ComboBox *enableBox() const { return m_enable; }
    ComboBox *encryptionBox() const { return m_encryption; }
    LineEdit *portEdit() const { return m_port; }
    LineEdit *serverEdit() const { return m_server; }
    LineEdit *senderEdit() const { return m_sender; }
    LineEdit *passwordEdit() const { return m_password; }
    LineEdit *receiverEdit() const { return m_receiver; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *returnButton() const { return m_return; }

public slots:
    void OnComboxChangedEmailEnable(int index);
    int OnBtnCloudEmailTest();

protected:
    void customEvent(QEvent *event) override;

private:
    CloudStoragePage *m_storage;
    std::unique_ptr<ServiceRecord> m_record;
    RemoteConfig::RemoteCommand m_command{this};
    int m_kind = 0;
    ComboBox *m_enable;
    ComboBox *m_encryption;
    LineEdit *m_port;
    LineEdit *m_server;
    LineEdit *m_sender;
    LineEdit *m_password;
    QLabel *m_receiverLabel;
    LineEdit *m_receiver;
    QPushButton *m_test;
    QPushButton *m_return;
};

// Page 19: the cloud storage and its mail account; one shows at a time.
class CloudStorage_And_EmailPage : public ParamDlg, public RemoteConfig::RemoteCommandPage
{
    Q_OBJECT
public:
    explicit CloudStorage_And_EmailPage(QWidget *parent = nullptr);

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override { return 0; }
    int setParam() override;

    CloudStoragePage *storagePage() const { return m_storage; }
    CloudEmailPage *emailPage() const { return m_email; }
    bool visited() const { return m_visited; }

    // RemoteCommandPage
    int startOperation(Operation operation) override;
    RemoteConfig::RemoteCommand *command(Operation operation) override;
    QList<QPair<Operation, QAbstractButton *>> operationButtons() override;
    QWidget *operationWidget(Operation operation) override;
    void detachReplyReceivers() override;

public slots:
    void OnBtnClickedButtonEmailAndReturn();

protected:
    // Each inner page reports its own edits.
    void customEvent(QEvent *) override {}

private:
    CloudStoragePage *m_storage;
    CloudEmailPage *m_email;
    bool m_visited = false;
};
