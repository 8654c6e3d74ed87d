#pragma once

#include "mobilestreamtables.h"

#include "remoteconfig/framework/channelrecordspage.h"

class ComboBox;
class QLabel;
class QWidget;

// The mobile stream of older recorders (page 9 inside the stream settings
// container, parameter 545): one 24-byte record per channel with the frame
// rate and bit rate sent to mobile clients. A channel above the mobile
// frame cap lowers the others to it; a copy that leaves more than one
// channel above the limit is refused and every edit stays.
class MobileStreamPage : public ChannelRecordsPage
{
    Q_OBJECT
public:
    explicit MobileStreamPage(QWidget *parent = nullptr);

    void initPage() override;
    // The device offers no defaults for this block: nothing to load.
    int getDefaultParam() override { return 0; }

public slots:
    // A frame rate the user chose lowers the other channels above the cap.
    void OnComboFpsChanged();

protected:
    void storeChannel(QByteArray *record, int channel) override;
    void showChannel(const QByteArray &record, int channel) override;
    void copyRecord(const QByteArray &from, int fromChannel, QByteArray *to,
                    int toChannel) override;
    bool acceptCopy() override;
    void customEvent(QEvent *event) override;

private:
    static void fill(ComboBox *box, const QList<MobileStream::Item> &items);
    static void select(ComboBox *box, int stored);
    static int stored(const ComboBox *box);

    MobileStream::Device m_device;
    int m_switchChannels = 0; // channels, from the first, with the switch row
    ComboBox *m_resolution;
    ComboBox *m_frameRate;
    ComboBox *m_bitRate;
    ComboBox *m_switch;
    QWidget *m_resolutionRow = nullptr;
    QWidget *m_switchRow = nullptr;
};
