#pragma once

#include "widgets/widget_dialogbase.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;

// The popup a page's copy button opens: the channels (or week days) the
// settings shown should be copied to. The widget only offers the choice:
// the page connects OK, reads the boxes, fills the selection mask, copies
// and closes the widget. Pages reach the members directly.
class CopyWidget : public Widget_DialogBase
{
    Q_OBJECT
public:
    static constexpr int MaxChannels = 64;
    static constexpr int MaskWords = 8;
    enum Mode { Channels = 0, WeekDays = 1 };

    // The enabled mask comes as its low and high 32-bit words; -1, -1
    // enables every channel. A count above 64 offers the first 64.
    CopyWidget(QWidget *parent, int channelCount, int mode, int enabledLow, int enabledHigh);

    // Columns of the channel grid for a channel count.
    static int columnsFor(int channelCount);

    QWidget *centralWidget = nullptr;
    QCheckBox *checkAll = nullptr;
    QGroupBox *groupBox = nullptr;
    std::array<QCheckBox *, MaxChannels> channelBoxes{};
    std::array<QCheckBox *, 7> weekBoxes{};
    std::array<quint32, MaskWords> selectionMask{};
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    int channelCount = 0;
    quint64 enabledMask = 0;

public slots:
    void cancelButtonReject();
    void clickCheckAllButton(bool checked);
    void clickWeekCheckAllButton(bool checked);

private:
    void growToCaptions();
};
