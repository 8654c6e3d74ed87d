#pragma once

#include "remoteconfig/framework/recordpage.h"

class LineEdit;

// Mobile client access (page 11, parameter 527): account and port. Edition
// flags 10 and 11 lock the port, which then goes back as read.
class MobilePage : public RecordPage
{
    Q_OBJECT
public:
    explicit MobilePage(QWidget *parent = nullptr);

    void initPage() override;

protected:
    bool acceptSave() override;

private:
    LineEdit *m_user;
    LineEdit *m_password;
    LineEdit *m_port;
};
