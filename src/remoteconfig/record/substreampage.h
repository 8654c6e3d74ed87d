#pragma once

#include "substreamtables.h"

#include "remoteconfig/framework/channelrecordspage.h"

class ComboBox;
class QLabel;
class QWidget;

// The sub stream of older recorders (page 8, parameter 526): one 24-byte
// record per channel, no head. Frame rate, bit rate and two switches per
// channel; a resolution row on device types 3 and 4.
class SubStreamPage : public ChannelRecordsPage
{
    Q_OBJECT
public:
    explicit SubStreamPage(QWidget *parent = nullptr);

    void initPage() override;
    int maxFrameRate() const { return m_maxFrameRate; }

public slots:
    void OnCbnSelchangeComboSubfps();
    void OnCbnSelchangeComboSubresolution() {}
    void OnCbnSelchangeComboSubbitrae() {}

protected:
    void storeChannel(QByteArray *record, int channel) override;
    void showChannel(const QByteArray &record, int channel) override;
    void copyRecord(const QByteArray &from, int fromChannel, QByteArray *to,
                    int toChannel) override;
    bool acceptRecords() override;
    bool acceptCopy() override;

private:
    void fillRates();

    SubStream::Device m_device;
    int m_secondSwitchCount = 0;
    int m_maxFrameRate = 25;
    int m_frameKey = 1;
    QList<SubStream::Item> m_items;
    ComboBox *m_firstSwitch;
    ComboBox *m_resolution;
    ComboBox *m_frameRate;
    ComboBox *m_bitRate;
    ComboBox *m_secondSwitch;
    QWidget *m_firstRow = nullptr;
    QWidget *m_resolutionRow = nullptr;
    QWidget *m_secondRow = nullptr;
    QLabel *m_firstLabel = nullptr;
    QLabel *m_frameLabel = nullptr;
};
