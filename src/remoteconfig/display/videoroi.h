#pragma once

// The region of interest page (parameter 591): eight regions for each of
// the main, sub and mobile streams, each a rectangle of the 704 x 576
// picture with a switch, a level and a value. The selected region is
// drawn over the preview of channel 0 and moved or resized there with the
// mouse.

#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/previewoverlay.h"

#include "device/configrecords.h"

#include <QPoint>
#include <QRect>

#include <vector>

class ComboBox;
class LineEdit;
class QPainter;
class RubberWidget;

class VideoRoi : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int PictureWidth = 704;
    static constexpr int PictureHeight = 576;
    static constexpr int Streams = 3;
    static constexpr int Regions = 8;

    explicit VideoRoi(QWidget *parent = nullptr);
    ~VideoRoi() override;

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override { return 0; }
    int setParam() override;
    void startPreview() override;
    void stopPreview() override;

    void showRegion();
    void storeRegion();
    void drawRegions(QPainter *painter) const;

    const std::vector<RoiStreamRecord> &elements() const { return m_elements; }
    // The editing rectangle, corners inclusive (empty: right < left).
    QRect rect() const { return QRect(QPoint(m_left, m_top), QPoint(m_right, m_bottom)); }
    bool armed() const { return m_armed; }
    bool previewing() const { return m_preview.running(); }
    RubberWidget *previewArea() const { return m_area; }
    const PreviewOverlay &overlay() const { return m_overlay; }
    ComboBox *streamList() const { return m_stream; }
    ComboBox *regionList() const { return m_region; }
    ComboBox *switchList() const { return m_switch; }
    ComboBox *levelList() const { return m_level; }
    LineEdit *valueField() const { return m_value; }

signals:
    void previewRequest();

public slots:
    void doPreview();
    void OnSteamTypeChanged(int row);
    void OnRegionIDChanged(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RoiRegion *selected();
    int editMode(QPoint p) const;

    std::vector<RoiStreamRecord> m_elements;
    int m_streamSel = -1;
    int m_regionSel = -1;
    int m_left = 0;
    int m_top = 0;
    int m_right = -1;
    int m_bottom = -1;
    bool m_armed = false;
    // Whether the user changed the shown region's rectangle: an untouched
    // one goes back with the device's numbers (the pixel round trip would
    // shrink it at every save).
    bool m_rectEdited = false;
    bool m_pressed = false;
    QPoint m_last;
    int m_mode = 0;
    int m_moveWidth = 0;
    int m_moveHeight = 0;
    PagePreview m_preview;
    mutable PreviewOverlay m_overlay;

    ComboBox *m_stream;
    ComboBox *m_region;
    ComboBox *m_switch;
    ComboBox *m_option;
    ComboBox *m_level;
    LineEdit *m_value;
    RubberWidget *m_area;
};
