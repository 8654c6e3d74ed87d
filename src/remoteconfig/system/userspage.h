#pragma once

#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/passwordform.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

class CheckBox;
class ComboBox;
class LineEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class RecScheduleBox;

// The device's accounts (page 23, parameter 505). In rights mode (the
// device's user-rights byte set) up to seven accounts are edited one at a
// time with their rights and channel masks; in table mode they are listed,
// and a type-3 device lets the logged-in account change its password.
// Bytes the page does not interpret go back as read; an account the page
// never showed is never written from its controls.
class UsersPage : public ParamDlg, public PasswordForm
{
    Q_OBJECT
public:
    static constexpr int RecordSize = 272;
    static constexpr int ListedAccounts = 7;
    static constexpr int RightBits = 10;
    enum Channel { Backup, Preview, Playback, Ptz, ChannelRights };

    explicit UsersPage(QWidget *parent = nullptr);

    int setParam() override;
    void initPage() override;

    // PasswordForm
    RemoteConfig::PasswordRuleInput passwordFields() const override;
    void focusPasswordField(RemoteConfig::PasswordRuleOutcome::Field field) override;
    void resetPasswordEntry(bool clearText) override;
    void clearPasswordFields() override;
    bool verifyPassword() override;
    void connectUserList() override;

    const QList<QByteArray> &records() const { return m_records; }
    bool rightsMode() const { return m_rightsMode; }
    int currentRow() const { return m_currentRow; }
    QTableWidget *table() const { return m_table; }

public slots:
    void OnEnKillfocusEditUsername();
    void OnCbnSelchangeComboUse() { updateControlStates(); }
    void OnCbnSelchangeComboUsepsw();
    void OnBnClickedCheckBackup() { updateControlStates(); }
    void OnBnClickedCheckPview() { updateControlStates(); }
    void OnBnClickedCheckRecback() { updateControlStates(); }
    void OnBnClickedCheckPtz() { updateControlStates(); }
    void OnLbnSelchangeListUser();

private:
    int readValues(bool defaults) override;
    void addRecord(const QByteArray &record);
    void addTableRow(int number, const QByteArray &record);
    void showUser(const QByteArray &record);
    void updateControlStates();
    bool collectUser(QByteArray *record);
    bool storeLoginUserPassword();
    QString passwordOf(const QByteArray &record) const;
    void writePasswords(QByteArray *record) const;
    bool nameAccepted(const QString &name) const;
    bool nameTaken(const QString &name) const;
    int findLoginRecord() const;
    void toast(const QString &text) const;
    bool askName(int textId);

    QListWidget *m_list;
    LineEdit *m_name;
    ComboBox *m_usePassword;
    ComboBox *m_enable;
    QLineEdit *m_current;
    LineEdit *m_password;
    LineEdit *m_confirm;
    QLabel *m_usePasswordLabel;
    QLabel *m_currentLabel;
    QGroupBox *m_accountGroup;
    QGroupBox *m_rightsGroup;
    QGroupBox *m_channelGroup;
    std::array<CheckBox *, RightBits> m_rights{};
    CheckBox *m_live;
    std::array<CheckBox *, ChannelRights> m_channelChecks{};
    std::array<RecScheduleBox *, ChannelRights> m_channelBoxes{};
    QTableWidget *m_table = nullptr;
    QWidget *m_loginRows = nullptr;

    QList<QByteArray> m_records;
    QList<QByteArray> m_unlisted; // beyond the seven listed, written back as read
    QList<int> m_loadUsePassword;
    QString m_firstPassword;
    int m_firstUsesPassword = 0;
    int m_listedCount = 0;
    int m_currentRow = 0;
    bool m_isFirstRow = false;
    bool m_rightsMode = false;
    bool m_rightsByteOne = false;
    bool m_longPasswords = false;
    bool m_loaded = false;
    bool m_listConnected = false;
};
