/*
 * Declares a settings page that is also a command page: the window loads and saves it through
 * ParamDlg and runs its one operation, the FTP test, through RemoteCommandPage. Both sides share
 * the same controls, and m_command keeps the state of the test between sending and reply.
 */
#pragma once

#include "servicerecord.h"

#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/remotecommand.h"

class CheckBox;
class ComboBox;
class LineEdit;
class QLabel;
class QPushButton;

// Page 14: FTP upload (parameter 549) and its test (command 323). Cameras
// exchange one option element with the record and have no test.
class FTPPage : public ParamDlg, public RemoteConfig::RemoteCommandPage
{
    Q_OBJECT
public:
    // The three texts and the port take 112 bytes; the rest stays zero.
    static constexpr int TestBlockSize = 128;

    explicit FTPPage(QWidget *parent = nullptr);

    void initPage() override;
    int getParam() override;
    // The page has no factory values: Default changes nothing.
    int getDefaultParam() override { return 0; }
    int setParam() override;

    // RemoteCommandPage
    int startOperation(Operation operation) override;
    // Null for operations other than FtpTest, so callers must check the result.
    RemoteConfig::RemoteCommand *command(Operation operation) override;
    QList<QPair<Operation, QAbstractButton *>> operationButtons() override;
    QWidget *operationWidget(Operation) override { return this; }
    void detachReplyReceivers() override;

    // Save's refusal of FTP switched on with no server.
    static QString noServerText()
    {
        return QStringLiteral("Enter the FTP server: FTP is switched on.");
    }

    ComboBox *modeBox() const { return m_mode; }
    LineEdit *serverEdit() const { return m_server; }
    LineEdit *portEdit() const { return m_port; }
    LineEdit *userEdit() const { return m_user; }
    LineEdit *passwordEdit() const { return m_password; }
    LineEdit *pathEdit() const { return m_path; }
    CheckBox *optionBox(int i) const { return m_options[i]; }
    QPushButton *testButton() const { return m_test; }
    const ServiceRecord &record() const { return m_record; }

public slots:
    void OnCurrentIndexChanged(int index);
    int OnBtnFTPTest();

protected:
    void customEvent(QEvent *event) override;

private:
    // Decides between the two forms of the page: option element and no test, or test and no
    // element.
    bool camera() const { return deviceType() == 4; }

    ServiceRecord m_record;
    RemoteConfig::RemoteCommand m_command{this};
    ComboBox *m_mode;
    LineEdit *m_server;
    LineEdit *m_port;
    LineEdit *m_user;
    LineEdit *m_password;
    // Hidden for good, but its edit belongs to the form, so the limit read is also written back.
    QWidget *m_limitRow;
    LineEdit *m_limit;
    QLabel *m_pathLabel;
    LineEdit *m_path;
    QPushButton *m_test;
    CheckBox *m_options[2];
};
