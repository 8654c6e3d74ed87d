#pragma once

#include "remoteconfig/framework/channelrecordspage.h"
#include "oldstreamtables.h"

class ComboBox;
class QLabel;
class QWidget;

// The record (main) stream of older recorders (page 5, parameter 507): an
// 8-byte head with the device's resolution mode, then one 24-byte record
// per channel. Which resolutions, frame rates and bit rates a channel
// offers depends on the login's resolution code, the model and the
// edition; the bit-rate lists and codes are OldStream's. The frames of all
// channels share a budget: a save or copy over it is refused and every
// edit stays.
class MainStreamPage : public ChannelRecordsPage
{
    Q_OBJECT
public:
    explicit MainStreamPage(QWidget *parent = nullptr);

    void initPage() override;
    int setParam() override;

    // Over the budget: the page has told the user. Public for the copy and
    // save paths and for tests.
    bool checkFrameBudget();

public slots:
    void doChannelComboBoxMianfps();
    void doChannelComboBoxMainresolution();
    void doChannelComboBoxMode();

protected:
    void storeChannel(QByteArray *record, int channel) override;
    void showChannel(const QByteArray &record, int channel) override;
    void showHead(const QByteArray &head) override;
    QByteArray headToWrite() const override;
    void copyRecord(const QByteArray &from, int fromChannel, QByteArray *to,
                    int toChannel) override;
    bool acceptRecords() override { return checkFrameBudget(); }

private:
    void fillResolutionList();
    void updateBitRateModeRow();
    void updateRateLabels(int channel);
    void fillFrames(int first, int last);
    void fillTableFrames();
    void selectFrame(int frameRate);
    int frameValue() const;
    int mode() const;
    int fullFrames() const { return m_device.standard == 1 ? 30 : 25; }
    OldStream::Choice choice() const;
    const QByteArray *shownRecord() const;

    OldStream::Device m_device;
    int m_budget = 0;
    int m_budget960 = 0;
    int m_budgetChannels = 0;
    int m_modeChannels = 0;
    int m_frameCap = 0;
    int m_cap249 = 0;
    int m_resolutionMode = 0; // the head's, as read or last written
    QList<OldStream::Entry> m_entries;
    ComboBox *m_mode;
    ComboBox *m_resolution;
    ComboBox *m_frameRate;
    ComboBox *m_bitRate;
    ComboBox *m_amr;
    ComboBox *m_quality;
    ComboBox *m_bitRateMode;
    QWidget *m_modeRow = nullptr;
    QLabel *m_modeLabel = nullptr;
    QLabel *m_bitRateLabel = nullptr;
    QLabel *m_frameLabel = nullptr;
    QLabel *m_rateLabel = nullptr;
    QWidget *m_amrRow = nullptr;
    QWidget *m_qualityRow = nullptr;
    QWidget *m_bitRateModeRow = nullptr;
};
