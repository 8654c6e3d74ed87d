#pragma once

// The camera image page: mode, flips, noise reduction, wide dynamic range,
// white balance, shutter, defog, rotation and iris of a camera, or of each
// camera channel of a recorder, beside a live preview of the channel.
// Three forms by device: one record per channel (parameter 587) on
// recorders, one record as 587's element on cameras of the family, one
// record as 583's head on other cameras. The flips and five selectors are
// written at once through the window's Save; the rest waits for Save.

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/paramdlg.h"

#include "device/configrecords.h"

#include <QPointer>

#include <array>
#include <vector>

class CheckBox;
class ComboBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class RemoteSetWidget;
class RubberWidget;
class Slider;

class ImageControl : public ParamDlg
{
    Q_OBJECT
public:
    enum Form { PerChannel, SingleFamily, SingleOther };
    // The selectors whose change is written at once.
    enum Immediate { Noise3D, Wdr, WhiteBalance, Defog, Angle, ImmediateCount };
    // The slider rows that follow their selector.
    enum Optional { NoiseLevel, WdrLevel, Red, Green, Blue, DefogStrength, OptionalCount };

    static constexpr int ShutterRows = 27;

    explicit ImageControl(QWidget *parent = nullptr);
    ~ImageControl() override;

    // The window whose Save the immediate writes run.
    void setWindow(RemoteSetWidget *window) { m_window = window; }

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;
    void startPreview() override;
    void stopPreview() override;

    Form form() const;
    void switchChannel(int row, bool store, bool show);
    void syncSingleRecord(bool store, bool show);

    const std::vector<ImageControlRecord> &records() const { return m_records; }
    const ImageControlRecord &singleRecord() const { return m_single; }
    int currentRow() const { return m_currentRow; }
    bool previewing() const { return m_preview.running(); }
    int previewChannel() const { return m_previewChannel; }
    RubberWidget *previewArea() const { return m_area; }
    QComboBox *channelSelector() const { return m_channel; }
    ComboBox *selector(Immediate which) const { return m_immediate[size_t(which)]; }
    ComboBox *modeSelector() const { return m_mode; }
    ComboBox *shutterSelector() const { return m_shutter; }
    ComboBox *irisSelector() const { return m_iris; }
    CheckBox *lensFlip() const { return m_lensFlip; }
    CheckBox *angleFlip() const { return m_angleFlip; }
    CheckBox *rotationBox() const { return m_check2157; }
    Slider *delaySlider() const { return m_delay; }
    Slider *optionalSlider(Optional which) const { return m_optional[size_t(which)].slider; }
    // The control column's position of an optional row, -1 while it is out.
    int optionalRowPosition(Optional which) const;
    int rowPosition(Immediate which) const;

signals:
    void previewRequest();

public slots:
    void OnChannelComboxChange();
    void doPreview();
    void doLensFlipClicked();
    void doAngleFlipClicked();
    void On3DNoiseComChanged(int row);
    void OnWDRComChanged(int row);
    void OnWBComChanged(int row);
    void OnDefogModeChanged(int row);
    void OnAngleTradChanged(int row);
    void OnIrisChanged() {}

private:
    struct OptionalRow
    {
        QWidget *row = nullptr;
        Slider *slider = nullptr;
        QLabel *value = nullptr;
    };

    void buildWidgets();
    QWidget *addRow(int textId, QWidget *control, QWidget *extra = nullptr);
    OptionalRow makeOptional(int textId, int minimum, QLabel *valueLabel, int gap);
    void placeOptional(Optional which, bool shown, QWidget *below);
    void applyImmediate(Immediate which, int row);
    void writeNow();
    int queryChannels(bool defaults);
    int querySingle(bool defaults);
    void rebuildChannels(bool hybridRules);
    int channelAt(int row) const;
    bool supported(int channel) const;
    ImageControlRecord *recordOf(int channel);
    void storeFields(ImageControlRecord &r) const;
    void showFields(const ImageControlRecord &r, int angleRow);
    void finishQuery();

    QPointer<RemoteSetWidget> m_window;
    std::vector<ImageControlRecord> m_records;
    RemoteConfig::ChannelPicker *m_picker = nullptr;
    ImageControlRecord m_single{};
    bool m_loaded = false;
    int m_currentRow = -1;
    int m_previewChannel = -1;
    std::array<int, ImmediateCount> m_remembered{};
    QStringList m_shutterTexts;
    PagePreview m_preview;

    QVBoxLayout *m_column = nullptr;
    QComboBox *m_channel;
    ComboBox *m_mode;
    Slider *m_delay;
    QLabel *m_delayValue;
    CheckBox *m_lensFlip;
    CheckBox *m_angleFlip;
    QLabel *m_angleLabel;
    CheckBox *m_check2157;
    ComboBox *m_choice1804;
    ComboBox *m_choice1805;
    ComboBox *m_choice1809;
    ComboBox *m_wb;
    ComboBox *m_choice1811;
    ComboBox *m_shutter;
    QLabel *m_defogLabel;
    ComboBox *m_iris;
    QLabel *m_irisLabel;
    QWidget *m_irisRow = nullptr;
    std::array<ComboBox *, ImmediateCount> m_immediate{};
    std::array<QWidget *, ImmediateCount> m_immediateRows{};
    std::array<OptionalRow, OptionalCount> m_optional{};
    RubberWidget *m_area;
};
