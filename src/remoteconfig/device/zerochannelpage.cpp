/*
 * Edits the zero-channel record and draws its split screen as a grid of cells, each with a channel
 * list. initPage builds the cells and the grid; until then the picture methods return without
 * effect. showRecord turns record bytes into list positions and finishRecord turns them back,
 * skipping lists without a choice. The split mode and the view page decide which cells are in the
 * grid: clearPicture empties it, then layOut fills it again. The frame rate decides which bit
 * rates are offered, so it has to be set before the bit rate.
 */
#include "zerochannelpage.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>
#include <cstring>

namespace {

constexpr int RecordSize = int(sizeof(ZeroChannelParam));

ComboBox *list(const char *name)
{
    return RemoteConfig::formCombo(name, 135);
}

QLabel *formLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFixedSize(100, 23);
    return label;
}

quint8 byteOf(const QByteArray &record, size_t offset)
{
    return quint8(record.at(qsizetype(offset)));
}

} // namespace

// The record stores an index into this table, not the rate: index 6 stands for 160. The order of
// the entries is therefore part of the stored format.
const std::array<int, 23> &ZeroChannelPage::bitRates()
{
    static const std::array<int, 23> rates = {32,  48,  64,  80,  96,   128,  160,  192,
                                              224, 256, 320, 384, 448,  512,  768,  1024,
                                              1280, 1536, 1792, 2048, 4096, 6144, 8192};
    return rates;
}

// Both ends are inclusive. Frame rate 3 gives 3 to 13, which is 80 to 512 in bitRates(). Any other
// frame rate gives {0, -1}, a range over which the loop in fillBitRates runs zero times.
std::pair<int, int> ZeroChannelPage::bitRateRange(int frameRate)
{
    static constexpr std::pair<int, int> ranges[] = {{0, 6},  {2, 10}, {3, 13},
                                                     {5, 13}, {6, 13}, {6, 13}};
    if (frameRate < 1 || frameRate > 6)
        return {0, -1};
    return ranges[frameRate - 1];
}

// Modes 2 and 3 have one large cell and a border of small ones: 1 + 5 = 6 on a side of 3, and 1 +
// 7 = 8 on a side of 4. An unknown mode counts as 2*2 here and in gridSize, so the two tables have
// to stay in step.
int ZeroChannelPage::cellsPerPage(int splitMode)
{
    static constexpr int cells[] = {1, 4, 6, 8, 9, 16};
    return splitMode >= 0 && splitMode <= 5 ? cells[splitMode] : 4;
}

int ZeroChannelPage::gridSize(int splitMode)
{
    static constexpr int sides[] = {1, 2, 3, 4, 3, 4};
    return splitMode >= 0 && splitMode <= 5 ? sides[splitMode] : 2;
}

ZeroChannelPage::ZeroChannelPage(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_ZERO_CHANNEL,
                  .size = RecordSize,
                  .form = Exchange::Buffer,
                  .condition = Exchange::NoCondition},
                 parent),
      m_enable(new GroupBox(this)), m_mode(list("mode")), m_bitRate(list("bitRate")),
      m_frameRate(list("frameRate")), m_split(list("split")), m_switch(list("switchTime")),
      m_picture(new QFrame), m_grid(nullptr),
      m_previous(new QPushButton(QStringLiteral("Previous"))),
      m_next(new QPushButton(QStringLiteral("Next")))
{
    infoLabel()->setText(languageText(398));
    m_enable->setObjectName(QStringLiteral("enableBox"));
    m_enable->setTitle(languageText(1494));
    m_enable->setCheckable(true);

    auto *page = infoColumn(15);
    page->addWidget(m_enable);
    page->addStretch();

    auto *streamGroup = new QGroupBox(QStringLiteral("Zero-channel Param"));
    auto *streamForm = new QFormLayout(streamGroup);
    streamForm->setContentsMargins(8, 8, 8, 8);
    streamForm->addRow(formLabel(languageText(233)), m_mode);
    streamForm->addRow(formLabel(languageText(707)), m_bitRate);
    streamForm->addRow(formLabel(languageText(706)), m_frameRate);
    auto *splitGroup = new QGroupBox(QStringLiteral("Splite Screen Param"));
    auto *splitForm = new QFormLayout(splitGroup);
    splitForm->setContentsMargins(8, 8, 8, 8);
    splitForm->addRow(formLabel(languageText(399)), m_split);
    splitForm->addRow(formLabel(languageText(400)), m_switch);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(streamGroup);
    left->addSpacing(6);
    left->addWidget(splitGroup);
    left->addStretch();

    m_picture->setObjectName(QStringLiteral("splitPicture"));
    m_picture->setFixedSize(400, 300);
    m_picture->setStyleSheet(QStringLiteral("#splitPicture { background: black; }"));
    m_previous->setObjectName(QStringLiteral("previousView"));
    m_next->setObjectName(QStringLiteral("nextView"));
    m_previous->setFixedSize(120, 25);
    m_next->setFixedSize(120, 25);
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(20);
    buttons->addWidget(m_previous);
    buttons->addSpacing(16);
    buttons->addWidget(m_next);
    buttons->addSpacing(20);
    buttons->addStretch();
    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_picture, 1);
    right->addSpacing(6);
    right->addLayout(buttons);
    right->addStretch();

    // The group boxes, the picture and the buttons were created without a parent. Adding both
    // columns to the layout installed on m_enable makes them its children, so they are destroyed
    // with it and are disabled when it is unchecked.
    auto *inside = new QHBoxLayout(m_enable);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(0);
    inside->addSpacing(6);
    inside->addLayout(left);
    inside->addSpacing(6);
    inside->addLayout(right, 1);
    inside->addStretch(1);

    // The position is the stored split mode and the index into cellsPerPage and gridSize. layOut
    // also relies on 1*5 and 1*7 being positions 2 and 3.
    m_split->addItems({"1*1", "2*2", "1*5", "1*7", "3*3", "4*4"});
    m_split->setCurrentIndex(1);
    m_switch->addItems({"No switch", "5s", "10s", "20s", "60s", "120s", "300s"});
    m_switch->setCurrentIndex(0);
    // Connected after the two lists above are filled, so filling them does not call the slot while
    // the cells do not exist yet.
    connect(m_split, &QComboBox::currentIndexChanged, this,
            &ZeroChannelPage::onChangedSpliteScreen);
    connect(m_frameRate, &QComboBox::currentIndexChanged, this, &ZeroChannelPage::onChangedFPS);
    connect(m_previous, &QPushButton::clicked, this, &ZeroChannelPage::onPreviousPage);
    connect(m_next, &QPushButton::clicked, this, &ZeroChannelPage::onNextPage);
}

void ZeroChannelPage::initPage()
{
    if (!deviceInfo())
        return;
    m_channels = deviceInfo()->channelCount();
    // Entry 0 means no channel, and entry c means channel c, which the record stores as c - 1.
    QStringList channels{QStringLiteral("X")};
    for (int c = 1; c <= m_channels; ++c)
        channels << QString::number(c);
    for (int i = 0; i < Cells; ++i) {
        auto *cell = new QFrame(m_picture);
        cell->setObjectName(QStringLiteral("cell%1").arg(i + 1));
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The selector names this one frame, so the grey background does not spread to the label
        // and the list inside it.
        cell->setStyleSheet(QStringLiteral("#cell%1 { background: rgb(100, 100, 100); }")
                                .arg(i + 1));
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(2, 2, 2, 2);
        v->setSpacing(2);
        auto *number = new QLabel(QString::number(i + 1), cell);
        number->setAlignment(Qt::AlignCenter);
        auto *box = new ComboBox(cell);
        box->setObjectName(QStringLiteral("cellChannel%1").arg(i + 1));
        box->setFixedSize(80, 23);
        box->addItems(channels);
        box->setCurrentIndex(0);
        v->addWidget(number, 1);
        v->addWidget(box, 1, Qt::AlignHCenter | Qt::AlignTop);
        cell->hide();
        m_cells[size_t(i)] = cell;
        m_cellLists[size_t(i)] = box;
        connect(box, &QComboBox::currentIndexChanged, this, &ZeroChannelPage::onChangedChlOrder);
    }
    for (int i = 0; i < Fillers; ++i) {
        auto *filler = new QFrame(m_picture);
        filler->setObjectName(QStringLiteral("filler%1").arg(i));
        filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        filler->setStyleSheet(QStringLiteral("#filler%1 { background: rgb(100, 100, 100); }")
                                  .arg(i));
        filler->hide();
        m_fillers[size_t(i)] = filler;
    }
    m_grid = new QGridLayout(m_picture);
    m_grid->setContentsMargins(2, 2, 2, 2);
    m_grid->setSpacing(2);
    // The constructor already selected position 1, so the list will not signal it; the first
    // layout is asked for directly. It needs the cells and m_grid, and passes the check for an
    // unchanged mode because m_currentSplit is still -1.
    onChangedSpliteScreen(1);

    m_mode->clear();
    // The stored mode is the list position, so the same last text is stored as 2 with the short
    // list and as 4 with the long one.
    const bool shortList = deviceInfo()->deviceKind() == 3 || deviceInfo()->deviceKind() == 4;
    if (shortList)
        m_mode->addItems({languageText(238), languageText(239), languageText(1497)});
    else
        m_mode->addItems({languageText(238), languageText(239), languageText(240),
                          languageText(241), languageText(1497)});
    m_mode->setCurrentIndex(0);
    m_frameRate->clear();
    m_frameRate->addItems({"1", "2", "3", "4", "5", "6"});
    m_frameRate->setCurrentIndex(0);
    fillBitRates(0);
}

// Each item carries its table index as data, because its position shifts with the range: at frame
// position 2 the first item is 80 with index 3. Position -1, as signalled when the frame-rate list
// is cleared, leaves the list empty.
void ZeroChannelPage::fillBitRates(int framePosition)
{
    m_bitRate->clear();
    const auto [first, last] = bitRateRange(framePosition + 1);
    for (int i = first; i <= last; ++i)
        m_bitRate->addItem(QString::number(bitRates()[size_t(i)]), i);
    if (m_bitRate->count() > 0)
        m_bitRate->setCurrentIndex(0);
}

void ZeroChannelPage::onChangedFPS(int position)
{
    fillBitRates(position);
}

// If cell 1 shows channel 3 and the user picks 3 in cell 5, cell 1 goes back to X. That reset
// calls this slot again with position 0, which returns at once, so there is no further recursion.
// X itself may stand in many cells. The slot depends on sender() and does nothing when called
// directly.
void ZeroChannelPage::onChangedChlOrder(int position)
{
    auto *from = qobject_cast<ComboBox *>(sender());
    if (position <= 0 || !from)
        return;
    // One channel in one cell: the first other cell showing it lets go.
    for (ComboBox *other : m_cellLists) {
        if (other && other != from && other->currentIndex() == position) {
            other->setCurrentIndex(0);
            return;
        }
    }
}

void ZeroChannelPage::clearPicture()
{
    if (!m_grid)
        return;
    // takeAt gives up the layout item but not its widget. The item is deleted here, while the
    // widget stays a child of m_picture, hidden until layOut places it again.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->hide();
        delete item;
    }
}

// Expects an empty grid, since it only adds widgets; callers run clearPicture first. The first
// cell is viewPage times the cells per page: page 3 of 3*3 starts at index 27, shows the cells 27
// to 31 and fills the remaining four places with fillers.
void ZeroChannelPage::layOut(int viewPage)
{
    if (!m_grid || m_cells[0] == nullptr)
        return;
    const int n = gridSize(m_currentSplit);
    const int first = viewPage * cellsPerPage(m_currentSplit);
    int filler = 0;
    const auto place = [&](int cell, int row, int column, int rows, int columns) {
        QWidget *w = cell <= Cells - 1 ? static_cast<QWidget *>(m_cells[size_t(cell)])
                     : filler < Fillers   ? static_cast<QWidget *>(m_fillers[size_t(filler++)])
                                          : nullptr;
        if (!w)
            return;
        m_grid->addWidget(w, row, column, rows, columns);
        w->show();
    };
    if (m_currentSplit == 2 || m_currentSplit == 3) {
        // One large cell in the corner, the others along the last row and
        // column.
        place(first, 0, 0, n - 1, n - 1);
        // The border is walked row by row. For 1*5 the large cell covers rows and columns 0 and 1,
        // and the next five cells go to (0,2), (1,2), (2,0), (2,1) and (2,2), given as row and
        // column.
        int k = 1;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                if (r != n - 1 && c != n - 1)
                    continue;
                place(first + k, r, c, 1, 1);
                ++k;
            }
        }
    } else {
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c)
                place(first + r * n + c, r, c, 1, 1);
        }
    }
    m_viewPage = viewPage;
}

// A list without a choice signals -1, which leaves the picture as it is. A new mode starts again
// at view page 0, because the old page number would point at other cells once the page size
// changes.
void ZeroChannelPage::onChangedSpliteScreen(int mode)
{
    if (mode < 0 || mode > 5 || (mode == m_currentSplit && m_grid && m_grid->count() > 0))
        return;
    m_currentSplit = mode;
    clearPicture();
    layOut(0);
}

void ZeroChannelPage::onPreviousPage()
{
    if (m_viewPage <= 0)
        return;
    clearPicture();
    layOut(m_viewPage - 1);
}

// Goes on only if the next page would start at an existing cell. With 4*4, page 0 gives 16 and
// moves on, page 1 gives 32 and stops; with 3*3 the last page is 3, since 4 * 9 = 36.
void ZeroChannelPage::onNextPage()
{
    if ((m_viewPage + 1) * cellsPerPage(m_currentSplit) >= Cells)
        return;
    clearPicture();
    layOut(m_viewPage + 1);
}

// The point holds the column as x and the row as y. A large cell reports its top left corner, and
// a cell on another view page is not in the grid and gives (-1, -1).
QPoint ZeroChannelPage::cellPosition(int cell) const
{
    if (!m_grid || cell < 0 || cell >= Cells)
        return {-1, -1};
    const int index = m_grid->indexOf(m_cells[size_t(cell)]);
    if (index < 0)
        return {-1, -1};
    int row = 0, column = 0, rows = 0, columns = 0;
    m_grid->getItemPosition(index, &row, &column, &rows, &columns);
    return {column, row};
}

void ZeroChannelPage::showRecord()
{
    const QByteArray &r = record();
    // A value beyond a list leaves it without a choice; Save then keeps
    // the byte as the device sent it.
    const auto choose = [](QComboBox *box, int index) {
        box->setCurrentIndex(index < box->count() ? index : -1);
    };
    choose(m_mode, byteOf(r, offsetof(ZeroChannelParam, mode)));
    const int frameRate = byteOf(r, offsetof(ZeroChannelParam, frame_rate));
    if (frameRate >= 1 && frameRate <= 6) {
        m_frameRate->setCurrentIndex(frameRate - 1);
        // Needed besides setCurrentIndex, which emits nothing when the position stays the same.
        // The list must match this frame rate before the stored bit-rate index is looked up below.
        fillBitRates(frameRate - 1);
    } else {
        // No list of bit rates belongs to such a frame rate: none is
        // offered, and the stored index stays.
        const QSignalBlocker quiet(m_frameRate);
        m_frameRate->setCurrentIndex(-1);
        m_bitRate->clear();
    }
    m_enable->setChecked(byteOf(r, offsetof(ZeroChannelParam, enable)) == 1);
    const int bitRate = m_bitRate->findData(byteOf(r, offsetof(ZeroChannelParam, bit_rate_index)));
    // An index outside the range of this frame rate is not in the list, and the first entry is
    // selected instead.
    if (m_bitRate->count() > 0)
        m_bitRate->setCurrentIndex(bitRate >= 0 ? bitRate : 0);
    // A changed position emits the signal that lays out the picture again, from view page 0.
    choose(m_split, byteOf(r, offsetof(ZeroChannelParam, split_mode)));
    choose(m_switch, byteOf(r, offsetof(ZeroChannelParam, switch_time)));
    for (int i = 0; i < Cells; ++i) {
        ComboBox *box = m_cellLists[size_t(i)];
        if (!box)
            continue;
        const int channel = byteOf(r, offsetof(ZeroChannelParam, channel_order) + size_t(i));
        // Without the blocker, onChangedChlOrder would reset other cells to X while the record is
        // still being loaded.
        const QSignalBlocker quiet(box);
        if (channel == DODIV_ZERO_CHANNEL_NONE)
            box->setCurrentIndex(0);
        else
            box->setCurrentIndex(channel < m_channels ? channel + 1 : -1);
    }
}

// Reverses showRecord: frame position 2 is written as 3, and cell entry 5 as channel 4. The bit
// rate is taken from the item data, since its position depends on the frame rate. A list at -1
// writes nothing, so the byte already in the record stays.
void ZeroChannelPage::finishRecord(QByteArray *out) const
{
    const auto put = [out](size_t offset, int value) {
        (*out)[qsizetype(offset)] = char(quint8(value));
    };
    if (m_mode->currentIndex() >= 0)
        put(offsetof(ZeroChannelParam, mode), m_mode->currentIndex());
    if (m_frameRate->currentIndex() >= 0)
        put(offsetof(ZeroChannelParam, frame_rate), m_frameRate->currentIndex() + 1);
    put(offsetof(ZeroChannelParam, enable), m_enable->isChecked() ? 1 : 0);
    if (m_bitRate->currentIndex() >= 0)
        put(offsetof(ZeroChannelParam, bit_rate_index), m_bitRate->currentData().toInt());
    if (m_split->currentIndex() >= 0)
        put(offsetof(ZeroChannelParam, split_mode), m_split->currentIndex());
    if (m_switch->currentIndex() >= 0)
        put(offsetof(ZeroChannelParam, switch_time), m_switch->currentIndex());
    for (int i = 0; i < Cells; ++i) {
        const ComboBox *box = m_cellLists[size_t(i)];
        if (!box || box->currentIndex() < 0)
            continue;
        put(offsetof(ZeroChannelParam, channel_order) + size_t(i),
            box->currentIndex() == 0 ? DODIV_ZERO_CHANNEL_NONE : box->currentIndex() - 1);
    }
}

int ZeroChannelPage::getDefaultParam()
{
    if (!session())
        return 1;
    QByteArray defaults(RecordSize, '\0');
    // The buffer starts with its own size as a little-endian 32-bit number, set before the request
    // is made.
    qToLittleEndian(qint32(RecordSize), defaults.data());
    const int result =
        RemoteConfig::readHeadInto(session(), DODIV_PARAM_ZERO_CHANNEL, &defaults, true);
    if (result != 0)
        return result;
    // Reached only after a successful read; on failure the code is returned and the page keeps its
    // values.
    adoptRecord(defaults);
    reportDefaultsLoaded();
    return 0;
}

// The client's device list is touched only once the save has succeeded. The count moves only when
// the switch differs from the device's flag: turning it on takes 16 channels to 17, and saving
// again leaves 17. Turning it off takes one away but never goes below 0. A session with no device
// in the list still returns 0.
int ZeroChannelPage::setParam()
{
    const int result = RecordPage::setParam();
    if (result != 0)
        return result;
    // The zero channel is the device's last channel in the client's list.
    LUDevicesModel *devices = Service::getDevicesModel();
    LUDevice *device = devices ? devices->deviceBySession(session()) : nullptr;
    const bool on = m_enable->isChecked();
    if (device && (device->zeroChannel != 0) != on) {
        device->zeroChannel = on ? 1 : 0;
        if (on)
            ++device->ChannelNum;
        else if (device->ChannelNum > 0)
            --device->ChannelNum;
        device->saveChannelNum();
    }
    return 0;
}
