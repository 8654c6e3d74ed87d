#pragma once

#include "remoteconfig/framework/channelrecordspage.h"

#include <QList>

class ComboBox;
class QLabel;
class QWidget;

// The serial PTZ lines of a device's channels (page 18, parameter 510): one
// 276-byte record per channel with the protocol, four serial settings, the
// switch and the address; on network recorders a signal type that turns
// the serial rows off. Each row of the channel list carries its channel.
// Two switched-on channels at one address are refused at Save, and every
// edit stays.
class PIZPage : public ChannelRecordsPage
{
    Q_OBJECT
public:
    explicit PIZPage(QWidget *parent = nullptr);

    void initPage() override;
    int setParam() override;
    // Two records held, both switched on, share an address.
    bool hasDuplicateAddress() const;
    // Protocol entries offered on a device: (text, stored value).
    static QList<QPair<QString, int>> protocols(int deviceType, bool coax, bool twoCoax);

public slots:
    void doSignalTypeChanged();

protected:
    void storeChannel(QByteArray *record, int channel) override;
    void showChannel(const QByteArray &record, int channel) override;
    void showHead(const QByteArray &head) override;
    void copyRecord(const QByteArray &from, int fromChannel, QByteArray *to,
                    int toChannel) override;
    int channelOfRow(int row) const override;
    bool channelOffered(int channel) override;

private:
    void fillChannelList();
    // Network recorders: the connected channels, those with PTZ allowed.
    void listConnectedChannels();
    void storeSerial(QByteArray *record) const;

    quint64 m_ptzChannels = ~quint64(0);
    ComboBox *m_signal;
    ComboBox *m_protocol;
    ComboBox *m_baud;
    ComboBox *m_dataBits;
    ComboBox *m_stopBits;
    ComboBox *m_parity;
    ComboBox *m_switch;
    ComboBox *m_address;
    QWidget *m_signalRow = nullptr;
    QList<QWidget *> m_serialRows;
};
