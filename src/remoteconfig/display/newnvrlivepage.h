#pragma once

// The live display page of newer recorders (page 0, parameter 573): the
// on-screen display of each channel, one record per channel, with a live
// preview of the shown channel whose name and clock labels the user drags
// into place. The preview runs while the page is shown; a channel change
// stops the old one first. A channel the device sent no record for is not
// listed.

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/pagepreview.h"
#include "remoteconfig/framework/paramdlg.h"

#include "device/configrecords.h"

#include <QPoint>
#include <QPointer>

#include <vector>

class CheckBox;
class ComboBox;
class LineEdit;
class NewNVRLiveVideoWidget;
class QLabel;
class QPushButton;
class Slider;

class NewNVRLivePage : public ParamDlg
{
    Q_OBJECT
public:
    explicit NewNVRLivePage(QWidget *parent = nullptr);
    ~NewNVRLivePage() override;

    void initPage() override;
    int setParam() override;
    void startPreview() override;
    void stopPreview() override;

    const std::vector<NewNvrLiveRecord> &records() const { return m_records; }
    NewNVRLiveVideoWidget *previewWidget() const { return m_video; }
    const PagePreview &preview() const { return m_preview; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }

public slots:
    void OnCurrnetChannelChanged(int row);
    void copyWindows();
    void clickCopyButtonOk(quint64 ticked);
    void OnDateFormatChanged(int row);
    void OnTimeFormatChanged(int row);
    void OnTransparencyChanged(int value);

private:
    enum Row { Checks, Name, Date, Time, Choice1439, Transparency, Choice2132, Choice234, RowCount };

    void buildWidgets();
    void setRowShown(Row row, bool shown);
    int readValues(bool defaults) override;
    void rebuildChannels(bool defaults);
    bool allowed(int channel) const;
    int channelOfRow(int row) const;
    NewNvrLiveRecord *recordOf(int channel);
    void showChannel();
    void storeChannel();
    void loadTransparency();

    std::vector<NewNvrLiveRecord> m_records;
    int m_shownRow = -1;
    // Where the shown record put the labels: a label left there keeps the
    // record's units (the picture's 704 x 576 do not survive a round trip
    // through the smaller preview).
    QPoint m_shownNameAt;
    QPoint m_shownTimeAt;
    int m_scaleWidth = 375;
    int m_scaleHeight = 300;
    PagePreview m_preview;

    ComboBox *m_channel;
    QPushButton *m_copyButton;
    CheckBox *m_check1435;
    CheckBox *m_check1436;
    LineEdit *m_name;
    ComboBox *m_date;
    ComboBox *m_time;
    ComboBox *m_choice1439;
    Slider *m_transparency;
    QLabel *m_transparencyValue;
    ComboBox *m_choice2132;
    ComboBox *m_choice234;
    NewNVRLiveVideoWidget *m_video;
    QList<QWidget *> m_rows[RowCount];
    RemoteConfig::ChannelPicker *m_picker;
};
