#pragma once

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>
#include <QPointer>

class LuComboBox;
class QLabel;
class QPushButton;
class RecScheduleBox;

// The hours at which older recorders may send mail (parameter 528): per
// channel and week day two rows of hours, and a third row per day shared
// by every channel. The record holds 32 channels, in arrays for up to 16
// channels or for 17 and more. The page lives in the e-mail container,
// which its hour buttons tell of edits; choosing a channel or a day is no
// edit.
class EmailSchedulePage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int Rows = 3;
    static constexpr int MaxChannels = 32;

    explicit EmailSchedulePage(QWidget *parent = nullptr);

    void initPage() override;
    int setParam() override;

    // The three rows' hour masks into the record, and back.
    void storeRows(int channel, int day);
    void loadRows(int channel, int day);

    QPushButton *returnButton() const { return m_return; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *weekCopyButton() const { return m_weekCopy; }
    LuComboBox *channelBox() const { return m_channel; }
    LuComboBox *dayBox() const { return m_day; }
    RecScheduleBox *row(int i) const { return m_rows[i]; }
    QWidget *rowWidget(int i) const { return m_rowWidgets[i]; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }
    const QByteArray &record() const { return m_record; }
    // The channels offered: the device's, at most the record's 32.
    int shownChannels() const;
    // Where the hour word of a row, channel and day lies in the record.
    int wordOffset(int row, int channel, int day) const;

public slots:
    void copyWindows();
    void clickCopyButtonOk(quint64 ticked);
    void weekCopy();
    void clickWeekCopyButtonOk(quint64 ticked);
    void doChannelComboBoxChanged();
    void OnCbnSelchangeComboChooseweekday();

private:
    int readValues(bool defaults) override;
    quint32 word(int offset) const;
    void setWord(int offset, quint32 value);

    QByteArray m_record;
    bool m_loaded = false;
    int m_shownChannel = 0;
    int m_shownDay = 0;
    LuComboBox *m_channel;
    QPushButton *m_copy;
    LuComboBox *m_day;
    QPushButton *m_weekCopy;
    RecScheduleBox *m_rows[Rows];
    QWidget *m_rowWidgets[Rows];
    QLabel *m_rowLabels[Rows];
    QPushButton *m_return;
    RemoteConfig::ChannelPicker *m_picker = nullptr;
};
