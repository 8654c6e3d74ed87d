#pragma once

// The privacy zone page (parameter 509, one record per channel): up to four
// rectangles per channel, drawn with the mouse over the channel's live
// picture, and the channel's masking switch. The device keeps the zones in
// a 704 x 576 picture; the page shows them in its 550 x 400 preview area.

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/previewoverlay.h"

#include "device/configrecords.h"

#include <QPoint>
#include <QPointer>

#include <vector>

class CheckBox;
class LuComboBox;
class QPainter;
class QPushButton;

class PrivacyZonePage : public ParamDlg
{
    Q_OBJECT
public:
    // A zone while it is edited, in preview-area pixels. A zone loaded
    // from the device keeps the device's own numbers until it is changed,
    // so a save of untouched zones writes them back exactly.
    struct MaskZone
    {
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;
        bool selected = false;
        bool fromDevice = false;
        PrivacyZoneEntry stored{};
    };

    static constexpr int RecordZones = 4; // the record's room
    static constexpr int PictureWidth = 704;
    static constexpr int PictureHeight = 576;
    static constexpr int DragThreshold = 4;

    explicit PrivacyZonePage(QWidget *parent = nullptr);
    ~PrivacyZonePage() override;

    void initPage() override;
    int setParam() override;
    void startPreview() override;
    void stopPreview() override;

    void syncChannel(int position, bool store, bool load);
    // Paints the zones and the rubber band (the player's draw callback).
    void drawZones(QPainter *painter) const;

    const std::vector<PrivacyZoneRecord> &records() const { return m_records; }
    const std::vector<MaskZone> &zones() const { return m_zones; }
    int zoneLimit() const { return m_zoneLimit; }
    int shownPosition() const { return m_nPreSel; }
    bool previewing() const { return m_preview.running(); }
    int previewChannel() const { return m_previewChannel; }
    QWidget *previewArea() const { return m_area; }
    const PreviewOverlay &overlay() const { return m_overlay; }
    LuComboBox *channelList() const { return m_channel; }
    CheckBox *maskingSwitch() const { return m_masking; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *copyButton() const { return m_copyButton; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }

    // Preview area <-> picture, as the device stores them.
    static int toPicture(double value, int picture, int area);
    static double fromPicture(int value, int picture, int area);

signals:
    void previewRequest();

public slots:
    void OnCbnSelchangeComboCh();
    void copyWindows();
    void clickCopyButtonOk(quint64 ticked);
    void doPreview();
    void clearMaskZone();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int readValues(bool defaults) override;
    void rebuildChannels(bool hybridRules);
    void keepEveryChannel();
    bool selectable(int channel) const;
    int channelAt(int position) const;
    PrivacyZoneRecord *recordOf(int channel);
    void edited();

    std::vector<PrivacyZoneRecord> m_records;
    std::vector<MaskZone> m_zones;
    int m_nPreSel = -1;
    int m_zoneLimit = RecordZones;
    int m_areaWidth = 550;
    int m_areaHeight = 400;
    // Whether the shown channel's zones or switch were edited since they
    // were loaded: an untouched channel keeps its record byte for byte.
    bool m_channelEdited = false;
    QPoint m_start;
    QPoint m_current;
    bool m_dragging = false;
    bool m_moved = false;
    int m_previewChannel = -1;
    PagePreview m_preview;
    mutable PreviewOverlay m_overlay;

    LuComboBox *m_channel;
    QPushButton *m_copyButton;
    CheckBox *m_masking;
    QPushButton *m_clear;
    QWidget *m_area;
    RemoteConfig::ChannelPicker *m_picker;
};
