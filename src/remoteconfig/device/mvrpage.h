#pragma once

#include "remoteconfig/framework/recordpage.h"

#include <array>

class ComboBox;

// A mobile recorder's GPS and sensor settings (page 46, parameter 538).
class MvrPage : public RecordPage
{
    Q_OBJECT
public:
    explicit MvrPage(QWidget *parent = nullptr);

    void initPage() override;

private:
    std::array<ComboBox *, 3> m_switches{};
    ComboBox *m_source;
    ComboBox *m_choice;
};
