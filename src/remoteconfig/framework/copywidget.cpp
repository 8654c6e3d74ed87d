/*
 * Builds a popup with a check-all box, a grid of channel or week-day boxes and two buttons. The
 * constructor creates the boxes, lays out the set that the mode and count call for, and connects
 * cancel and check-all; OK is left for the page to connect. The channel count is clamped once to 0
 * to 64, and the loops over the channel boxes rely on it, because the array slots beyond it stay
 * null. The enabled mask holds one bit per channel and steers both the larger grids and check-all.
 */
#include "copywidget.h"

#include "core/languagetable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int FirstWeekDayText = 1532;

QPushButton *fixedButton(int textId, QWidget *parent)
{
    auto *button = new QPushButton(languageText(textId), parent);
    button->setFixedSize(70, 23);
    return button;
}

} // namespace

int CopyWidget::columnsFor(int count)
{
    switch (count) {
    case 1:
        return 1;
    case 4:
        return 2;
    case 9:
        return 3;
    case 8:
    case 12:
    case 16:
        return 4;
    case 10:
    case 20:
        return 5;
    case 24:
        return 6;
    default:
        // 32, 40, 64 and the counts no device layout names: rows of eight.
        return 8;
    }
}

// Each half of the mask goes through quint32 first, because widening a negative int directly would
// set the upper 32 bits too. With -1 and 0 the mask is 0xFFFFFFFF, which enables channels 0 to 31
// only.
CopyWidget::CopyWidget(QWidget *parent, int count, int mode, int enabledLow, int enabledHigh)
    : Widget_DialogBase(parent), channelCount(qBound(0, count, MaxChannels)),
      enabledMask(quint64(quint32(enabledLow)) | quint64(quint32(enabledHigh)) << 32)
{
    setObjectName(QStringLiteral("copyWidget"));
    setWindowFlags(Qt::Popup);
    setWindowTitle(languageText(39));
    setFixedSize(300, 160);

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("copyCentralWidget"));
    checkAll = new QCheckBox(languageText(40), centralWidget);
    auto *checkRow = new QHBoxLayout;
    checkRow->setContentsMargins(0, 0, 0, 0);
    checkRow->setSpacing(0);
    checkRow->addSpacing(8);
    checkRow->addWidget(checkAll);
    checkRow->addStretch();

    groupBox = new QGroupBox(centralWidget);
    for (int i = 0; i < channelCount; ++i) {
        auto *box = new QCheckBox(groupBox);
        // From 24 channels on, the boxes carry bare numbers and the popup takes another size,
        // taller above 32 channels.
        if (channelCount < 24) {
            box->setText(languageText(1487) + QString::number(i + 1));
        } else {
            box->setText(QString::number(i + 1));
            setFixedSize(280, channelCount > 32 ? 320 : 160);
            box->setEnabled((enabledMask >> i) & 1);
        }
        channelBoxes[size_t(i)] = box;
    }
    // The day boxes are created in both modes, so loops over them never meet a null pointer; the
    // channel grid hides them.
    for (int d = 0; d < 7; ++d)
        weekBoxes[size_t(d)] = new QCheckBox(languageText(FirstWeekDayText + d), groupBox);
    okButton = fixedButton(1495, centralWidget);
    cancelButton = fixedButton(1496, centralWidget);

    auto *grid = new QGridLayout(groupBox);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(0);
    if (mode == WeekDays && channelCount == 0) {
        for (int d = 0; d < 7; ++d)
            grid->addWidget(weekBoxes[size_t(d)], d / 4, d % 4);
    } else {
        for (QCheckBox *box : weekBoxes)
            box->hide();
        const int columns = columnsFor(channelCount);
        // Boxes fill row by row: with 16 channels there are 4 columns, so index 6 lands in row 1,
        // column 2.
        for (int i = 0; i < channelCount; ++i)
            grid->addWidget(channelBoxes[size_t(i)], i / columns, i % columns);
    }

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    buttonRow->addStretch();
    buttonRow->addWidget(okButton);
    buttonRow->addSpacing(30);
    buttonRow->addWidget(cancelButton);
    buttonRow->addStretch();
    auto *central = new QVBoxLayout(centralWidget);
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);
    central->addSpacing(8);
    central->addLayout(checkRow);
    central->addWidget(groupBox);
    central->addSpacing(6);
    central->addLayout(buttonRow);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    outer->addSpacing(1);
    outer->addWidget(centralWidget);

    selectionMask.fill(0);
    connect(cancelButton, &QPushButton::clicked, this, &CopyWidget::cancelButtonReject);
    if (mode == WeekDays)
        connect(checkAll, &QCheckBox::clicked, this, &CopyWidget::clickWeekCheckAllButton);
    else if (channelCount != 0)
        connect(checkAll, &QCheckBox::clicked, this, &CopyWidget::clickCheckAllButton);
    // Clearing the lowest set bit leaves zero only when a single channel is enabled: 8 & 7 is 0,
    // while 12 & 11 is 8. With one channel to choose from, check-all starts ticked.
    if (enabledMask && (enabledMask & (enabledMask - 1)) == 0) {
        const QSignalBlocker quiet(checkAll);
        checkAll->setChecked(true);
    }
    growToCaptions();
}

// With a longer channel word than the grid's cells allow, every box showed
// the same cut caption and the channels could not be told apart: the popup
// keeps its size where the captions fit and grows where they do not.
void CopyWidget::growToCaptions()
{
    // The style must be applied before measuring, or the size hint could be based on a different
    // font.
    ensurePolished();
    const QSize needed = minimumSizeHint();
    setFixedSize(qMax(width(), needed.width()), qMax(height(), needed.height()));
}

void CopyWidget::cancelButtonReject()
{
    // Emptied before closing, so a cancelled popup leaves no target in the mask.
    selectionMask.fill(0);
    close();
}

void CopyWidget::clickCheckAllButton(bool checked)
{
    for (int i = 0; i < channelCount; ++i) {
        // Channels whose mask bit is clear keep their state. The shift stays below 64 because of
        // the clamped count.
        if ((enabledMask >> i) & 1)
            channelBoxes[size_t(i)]->setChecked(checked);
    }
}

void CopyWidget::clickWeekCheckAllButton(bool checked)
{
    for (QCheckBox *box : weekBoxes)
        box->setChecked(checked);
}
