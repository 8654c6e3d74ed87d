#pragma once

// Motion detection of each channel (parameter 516, one 344-byte record per
// channel): detection, sensitivity, the channels recorded and outputs
// switched on motion, and the zone, edited over a live picture of the shown
// channel. A zone is a grid of cells (the RubberWidget's mouse handling) or
// up to four rectangles in a 704 x 576 picture (the page's own mouse
// filter). The draw callback runs in the GUI thread (page rule 8): what it
// reads of the page needs no lock.

#include "remoteconfig/framework/alarmoptions.h"

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/previewoverlay.h"
#include "remoteconfig/framework/rubberwidget.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <array>

class CheckBox;
class ComboBox;
class GroupBox;
class LuComboBox;
class PushButton;
class QGridLayout;
class QLabel;
class QPainter;
class QPushButton;
class QRegion;
class RecScheduleBox;

class MotionPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int PageIndex = 15;
    static constexpr int EditorWidth = 375;
    static constexpr int EditorHeight = 300;

    explicit MotionPage(QWidget *parent = nullptr);
    ~MotionPage() override;

    void initPage() override;
    int setParam() override;
    void startPreview() override;
    void stopPreview() override;

    // Stores the controls into the shown channel's record and/or shows the
    // record of the channel at a combo row.
    void showChannel(int row, bool store, bool load);

    // What the draw callback paints over a picture of width x height. The
    // painter's pen, brush and font are left as the zone set them: the
    // player saves and restores the painter around its draw callback.
    void drawZoneGrid(QPainter *painter, int width, int height);

    const QList<QByteArray> &records() const { return m_records; }
    const AlarmOptions::Grid &grid() const { return m_grid; }
    RubberWidget *zoneEditor() const { return m_zone; }
    const PagePreview &preview() const { return m_preview; }
    const PreviewOverlay &overlay() const { return m_overlay; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }
    int shownRow() const { return m_shownRow; }
    bool areaSelected(int area) const { return m_selected[size_t(area)]; }

public slots:
    void doPreview();
    void setAllEnable(bool on);
    void setRecordEnable(bool on);
    void copyWindows();
    void clickCopyButtonOk(quint64 ticked);
    void OnBnClickedCheckAll();
    void OnBnClickedCheckCh01();
    void OnCbnSelchangeComboCh();
    void clearMaskZone();
    void selectAllZone();
    void DragMouseMoveProcess();

signals:
    void previewRequest();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    int readValues(bool defaults) override;
    void rebuildChannels(bool typeThreeOnly);
    int channelOfRow(int row) const;
    QByteArray *recordOf(int channel);
    bool selectable(int channel) const;
    quint32 abilities(int channel) const;
    void takeGrid(int channel);
    void showAreaRows(bool four);
    void setZoneShown(bool shown);
    void toastChannel(int channel);
    bool extended() const;
    bool areaEditing() const;
    int presentMask() const;
    QRect areaRect(int area) const;
    void repaintPreview();
    // Repaints the cells that changed since the last repaint asked for, or
    // the rubber band's old and new outlines.
    void repaintChangedCells();
    void repaintBand();
    // Repaints a part of the editor where nothing covers it.
    void updateEditor(const QRegion &changed);
    QRect bandRect() const;
    // The union of the cells that differ between two masks, as filled in
    // a picture of the size.
    QRegion cellsBetween(const RubberWidget::Mask &a, const RubberWidget::Mask &b,
                         QSize size) const;
    QRect cellRect(int row, int column, QSize size) const;
    struct GridKey
    {
        int width = 0, height = 0, rows = 0, columns = 0, left = 0, top = 0;
        bool operator==(const GridKey &) const = default;
    };
    void drawGrid(QPainter &p, QSize size, const RubberWidget::Mask &mask) const;
    // The cells that differ between two masks, each with the colours its
    // pixels change between.
    QList<PreviewOverlay::Recolour> changedCells(const RubberWidget::Mask &before,
                                                 const RubberWidget::Mask &after, QSize size) const;
    void drawAreas(QPainter &p) const;

    QList<QByteArray> m_records;
    int m_shownRow = -1;
    int m_outputs = 0;
    int m_form = 0;
    bool m_ntsc = false;
    AlarmOptions::Grid m_grid;
    bool m_enableState = false;
    bool m_recordState = false;
    bool m_loaded = false;

    // The area editor's rubber band and selection.
    std::array<bool, 4> m_selected{};
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_press;
    QPoint m_current;
    int m_left = 0;
    int m_top = 0;

    // The zone drawn over the picture, kept until what it shows changes: a
    // drag over the grid recolours the cells it changed in place (drawing
    // them again under a clip of many small parts cost nearly as much as
    // the blend of each picture; copying them from the grid drawn with
    // every cell set and with none cost two more images of the picture's
    // size, made at the first move of each drag's page).
    PreviewOverlay m_overlay;
    GridKey m_overlayGrid;                // the grid the overlay shows, if any
    RubberWidget::Mask m_overlayMask{};   // and its cells
    RubberWidget::Mask m_requestedMask{}; // the cells of the last repaint asked for
    QRect m_requestedBand;                // the rubber band of the last one
    PagePreview m_preview;
    RemoteConfig::ChannelPicker *m_picker = nullptr;

    LuComboBox *m_channel;
    QPushButton *m_copyButton;
    GroupBox *m_enable;
    QLabel *m_sensitivityLabel;
    ComboBox *m_sensitivity;
    std::array<QLabel *, 4> m_areaLabels{};
    std::array<ComboBox *, 4> m_areaSensitivity{};
    GroupBox *m_record;
    QLabel *m_recordTimeLabel;
    ComboBox *m_recordTime;
    CheckBox *m_checkAll;
    QWidget *m_channelGroup;
    std::array<CheckBox *, 64> m_channelBoxes{};
    QLabel *m_label1472;
    ComboBox *m_combo1472;
    CheckBox *m_check1472;
    QLabel *m_label1473;
    ComboBox *m_combo1473;
    RecScheduleBox *m_outputBox;
    QLabel *m_label1478;
    ComboBox *m_combo1478;
    CheckBox *m_check1475;
    CheckBox *m_check1476;
    QLabel *m_label1477;
    ComboBox *m_combo1477;
    CheckBox *m_push;
    QGridLayout *m_options;
    RubberWidget *m_zone;
    PushButton *m_zoneFirst;
    PushButton *m_zoneSecond;
};
