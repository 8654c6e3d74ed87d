#pragma once

#include "remoteconfig/framework/recordpage.h"

class ComboBox;
class LineEdit;
class QLabel;

// The RTSP service (page 13, parameter 548): service and authentication on
// or off, port, account, and the form of the stream addresses. Fields of a
// service turned off stay as they are and are still written.
class RTSPPage : public RecordPage
{
    Q_OBJECT
public:
    explicit RTSPPage(QWidget *parent = nullptr);

    void initPage() override;

    QLabel *instruction() const { return m_instruction; }

public slots:
    void OnCurrentIndexChanged(int index);

protected:
    bool acceptSave() override;

private:
    ComboBox *m_service;
    ComboBox *m_auth;
    LineEdit *m_port;
    LineEdit *m_user;
    LineEdit *m_password;
    QWidget *m_authRow;
    QWidget *m_userRow;
    QWidget *m_passwordRow;
    QLabel *m_instruction;
};
