#pragma once

#include "remoteconfig/framework/recordpage.h"

#include <array>

class CheckBox;
class LineEdit;

// Registration with a video platform over SIP (page 42, parameter 1002).
// The rows show while the enable box is ticked; hidden rows are still
// saved. The write is built from zero, as the device expects.
class GB28181 : public RecordPage
{
    Q_OBJECT
public:
    explicit GB28181(QWidget *parent = nullptr);

    void initPage() override;

public slots:
    void OnEnableChanged();

protected:
    bool acceptSave() override;
    QByteArray writeBase() const override;

private:
    CheckBox *m_enable;
    LineEdit *m_address;
    std::array<QWidget *, 6> m_rows{};
};
