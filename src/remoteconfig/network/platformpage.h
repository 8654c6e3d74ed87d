#pragma once

#include "remoteconfig/framework/recordpage.h"

class ComboBox;

// Access to a management platform (page 45, parameter 529), on mobile
// recorders.
class PlatformPage : public RecordPage
{
    Q_OBJECT
public:
    explicit PlatformPage(QWidget *parent = nullptr);

    void initPage() override;

private:
    ComboBox *m_enable;
    ComboBox *m_type;
    ComboBox *m_transport;
};
