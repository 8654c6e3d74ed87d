#pragma once

// The pages that edit one week table per channel on a schedule board:
// a channel list, a copy button and one radio button per schedule type
// above the board. The records are those the device delivered; channels
// without a record are not offered, and Save writes exactly the records
// read. The board edits the shown channel's record in place.

#include "channelrecords.h"

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QPointer>
#include <QStringList>

#include <array>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class WeekScheduleFrame;

class WeekSchedulePage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int MaxTypes = 6;

    struct Setup
    {
        int paramId = 0;
        int elementSize = 0;
        int headSize = 0;
        int tableOffset = 8; // of the week table in each record
        int copyFrom = 8;    // the bytes a copy to channels carries
        int copyTo = 0;      // end, exclusive
        int mask = 7;        // enabled types
        bool sixTypes = false; // the recorder board, else the three-type one
        QStringList radioTexts;
    };

    int setParam() override;
    void initPage() override;

    QComboBox *channelList() const { return m_channel; }
    QPushButton *copyButton() const { return m_copy; }
    QRadioButton *typeButton(int type) const;
    WeekScheduleFrame *frame() const { return m_frame; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }
    const ChannelRecords &records() const { return m_records; }
    // The channel the board shows, or -1.
    int shownChannel() const { return m_shown; }

public slots:
    void OnComboChannelChanged(int row);
    void OnClickBtnCopy();
    void OnClickCopyButtonOk(quint64 ticked);
    void OnClickRecType();

protected:
    WeekSchedulePage(QWidget *parent, const Setup &setup);

    // The text of a channel's item.
    virtual QString channelText(int channel) const;
    // Before the board leaves a channel (-1: none shown since the read).
    virtual void leavingChannel(int channel) { Q_UNUSED(channel); }
    // Before the records are written.
    virtual void finishWrite() {}
    QGroupBox *typeBox() const { return m_group; }
    ChannelRecords &editRecords() { return m_records; }
    quint8 *table(int channel);

private:
    int readValues(bool defaults) override;
    void rebuildChannels();

    Setup m_setup;
    ChannelRecords m_records;
    QComboBox *m_channel;
    QPushButton *m_copy;
    QGroupBox *m_group;
    std::array<QRadioButton *, MaxTypes> m_radios{};
    WeekScheduleFrame *m_frame;
    RemoteConfig::ChannelPicker *m_picker = nullptr;
    int m_shown = -1;
};
