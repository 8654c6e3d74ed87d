/*
 * Reads a device's image settings into records, shows one record at a time in the page's widgets
 * and writes the edited values back. getParam and getDefaultParam fill either m_records or
 * m_single, as form() decides; showFields loads the widgets and storeFields brings them back
 * before setParam writes. m_currentRow names the channel whose values the widgets hold, so edits
 * are stored under it before another row is shown. Some selectors and the two flips write at once,
 * and m_remembered tells a user's choice from a value being loaded. initPage has to fill the lists
 * before a query, because loading picks rows by list length.
 */
#include "imagecontrol.h"

#include "device/channelstates.h"
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/rubberwidget.h"
#include "remoteconfig/framework/slider.h"

#include "core/languagetable.h"
#include "device/deviceblocks.h"
#include "device/devicefacade.h"
#include "widgets/model_msghelper.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int ImagePageIndex = 35;
constexpr int IrisBit = 1;                 // of the information's byte 416

// The row number itself is what the record's shutter field holds, so the order is part of the
// device format: "1/50" is row 5 and is stored as 5. Inserting or sorting entries would change the
// meaning of stored values.
const char *const Shutters[ImageControl::ShutterRows] = {
    "1/5",   "1/8",   "1/15",  "1/25",  "1/30",   "1/50",   "1/60",   "1/100",  "1/120",
    "1/150", "1/180", "1/200", "1/240", "1/250",  "1/300",  "1/360",  "1/480",  "1/500",
    "1/600", "1/700", "1/1000", "1/1500", "1/2500", "1/5000", "1/10000", "1/12000", "1/20000"};

// Ends on row 0. Clearing and refilling emits currentIndexChanged, so the connected handlers run
// during a fill unless the caller blocks the box's signals.
void fill(QComboBox *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(0);
}

// A selector row stored only when the selector has a row: a value the list
// does not hold goes back as read.
template <typename T> void storeRow(T &field, const QComboBox *box)
{
    if (box->currentIndex() >= 0)
        field = T(box->currentIndex());
}

} // namespace

// Creates the controls first, then lays them out, then connects them. buildWidgets needs the
// m_immediate entries to exist, and the connections need the sliders that buildWidgets makes.
ImageControl::ImageControl(QWidget *parent)
    : ParamDlg(parent), m_channel(new QComboBox), m_mode(new ComboBox),
      m_delay(new Slider(Qt::Horizontal)), m_delayValue(new QLabel(QStringLiteral("1"))),
      m_lensFlip(new CheckBox), m_angleFlip(new CheckBox), m_angleLabel(new QLabel),
      m_check2157(new CheckBox), m_choice1804(new ComboBox), m_choice1805(new ComboBox),
      m_choice1809(new ComboBox), m_wb(new ComboBox), m_choice1811(new ComboBox),
      m_shutter(new ComboBox), m_defogLabel(new QLabel), m_iris(new ComboBox),
      m_irisLabel(new QLabel(QStringLiteral("Auto Iris"))), m_area(new RubberWidget(nullptr, 15, 12))
{
    // -1 means that no row has been seen yet. The first row reported for a selector, normally row
    // 0 from initPage's fill, is then remembered without a write to the device.
    m_remembered.fill(-1);
    m_picker = new ChannelPicker(m_channel, this);
    m_preview.setPageIndex(ImagePageIndex);
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(1822));
    m_immediate[Noise3D] = new ComboBox;
    m_immediate[Wdr] = new ComboBox;
    // The same widget under two names: m_wb and this entry must stay one box, since showFields
    // uses the first and buildWidgets sizes both.
    m_immediate[WhiteBalance] = m_wb;
    m_immediate[Defog] = new ComboBox;
    m_immediate[Angle] = new ComboBox;
    buildWidgets();

    connect(m_channel, &QComboBox::currentIndexChanged, this, &ImageControl::OnChannelComboxChange);
    connect(this, &ImageControl::previewRequest, this, &ImageControl::doPreview);
    connect(m_delay, &QSlider::valueChanged, m_delayValue,
            [this](int v) { m_delayValue->setText(QString::number(v)); });
    for (OptionalRow &o : m_optional) {
        // The label pointer is copied into the lambda. As the label is also the connection's
        // context object, the connection ends when the label is destroyed.
        QLabel *value = o.value;
        connect(o.slider, &QSlider::valueChanged, value,
                [value](int v) { value->setText(QString::number(v)); });
    }
    // clicked is emitted for a user's click but not for setChecked, so loading a record into the
    // flips causes no write and they need no remembered value.
    connect(m_lensFlip, &QCheckBox::clicked, this, &ImageControl::doLensFlipClicked);
    connect(m_angleFlip, &QCheckBox::clicked, this, &ImageControl::doAngleFlipClicked);
    connect(m_immediate[Noise3D], &QComboBox::currentIndexChanged, this,
            &ImageControl::On3DNoiseComChanged);
    connect(m_immediate[Wdr], &QComboBox::currentIndexChanged, this, &ImageControl::OnWDRComChanged);
    connect(m_wb, &QComboBox::currentIndexChanged, this, &ImageControl::OnWBComChanged);
    connect(m_immediate[Angle], &QComboBox::currentIndexChanged, this,
            &ImageControl::OnAngleTradChanged);
    connect(m_immediate[Defog], &QComboBox::currentIndexChanged, this,
            &ImageControl::OnDefogModeChanged);
    // OnIrisChanged has an empty body, so a new iris choice stays in the widget until the next
    // store and Save.
    connect(m_iris, &QComboBox::currentIndexChanged, this, &ImageControl::OnIrisChanged);
}

ImageControl::~ImageControl() = default;

// Appends one line to the control column and returns it, so that the caller can keep it as the
// anchor for an optional row. A textId of 0 leaves out the label, as for m_check2157, which
// carries its own text.
QWidget *ImageControl::addRow(int textId, QWidget *control, QWidget *extra)
{
    auto *row = new QWidget;
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);
    if (textId > 0) {
        auto *label = new QLabel(languageText(textId));
        label->setFixedSize(150, 23);
        box->addWidget(label);
        box->addSpacing(5);
    }
    box->addWidget(control);
    if (extra) {
        box->addSpacing(2);
        box->addWidget(extra);
    }
    box->addStretch();
    m_column->addWidget(row);
    return row;
}

// Builds a slider line that stays out of m_column until placeOptional inserts it. The minimum is
// also the start value, so the label passed in has to begin with the same number.
ImageControl::OptionalRow ImageControl::makeOptional(int textId, int minimum, QLabel *valueLabel,
                                                     int gap)
{
    OptionalRow o;
    // The page is the parent from the start, because the row may never enter the layout and would
    // otherwise have no owner.
    o.row = new QWidget(this);
    auto *box = new QHBoxLayout(o.row);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);
    auto *label = new QLabel(languageText(textId));
    label->setFixedSize(150, 23);
    o.slider = new Slider(Qt::Horizontal);
    o.slider->setFixedWidth(100);
    o.slider->setRange(minimum, 255);
    o.slider->setValue(minimum);
    o.value = valueLabel;
    box->addWidget(label);
    box->addSpacing(5);
    box->addWidget(o.slider);
    box->addSpacing(gap);
    box->addWidget(o.value);
    box->addStretch();
    o.row->hide();
    return o;
}

// Lays out the fixed rows in order, makes the optional ones and hides the controls that only some
// devices have. initPage and switchChannel show those again once the device or channel is known.
void ImageControl::buildWidgets()
{
    m_channel->setObjectName(QStringLiteral("specialCombox"));
    m_channel->setFixedSize(135, 23);
    for (ComboBox *box : {m_mode, m_choice1804, m_iris, m_choice1805, m_immediate[Noise3D],
                          m_immediate[Wdr], m_choice1809, m_wb, m_choice1811, m_shutter}) {
        box->setObjectName(QStringLiteral("specialCombox"));
        box->setFixedSize(135, 23);
    }
    m_immediate[Defog]->setFixedSize(135, 23);
    m_immediate[Angle]->setFixedSize(50, 23);
    m_delay->setFixedWidth(100);
    m_delay->setRange(1, 36);
    m_delay->setValue(1);
    m_delayValue->setFixedSize(30, 23);
    m_lensFlip->setText(languageText(1802));
    m_angleFlip->setText(languageText(1803));
    m_check2157->setText(languageText(2157));
    m_angleLabel->setText(languageText(1954));
    m_angleLabel->setFixedSize(60, 23);
    m_defogLabel->setText(languageText(1955));
    m_defogLabel->setFixedSize(150, 23);
    m_irisLabel->setFixedSize(150, 23);
    m_area->setObjectName(QStringLiteral("preview"));
    m_area->setFixedSize(375, 300);
    PagePreview::darkenGround(m_area);

    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(5);
    addRow(1489, m_channel);
    addRow(1800, m_mode);
    addRow(1801, m_delay, m_delayValue);
    {
        auto *flips = new QWidget;
        auto *box = new QHBoxLayout(flips);
        box->setContentsMargins(1, 1, 1, 1);
        box->setSpacing(0);
        for (QWidget *w : {static_cast<QWidget *>(m_lensFlip), static_cast<QWidget *>(m_angleFlip),
                           static_cast<QWidget *>(m_angleLabel)}) {
            box->addWidget(w);
            box->addSpacing(5);
        }
        box->addWidget(m_immediate[Angle]);
        box->addStretch();
        m_column->addWidget(flips);
        // The rotation selector shares its line with the flips, so this whole line counts as its
        // row.
        m_immediateRows[Angle] = flips;
    }
    addRow(0, m_check2157);
    addRow(1804, m_choice1804);
    addRow(1805, m_choice1805);
    m_immediateRows[Noise3D] = addRow(1806, m_immediate[Noise3D]);
    m_immediateRows[Wdr] = addRow(1808, m_immediate[Wdr]);
    addRow(1809, m_choice1809);
    m_immediateRows[WhiteBalance] = addRow(1810, m_wb);
    addRow(1811, m_choice1811);
    addRow(1812, m_shutter);
    {
        auto *row = new QWidget;
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(1, 1, 1, 1);
        box->setSpacing(0);
        box->addWidget(m_defogLabel);
        box->addSpacing(5);
        box->addWidget(m_immediate[Defog]);
        box->addStretch();
        m_column->addWidget(row);
        m_immediateRows[Defog] = row;
    }
    // Stretches are layout items too and count in the positions that indexOf returns: the defog
    // row is 13, this stretch 14 and the iris row 15 while no optional row is placed.
    m_column->addStretch(5);
    {
        m_irisRow = new QWidget;
        auto *box = new QHBoxLayout(m_irisRow);
        box->setContentsMargins(1, 1, 1, 1);
        box->setSpacing(0);
        box->addWidget(m_irisLabel);
        box->addSpacing(5);
        box->addWidget(m_iris);
        box->addStretch();
        m_column->addWidget(m_irisRow);
    }
    m_column->addStretch();

    const auto value = [](const char *first, int width) {
        auto *l = new QLabel(QLatin1String(first));
        l->setFixedSize(width, 23);
        return l;
    };
    m_optional[NoiseLevel] = makeOptional(1807, 1, value("1", 30), 2);
    m_optional[WdrLevel] = makeOptional(1807, 1, value("1", 30), 2);
    m_optional[Red] = makeOptional(1620, 1, value("1", 30), 5);
    m_optional[Green] = makeOptional(1618, 1, value("1", 30), 5);
    m_optional[Blue] = makeOptional(1623, 1, value("1", 30), 5);
    m_optional[DefogStrength] = makeOptional(1807, 0, value("0", 50), 5);

    m_angleLabel->hide();
    m_immediate[Angle]->hide();
    m_check2157->hide();
    m_defogLabel->hide();
    m_immediate[Defog]->hide();
    m_irisLabel->hide();
    m_iris->hide();

    auto *layout = infoColumn(10, 10, 10);
    auto *content = new QHBoxLayout;
    content->setSpacing(0);
    content->addLayout(m_column);
    content->addSpacing(20);
    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(m_area);
    previewColumn->addStretch();
    content->addLayout(previewColumn);
    content->addStretch();
    layout->addLayout(content);
}

// Fills the lists and shows the controls this device has. The row order matters, as row numbers
// are stored in the records. The fills run the selector handlers, which on the first call take row
// 0 as their remembered value.
void ImageControl::initPage()
{
    m_picker->listAll(channelCount());
    fill(m_mode, languageTexts({1813, 1814, 1820, 1821}));
    fill(m_choice1804, languageTexts({1493, 1494}));
    fill(m_iris, languageTexts({1493, 1494}));
    fill(m_choice1805, languageTexts({1815, 1816, 1817}));
    fill(m_immediate[Noise3D], languageTexts({1493, 162, 1818}));
    fill(m_immediate[Wdr], languageTexts({1493, 1494}));
    fill(m_choice1809, languageTexts({1492, 1815, 1816, 1817}));
    fill(m_wb, languageTexts({162, 1818, 1819}));
    fill(m_choice1811, languageTexts({162, 1818}));
    m_shutterTexts.clear();
    for (const char *s : Shutters)
        m_shutterTexts << QLatin1String(s);
    fill(m_shutter, m_shutterTexts);
    fill(m_immediate[Angle], {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                              QStringLiteral("270")});
    fill(m_immediate[Defog], languageTexts({1493, 162, 1818}));
    if (deviceInfo() && deviceInfo()->bit(DevInfo::Flags416, IrisBit)) {
        m_irisLabel->show();
        m_iris->show();
    }
    if (deviceType() == 4 && familyFlag()) {
        m_angleLabel->show();
        m_immediate[Angle]->show();
        m_defogLabel->show();
        m_immediate[Defog]->show();
        {
            // Blocked so that emptying and refilling the box does not reach OnAngleTradChanged,
            // where a change of row can start a write.
            const QSignalBlocker quiet(m_immediate[Angle]);
            m_immediate[Angle]->clear();
            // The item data, not the row, goes into the stored code: 0 or 2, plus 1 when
            // m_check2157 is checked. Row 1 with the box checked gives 3.
            m_immediate[Angle]->addItem(QStringLiteral("0"), 0);
            m_immediate[Angle]->addItem(QStringLiteral("180"), 2);
            m_immediate[Angle]->setCurrentIndex(0);
        }
        {
            const QSignalBlocker quiet(m_mode);
            fill(m_mode, languageTexts({1813, 1814, 1820}));
        }
        m_check2157->show();
    }
}

// Chooses which parameter and which record the queries and setParam use. A nonzero hybrid nibble
// counts as per channel whatever the device type, so this test has to come before the family flag.
ImageControl::Form ImageControl::form() const
{
    if (deviceType() == 3 || (deviceInfo() && deviceInfo()->hybridNibble() != 0))
        return PerChannel;
    return familyFlag() ? SingleFamily : SingleOther;
}

// --- the channels -----------------------------------------------------------

int ImageControl::channelAt(int row) const
{
    return m_picker->channelAt(row);
}

bool ImageControl::supported(int channel) const
{
    return m_picker->selectable(channel);
}

// Gives null for a negative channel or one without a record. The pointer goes stale when the next
// query refills m_records, so it must not be kept.
ImageControlRecord *ImageControl::recordOf(int channel)
{
    return channel >= 0 && size_t(channel) < m_records.size() ? &m_records[size_t(channel)]
                                                              : nullptr;
}

// Lists the channels again after a query and tries to stay on the channel shown before. The old
// row is turned into a channel number before the picker changes its rows. With hybridRules false,
// as for the defaults, a hybrid's analog channels are treated like the others.
void ImageControl::rebuildChannels(bool hybridRules)
{
    const ChannelStates &status = channelStates();
    const bool hybrid = hybridRules && deviceInfo() && deviceInfo()->hybridNibble() == 1;
    const int analog = deviceInfo() ? deviceInfo()->analogChannels() : 0;
    const auto row = [&](int n) {
        const bool capable = status.can(n, ChannelStates::ImageSettable);
        // A hybrid's analog channel is not listed; when it may be set, the
        // row after it is the fallback.
        if (hybrid && n < analog)
            return ChannelPicker::Row{false, capable, capable, {}};
        // A connected channel is listed even if its image cannot be set; the capability is passed
        // along with the row. A channel that is not connected is hidden.
        return status.connected(n) ? ChannelPicker::Row::shown(capable)
                                   : ChannelPicker::Row::hidden();
    };
    // A channel the device sent no record for is neither listed nor chosen.
    m_currentRow = m_picker->rebuild(qMin(channelCount(), int(m_records.size())), row,
                                     m_currentRow < 0 ? 0 : channelAt(m_currentRow),
                                     ChannelPicker::Naming::ip(hybrid ? analog : -1));
}

// --- the device -------------------------------------------------------------

int ImageControl::queryChannels(bool defaults)
{
    // Emptied before the session check, so that a query without a session does not leave the
    // previous records behind.
    m_records.clear();
    if (!session())
        return 1;
    const int result =
        readChannelRecords(session(), DODIV_PARAM_IMAGE_CONTROL, &m_records, defaults);
    // Records beyond the channel count have no channel to show.
    if (m_records.size() > size_t(qMax(channelCount(), 0)))
        m_records.resize(size_t(qMax(channelCount(), 0)));
    return result;
}

// Reads the one record of a device without per-channel records into m_single. Both forms end in
// the same variable, so showing and storing need not know which parameter it came from.
int ImageControl::querySingle(bool defaults)
{
    if (!session())
        return 1;
    std::memset(&m_single, 0, sizeof m_single);
    ParamRead read;
    read.defaults = defaults;
    ImageControlCondition condition{};
    QByteArray delivered;
    ParamData data;
    if (form() == SingleFamily) {
        // Every channel's record comes; the last one is the device's.
        read.paramId = DODIV_PARAM_IMAGE_CONTROL;
        read.elementSize = sizeof(ImageControlRecord);
        const int result = readParam(session(), read, &data);
        if (result != 0)
            return result;
        delivered = data.element(data.count(read.elementSize) - 1, read.elementSize);
    } else {
        // The read holds the address of this local block, which is why condition is declared
        // outside the branches and lives until readParam has returned.
        condition.size = sizeof condition;
        read.paramId = DODIV_PARAM_IMAGE_CONTROL_HEAD;
        read.condition = ParamRead::Block;
        read.block = &condition;
        read.headSize = sizeof(ImageControlRecord);
        const int result = readParam(session(), read, &data);
        if (result != 0)
            return result;
        delivered = data.head;
    }
    // The sizes must match exactly, since copying from a shorter array would read past its end.
    if (delivered.size() == sizeof m_single)
        std::memcpy(&m_single, delivered.constData(), sizeof m_single);
    return 0;
}

// Common end of a successful query. m_loaded opens the way for setParam, the signal starts the
// preview through doPreview, and enabling the page undoes what an earlier failed query did.
void ImageControl::finishQuery()
{
    m_loaded = true;
    setPageReady();
    emit previewRequest();
    setEnabled(true);
}

// Reads the current settings and shows them. On failure the error code is returned, the page is
// disabled and m_loaded is cleared, so that setParam refuses to write.
int ImageControl::getParam()
{
    const bool perChannel = form() == PerChannel;
    const int result = perChannel ? queryChannels(false) : querySingle(false);
    if (result != 0) {
        m_loaded = false;
        setEnabled(false);
        return result;
    }
    if (perChannel) {
        rebuildChannels(true);
        // Nothing is stored here: the widgets still hold the values from before the query and
        // would overwrite the record just read.
        switchChannel(m_currentRow, false, true);
    } else {
        syncSingleRecord(false, true);
    }
    finishQuery();
    return 0;
}

// Loads the defaults into the records and widgets without writing them to the device; they go out
// with the next Save, because finishQuery marks the page as loaded.
int ImageControl::getDefaultParam()
{
    // A single-form device reads the defaults of its own form.
    const bool perChannel = form() == PerChannel;
    const int result = perChannel ? queryChannels(true) : querySingle(true);
    if (result != 0) {
        m_loaded = false;
        setEnabled(false);
        return result;
    }
    if (perChannel) {
        rebuildChannels(false);
        switchChannel(m_currentRow, false, true);
    } else {
        syncSingleRecord(false, true);
    }
    finishQuery();
    reportDefaultsLoaded();
    return 0;
}

// Brings the widgets into the shown record, then writes. On per-channel devices the whole list is
// sent, including edits made on channels visited earlier. Returns 1 when there is nothing to
// write, else the result of the write.
int ImageControl::setParam()
{
    // Nothing read, nothing to write: the records would be zeroes.
    if (!deviceInfo() || !session() || !m_loaded)
        return 1;
    if (form() == PerChannel) {
        if (m_records.empty())
            return 1;
        switchChannel(m_currentRow, true, true);
        return writeChannelRecords(session(), DODIV_PARAM_IMAGE_CONTROL, m_records);
    }
    syncSingleRecord(true, true);
    // fromRawData makes no copy: the array points into m_single, which has to stay unchanged until
    // writeParam returns.
    const QByteArray single =
        QByteArray::fromRawData(reinterpret_cast<const char *>(&m_single), sizeof m_single);
    // The second family's single record is an element; the other form's the head.
    return form() == SingleFamily
               ? writeParam(session(), DODIV_PARAM_IMAGE_CONTROL, {}, single, 1)
               : writeParam(session(), DODIV_PARAM_IMAGE_CONTROL_HEAD, single);
}

// --- loading and storing ----------------------------------------------------

void ImageControl::storeFields(ImageControlRecord &r) const
{
    // Copies the widgets into a record, all but the rotation: angle_trad is a plain row per
    // channel but a combined code in the single record, so the callers store it themselves.
    storeRow(r.mode, m_mode);
    r.delay_time = quint8(m_delay->value());
    // The flips are stored as 0 or 1. When loading, just the value 1 checks the box, so another
    // value read from the device is stored as 0.
    r.lens_flip = m_lensFlip->isChecked() ? 1 : 0;
    r.angle_flip = m_angleFlip->isChecked() ? 1 : 0;
    storeRow(r.choice1804, m_choice1804);
    storeRow(r.choice1805, m_choice1805);
    storeRow(r.noise3d_mode, m_immediate[Noise3D]);
    r.noise3d_level = quint8(m_optional[NoiseLevel].slider->value());
    storeRow(r.wdr_mode, m_immediate[Wdr]);
    r.wdr_level = quint8(m_optional[WdrLevel].slider->value());
    storeRow(r.choice1809, m_choice1809);
    storeRow(r.wb_mode, m_wb);
    storeRow(r.choice1811, m_choice1811);
    storeRow(r.shutter, m_shutter);
    r.red_level = quint8(m_optional[Red].slider->value());
    r.green_level = quint8(m_optional[Green].slider->value());
    r.blue_level = quint8(m_optional[Blue].slider->value());
    storeRow(r.defog_mode, m_immediate[Defog]);
    r.defog_strength = quint8(m_optional[DefogStrength].slider->value());
    storeRow(r.iris, m_iris);
}

// Loads a record into the widgets, except for the rotation and defog selectors, which the callers
// set afterwards. angleRow is the row the caller is about to select, needed here so that it is
// remembered first.
void ImageControl::showFields(const ImageControlRecord &r, int angleRow)
{
    // Loading never writes: the immediate selectors find their new rows
    // already remembered.
    m_remembered[Noise3D] = r.noise3d_mode;
    m_remembered[Wdr] = r.wdr_mode;
    m_remembered[WhiteBalance] = r.wb_mode;
    m_remembered[Defog] = r.defog_mode;
    m_remembered[Angle] = angleRow;
    // A value beyond the list selects nothing. With the three-row list a mode of 3 gives row -1,
    // and storeRow later leaves the 3 in the record.
    m_mode->setCurrentIndex(r.mode < m_mode->count() ? r.mode : -1);
    // The slider keeps values within its range of 1 to 36, so a delay of 0 appears as 1 and is
    // stored as 1.
    m_delay->setValue(r.delay_time);
    m_lensFlip->setChecked(r.lens_flip == 1);
    m_angleFlip->setChecked(r.angle_flip == 1);
    const auto set = [](QComboBox *box, int row) {
        box->setCurrentIndex(row >= 0 && row < box->count() ? row : -1);
    };
    set(m_choice1804, r.choice1804);
    set(m_choice1805, r.choice1805);
    set(m_immediate[Noise3D], r.noise3d_mode);
    m_optional[NoiseLevel].slider->setValue(r.noise3d_level);
    set(m_immediate[Wdr], r.wdr_mode);
    m_optional[WdrLevel].slider->setValue(r.wdr_level);
    set(m_choice1809, r.choice1809);
    set(m_wb, r.wb_mode);
    set(m_choice1811, r.choice1811);
    set(m_iris, r.iris);
    set(m_shutter, r.shutter);
    m_optional[Red].slider->setValue(r.red_level);
    m_optional[Green].slider->setValue(r.green_level);
    m_optional[Blue].slider->setValue(r.blue_level);
}

// Stores the widgets under the old row, then shows the new one; m_currentRow has to change last
// for this to work. Passing the current row with both flags, as setParam does, saves the edits and
// reloads them. A negative row does nothing.
void ImageControl::switchChannel(int row, bool store, bool show)
{
    if (row < 0)
        return;
    if (store && m_currentRow >= 0) {
        if (ImageControlRecord *r = recordOf(channelAt(m_currentRow))) {
            storeFields(*r);
            storeRow(r->angle_trad, m_immediate[Angle]);
        }
    }
    if (show) {
        const int n = channelAt(row);
        if (const ImageControlRecord *found = recordOf(n)) {
            // A copy, so that a store into m_records set off by a handler during loading cannot
            // alter the values still to be shown.
            const ImageControlRecord r = *found;
            // The rotation and defog controls and the shorter mode list follow the protocol of the
            // channel, so they are decided again at each switch. The mode list must be refilled
            // before showFields, which checks the mode against its length.
            const bool kind2 =
                deviceType() != 4 && channelStates().protocol(n) == 2;
            m_angleLabel->setVisible(kind2);
            m_immediate[Angle]->setVisible(kind2);
            m_defogLabel->setVisible(kind2);
            m_immediate[Defog]->setVisible(kind2);
            {
                const QSignalBlocker quiet(m_mode);
                fill(m_mode, kind2 ? languageTexts({1813, 1814, 1820})
                                   : languageTexts({1813, 1814, 1820, 1821}));
            }
            {
                const QSignalBlocker quiet(m_shutter);
                fill(m_shutter, m_shutterTexts);
            }
            showFields(r, r.angle_trad);
            const auto set = [](QComboBox *box, int at) {
                box->setCurrentIndex(at >= 0 && at < box->count() ? at : -1);
            };
            set(m_immediate[Angle], r.angle_trad);
            set(m_immediate[Defog], r.defog_mode);
            m_optional[DefogStrength].slider->setValue(r.defog_strength);
        }
    }
    m_currentRow = row;
}

// The single record's counterpart of switchChannel, with the rotation code put together and taken
// apart here. Storing comes first, so with both flags set the widgets show what was just stored.
void ImageControl::syncSingleRecord(bool store, bool show)
{
    QComboBox *angle = m_immediate[Angle];
    if (store) {
        storeFields(m_single);
        const int data = angle->currentIndex() >= 0 ? angle->currentData().toInt() : 0;
        // The check box adds 1 to the selected item's data of 0 or 2, which gives the codes 0 to
        // 3. Without a selected row the data counts as 0.
        m_single.angle_trad = quint8((m_check2157->isChecked() ? 1 : 0) + data);
    }
    if (show) {
        const ImageControlRecord r = m_single;
        const int code = r.angle_trad;
        int angleRow = angle->currentIndex();
        bool box = false;
        if (code == 1) {
            box = true;
            angleRow = 0;
        } else if (code != 0 && code != 2) {
            // Takes the code apart again: 3 is the checked box with row 1, the item whose data is
            // 2. Codes 0 and 2 leave the box unchecked and are looked up by item data below.
            box = true;
            angleRow = code - 2;
        } else {
            const int at = angle->findData(code);
            if (at >= 0)
                angleRow = at;
        }
        // A code of 4 would give row 2, which a two-row list does not have, so nothing is
        // selected.
        if (angleRow >= angle->count())
            angleRow = -1;
        showFields(r, angleRow);
        m_check2157->setChecked(box);
        // Must follow showFields, which has remembered angleRow by now; selecting the row earlier
        // could look like a user's choice and start a write.
        angle->setCurrentIndex(angleRow);
        m_immediate[Defog]->setCurrentIndex(r.defog_mode < m_immediate[Defog]->count() ? r.defog_mode
                                                                                      : -1);
        m_optional[DefogStrength].slider->setValue(r.defog_strength);
    }
}

// --- immediate writes and the optional rows ---------------------------------

int ImageControl::optionalRowPosition(Optional which) const
{
    return m_column->indexOf(m_optional[size_t(which)].row);
}

int ImageControl::rowPosition(Immediate which) const
{
    return m_column->indexOf(m_immediateRows[size_t(which)]);
}

// Inserts or removes an optional slider row, and does nothing if it is already as wanted, so
// repeated signals cannot insert it twice. A null anchor appends the row at the end.
void ImageControl::placeOptional(Optional which, bool shown, QWidget *below)
{
    QWidget *row = m_optional[size_t(which)].row;
    const bool placed = m_column->indexOf(row) >= 0;
    if (shown && !placed) {
        // The anchor must be in the column already. For one that is not, indexOf returns -1 and
        // the row would land at position 0, the top.
        const int at = below ? m_column->indexOf(below) + 1 : m_column->count();
        m_column->insertWidget(at, row);
        row->show();
    } else if (!shown && placed) {
        m_column->removeWidget(row);
        // removeWidget leaves the row a child of the page, so without hiding it would stay visible
        // at its last place.
        row->hide();
    }
}

void ImageControl::writeNow()
{
    // The pointer is null if no window was set or it has been destroyed; the change then just
    // stays in the widgets.
    if (m_window)
        m_window->paramSetSlot();
}

// Decides whether a selector's new row is a user's choice to be written. A first row, an empty
// selection and the row already remembered cause no write, which covers filling and loading. Going
// from 0 to 2 writes once and then remembers 2.
void ImageControl::applyImmediate(Immediate which, int row)
{
    int &remembered = m_remembered[size_t(which)];
    if (remembered == -1) {
        remembered = row;
        return;
    }
    if (row == remembered || row < 0)
        return;
    writeNow();
    remembered = row;
}

void ImageControl::On3DNoiseComChanged(int row)
{
    // The level slider belongs to row 2 alone. It is placed before the write, so the column is up
    // to date when the save runs.
    placeOptional(NoiseLevel, row == 2, m_immediateRows[Noise3D]);
    applyImmediate(Noise3D, row);
}

void ImageControl::OnWDRComChanged(int row)
{
    placeOptional(WdrLevel, row == 1, m_immediateRows[Wdr]);
    applyImmediate(Wdr, row);
}

void ImageControl::OnWBComChanged(int row)
{
    // The three colour sliders appear for row 1. They must be placed in this order, as each new
    // row is the anchor of the next: with no other optional row out, white balance is at 10 and
    // red, green and blue go to 11, 12 and 13.
    const bool shown = row == 1;
    placeOptional(Red, shown, m_immediateRows[WhiteBalance]);
    placeOptional(Green, shown, m_optional[Red].row);
    placeOptional(Blue, shown, m_optional[Green].row);
    applyImmediate(WhiteBalance, row);
}

void ImageControl::OnDefogModeChanged(int row)
{
    // The strength row goes below the iris row, not directly under the defog selector.
    placeOptional(DefogStrength, row == 2, m_irisRow);
    applyImmediate(Defog, row);
}

void ImageControl::OnAngleTradChanged(int row)
{
    applyImmediate(Angle, row);
}

void ImageControl::doLensFlipClicked()
{
    writeNow();
}

void ImageControl::doAngleFlipClicked()
{
    writeNow();
}

// --- the channel selector ---------------------------------------------------

void ImageControl::OnChannelComboxChange()
{
    const int row = m_channel->currentIndex();
    // A refused row ends here, before the preview or the records are touched. m_currentRow still
    // names the old channel at this point.
    if (!m_picker->accept(row, m_currentRow))
        return;
    // The running preview has to stop first, since doPreview returns at once while one is running.
    stopPreview();
    doPreview();
    // Stores the edits of the channel being left, then shows the new one. The edits reach the
    // device with a later Save.
    switchChannel(row, true, true);
}

// --- the preview ------------------------------------------------------------

void ImageControl::startPreview()
{
    if (!m_preview.running())
        doPreview();
}

void ImageControl::stopPreview()
{
    if (!m_preview.running())
        return;
    m_preview.stop();
    m_previewChannel = -1;
}

// Starts the live picture for the selected row, unless one is running or there is no session. It
// reads the selector rather than m_currentRow, because a channel change calls it before
// m_currentRow moves.
void ImageControl::doPreview()
{
    if (m_preview.running() || !session())
        return;
    // With no channel selected channelAt may give a negative number; channel 0 is used then.
    const int n = qMax(channelAt(m_channel->currentIndex()), 0);
    if (!m_preview.start(session(), deviceInfo(),
                         PagePreview::forChannel(n, channelStates(), false, this), m_area))
        return;
    // Set after a successful start, so a failed one leaves the previous value, which stopPreview
    // resets to -1.
    m_previewChannel = n;
}
