#pragma once

// The record parameters (parameter 519): three choices per channel and up
// to three device-wide ones in the head. Records are addressed by the
// listed channel's number, never by list position: a recorder with an
// offline channel lists fewer channels than it has records. A choice the
// user did not change keeps its byte as read, values beyond a list too.

#include "remoteconfig/framework/channelrecords.h"

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QPointer>

class ComboBox;
class LuComboBox;
class QPushButton;
class QWidget;

class RecParaPage : public ParamDlg
{
    Q_OBJECT
public:
    explicit RecParaPage(QWidget *parent);

    int setParam() override;
    void initPage() override;

    LuComboBox *channelList() const { return m_channel; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }
    const ChannelRecords &records() const { return m_records; }

public slots:
    void doChannelComboBoxChanged();
    void copyWindows();
    void clickCopyButtonOk(quint64 ticked);

private:
    enum Kind { Recorder, Hybrid, Camera, Other };
    Kind kind() const;
    bool perChannelThird() const;
    int readValues(bool defaults) override;
    void rebuildChannels();
    void loadChannel(int channel);
    void storeChannel(int channel, quint8 *record) const;
    int shownChannel() const;

    ChannelRecords m_records;
    LuComboBox *m_channel;
    QPushButton *m_copy;
    ComboBox *m_c602;
    ComboBox *m_time;
    ComboBox *m_stream;
    ComboBox *m_c607;
    ComboBox *m_c601;
    QWidget *m_timeRow = nullptr;
    QWidget *m_streamRow = nullptr;
    QWidget *m_thirdRow = nullptr;
    int m_shown = -1; // channel number the controls show
    // Rows the controls showed when loaded: unchanged rows keep their byte.
    int m_loaded602 = -1;
    int m_loadedStream = -1;
    int m_loaded607 = -1;
    int m_headLoaded[3] = {-1, -1, -1};
    RemoteConfig::ChannelPicker *m_picker = nullptr;
};
