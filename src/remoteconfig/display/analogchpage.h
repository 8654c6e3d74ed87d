#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>
#include <QList>

class CheckBox;
class QTableWidget;

// Switches a hybrid recorder's analog channels on or off (parameter 597,
// one record per analog channel): a table of their names and states, one
// box per channel and one for all.
class AnalogCh : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int MaxChannels = 64;

    explicit AnalogCh(QWidget *parent = nullptr);

    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;
    void initPage() override;

    QTableWidget *table() const { return m_table; }
    CheckBox *allBox() const { return m_all; }
    CheckBox *channelBox(int channel) const { return m_boxes.value(channel); }

public slots:
    void OnAllClicked();

private:
    int analogCount() const;

    QTableWidget *m_table;
    CheckBox *m_all;
    QList<CheckBox *> m_boxes;
    QByteArray m_records;
    bool m_queryOk = false;
};
