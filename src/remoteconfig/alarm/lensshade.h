#pragma once

#include "remoteconfig/framework/recordpage.h"

class ComboBox;

// Lens shading (page 36, parameter 592): a switch that enables a two-way
// choice and a value from 6 down to 1. Lists the switch disables are still
// written.
class LensShade : public RecordPage
{
    Q_OBJECT
public:
    explicit LensShade(QWidget *parent = nullptr);

    void initPage() override;

public slots:
    void OnODSwitchChanged();

protected:
    void finishRecord(QByteArray *record) const override;

private:
    ComboBox *m_switch;
    ComboBox *m_choice;
    ComboBox *m_value;
};
