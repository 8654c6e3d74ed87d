#pragma once

// A page that edits a block of one fixed-size record per channel (after an
// optional head), one channel at a time: the channel combo chooses which
// record the controls show, edits stay in the records until Save writes
// the whole block, and the copy button copies the shown channel's settings
// to other channels.
//
// The records are those the device delivered, no more: a device that sends
// fewer records than it has channels gets only those read, copied, checked
// and written back. A refusal (the page's own check or the device's) keeps
// every edit.

#include "channelpicker.h"
#include "paramdlg.h"

#include <QByteArray>
#include <QList>
#include <QPointer>

class LuComboBox;
class QLabel;
class QHBoxLayout;
class QPushButton;

class ChannelRecordsPage : public ParamDlg
{
    Q_OBJECT
public:
    struct Exchange
    {
        int paramId = 0;
        int headSize = 0; // 0: no head
        int recordSize = 0;
    };

    ChannelRecordsPage(const Exchange &exchange, QWidget *parent);

    int setParam() override;

    int recordCount() const { return int(m_records.size()); }
    const QByteArray &record(int channel) const { return m_records.at(channel); }
    const QByteArray &head() const { return m_head; }
    int currentChannel() const { return m_current; }
    bool loaded() const { return m_loaded; }
    LuComboBox *channelCombo() const { return m_channels; }
    QPushButton *copyButton() const { return m_copy; }
    CopyWidget *copyWidget() const { return m_picker->copyDialog(); }

public slots:
    void doChannelComboBoxChanged();
    void copyWindows();
    void clickCopyButtonOk(quint64 ticked);

protected:
    // The widgets into the record of a channel the device delivered.
    virtual void storeChannel(QByteArray *record, int channel) = 0;
    // A delivered record into the widgets.
    virtual void showChannel(const QByteArray &record, int channel) = 0;
    // After a query, before the channel is shown.
    virtual void showHead(const QByteArray &head) { Q_UNUSED(head); }
    // The head as written (the head as read unless the page changes it).
    virtual QByteArray headToWrite() const { return m_head; }
    // The settings of the shown channel copied onto a target record.
    virtual void copyRecord(const QByteArray &from, int fromChannel, QByteArray *to,
                            int toChannel) = 0;
    // The page's check of the whole block before a save or after a copy;
    // false: refused, the page told the user.
    virtual bool acceptRecords() { return true; }
    // The check after a copy; a refusal undoes the copy alone.
    virtual bool acceptCopy() { return acceptRecords(); }
    // The record a combo row shows (the row itself unless a page says so).
    virtual int channelOfRow(int row) const { return row; }
    // Whether the channel of a chosen row may be shown; a page that refuses
    // one tells the user, and the shown channel stays.
    virtual bool channelOffered(int channel) { Q_UNUSED(channel); return true; }
    // The combo row that shows a channel, or -1.
    int rowOfChannel(int channel) const;

    QByteArray &recordAt(int channel) { return m_records[channel]; }
    QByteArray &headBytes() { return m_head; }
    // Stores the shown channel into its record (when delivered).
    void storeShown();
    // Shows a channel; a channel without a record leaves the widgets as
    // they are.
    void showRecord(int channel);
    // The channel row: label, combo, a gap and the copy button.
    QHBoxLayout *channelRow();
    // Channel items 1 to count; call before connectFrame.
    void fillChannels(int count);
    // Connects the channel combo and the copy button: last in initPage, so
    // filling the lists runs no slot.
    void connectFrame();
    // A form row of its own (label 110 wide, the control, a stretch), so a
    // page hides the row with one call.
    QWidget *formRow(const QString &label, QWidget *control, QLabel **labelOut = nullptr);
    // The page's message box under a title text; true when answered Yes.
    bool tell(const QString &message, int titleId = 1631);

private:
    int readValues(bool defaults) override;

    Exchange m_exchange;
    QByteArray m_head;
    QList<QByteArray> m_records;
    int m_current = 0;
    bool m_loaded = false;
    bool m_connected = false;
    LuComboBox *m_channels;
    QPushButton *m_copy;
    RemoteConfig::ChannelPicker *m_picker;
};
