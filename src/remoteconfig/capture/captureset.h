#pragma once

// The snapshot settings of every channel (parameter 598): five choices per
// channel, one channel shown at a time, all kept until Save writes the
// records the device delivered.

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/channelrecords.h"
#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QPointer>

#include <array>

class ComboBox;
class QComboBox;
class QPushButton;

class CaptureSet : public ParamDlg
{
    Q_OBJECT
public:
    CaptureSet(QWidget *parent, int analogChannels);

    int setParam() override;
    void initPage() override;

    QComboBox *channelList() const { return m_channel; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }
    const ChannelRecords &records() const { return m_records; }

public slots:
    void OnChannelComChange();
    void OnClickBtnCopy();
    void OnClickCopyButtonOk(quint64 ticked);

private:
    int readValues(bool defaults) override;
    void switchChannel(int row, bool store, bool load);
    int channelOf(int row) const;

    ChannelRecords m_records;
    int m_analog;
    int m_shownRow = -1;
    QComboBox *m_channel;
    QPushButton *m_copy;
    std::array<ComboBox *, 5> m_lists{};
    RemoteConfig::FieldForm m_form;
    RemoteConfig::ChannelPicker *m_picker = nullptr;
};
