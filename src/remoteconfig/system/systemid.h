#pragma once

#include "remoteconfig/framework/recordpage.h"

class LineEdit;

// The device's system id, 0 to 999 (page 25, parameter 558).
class SystemID : public RecordPage
{
    Q_OBJECT
public:
    explicit SystemID(QWidget *parent = nullptr);

private:
    LineEdit *m_id;
};
