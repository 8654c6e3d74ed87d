/*
 * Edits the motion detection record of each channel: enabling, sensitivity, recording, outputs and
 * the zone, which is either a grid of cells or up to four rectangles. readValues() fetches the
 * records into m_records, showChannel() moves one of them to or from the controls, and setParam()
 * stores the shown one before writing them back. m_shownRow and m_grid describe the record the
 * controls hold, so a channel change stores under the old ones first. Grid cells live in the zone
 * widget until stored, while rectangles are edited straight in the record. A running preview draws
 * the zone over its picture through a cached overlay.
 */
#include "motionpage.h"

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/rubberwidget.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/channelstates.h"
#include "device/configrecords.h"
#include "device/deviceblocks.h"
#include "device/ludevice.h"
#include "widgets/model_msghelper.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLine>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVarLengthArray>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>

using namespace RemoteConfig;
using AlarmOptions::Grid;

namespace {

constexpr int RecordSize = int(sizeof(MotionRecord));
// Rectangles are kept in the record in units of a 704 x 576 picture. areaRect() scales them to the
// editor, and the end of a drag in eventFilter() scales them back.
constexpr int PictureWidth = 704;
constexpr int PictureHeight = 576;
constexpr int VideoStandardAt = 167;
constexpr int GridFormAt = 221;
constexpr int PushFlagsAt = 244; // bit 7: the push option
// Bits of what abilities() returns. The first goes into the row of a connected channel in
// rebuildChannels(); the second decides on type 3 devices whether the zone editor and the preview
// are shown for the channel.
constexpr quint32 SelectableBit = 0x80;
constexpr quint32 ZoneEditBit = 0x100;
// These bytes have two uses. A grid without shortMask keeps its cell bits from here on, while area
// grids keep four presence bytes here, with the rectangles and the sensitivities at their own
// offsets. Code that touches them must ask m_grid.areas() first.
constexpr int AreasAt = int(offsetof(MotionRecord, zone));
constexpr int RectsAt = AreasAt + int(offsetof(MotionAreas, rect));
constexpr int AreaSensitivityAt = AreasAt + int(offsetof(MotionAreas, sensitivity));

QLabel *label(const QString &text, int width = 115)
{
    auto *l = new QLabel(text);
    l->setFixedSize(width, 23);
    return l;
}

ComboBox *combo(const char *name, int width = 135)
{
    return formCombo(name, width);
}

CheckBox *check(const QString &text, const char *name)
{
    return formCheck(name, text);
}

constexpr auto &at = recordByte;

constexpr auto &put = setRecordByte;

// Stores the low byte first: 0x00000102 goes in as 02 01 00 00.
void putU32(QByteArray &r, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        put(r, offset + i, int((value >> (8 * i)) & 0xff));
}

// Joins two bytes, low one first, and reads them as signed, so FF FF gives -1.
qint16 i16(const QByteArray &r, int offset)
{
    return qint16(quint16(at(r, offset)) | quint16(at(r, offset + 1)) << 8);
}

// The counterpart of i16(): 704, which is 0x02C0, goes in as C0 02. Bits above the lowest 16 are
// dropped.
void putI16(QByteArray &r, int offset, int value)
{
    put(r, offset, value & 0xff);
    put(r, offset + 1, (value >> 8) & 0xff);
}

// The grid's colours: its lines, and the translucent fill of a set cell.
constexpr QRgb LineColour = 0xFF49936D;
// The alpha of 0x3C, 60 of 255, lets the picture and the grid lines show through a set cell.
constexpr QRgb CellColour = 0x3CFF0000;

// The values a pixel of the grid's overlay takes, as the painter draws
// them: nothing, a line, a set cell, and a set cell over a line.
struct GridPixels
{
    QRgb ground, line, cell, cellOnLine;
};

// Lets the painter draw a 2 x 2 sample on the first call and keeps the four pixels it produced.
// Reading them back gives the blended values with the painter's own rounding, which changedCells()
// needs as exact colours to replace. The pen, brush and drawing order must therefore stay the same
// as in drawGrid().
const GridPixels &gridPixels()
{
    static const GridPixels pixels = [] {
        // A line down the left column, a cell over the top row.
        QImage probe(2, 2, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and blending over them would give random colours.
        probe.fill(Qt::transparent);
        {
            // The painter has a block of its own so that it has finished before the pixels are
            // read.
            QPainter p(&probe);
            const QLine line(0, 0, 0, 1);
            p.setPen(QPen(QColor::fromRgba(LineColour), 1.0));
            p.drawLines(&line, 1);
            const QRect cell(0, 0, 2, 1);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(CellColour));
            p.drawRects(&cell, 1);
        }
        const auto at = [&probe](int x, int y) {
            return reinterpret_cast<const QRgb *>(probe.constScanLine(y))[x];
        };
        // The four points are the untouched ground, the line alone, the cell alone and the corner
        // where the cell covers the line.
        return GridPixels{at(1, 1), at(0, 1), at(1, 0), at(0, 0)};
    }();
    return pixels;
}

// Calls `changed` with each of the first `cells` cells whose bits differ
// between two masks, in order.
template<typename F>
void forEachChangedCell(const RubberWidget::Mask &a, const RubberWidget::Mask &b, int cells,
                        F changed)
{
    // A byte without a difference is skipped as a whole. The check against `cells` trims the last
    // byte: with 180 cells, byte 22 covers cells 176 to 183 and its upper four bits are left out.
    // Both masks must hold at least `cells` bits, which the callers ensure by capping the count at
    // RubberWidget::MaxCells.
    for (int byte = 0; byte * 8 < cells; ++byte) {
        const quint8 flipped = a[size_t(byte)] ^ b[size_t(byte)];
        for (int bit = 0; flipped && bit < 8; ++bit) {
            const int cell = byte * 8 + bit;
            if ((flipped >> bit & 1) && cell < cells)
                changed(cell);
        }
    }
}

// A plain function for the preview to call; `user` is the page that doPreview() registered with
// it. The position is not needed because drawZoneGrid() draws from the painter's own origin.
void drawCallback(QPainter *painter, int32_t width, int32_t height, void *user, int32_t left,
                  int32_t top)
{
    auto *page = static_cast<MotionPage *>(user);
    if (!page || !painter)
        return;
    Q_UNUSED(left);
    Q_UNUSED(top);
    page->drawZoneGrid(painter, width, height);
}

} // namespace

// Creates the controls without a parent. buildWidgets() puts them into layouts, which give them
// their owner, so a control added here must be placed there too. The lists stay empty until
// initPage() fills them for the device.
MotionPage::MotionPage(QWidget *parent)
    : ParamDlg(parent), m_channel(new LuComboBox), m_copyButton(new QPushButton(languageText(1490))),
      m_enable(new GroupBox), m_sensitivityLabel(label(languageText(348))),
      m_sensitivity(combo("sensitivity")), m_record(new GroupBox),
      m_recordTimeLabel(label(languageText(1470))), m_recordTime(combo("recordTime", 128)),
      m_checkAll(check(languageText(1471), "checkAll")), m_channelGroup(new QGroupBox),
      m_label1472(label(languageText(1472))), m_combo1472(combo("option1472")),
      m_check1472(check(languageText(1472), "check1472")), m_label1473(label(languageText(1473))),
      m_combo1473(combo("output")), m_outputBox(new RecScheduleBox(nullptr, 1, false)),
      m_label1478(label(languageText(1474))), m_combo1478(combo("outputTime")),
      m_check1475(check(languageText(1475), "check1475")),
      m_check1476(check(languageText(1476), "check1476")), m_label1477(label(languageText(1477))),
      m_combo1477(combo("option1477")), m_push(check(QStringLiteral("Push"), "push")),
      m_options(new QGridLayout), m_zone(new RubberWidget(nullptr, 12, 15)),
      m_zoneFirst(new PushButton), m_zoneSecond(new PushButton)
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(347));
    m_picker = new ChannelPicker(m_channel, this);
    m_preview.setPageIndex(PageIndex);
    // Before a read says which, every channel may be shown.
    m_picker->selectAll(64);
    connect(m_picker, &ChannelPicker::copyChosen, this, &MotionPage::clickCopyButtonOk);
    buildWidgets();
}

MotionPage::~MotionPage()
{
    // The draw callback holds a bare pointer to this page, so the preview has to end while the
    // page still exists.
    stopPreview();
}

// Builds two columns inside the checkable m_enable box, with the options on the left and the zone
// editor on the right. Controls that are alternatives for one setting share a grid cell, and
// initPage() later chooses which of them is seen.
void MotionPage::buildWidgets()
{
    m_channel->setObjectName(QStringLiteral("specialCombox"));
    m_channel->setFixedSize(135, 23);
    m_copyButton->setObjectName(QStringLiteral("copy"));
    m_copyButton->setFixedSize(180, 23);
    m_enable->setObjectName(QStringLiteral("enable"));
    m_enable->setTitle(languageText(1494));
    m_enable->setCheckable(true);
    m_record->setObjectName(QStringLiteral("recordGroup"));
    m_record->setTitle(languageText(1469));
    m_record->setCheckable(true);
    m_zone->setObjectName(QStringLiteral("zone"));
    // Mouse positions and rectangles are converted with EditorWidth and EditorHeight rather than
    // the widget's real size, so the size is fixed to just these values.
    m_zone->setFixedSize(EditorWidth, EditorHeight);
    // Without a picture the editor shows a plain dark ground.
    PagePreview::darkenGround(m_zone);
    m_zoneFirst->setObjectName(QStringLiteral("zoneFirst"));
    m_zoneFirst->setFixedSize(150, 23);
    m_zoneFirst->setText(languageText(349));
    m_zoneSecond->setObjectName(QStringLiteral("zoneSecond"));
    m_zoneSecond->setFixedSize(150, 23);
    m_zoneSecond->setText(languageText(350));
    m_outputBox->setObjectName(QStringLiteral("outputs"));
    m_outputBox->setButtonSize(30, 20);
    m_outputBox->hideAllButton();
    m_outputBox->setButtonStyleSheet(
        QCoreApplication::translate("MotionPage", ":checked {background-color: rgb(0, 147, 220);}"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 12, 6, 12);
    layout->setSpacing(6);
    layout->addWidget(infoLabel());
    auto *top = new QHBoxLayout;
    top->addWidget(label(languageText(1489)));
    top->addWidget(m_channel);
    top->addSpacing(50);
    top->addWidget(m_copyButton);
    top->addStretch();
    layout->addLayout(top);

    auto *columns = new QHBoxLayout(m_enable);
    columns->setContentsMargins(4, 6, 4, 6);
    columns->setSpacing(4);
    auto *left = new QVBoxLayout;
    auto *sensitivityRow = new QHBoxLayout;
    sensitivityRow->addWidget(m_sensitivityLabel);
    sensitivityRow->addWidget(m_sensitivity);
    sensitivityRow->addStretch();
    left->addLayout(sensitivityRow);
    // One sensitivity row for each of the four rectangles. They take the place of the single row
    // above when the grid has four areas.
    for (int i = 0; i < 4; ++i) {
        m_areaLabels[size_t(i)] = label(languageText(348) + QString::number(i + 1));
        m_areaSensitivity[size_t(i)] =
            combo(QStringLiteral("area%1").arg(i + 1).toLatin1().constData());
        auto *row = new QHBoxLayout;
        row->addWidget(m_areaLabels[size_t(i)]);
        row->addWidget(m_areaSensitivity[size_t(i)]);
        row->addStretch();
        left->addLayout(row);
    }
    showAreaRows(false);

    auto *recordLayout = new QVBoxLayout(m_record);
    auto *recordRow = new QHBoxLayout;
    recordRow->addWidget(m_recordTimeLabel);
    recordRow->addWidget(m_recordTime);
    recordRow->addStretch();
    recordLayout->addLayout(recordRow);
    recordLayout->addWidget(m_checkAll);
    // The left column's width is what the zone editor's fixed 375 px leave
    // of the page: tight margins, no gaps between the channel columns and a
    // narrow gap between box and number keep eight two-digit numbers whole.
    recordLayout->setContentsMargins(3, 6, 3, 6);
    m_channelGroup->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    auto *boxes = new QGridLayout(m_channelGroup);
    boxes->setContentsMargins(3, 4, 3, 4);
    boxes->setHorizontalSpacing(0);
    boxes->setVerticalSpacing(3);
    m_channelGroup->setFixedHeight(120);
    // Box i stands for channel i and shows i + 1, eight to a row: the box numbered 10 has index 9
    // and sits in row 1, column 1. All 64 are made at once, and initPage() hides those the device
    // has no channel for.
    for (int i = 0; i < 64; ++i) {
        auto *box = check(QString::number(i + 1), "");
        box->setObjectName(QStringLiteral("ch%1").arg(i + 1));
        m_channelBoxes[size_t(i)] = box;
        boxes->addWidget(box, i / 8, i % 8);
    }
    recordLayout->addWidget(m_channelGroup);
    left->addWidget(m_record);

    m_options->setVerticalSpacing(5);
    m_options->addWidget(m_label1472, 0, 0);
    m_options->addWidget(m_combo1472, 0, 1);
    // In the combo's place: the page shows one or the other.
    m_options->addWidget(m_check1472, 0, 1);
    m_options->addWidget(m_label1473, 1, 0);
    m_options->addWidget(m_combo1473, 1, 1);
    // Lies in the same cell as the combo and replaces it when the device has more than one output.
    m_options->addWidget(m_outputBox, 1, 1, 1, 2);
    m_options->addWidget(m_label1478, 2, 0);
    m_options->addWidget(m_combo1478, 2, 1);
    m_options->addWidget(m_check1475, 3, 0);
    m_options->addWidget(m_check1476, 3, 1);
    m_options->addWidget(m_label1477, 4, 0);
    m_options->addWidget(m_combo1477, 4, 1);
    m_options->addWidget(m_push, 5, 0);
    left->addLayout(m_options);
    left->addStretch();
    columns->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(m_zone);
    auto *zoneButtons = new QHBoxLayout;
    zoneButtons->addWidget(m_zoneFirst);
    zoneButtons->addSpacing(16);
    zoneButtons->addWidget(m_zoneSecond);
    zoneButtons->addStretch();
    right->addLayout(zoneButtons);
    right->addStretch();
    columns->addLayout(right, 1);
    layout->addWidget(m_enable);
    layout->addStretch();

    // Each of these starts hidden because only some devices use it; initPage() shows it where the
    // device type, the output count or the push bit calls for it.
    m_check1472->hide();
    m_outputBox->hide();
    m_push->hide();
}

// The single sensitivity and the four of the areas exclude each other, so one call switches both
// groups.
void MotionPage::showAreaRows(bool four)
{
    m_sensitivityLabel->setVisible(!four);
    m_sensitivity->setVisible(!four);
    for (int i = 0; i < 4; ++i) {
        m_areaLabels[size_t(i)]->setVisible(four);
        m_areaSensitivity[size_t(i)]->setVisible(four);
    }
}

bool MotionPage::extended() const
{
    // One variant for the output-time list shown and the code stored.
    const int type = deviceType() == 6 ? 0 : deviceType();
    const Settings *s = Settings::instance();
    // Type 4 never gets the extended variant. Flag A is enough for every other type, while flag B
    // leaves out type 3 as well.
    return type != 4 && (s->editionFlag(EditionFlag::LongAlarmListsA) ||
                         (s->editionFlag(EditionFlag::LongAlarmListsB) && type != 3));
}

// Puts the page into its state before a read: boxes unticked, lists filled and the controls chosen
// by device type, edition flags and output count. The order counts, since the later blocks
// override what the earlier ones showed or hid. It needs the device info for the video standard,
// grid form and outputs, and falls back to zeroes without it.
void MotionPage::initPage()
{
    // Type 6 is treated as type 0 here, as it is in extended(), takeGrid() and showChannel().
    // These places have to agree, or lists, grid and stored values would follow different types.
    const int type = deviceType() == 6 ? 0 : deviceType();
    {
        const QSignalBlocker q1(m_enable);
        const QSignalBlocker q2(m_record);
        m_enable->setChecked(false);
        m_record->setChecked(false);
    }
    // The slots hang on clicked(), which setChecked() does not emit, so the enabling and the two
    // remembered states are set by hand.
    setAllEnable(false);
    setRecordEnable(false);
    const RemoteDeviceInfo *info = deviceInfo();
    m_ntsc = info && info->byteAt(VideoStandardAt) != 0;
    m_form = info ? info->byteAt(GridFormAt) : 0;
    if (familyFlag())
        m_form = 1;
    // There is no record yet, hence 0 rows and 0 columns; takeGrid() repeats this with the counts
    // of the shown record.
    m_grid = AlarmOptions::gridOf(type, m_ntsc, m_form, 0, 0);
    m_outputs = info ? AlarmOptions::outputCount(info->block) : 0;
    m_picker->listAll(channelCount(),
                      ChannelPicker::Naming::ipSuffix(
                          info && info->hybridNibble() != 0 ? info->analogChannels() : -1));
    for (int i = 0; i < 64; ++i)
        m_channelBoxes[size_t(i)]->setVisible(i < channelCount());

    {
        const QSignalBlocker quiet(m_sensitivity);
        m_sensitivity->clear();
        // The record holds the list index and not the number seen: 8 is stored as 0 and 1 as 7.
        // The area lists below work alike, from 11 at index 0 to 1 at index 10.
        for (int i = 8; i >= 1; --i)
            m_sensitivity->addItem(QString::number(i));
        m_sensitivity->setCurrentIndex(0);
    }
    for (ComboBox *box : m_areaSensitivity) {
        const QSignalBlocker quiet(box);
        box->clear();
        for (int i = 11; i >= 1; --i)
            box->addItem(QString::number(i));
        box->setCurrentIndex(0);
    }
    // Type 0, and with it type 6, gets the longer lists as soon as either edition flag is set.
    const bool ext0 =
        type == 0 && (Settings::instance()->editionFlag(EditionFlag::LongAlarmListsB) ||
                      Settings::instance()->editionFlag(EditionFlag::LongAlarmListsA));
    AlarmOptions::fill(m_combo1472, ext0 ? QList<int>{1492, 1502, 1503, 1504, 1505, 1506, 1507,
                                                      1508, 1509}
                                         : QList<int>{1492, 1491});
    AlarmOptions::fill(m_combo1477, {1492, 1507, 1508, 1510, 1511});
    // The index goes into the record as it is, so the order of the texts is part of the format. A
    // stored 1 means text 1507 for type 4 but text 1509 when ext0 is set.
    if (type == 4)
        AlarmOptions::fill(m_recordTime, {1505, 1507, 1508, 1509});
    else if (ext0)
        AlarmOptions::fill(m_recordTime, {1507, 1509, 1512, 1513, 1515});
    else if (Settings::instance()->editionFlag(EditionFlag::FineRecordTimes))
        AlarmOptions::fill(m_recordTime, {1505, 1507, 2192, 1508, 1509, 1512, 1513, 1515});
    else
        AlarmOptions::fill(m_recordTime, {1509, 1512, 1513, 1515});
    AlarmOptions::fill(m_combo1473, {1492, 1491});
    AlarmOptions::fill(m_combo1478, AlarmOptions::outputTimeTexts(extended()));

    // Setting 1472 is a list for type 0, hidden altogether for type 4 and a check box for the
    // other types. showChannel() splits the same way when storing: the list's index for type 0,
    // the tick otherwise.
    if (type == 0) {
        m_check1472->hide();
    } else if (type == 4) {
        m_label1472->hide();
        m_combo1472->hide();
        m_check1472->hide();
        m_label1477->hide();
        m_combo1477->hide();
        m_check1475->hide();
    } else {
        m_label1472->show();
        m_combo1472->hide();
        m_check1472->show();
    }
    // With several outputs a button for each replaces the two-way list.
    if (m_outputs > 1) {
        m_outputBox->setButtonCount(m_outputs);
        m_outputBox->show();
        m_combo1473->hide();
    }
    if (m_outputs == 0) {
        m_label1478->hide();
        m_combo1478->hide();
        if (type != 4) {
            m_label1473->hide();
            m_combo1473->hide();
        }
    } else if (type == 4) {
        m_label1478->hide();
        m_combo1478->hide();
        m_outputBox->hide();
    } else {
        m_label1478->setText(languageText(1478));
    }
    // The option needs both the edition flag and the device's own bit; without device info it
    // stays hidden.
    m_push->setVisible(Settings::instance()->editionFlag(EditionFlag::MotionPush) && info &&
                       info->bit(PushFlagsAt, 7));
    // Has to follow the output blocks above, because it shows again what they may have hidden:
    // list 1473 for each device of type 4, and the time list where familyFlag() is set.
    if (type == 4) {
        m_label1473->show();
        m_combo1473->show();
        m_record->hide();
        AlarmOptions::fill(m_combo1478, {1505, 1507, 1508, 1509});
        if (familyFlag()) {
            m_label1478->setText(languageText(1478));
            m_label1478->show();
            m_combo1478->show();
        }
    }

    // The unique connections keep a repeated initPage() from making a slot run twice for one
    // signal.
    connect(m_channel, &QComboBox::currentIndexChanged, this, &MotionPage::OnCbnSelchangeComboCh,
            Qt::UniqueConnection);
    connect(m_copyButton, &QPushButton::clicked, this, &MotionPage::copyWindows,
            Qt::UniqueConnection);
    connect(m_enable, &QGroupBox::clicked, this, &MotionPage::setAllEnable, Qt::UniqueConnection);
    connect(m_record, &QGroupBox::clicked, this, &MotionPage::setRecordEnable,
            Qt::UniqueConnection);
    connect(m_checkAll, &QCheckBox::clicked, this, &MotionPage::OnBnClickedCheckAll,
            Qt::UniqueConnection);
    for (CheckBox *box : m_channelBoxes)
        connect(box, &QCheckBox::clicked, this, &MotionPage::OnBnClickedCheckCh01,
                Qt::UniqueConnection);
    connect(m_zone, &RubberWidget::DragMouseMove, this, &MotionPage::DragMouseMoveProcess,
            Qt::UniqueConnection);
    connect(m_zoneFirst, &QPushButton::clicked, this, &MotionPage::selectAllZone,
            Qt::UniqueConnection);
    connect(m_zoneSecond, &QPushButton::clicked, this, &MotionPage::clearMaskZone,
            Qt::UniqueConnection);
    connect(this, &MotionPage::previewRequest, this, &MotionPage::doPreview, Qt::UniqueConnection);
    // With the filter the page sees the editor's mouse events before the widget does, and that is
    // how the rectangles are edited.
    m_zone->installEventFilter(this);
}

// --- the channels -----------------------------------------------------------

int MotionPage::channelOfRow(int row) const
{
    // A row is a place in the list and not a channel number, since a rebuild may leave channels
    // out. Records are therefore looked up with the result of this call and not with the row.
    return m_picker->channelAt(row);
}

// Gives null for a channel without a record, including a negative one, so callers have to test it.
// The pointer leads into m_records and must not be kept across a read, which fills that list anew.
QByteArray *MotionPage::recordOf(int channel)
{
    return channel >= 0 && channel < m_records.size() ? &m_records[channel] : nullptr;
}

// The page has 64 channel boxes and the copy choice is a 64-bit mask, so higher channels are
// refused before the picker is asked.
bool MotionPage::selectable(int channel) const
{
    return channel < 64 && m_picker->selectable(channel);
}

quint32 MotionPage::abilities(int channel) const
{
    return channelStates().capabilities(channel);
}

// Decides which channels are listed. On a hybrid device the analog ones come first and are listed
// without asking for their state; the others must be connected and carry SelectableBit to be
// chosen. With 4 analog channels, 0 to 3 are listed at once and channel 4 depends on its state.
// typeThreeOnly switches the hybrid rule off.
void MotionPage::rebuildChannels(bool typeThreeOnly)
{
    const RemoteDeviceInfo *info = deviceInfo();
    const bool hybrid = !typeThreeOnly && info && info->hybridNibble() == 1;
    const int analog = info ? info->analogChannels() : 0;
    const ChannelStates &status = channelStates();
    const auto row = [&](int i) {
        if (hybrid && i < analog)
            return ChannelPicker::Row::shown(i < 64);
        return status.connected(i)
                   ? ChannelPicker::Row::shown(i < 64 && (abilities(i) & SelectableBit))
                   : ChannelPicker::Row::hidden();
    };
    // The count is capped by the records, so that no listed channel lacks one. What was shown is
    // handed over as a channel, since its row may change, and 0 stands in when nothing was shown
    // yet.
    m_shownRow = m_picker->rebuild(qMin(channelCount(), int(m_records.size())), row,
                                   m_shownRow < 0 ? 0 : channelOfRow(m_shownRow),
                                   ChannelPicker::Naming::ip(hybrid ? analog : -1));
}

// The rows and columns may come from the channel's own record, so the shape can differ from
// channel to channel. Without a record both counts are 0.
void MotionPage::takeGrid(int channel)
{
    const int type = deviceType() == 6 ? 0 : deviceType();
    const QByteArray *r = recordOf(channel);
    const int rows = r ? at(*r, offsetof(MotionRecord, grid_rows)) : 0;
    const int columns = r ? at(*r, offsetof(MotionRecord, grid_columns)) : 0;
    m_grid = AlarmOptions::gridOf(type, m_ntsc, m_form, rows, columns);
}

void MotionPage::toastChannel(int channel)
{
    ChannelPicker::tellUnsupported(channel);
}

void MotionPage::setZoneShown(bool shown)
{
    m_zone->setVisible(shown);
    m_zoneFirst->setVisible(shown);
    m_zoneSecond->setVisible(shown);
}

// --- the device -------------------------------------------------------------

int MotionPage::readValues(bool defaults)
{
    // Fetches the values or the defaults into m_records. On failure the page is disabled and
    // m_loaded stays false, which also keeps setParam() from writing.
    const int result = AlarmOptions::queryRecords(session(), DODIV_PARAM_MOTION, RecordSize, true,
                                                  defaults, &m_records);
    m_loaded = result == 0;
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    const int type = deviceType();
    const bool hybrid = deviceInfo() && deviceInfo()->hybridNibble() == 1;
    // Type 3 filters its channels in both cases. A hybrid device does so only for real values; its
    // defaults take the other branch, which lists each channel that has a record.
    if (defaults ? type == 3 : (type == 3 || hybrid)) {
        rebuildChannels(defaults);
    } else {
        // Channels without a record are not offered.
        const RemoteDeviceInfo *info = deviceInfo();
        const bool ip = info && info->hybridNibble() != 0;
        m_shownRow = m_picker->rebuild(
            qMin(channelCount(), int(m_records.size())),
            [](int) { return ChannelPicker::Row::shown(true); },
            m_shownRow < 0 ? 0 : channelOfRow(m_shownRow),
            ChannelPicker::Naming::ipSuffix(ip && info ? info->analogChannels() : -1));
        // Every channel may be chosen, listed or not.
        m_picker->selectAll(64);
    }
    const int channel = channelOfRow(m_shownRow);
    // The grid comes first, because loading uses its shape to find and read the cell mask.
    takeGrid(channel);
    // Loads without storing: the controls still hold what was shown before the read and would
    // overwrite the fresh record.
    showChannel(m_shownRow, false, true);
    setPageReady();
    // On type 3 a channel without ZoneEditBit has no zone to edit, so both the editor and its
    // preview go. The other settings stay usable.
    if (type == 3 && channel >= 0 && !(abilities(channel) & ZoneEditBit)) {
        stopPreview();
        setZoneShown(false);
    } else {
        // The editor is shown before the request, since doPreview() does not start while it is
        // hidden.
        setZoneShown(true);
        emit previewRequest();
    }
    setEnabled(true);
    return 0;
}

int MotionPage::setParam()
{
    // Nothing read, nothing to write: the records would be zeroes.
    if (!m_loaded || !deviceInfo())
        return 1;
    // Only the shown channel can have choices that are not in its record yet, because the others
    // were stored when the user left them. Loading it again afterwards brings the controls in line
    // with what is sent.
    showChannel(m_shownRow, true, true);
    return AlarmOptions::writeRecords(session(), DODIV_PARAM_MOTION, m_records);
}

// --- loading and storing ----------------------------------------------------

void MotionPage::showChannel(int row, bool store, bool load)
{
    // Moves values in both directions: `store` takes the controls into the record of m_shownRow,
    // then `load` fills them from the record of `row`. Both halves use the one m_grid, so a switch
    // to a channel with another grid needs two calls with takeGrid() between them. A row without a
    // record is passed over silently, yet m_shownRow still becomes `row`.
    const int type = deviceType() == 6 ? 0 : deviceType();
    if (store) {
        if (QByteArray *found = recordOf(channelOfRow(m_shownRow))) {
            QByteArray &r = *found;
            update();
            const int choice = qMax(m_combo1473->currentIndex(), 0);
            put(r, offsetof(MotionRecord, output_choice), choice);
            // This sets the first output's byte, and with several outputs the loop below writes it
            // again along with the others. With a single output both fields stay equal, which
            // matters because loading reads `outputs` for type 3 and `output_choice` for the other
            // types.
            put(r, offsetof(MotionRecord, outputs), choice);
            if (m_outputs > 1) {
                const quint32 mask = m_outputBox->checkedMask()[0];
                // One byte for each output: with four outputs and a mask of 5 the bytes become 1,
                // 0, 1, 0.
                for (int i = 0; i < m_outputs; ++i)
                    put(r, int(offsetof(MotionRecord, outputs)) + i, (mask >> i) & 1);
            }
            if (m_outputs > 0 && m_combo1478->currentIndex() >= 0)
                put(r, offsetof(MotionRecord, output_time),
                    AlarmOptions::encodeOutputTime(m_combo1478->currentIndex(), extended()));
            if (m_combo1477->currentIndex() >= 0)
                put(r, offsetof(MotionRecord, option1477), m_combo1477->currentIndex());
            put(r, offsetof(MotionRecord, enable), m_enable->isChecked() ? 1 : 0);
            if (type == 0) {
                if (m_combo1472->currentIndex() >= 0)
                    put(r, offsetof(MotionRecord, option1472), m_combo1472->currentIndex());
            } else {
                put(r, offsetof(MotionRecord, option1472), m_check1472->isChecked() ? 1 : 0);
            }
            // m_recordState is what setRecordEnable() was last given, by a click as well as by a
            // load.
            put(r, offsetof(MotionRecord, record_enable), m_recordState ? 1 : 0);
            // Channels beyond the device's keep their bits as read.
            quint32 low = DeviceBlocks::u32(r, offsetof(MotionRecord, record_low));
            quint32 high = DeviceBlocks::u32(r, offsetof(MotionRecord, record_high));
            for (int c = 0; c < channelCount() && c < 64; ++c) {
                // The channels are spread over two words of 32 bits: index 33, the box numbered
                // 34, is bit 1 of the high word.
                quint32 &word = c < 32 ? low : high;
                const quint32 bit = 1u << (c % 32);
                word = m_channelBoxes[size_t(c)]->isChecked() ? word | bit : word & ~bit;
            }
            putU32(r, offsetof(MotionRecord, record_low), low);
            putU32(r, offsetof(MotionRecord, record_high), high);
            // Rectangles need no storing here, because the mouse and button handlers write them
            // into the record at once. Only the four sensitivities are still in the controls.
            if (m_grid.fourAreas()) {
                for (int i = 0; i < 4; ++i)
                    put(r, AreaSensitivityAt + i, m_areaSensitivity[size_t(i)]->currentIndex());
            } else if (!m_grid.areas() && m_grid.fits()) {
                // Only the grid's cells: bits beyond rows x columns go back
                // as read.
                const int base = m_grid.shortMask ? int(offsetof(MotionRecord, grid_mask)) : AreasAt;
                for (int cell = 0; cell < m_grid.cells(); ++cell) {
                    const int byte = base + cell / 8;
                    // Cells are counted row by row from the top left, lowest bit first: cell 17 is
                    // bit 1 of the mask's byte 2.
                    const quint8 bit = quint8(1u << (cell % 8));
                    const quint8 old = at(r, byte);
                    put(r, byte, m_zone->zone(cell) ? old | bit : old & ~bit);
                }
            }
            if (m_recordTime->currentIndex() >= 0)
                put(r, offsetof(MotionRecord, record_time), m_recordTime->currentIndex());
            put(r, offsetof(MotionRecord, option1476), m_check1476->isChecked() ? 1 : 0);
            put(r, offsetof(MotionRecord, sensitivity), m_sensitivity->currentIndex());
            put(r, offsetof(MotionRecord, option1475), m_check1475->isChecked() ? 1 : 0);
            // The edition flag alone is enough to write the option. A hidden box still holds what
            // was loaded, so the byte goes back as 0 or 1.
            if (m_push->isVisible() || Settings::instance()->editionFlag(EditionFlag::MotionPush))
                put(r, offsetof(MotionRecord, push), m_push->isChecked() ? 1 : 0);
        }
    }
    if (load) {
        if (const QByteArray *found = recordOf(channelOfRow(row))) {
            const QByteArray &r = *found;
            {
                const QSignalBlocker quiet(m_checkAll);
                m_checkAll->setChecked(false);
            }
            m_combo1473->setCurrentIndex(
                at(r, type == 3 ? offsetof(MotionRecord, outputs)
                                : offsetof(MotionRecord, output_choice)) != 0
                    ? 1
                    : 0);
            if (m_outputs > 1) {
                int mask = 0;
                // Any byte other than 0 counts as on: bytes 1, 0, 2 give the mask 5.
                for (int i = 0; i < m_outputs; ++i)
                    mask |= (at(r, int(offsetof(MotionRecord, outputs)) + i) ? 1 : 0) << i;
                m_outputBox->setCheckedMask(mask);
            }
            m_combo1478->setCurrentIndex(
                AlarmOptions::decodeOutputTime(at(r, offsetof(MotionRecord, output_time)), extended()));
            // A value past the end of the list selects nothing. Where storing asks for
            // currentIndex() >= 0, the byte then stays as it was read, so a code this page has no
            // text for survives. In a list of four, value 9 gives index -1.
            const auto choose = [](ComboBox *box, int value) {
                box->setCurrentIndex(value < box->count() ? value : -1);
            };
            choose(m_combo1477, at(r, offsetof(MotionRecord, option1477)));
            choose(m_combo1472, at(r, offsetof(MotionRecord, option1472)));
            // The same byte feeds the list above and this box, as only one of them is shown for a
            // device type.
            m_check1472->setChecked(at(r, offsetof(MotionRecord, option1472)) != 0);
            m_enableState = at(r, offsetof(MotionRecord, enable)) != 0;
            {
                const QSignalBlocker q1(m_enable);
                const QSignalBlocker q2(m_record);
                m_enable->setChecked(m_enableState);
                m_record->setChecked(at(r, offsetof(MotionRecord, record_enable)) != 0);
            }
            // Called by hand, since ticking the box in code does not reach the slot; it also sets
            // the state a later store writes.
            setRecordEnable(m_record->isChecked());
            const quint32 low = DeviceBlocks::u32(r, offsetof(MotionRecord, record_low));
            const quint32 high = DeviceBlocks::u32(r, offsetof(MotionRecord, record_high));
            for (int c = 0; c < 64; ++c) {
                const QSignalBlocker quiet(m_channelBoxes[size_t(c)]);
                m_channelBoxes[size_t(c)]->setChecked(((c < 32 ? low : high) >> (c % 32)) & 1);
            }
            const int base = m_grid.shortMask ? int(offsetof(MotionRecord, grid_mask)) : AreasAt;
            // With areas, the same bytes hold rectangles and must not be read as cells, so the
            // widget gets no mask then, nor for a grid that does not fit.
            m_zone->setZoneMask(m_grid.fits() && !m_grid.areas() ? r.constData() + base : nullptr,
                                m_grid.rows, m_grid.columns);
            m_zone->setEnabled(m_grid.fits());
            // Selection and drag belong to the rectangles of the channel shown before and would
            // otherwise carry over to the new ones.
            m_selected.fill(false);
            m_dragging = false;
            m_moved = false;
            if (m_grid.areas()) {
                // The button follows the grid: with areas it removes the selected rectangles, with
                // cells it sets all of them. selectAllZone() makes the same distinction.
                m_zoneFirst->setText(languageText(1629));
                if (m_grid.fourAreas()) {
                    for (int i = 0; i < 4; ++i)
                        choose(m_areaSensitivity[size_t(i)], at(r, AreaSensitivityAt + i));
                }
                showAreaRows(m_grid.fourAreas());
            } else {
                m_zoneFirst->setText(languageText(349));
                showAreaRows(false);
            }
            choose(m_recordTime, at(r, offsetof(MotionRecord, record_time)));
            m_check1476->setChecked(at(r, offsetof(MotionRecord, option1476)) != 0);
            choose(m_sensitivity, at(r, offsetof(MotionRecord, sensitivity)));
            m_check1475->setChecked(at(r, offsetof(MotionRecord, option1475)) != 0);
            m_push->setChecked(at(r, offsetof(MotionRecord, push)) != 0);
            // Comes after the zone editor was set up, because a channel that is switched off has
            // to disable it again.
            setAllEnable(m_enableState);
            // Brings the box for all channels in line with the boxes just loaded.
            OnBnClickedCheckCh01();
        }
    }
    m_shownRow = row;
    const RemoteDeviceInfo *info = deviceInfo();
    const bool ipChannel = info && info->hybridNibble() == 1 && type == 0 &&
                           channelOfRow(row) >= info->analogChannels();
    // Has to come after setAllEnable(), which enables this list together with the rest. On a
    // hybrid device of type 0 or 6 the channels behind the analog ones keep it disabled: with 4
    // analog channels that begins at channel 4.
    m_sensitivity->setEnabled(!ipChannel && m_enable->isChecked());
}

// --- the slots --------------------------------------------------------------

void MotionPage::setAllEnable(bool on)
{
    m_enableState = on;
    // m_enable itself is not among them, because it is the box that switches them on again.
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_sensitivityLabel, m_sensitivity, m_record, m_label1472, m_combo1472, m_check1472,
             m_label1473, m_combo1473, m_outputBox, m_label1478, m_combo1478, m_check1475,
             m_check1476, m_zoneFirst, m_zoneSecond, m_label1477, m_combo1477, m_zone, m_push})
        w->setEnabled(on);
    for (QWidget *w : m_areaSensitivity)
        w->setEnabled(on);
    // The loop has just enabled the zone editor too, but a grid that does not fit may not be
    // edited.
    if (on)
        m_zone->setEnabled(m_grid.fits());
}

void MotionPage::setRecordEnable(bool on)
{
    m_recordState = on;
    m_recordTimeLabel->setEnabled(on);
    m_recordTime->setEnabled(on);
    m_checkAll->setEnabled(on);
    m_channelGroup->setEnabled(on);
}

void MotionPage::OnBnClickedCheckAll()
{
    // Stops at the device's own channels. The hidden boxes behind them keep their state, and
    // storing does not look at them.
    for (int c = 0; c < channelCount() && c < 64; ++c) {
        const QSignalBlocker quiet(m_channelBoxes[size_t(c)]);
        m_channelBoxes[size_t(c)]->setChecked(m_checkAll->isChecked());
    }
}

void MotionPage::OnBnClickedCheckCh01()
{
    // One slot serves all channel boxes. Starting from the channel count keeps a device without
    // channels from counting as fully ticked.
    bool all = channelCount() > 0;
    for (int c = 0; c < channelCount() && c < 64; ++c)
        all = all && m_channelBoxes[size_t(c)]->isChecked();
    const QSignalBlocker quiet(m_checkAll);
    m_checkAll->setChecked(all);
}

void MotionPage::OnCbnSelchangeComboCh()
{
    const int row = m_channel->currentIndex();
    const int channel = channelOfRow(row);
    // A list reports index -1 when it is emptied; nothing may be stored or loaded for that.
    if (row < 0 || channel < 0)
        return;
    m_selected.fill(false);
    if (deviceType() == 3) {
        if (!selectable(channel)) {
            {
                const QSignalBlocker quiet(m_channel);
                // The choice is taken back with the signals blocked, or setting the old row would
                // enter this slot again. Nothing has been stored or loaded yet, so the page still
                // matches that row.
                m_channel->setCurrentIndex(m_shownRow);
            }
            toastChannel(channel);
            return;
        }
    }
    // The shown channel is stored under its own grid before the new one's
    // is taken.
    showChannel(m_shownRow, true, false);
    takeGrid(channel);
    // doPreview() does nothing while a preview runs, so the old channel's must end before the new
    // one can start.
    stopPreview();
    showChannel(row, false, true);
    // The channel's other settings are loaded by now; only the zone and the preview are left out.
    if (deviceType() == 3 && !(abilities(channel) & ZoneEditBit)) {
        toastChannel(channel);
        setZoneShown(false);
        return;
    }
    setZoneShown(true);
    doPreview();
}

void MotionPage::copyWindows()
{
    if (channelCount() <= 0)
        return;
    // Only opens the choice of targets. The ticked channels come back through copyChosen to
    // clickCopyButtonOk().
    m_picker->openCopyToSelectable(m_copyButton, channelCount(), int(m_records.size()),
                                   channelOfRow(m_shownRow), ChannelPicker::Place::BesideButton);
}

void MotionPage::clickCopyButtonOk(quint64 ticked)
{
    const int source = channelOfRow(m_shownRow);
    QList<int> targets;
    // Ticked channels that may not be selected or have no record are dropped, so the loop below
    // can index m_records without a check.
    for (int c : ChannelPicker::targets(ticked, source)) {
        if (selectable(c) && c < m_records.size())
            targets << c;
    }
    if (!targets.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    // Stored first, so that choices still in the controls are copied as well.
    showChannel(m_shownRow, true, false);
    if (const QByteArray *found = recordOf(source)) {
        // Holds the source by value, so writing to the targets cannot change what is being copied.
        const QByteArray from = *found;
        for (int t : targets) {
            QByteArray &to = m_records[t];
            const QByteArray own = to;
            // Takes over the source from byte 8 on and leaves the first eight bytes as they are.
            // Fields that belong to the target are then put back from `own`, which is why that
            // copy is made before this line.
            to.replace(8, RecordSize - 8, from.mid(8));
            to.replace(offsetof(MotionRecord, record_low), 4,
                       own.mid(offsetof(MotionRecord, record_low), 4));
            to.replace(offsetof(MotionRecord, grid_rows), 2,
                       own.mid(offsetof(MotionRecord, grid_rows), 2));
            if (deviceType() == 3 && at(own, offsetof(MotionRecord, grid_rows)) != m_grid.rows &&
                at(own, offsetof(MotionRecord, grid_columns)) != m_grid.columns) {
                to.replace(AreasAt, 200, own.mid(AreasAt, 200));
                to[8] = own.at(8);
            }
        }
    }
}

// --- the zone editor --------------------------------------------------------

bool MotionPage::areaEditing() const
{
    return m_grid.areas();
}

// Packs the four presence bytes into bits 0 to 3; only the value 1 counts as present. Bytes 1, 0,
// 1, 0 give 5, and without a record the result is 0. The cast is needed because recordOf() is not
// const; the record is only read.
int MotionPage::presentMask() const
{
    const QByteArray *r = const_cast<MotionPage *>(this)->recordOf(channelOfRow(m_shownRow));
    int mask = 0;
    for (int i = 0; r && i < 4; ++i)
        mask |= (at(*r, AreasAt + i) == 1 ? 1 : 0) << i;
    return mask;
}

// Each rectangle takes eight bytes: x, y, width and height as signed 16-bit numbers in picture
// units, here scaled to editor pixels. Area 2 thus starts at RectsAt + 16. Without a record the
// rectangle is null.
QRect MotionPage::areaRect(int area) const
{
    const QByteArray *r = const_cast<MotionPage *>(this)->recordOf(channelOfRow(m_shownRow));
    if (!r)
        return {};
    const int base = RectsAt + 8 * area;
    using AlarmOptions::toEditor;
    return QRect(toEditor(i16(*r, base), EditorWidth, PictureWidth),
                 toEditor(i16(*r, base + 2), EditorHeight, PictureHeight),
                 toEditor(i16(*r, base + 4), EditorWidth, PictureWidth),
                 toEditor(i16(*r, base + 6), EditorHeight, PictureHeight));
}

// Asks for a full repaint after a click or a button. It also notes the mask and band requested,
// which repaintChangedCells() and repaintBand() compare with to find what changed next.
void MotionPage::repaintPreview()
{
    m_requestedMask = m_zone->zoneMask;
    m_requestedBand = m_dragging ? bandRect() : QRect();
    m_preview.repaint();
    m_zone->update();
}

// A pointer move changes a few cells or the band's outline: asking the
// player for a whole repaint converted and blended the whole picture again
// for every move, more than twice the preview's own cost while dragging.
// While the preview plays, its opaque picture covers the editor and shows
// the change with the next picture; an update of the editor's part then
// paints nothing (the covered part is left out) yet still costs the window
// a repaint pass per move, three times as many as the pictures. Without a
// preview the editor's changed part is repainted; moves between two paints
// join in one update.
void MotionPage::repaintChangedCells()
{
    // While the preview plays nothing is repainted for the move: the cells
    // it changed are not looked for (a region joined row by row).
    if (m_preview.running()) {
        // The mask is noted even so, which lets the first comparison after the preview has ended
        // start from the present state and not from an old one.
        m_requestedMask = m_zone->zoneMask;
        return;
    }
    const QRegion changed = cellsBetween(m_requestedMask, m_zone->zoneMask, m_zone->size());
    m_requestedMask = m_zone->zoneMask;
    updateEditor(changed);
}

void MotionPage::updateEditor(const QRegion &changed)
{
    if (!changed.isEmpty() && !m_preview.running())
        m_zone->update(changed);
}

void MotionPage::repaintBand()
{
    // Outlines with a pixel to spare on each side of the pen's line.
    const auto outline = [](const QRect &band) {
        // The rectangle grown by 1 px less the one shrunk by 2 px leaves a ring around the line.
        // For a band of 100 x 50 that is 102 x 52 without the inner 96 x 46. A band too small to
        // have an inside is taken whole.
        return band.isNull() ? QRegion()
                             : QRegion(band.adjusted(-1, -1, 1, 1))
                                   .subtracted(QRegion(band.adjusted(2, 2, -2, -2)));
    };
    const QRect band = m_dragging ? bandRect() : QRect();
    if (m_preview.running()) {
        m_requestedBand = band;
        return;
    }
    // The old outline has to be repainted too, or it would stay visible beside the new one.
    const QRegion changed = outline(m_requestedBand).united(outline(band));
    m_requestedBand = band;
    updateEditor(changed);
}

// The pixels the band's outline covers: both corners included.
QRect MotionPage::bandRect() const
{
    return QRect(m_press, m_current).normalized();
}

// Adds the editing of rectangles to the zone widget. A press inside a rectangle toggles its
// selection, a press elsewhere starts a rubber band while an area is free, and letting go turns
// the band into the first free area. Mouse events of the zone always return false, so the widget
// still handles them itself.
bool MotionPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_zone)
        return ParamDlg::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
    // With a cell grid the widget changes the cells; the page only has to report the edit.
    if (!areaEditing()) {
        // A click on the grid changes a cell: an edit like a drag.
        if (type == QEvent::MouseButtonPress && m_zone->isEnabled())
            reportEdit(m_zone);
        return false;
    }
    // A move of the band reads no record: the pointer moves far more often
    // than it presses or lets go.
    QByteArray *r = type == QEvent::MouseMove ? nullptr : recordOf(channelOfRow(m_shownRow));
    // From here on `r` is null only for a move, so the release branch can write through it without
    // another test.
    if (!r && type != QEvent::MouseMove)
        return false;
    if (type == QEvent::MouseButtonPress) {
        m_dragging = false;
        m_moved = false;
        const int present = presentMask();
        for (int i = 0; i < 4; ++i) {
            if (!(present >> i & 1))
                continue;
            const QRect rect = areaRect(i);
            // The first hit ends the search, so where rectangles overlap the one with the lowest
            // number is toggled.
            if (pos.x() >= rect.x() && pos.x() <= rect.x() + rect.width() - 1 &&
                pos.y() >= rect.y() && pos.y() <= rect.y() + rect.height() - 1) {
                reportEdit(m_zone);
                m_selected[size_t(i)] = !m_selected[size_t(i)];
                repaintPreview();
                return false;
            }
        }
        // 15 has all four presence bits set: with no area free, no band is started.
        if (present < 15) {
            m_dragging = true;
            m_press = m_current = pos;
        }
    } else if (type == QEvent::MouseMove) {
        if (!m_dragging)
            return false;
        // Movement under 4 px in both directions counts as a still click and makes no rectangle.
        // The distance is taken from the press point, so a band pulled back close to its start
        // keeps its last size.
        if (qAbs(pos.x() - m_press.x()) >= 4 || qAbs(pos.y() - m_press.y()) >= 4) {
            reportEdit(m_zone);
            // Moves go on arriving outside the widget while the button is held, so the corner is
            // kept within 0 and the last pixel of the editor.
            m_current = QPoint(pos.x() < 1 ? 0 : qMin(pos.x(), EditorWidth - 1),
                               pos.y() < 1 ? 0 : qMin(pos.y(), EditorHeight - 1));
            m_moved = true;
            repaintBand();
        }
    } else if (m_dragging && m_moved) {
        const int present = presentMask();
        int free = -1;
        // Takes the lowest free number, so the place of a deleted rectangle is filled before a
        // higher one.
        for (int i = 0; i < 4 && free < 0; ++i) {
            if (!(present >> i & 1))
                free = i;
        }
        if (free >= 0) {
            using AlarmOptions::toPicture;
            const QRect band = QRect(m_press, m_current).normalized();
            // The smaller coordinate of each pair makes the direction of the drag irrelevant:
            // pressed at (120, 80) and let go at (40, 30) gives x 40, y 30, width 80 and height
            // 50.
            const int x = qMin(m_press.x(), m_current.x());
            const int y = qMin(m_press.y(), m_current.y());
            const int w = qAbs(m_press.x() - m_current.x());
            const int h = qAbs(m_press.y() - m_current.y());
            Q_UNUSED(band);
            const int base = RectsAt + 8 * free;
            putI16(*r, base, toPicture(x, EditorWidth, PictureWidth));
            putI16(*r, base + 2, toPicture(y, EditorHeight, PictureHeight));
            putI16(*r, base + 4, toPicture(w, EditorWidth, PictureWidth));
            putI16(*r, base + 6, toPicture(h, EditorHeight, PictureHeight));
            // The value 1 is what presentMask() looks for; from here on the area is drawn and can
            // be selected.
            put(*r, AreasAt + free, 1);
        }
        m_moved = false;
        m_dragging = false;
        repaintPreview();
    }
    return false;
}

// Does what the button's text says for the present grid. With areas the selected rectangles are
// deleted by zeroing their presence byte and coordinates, while their sensitivities stay. With
// cells all are set in the widget and reach the record with the next store.
void MotionPage::selectAllZone()
{
    if (m_grid.areas()) {
        if (QByteArray *r = recordOf(channelOfRow(m_shownRow))) {
            for (int i = 0; i < 4; ++i) {
                if (!m_selected[size_t(i)])
                    continue;
                m_selected[size_t(i)] = false;
                put(*r, AreasAt + i, 0);
                for (int b = 0; b < 8; ++b)
                    put(*r, RectsAt + 8 * i + b, 0);
            }
        }
    } else {
        m_zone->selectAllZones();
    }
    repaintPreview();
}

// With areas this zeroes 200 bytes from AreasAt on in the record, which takes away all four
// presence marks at once. Cells are cleared in the widget alone and reach the record with the next
// store.
void MotionPage::clearMaskZone()
{
    if (m_grid.areas()) {
        if (QByteArray *r = recordOf(channelOfRow(m_shownRow)))
            r->replace(AreasAt, 200, QByteArray(200, '\0'));
    } else {
        m_zone->clearZones();
    }
    repaintPreview();
}

void MotionPage::DragMouseMoveProcess()
{
    // Once the page shows as modified, each further move would only post
    // the same news twice more.
    if (!PageEditState::active().modified(pageIndex()))
        reportEdit(m_zone);
    repaintChangedCells();
}

// Edges are cut to whole pixels. With 100 px and 22 columns a cell is 4.54 px wide, so columns 1
// and 2 start at 4 and 9 and are each 4 px wide. Neighbours can leave a pixel between them but
// never overlap. Rows and columns must not be 0, which the callers check beforehand.
QRect MotionPage::cellRect(int row, int column, QSize size) const
{
    const float cellW = float(quint32(size.width())) / float(m_grid.columns);
    const float cellH = float(quint32(size.height())) / float(m_grid.rows);
    return QRect(int(float(column) * cellW), int(float(row) * cellH), int(cellW), int(cellH));
}

// Relies on the cells arriving in ascending order, so that a row is complete when the next begins.
// Unchanged cells between two changed ones are included, which keeps the region short. With 22
// columns the cells 3, 5 and 25 give columns 3 to 5 of row 0 and column 3 of row 1.
QRegion MotionPage::cellsBetween(const RubberWidget::Mask &a, const RubberWidget::Mask &b,
                                 QSize size) const
{
    if (m_grid.areas() || m_grid.rows <= 0 || m_grid.columns <= 0)
        return {};
    // Each row's changed cells from the first to the last, one rectangle.
    const int cells = qMin(m_grid.cells(), RubberWidget::MaxCells);
    int row = -1, first = 0, last = 0;
    QRegion changed;
    const auto endRow = [&] {
        // Row -1 means that no cell has been met yet, so there is nothing to close.
        if (row >= 0)
            changed += cellRect(row, first, size).united(cellRect(row, last, size));
    };
    forEachChangedCell(a, b, cells, [&](int cell) {
        const int r = cell / m_grid.columns;
        const int c = cell % m_grid.columns;
        if (r != row) {
            endRow();
            row = r;
            first = c;
        }
        last = c;
    });
    // No further cell follows to close the last row, so it is done here.
    endRow();
    return changed;
}

// Draws the lines first and the translucent cells over them. gridPixels() samples this very order,
// and changedCells() replaces colours on the strength of it, so the two must be changed together.
// The caller has made sure that rows and columns are above 0.
void MotionPage::drawGrid(QPainter &p, QSize size, const RubberWidget::Mask &mask) const
{
    const int width = size.width();
    const int height = size.height();
    const float cellW = float(quint32(width)) / float(m_grid.columns);
    const float cellH = float(quint32(height)) / float(m_grid.rows);
    QVarLengthArray<QLine, 128> lines;
    // One line at the left edge of each column and, below, one at the top of each row; the right
    // and bottom borders get none.
    for (int i = 0; i < m_grid.columns && m_top <= height; ++i) {
        const int x = int(float(i) * cellW);
        lines.append(QLine(x, m_top, x, height));
    }
    for (int j = 0; j < m_grid.rows && m_left <= width; ++j) {
        const int y = int(float(j) * cellH);
        lines.append(QLine(m_left, y, width, y));
    }
    if (!lines.isEmpty()) {
        p.setPen(QPen(QColor::fromRgba(LineColour), 1.0));
        p.drawLines(lines.constData(), int(lines.size()));
    }
    // The cells' rectangles never overlap: filling each once paints their
    // union, and a cell's pixels depend on its own state alone.
    QVarLengthArray<QRect, 256> cellRects;
    const int cells = qMin(m_grid.cells(), RubberWidget::MaxCells);
    for (int cell = 0; cell < cells; ++cell) {
        if ((mask[size_t(cell / 8)] >> (cell % 8)) & 1)
            cellRects.append(cellRect(cell / m_grid.columns, cell % m_grid.columns, size));
    }
    if (!cellRects.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(CellColour));
        p.drawRects(cellRects.constData(), int(cellRects.size()));
    }
}

// Turns each cell that differs into a request to swap colours inside its rectangle. The two arrays
// run in parallel: ground goes with cell, and line with cell on line. That suits only masks of the
// same grid and size, which drawZoneGrid() checks before it calls.
QList<PreviewOverlay::Recolour> MotionPage::changedCells(const RubberWidget::Mask &before,
                                                          const RubberWidget::Mask &after,
                                                          QSize size) const
{
    const GridPixels &g = gridPixels();
    const std::array<QRgb, 2> clear{g.ground, g.line};
    const std::array<QRgb, 2> set{g.cell, g.cellOnLine};
    QList<PreviewOverlay::Recolour> parts;
    const int cells = qMin(m_grid.cells(), RubberWidget::MaxCells);
    forEachChangedCell(before, after, cells, [&](int cell) {
        const QRect rect = cellRect(cell / m_grid.columns, cell % m_grid.columns, size);
        if (after[size_t(cell / 8)] >> (cell % 8) & 1)
            parts.append({rect, clear, set});
        else
            parts.append({rect, set, clear});
    });
    return parts;
}

// Outlines each present rectangle with its number, red when selected and blue otherwise. What it
// reads, the area bytes and m_selected, also makes up the overlay key in drawZoneGrid().
void MotionPage::drawAreas(QPainter &p) const
{
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    p.setFont(font);
    // drawText() places the baseline, so the ascent is added to bring the number inside the
    // rectangle's top left corner.
    const int ascent = QFontMetrics(font).ascent();
    const int present = presentMask();
    for (int i = 0; i < 4; ++i) {
        if (!(present >> i & 1))
            continue;
        const QRect rect = areaRect(i);
        p.setPen(QPen(QColor::fromRgba(m_selected[size_t(i)] ? 0xFFFF0000 : 0xFF0000FF), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect);
        p.setPen(QColor::fromRgba(0xFFFF0000));
        p.drawText(rect.topLeft() + QPoint(0, ascent), QString::number(i + 1) + QLatin1Char(' '));
    }
}

// Draws the zone over one picture. Most of it comes from m_overlay, which is given a key of its
// contents and a function that draws them; an unchanged key lets the finished overlay be used
// again. Cell grids and areas have a branch each, sharing the overlay.
void MotionPage::drawZoneGrid(QPainter *painter, int width, int height)
{
    const QSize size(width, height);
    if (size.isEmpty())
        return;
    // The key of what the overlay shows is built on the stack: building
    // it on the heap and saving the painter's state a second time cost
    // about 12 us a picture in the running preview, a third of what the
    // blend of the four areas' outlines costs.
    QVarLengthArray<char, 256> key;
    // Whatever drawGrid() or drawAreas() reads from the page has to go into this key, or a change
    // of it would leave the old overlay on show.
    const auto append = [&key](const void *data, qsizetype bytes) {
        key.append(static_cast<const char *>(data), bytes);
    };
    if (!m_grid.areas()) {
        if (m_grid.rows <= 0 || m_grid.columns <= 0)
            return;
        // The grid is drawn once into the overlay and the overlay over each
        // picture; cells changed since are recoloured alone.
        const GridKey grid{width, height, m_grid.rows, m_grid.columns, m_left, m_top};
        const RubberWidget::Mask &mask = m_zone->zoneMask;
        const int numbers[] = {width, height, m_grid.rows, m_grid.columns, m_left, m_top};
        // The leading word keeps the keys of a grid and of areas apart, as both share one overlay.
        append("grid", 4);
        append(numbers, qsizetype(sizeof numbers));
        append(mask.data(), qsizetype(mask.size()));
        const QByteArrayView shown(key.constData(), key.size());
        // Recolouring needs an overlay that already holds this very grid, so that only cells can
        // differ. With another size or shape it is left out, and the new key has drawGrid() draw
        // everything.
        if (grid == m_overlayGrid && mask != m_overlayMask)
            m_overlay.recolour(size, changedCells(m_overlayMask, mask, size), shown.toByteArray());
        // Noted only after the comparison above, as the state the overlay now shows. The area
        // branch resets the grid, so that a later return to cells does not recolour an overlay
        // holding rectangles.
        m_overlayGrid = grid;
        m_overlayMask = mask;
        m_overlay.paint(*painter, size, shown,
                        [this, size, &mask](QPainter &p) { drawGrid(p, size, mask); });
        return;
    }
    // The areas, like the grid, are drawn into the overlay until they or
    // their selection change; only the rubber band is drawn every time.
    m_overlayGrid = GridKey{};
    const QByteArray *record = recordOf(channelOfRow(m_shownRow));
    // The bytes added below are limited to what the record really holds, so a short record is not
    // read past its end.
    append("areas", 5);
    if (record && record->size() > AreasAt)
        append(record->constData() + AreasAt,
               qMin(qsizetype(sizeof(MotionAreas)), record->size() - AreasAt));
    // The selection sets the outline's colour and so belongs in the key.
    for (bool selected : m_selected)
        key.append(char(selected));
    m_overlay.paint(*painter, size, QByteArrayView(key.constData(), key.size()),
                    [this](QPainter &p) { drawAreas(p); });
    // The band changes with each move and would make the overlay new every time, so it goes
    // straight onto the painter.
    if (m_dragging) {
        painter->setPen(QPen(QColor::fromRgba(0xFF0000FF), 1.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(qMin(m_press.x(), m_current.x()), qMin(m_press.y(), m_current.y()),
                          qAbs(m_press.x() - m_current.x()), qAbs(m_press.y() - m_current.y()));
    }
}

// --- the preview ------------------------------------------------------------

void MotionPage::doPreview()
{
    // Does nothing while a preview runs, without a session or with a hidden editor, so callers may
    // ask at any time.
    if (m_preview.running() || !session() || m_zone->isHidden())
        return;
    // Without a shown channel the preview falls back to channel 0.
    const int channel = qMax(channelOfRow(m_shownRow), 0);
    const RemoteDeviceInfo *info = deviceInfo();
    const bool plain = deviceType() != 3 && (!info || info->hybridNibble() == 0);
    if (!m_preview.start(session(), info,
                         PagePreview::forChannel(channel, channelStates(), plain, this), m_zone))
        return;
    // Registered only after a successful start. The page is passed as the user pointer that
    // drawCallback() turns back.
    m_preview.registerDraw(&drawCallback, this, m_zone);
}

void MotionPage::startPreview()
{
    if (!m_preview.running())
        doPreview();
}

void MotionPage::stopPreview()
{
    if (!m_preview.running())
        return;
    m_preview.stop();
}
