#pragma once

#include "remoteconfig/framework/recordpage.h"

class QLineEdit;

// The state of a mobile recorder's 3G link (page 47, parameter 533): read
// only. Save reports success without contacting the device.
class NetInfo3G : public RecordPage
{
    Q_OBJECT
public:
    explicit NetInfo3G(QWidget *parent = nullptr);

    int setParam() override { return 0; }

protected:
    void showRecord() override;
    // Its fields are read-only: the page never marks itself modified.
    void customEvent(QEvent *) override {}

private:
    QLineEdit *m_value;
    QLineEdit *m_text;
    QLineEdit *m_address;
};
