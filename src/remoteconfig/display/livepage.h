#pragma once

#include "remoteconfig/framework/channelrecordspage.h"

class ComboBox;
class LineEdit;

// The live display of older recorders (page 0, parameter 501): an 8-byte
// head with two device-wide choices, then one 104-byte record per channel
// with its name and two display choices. Names are Latin-1, 8 bytes in
// their 20-byte field or, on devices with long names, up to the full 32
// bytes (then without a terminator).
class LivePage : public ChannelRecordsPage
{
    Q_OBJECT
public:
    explicit LivePage(QWidget *parent = nullptr);

    void initPage() override;
    bool longNames() const { return m_longNames; }

protected:
    void storeChannel(QByteArray *record, int channel) override;
    void showChannel(const QByteArray &record, int channel) override;
    void showHead(const QByteArray &head) override;
    QByteArray headToWrite() const override;
    void copyRecord(const QByteArray &from, int fromChannel, QByteArray *to,
                    int toChannel) override;

private:
    // Family codes 2 and 3 keep the second choice per channel.
    bool secondPerChannel() const;
    int nameAt() const;
    int nameWidth() const;
    int nameLimit() const;
    void fillChannelList();

    bool m_longNames = false;
    LineEdit *m_name;
    ComboBox *m_position;
    ComboBox *m_time;
    ComboBox *m_first;
    ComboBox *m_second;
};
