/*
 * Edits the video stream settings of one channel at a time, with a StreamProfile supplying the
 * parameter id, the bit rate table and the optional rows. readValues() loads the records into
 * m_records and showChannel() spreads one over the widgets. Edits stay in the widgets until
 * storeChannel() puts them into the record, which happens on a channel change, before a copy and
 * before setParam() writes the records out. The resolution decides which frame rates and bit rates
 * are offered, and the mode decides whether the bit rate comes from the list or the edit.
 */
#include "newnvrstreampage.h"

#include "ratenotice.h"

#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/deviceblocks.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "widgets/model_msghelper.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int ChannelKindThirdMode = 5;
constexpr quint32 AmrCapability = 0x80000; // of the capability word (byte 416)

bool streamAdvice()
{
    return Service::getSettings()->editionFlag(EditionFlag::StreamAdvice);
}

ComboBox *list(const char *name, int width = 185)
{
    return formCombo(name, width);
}

LineEdit *numberEdit(const char *name, int top)
{
    auto *edit = formEdit(name, 1000, 185);
    // The validator still lets unfinished input stand, such as an empty text or a 0, so
    // storeChannel() has to cope with text that is no number or is out of range.
    edit->setValidator(new QIntValidator(1, top, edit));
    return edit;
}

QLabel *fixedLabel(const QString &text, int width, const char *name = nullptr)
{
    auto *label = new QLabel(text);
    label->setFixedSize(width, 23);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// An inner row: the widgets with the gaps before each, then a stretch.
QWidget *innerRow(std::initializer_list<std::pair<int, QWidget *>> parts)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (const auto &[gap, widget] : parts) {
        if (gap)
            h->addSpacing(gap);
        h->addWidget(widget);
    }
    h->addStretch();
    return row;
}

bool emptyEntry(const StreamResolutionCap &e)
{
    return e.width == 0 || e.height == 0;
}

QString resolutionText(const StreamResolutionCap &e)
{
    return QStringLiteral("%1x%2").arg(e.width).arg(e.height);
}

} // namespace

// The optional widgets have to exist before buildWidgets() runs, since it adds their rows only
// where the pointers are set. Without amrRow or enableBox in the profile they are not created, and
// the code that uses them tests for that.
NewNvrStreamPage::NewNvrStreamPage(const StreamProfile &profile, QWidget *parent)
    : ParamDlg(parent), m_profile(profile), m_channel(new LuComboBox),
      m_copyButton(new QPushButton(languageText(1490))), m_resolution(list("resolution")),
      m_frameRate(list("frameRate")), m_codec(list("codec")), m_codecOption(list("codecOption")),
      m_mode(list("bitrateMode")), m_bitrate(list("bitrate")),
      m_bitrateEdit(numberEdit("bitrateEdit", 16384)),
      m_kbpsLabel(fixedLabel(languageText(260), 35)), m_range(fixedLabel({}, 100, "range")),
      m_option(list("optionSwitch")), m_audio(list("audioCodec")),
      m_scale(numberEdit("scale", 100)), m_rateCtrl(list("rateCtrl")), m_level(list("rateCtrlLevel"))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(profile.infoText));
    m_picker = new ChannelPicker(m_channel, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &NewNvrStreamPage::OnClickCopyButtonOk);
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->setFixedSize(185, 23);
    m_copyButton->setObjectName(QStringLiteral("copy"));
    m_copyButton->setFixedSize(120, 23);
    if (profile.amrRow) {
        m_amr = list("amr", 80);
        m_maxFps = fixedLabel(QStringLiteral("30 FPS"), 55, "maxFps");
        m_maxKbps = fixedLabel(QStringLiteral("20 Kbps"), 70, "maxKbps");
    }
    if (profile.enableBox) {
        m_enable = new CheckBox;
        m_enable->setObjectName(QStringLiteral("streamEnable"));
        m_enable->setText(languageText(1494));
    }
    buildWidgets();

    connect(m_channel, &QComboBox::currentIndexChanged, this, &NewNvrStreamPage::OnChannelChanged);
    connect(m_resolution, &QComboBox::currentIndexChanged, this, &NewNvrStreamPage::OnResChanged);
    connect(m_frameRate, &QComboBox::currentIndexChanged, this, &NewNvrStreamPage::OnFpsChanged);
    connect(m_mode, &QComboBox::currentIndexChanged, this,
            &NewNvrStreamPage::OnBitrateModeChanged);
    connect(m_rateCtrl, &QComboBox::currentIndexChanged, this,
            &NewNvrStreamPage::OnRateCtrlChanged);
    connect(m_codec, &QComboBox::currentIndexChanged, this,
            &NewNvrStreamPage::OnVideoCodeTypeChanged);
    connect(m_copyButton, &QPushButton::clicked, this, &NewNvrStreamPage::OnClickBtnCopy);
    // The notice gets a function instead of a text, so a call reads whichever bit rate control
    // m_editShown says is in use at that moment.
    new RateNotice(
        m_frameRate,
        [this] { return m_editShown ? m_bitrateEdit->text() : m_bitrate->currentText(); }, this);
    if (m_enable)
        connect(m_enable, &QCheckBox::clicked, this, &NewNvrStreamPage::OnEnableClicked);
}

NewNvrStreamPage::~NewNvrStreamPage() = default;

void NewNvrStreamPage::buildWidgets()
{
    auto *layout = infoColumn(40);
    if (m_enable) {
        layout->addWidget(m_enable);
        layout->addSpacing(10);
    }
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addSpacing(6);
    top->addWidget(fixedLabel(languageText(1489), 125));
    top->addSpacing(10);
    top->addWidget(m_channel);
    top->addSpacing(30);
    top->addWidget(m_copyButton);
    top->addStretch();
    layout->addLayout(top);
    layout->addSpacing(10);

    auto *gridRow = new QHBoxLayout;
    gridRow->setSpacing(0);
    gridRow->addSpacing(6);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    gridRow->addLayout(grid);
    gridRow->addStretch();
    layout->addLayout(gridRow);
    layout->addStretch();

    addRow(grid, Resolution, languageText(255), m_resolution);
    addRow(grid, FrameRate, languageText(257), m_frameRate);
    addRow(grid, Codec, languageText(1958), m_codec);
    addRow(grid, CodecOption, languageText(1959), m_codecOption);
    addRow(grid, Mode, languageText(259), m_mode);
    addRow(grid, Bitrate, languageText(258),
           innerRow({{0, m_bitrate}, {0, m_bitrateEdit}, {20, m_kbpsLabel}, {0, m_range}}));
    if (m_amr)
        addRow(grid, Amr, QStringLiteral("AMR"),
               innerRow({{0, m_amr}, {2, m_maxFps}, {2, m_maxKbps}}));
    addRow(grid, Option, languageText(264), m_option);
    addRow(grid, Audio, languageText(1960), m_audio);
    addRow(grid, Scale, languageText(1956),
           innerRow({{0, m_scale}, {40, fixedLabel(QStringLiteral("(1~100)"), 60)}}));
    addRow(grid, RateCtrl, languageText(1957), m_rateCtrl);
    addRow(grid, Level, QString(), m_level);

    m_bitrateEdit->hide();
    m_range->hide();
    // These rows start hidden. For device type 4 initPage() shows some of them once; for other
    // types showChannel() decides on RateCtrl and Codec per channel, and Level follows the choice
    // in m_rateCtrl.
    for (Row row : {Codec, CodecOption, Audio, Scale, RateCtrl, Level})
        setRowShown(row, false);
}

void NewNvrStreamPage::addRow(QGridLayout *grid, Row row, const QString &label, QWidget *control)
{
    // An empty QGridLayout already reports one row, so the first control lands in row 1. The order
    // of the addRow() calls is the order on screen.
    const int at = grid->rowCount();
    m_labels[row] = fixedLabel(label, 125);
    m_controls[row] = control;
    grid->addWidget(m_labels[row], at, 0);
    grid->addWidget(control, at, 1);
}

void NewNvrStreamPage::setRowShown(Row row, bool shown)
{
    if (m_labels[row])
        m_labels[row]->setVisible(shown);
    if (m_controls[row])
        m_controls[row]->setVisible(shown);
}

void NewNvrStreamPage::initPage()
{
    m_picker->listAll(channelCount());
    {
        // Without the blocker, filling the list would run OnBitrateModeChanged() before a record
        // has been shown.
        const QSignalBlocker quiet(m_mode);
        m_mode->clear();
        m_mode->addItems({languageText(262), languageText(261)});
        m_mode->setCurrentIndex(0);
    }
    // This helper leaves signals on, and some lists rely on it: when m_codec reaches row 0,
    // OnVideoCodeTypeChanged() fills m_codecOption, which is filled nowhere else.
    const auto fill = [](ComboBox *box, const QStringList &items) {
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(0);
    };
    const QStringList onOff{languageText(1493), languageText(1494)};
    fill(m_option, onOff);
    fill(m_rateCtrl, {languageText(1961), languageText(263)});
    fill(m_level, {languageText(1962), languageText(1963), languageText(1964), languageText(681),
                   languageText(281), languageText(282)});
    fill(m_codec, {QStringLiteral("H.264"), QStringLiteral("H.265")});
    fill(m_audio, {QStringLiteral("G711A"), QStringLiteral("G711U"), QStringLiteral("G726"),
                   QStringLiteral("ADPCM")});
    if (m_amr)
        fill(m_amr, onOff);

    if (deviceType() == 4) {
        m_copyButton->hide();
        setRowShown(Scale, true);
        setRowShown(RateCtrl, true);
        setRowShown(Codec, familyFlag());
        setRowShown(CodecOption, familyFlag());
    }
    if (m_amr) {
        // The & binds tighter than the &&, so this tests one bit of the capability word. Without
        // device information the row is hidden.
        const bool amr = deviceInfo() &&
                         DeviceBlocks::u32(deviceInfo()->block, DevInfo::Flags416) & AmrCapability;
        setRowShown(Amr, amr);
    }
}

// --- the channels -----------------------------------------------------------

NewNvrStreamPage::ChannelStatus NewNvrStreamPage::statusOf(int channel) const
{
    ChannelStatus s;
    const ChannelStates &states = channelStates();
    // Without a record the status keeps its default values.
    if (!states.hasRecord(channel))
        return s;
    s.online = states.state(channel);
    s.ipcDevType = states.cameraType(channel);
    s.kind = states.protocol(channel);
    s.abilities = states.capabilities(channel);
    return s;
}

bool NewNvrStreamPage::allowed(int channel) const
{
    return m_picker->selectable(channel);
}

int NewNvrStreamPage::channelOfRow(int row) const
{
    return m_picker->channelAt(row);
}

// Gives null for a negative channel or one past the records received, so callers have to test the
// result. The pointer leads into m_records and must not be kept across readValues(), which clears
// them.
NewNvrStreamRecord *NewNvrStreamPage::recordOf(int channel)
{
    if (channel < 0 || size_t(channel) >= m_records.size())
        return nullptr;
    return &m_records[size_t(channel)];
}

// Lists the channels the page may show: online channels (a hybrid's analog
// ones by the profile's rule), each only when the device sent its record.
void NewNvrStreamPage::rebuildChannels(bool defaults)
{
    const bool camera = deviceType() == 4;
    // With factory values the hybrid rule is off, and analog channels are judged by their
    // connection state like the others.
    const bool hybrid = !defaults && deviceInfo() && deviceInfo()->hybridNibble() == 1;
    const int analog = deviceInfo() ? deviceInfo()->analogChannels() : 0;
    const auto row = [&](int n) {
        if (camera)
            return ChannelPicker::Row::shown(true);
        // A hybrid's analog channel is listed, and may be shown, though the
        // mask leaves it out.
        if (hybrid && n < analog)
            return m_profile.listsAnalog ? ChannelPicker::Row{true, false, true, {}}
                                         : ChannelPicker::Row::hidden();
        const ChannelStatus s = statusOf(n);
        return s.online == LUDevice::ChannelConnected
                   ? ChannelPicker::Row::shown(s.abilities & m_profile.abilityBit)
                   : ChannelPicker::Row::hidden();
    };
    // The list ends at the shorter of the channel count and the records received: 16 channels with
    // 8 records give at most 8 rows. Before a row has been shown, channel 0 is the one asked for;
    // later it is the shown channel, so a reload tries to stay on it.
    m_currentRow = m_picker->rebuild(qMin(channelCount(), int(m_records.size())), row,
                                     m_currentRow < 0 ? 0 : shownChannel(),
                                     ChannelPicker::Naming::ip(hybrid && !camera ? analog : -1));
}

// --- the device -------------------------------------------------------------

int NewNvrStreamPage::readValues(bool defaults)
{
    // The old records go first, so without a session none are left over, and the result is 1.
    m_records.clear();
    const int result = session() ? RemoteConfig::readChannelRecords(session(), m_profile.paramId,
                                                                    &m_records, defaults)
                                 : 1;
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // Factory values keep the list of the last query except where the
    // device names its online channels anew.
    if (!defaults)
        rebuildChannels(false);
    else if (deviceType() == 3 || m_channel->count() == 0 || !recordOf(shownChannel()))
        rebuildChannels(true);
    // The channel list has to be settled by now, because showChannel() takes its row from there.
    showChannel();
    setPageReady();
    setEnabled(true);
    return 0;
}

int NewNvrStreamPage::setParam()
{
    // A page that never read its records would write zeroes.
    if (!session() || !deviceInfo() || m_records.empty())
        return 1;
    // The widgets don't write to the record as they change, so the shown channel's last edits
    // would be missing from what is sent without this call.
    storeChannel();
    return RemoteConfig::writeChannelRecords(session(), m_profile.paramId, m_records);
}

// --- loading and storing ----------------------------------------------------

void NewNvrStreamPage::fillFrameRates(const StreamResolutionCap &entry, int frameRate)
{
    // Blocked so that clearing and refilling do not run OnFpsChanged() for rows the user did not
    // choose. Callers that need a handler to run must change the row themselves afterwards.
    const QSignalBlocker quiet(m_frameRate);
    m_frameRate->clear();
    for (int f = entry.min_fps; f <= entry.max_fps; ++f)
        m_frameRate->addItem(QString::number(f));
    // A rate outside the entry's range leaves no row chosen: with 1 to 25 offered, 25 selects row
    // 24 and 30 selects none. OnResChanged() then falls back to the first row, while showChannel()
    // leaves the list without a choice.
    m_frameRate->setCurrentIndex(m_frameRate->findText(QString::number(frameRate)));
}

// Lists the table entries whose bit is set in the mask and keeps the table index as item data,
// because rows and indexes differ. A mask of 6 lists entries 1 and 2, so row 0 carries index 1.
// The lowest and highest rate are noted along the way for the range text and for limiting typed
// values.
void NewNvrStreamPage::fillBitrates(const StreamResolutionCap &entry, int select)
{
    const QSignalBlocker quiet(m_bitrate);
    m_bitrate->clear();
    m_minBitrate = m_maxBitrate = 0;
    bool first = true;
    const int length = int(m_profile.bitrates.size());
    for (int i = 0; i < length && i < 32; ++i) {
        if (!(entry.bitrate_mask >> i & 1))
            continue;
        if (m_profile.moves3072 && i == 28)
            continue;
        // Entry 28 is placed just ahead of entry 22 when the mask offers both, so its position
        // differs from its index. Its item data remains 28, which is what gets stored.
        if (m_profile.moves3072 && i == 22 && entry.bitrate_mask >> 28 & 1)
            m_bitrate->addItem(m_profile.bitrates.at(28), 28);
        m_bitrate->addItem(m_profile.bitrates.at(i), i);
        const int value = m_profile.bitrates.at(i).toInt();
        if (first)
            m_minBitrate = value;
        m_maxBitrate = value;
        first = false;
    }
    // An index the mask does not offer, or the -1 passed for the modes that use the edit, leaves
    // the list without a choice.
    m_bitrate->setCurrentIndex(m_bitrate->findData(select));
}

void NewNvrStreamPage::showChannel()
{
    // From here on the widgets belong to the new row, so the previous channel's edits must have
    // been stored before this method is called.
    m_currentRow = m_channel->currentIndex();
    const int n = shownChannel();
    NewNvrStreamRecord *found = recordOf(n);
    if (!found)
        return;
    const NewNvrStreamRecord r = *found;
    const ChannelStatus status = statusOf(n);
    const bool camera = deviceType() == 4;

    if (streamAdvice() && !camera) {
        const bool third = status.kind == ChannelKindThirdMode;
        {
            // Refilling under the blocker leaves the list on row 0 without a signal. Setting 2
            // afterwards does emit one and opens the edit, while setting 0 changes nothing and
            // stays silent.
            const QSignalBlocker quiet(m_mode);
            m_mode->clear();
            m_mode->addItems({languageText(262), languageText(261)});
            if (third)
                m_mode->addItem(languageText(2005));
        }
        m_mode->setCurrentIndex(third ? 2 : 0);
    }
    if (!camera) {
        // Device type 4 is left out because initPage() has already settled its rows for good.
        setRowShown(RateCtrl, status.ipcDevType == 1 || status.ipcDevType == 2);
        setRowShown(Codec, status.ipcDevType == 2 || status.ipcDevType == 4);
    }

    // Only the entry the record names fills the frame rates and bit rates;
    // an index beyond the entries selects nothing, so nothing is stored
    // over it unless the user chooses.
    {
        // Adding the first item to an empty list makes it current. Unblocked, that would run
        // OnResChanged() for row 0 and fill the dependent lists from the wrong entry.
        const QSignalBlocker quiet(m_resolution);
        const QSignalBlocker quietFrames(m_frameRate);
        m_resolution->clear();
        m_frameRate->clear();
        m_bitrate->clear();
        m_minBitrate = m_maxBitrate = 0;
        int chosen = -1;
        for (int k = 0; k < DODIV_STREAM_RESOLUTIONS; ++k) {
            const StreamResolutionCap &e = r.resolutions[k];
            if (emptyEntry(e))
                continue;
            if (k == r.resolution_index) {
                // The count before the addItem() below is the row this entry is about to get. With
                // entry 1 empty, entry 2 lands in row 1, and its item data keeps the 2.
                chosen = m_resolution->count();
                fillFrameRates(e, r.frame_rate);
                fillBitrates(e, r.bitrate_mode == 0 ? r.bitrate_index : -1);
            }
            m_resolution->addItem(resolutionText(e), k);
        }
        // This has to be set even when it is -1, since the first addItem() has already made row 0
        // current.
        m_resolution->setCurrentIndex(chosen);
    }

    // A mode beyond the entries listed selects nothing, and storeChannel() then leaves both the
    // mode and the rate as read. A change of row runs OnBitrateModeChanged(), which swaps the list
    // and the edit.
    m_mode->setCurrentIndex(r.bitrate_mode);
    if (r.bitrate_mode == 1) {
        // The range of this channel's resolution, also when the previous
        // channel left the edit shown.
        m_range->setText(QStringLiteral("%1~%2Kbps").arg(m_minBitrate).arg(m_maxBitrate));
        // A stored rate below the offered range is raised for display: 0 with a minimum of 32
        // shows 32.
        m_bitrateEdit->setText(QString::number(qMax<int>(r.bitrate_kbps, m_minBitrate)));
    }

    if (camera || r.option_supported == 1) {
        m_option->setCurrentIndex(r.option_switch);
        setRowShown(Option, true);
    } else {
        setRowShown(Option, false);
    }
    if (m_enable) {
        m_enable->setChecked(r.stream_enable != 0);
        // setChecked() does not emit clicked(), so the handler is called by hand to enable or
        // disable the controls for this channel.
        OnEnableClicked();
    }
    m_scale->setText(QString::number(r.scale_value));
    // A change of row shows or hides the Level row through OnRateCtrlChanged().
    m_rateCtrl->setCurrentIndex(r.rate_ctrl);
    m_level->setCurrentIndex(r.rate_ctrl_level);
    // The codec has to come before its option: a change here refills m_codecOption and puts it on
    // row 0, which would undo a choice made earlier. The option is then found by its data, since
    // its row depends on the codec.
    m_codec->setCurrentIndex(r.video_codec);
    m_codecOption->setCurrentIndex(m_codecOption->findData(r.codec_option));
    m_audio->setCurrentIndex(r.audio_codec);
    if (m_amr)
        updateMaxLabels(n);
}

// Reads the last item of either list as the maximum, so the lists must be filled for this channel
// first. An empty list leaves its label as it was.
void NewNvrStreamPage::updateMaxLabels(int channel)
{
    const NewNvrStreamRecord *r = recordOf(channel);
    if (!r)
        return;
    m_amr->setCurrentIndex(r->amr_switch);
    if (m_frameRate->count() > 0)
        m_maxFps->setText(m_frameRate->itemText(m_frameRate->count() - 1) + QLatin1Char(' ') +
                          languageText(257));
    if (m_bitrate->count() > 0)
        m_maxKbps->setText(m_bitrate->itemText(m_bitrate->count() - 1) + QLatin1Char(' ') +
                           languageText(260));
}

void NewNvrStreamPage::storeChannel()
{
    NewNvrStreamRecord *r = recordOf(shownChannel());
    // With no row shown yet, or no record for the channel, the widgets hold nothing that belongs
    // to a record.
    if (m_currentRow < 0 || !r)
        return;
    // A list without a choice leaves its byte as read.
    if (m_resolution->currentIndex() >= 0)
        r->resolution_index = quint8(m_resolution->currentData().toInt());
    if (m_frameRate->currentIndex() >= 0)
        r->frame_rate = quint8(m_frameRate->currentText().toInt());
    if (m_amr && m_amr->currentIndex() >= 0)
        r->amr_switch = quint8(m_amr->currentIndex());

    // A mode of -1 takes neither branch below and keeps the record's mode and rate untouched.
    const int mode = m_mode->currentIndex();
    if (mode == 0) {
        r->bitrate_mode = 0;
        // Index and Kbps are stored together so that they name the same rate. With no row chosen
        // both stay as read, even if the user has just switched to this mode.
        if (m_bitrate->currentIndex() >= 0) {
            r->bitrate_index = quint8(m_bitrate->currentData().toInt());
            r->bitrate_kbps = quint16(m_bitrate->currentText().toInt());
        }
    } else if (mode > 0) {
        r->bitrate_mode = quint8(mode);
        bool number = false;
        int v = m_bitrateEdit->text().toInt(&number);
        // A typed value outside the offered range, or no number at all,
        // becomes the nearer limit, and the edit shows what is stored.
        if (m_maxBitrate > 0) {
            // With 32 to 8192 offered, a typed 20 becomes 32, 9000 becomes 8192 and an empty edit
            // becomes 32.
            if (!number || v < m_minBitrate)
                v = m_minBitrate;
            else if (v > m_maxBitrate)
                v = m_maxBitrate;
            m_bitrateEdit->setText(QString::number(v));
            r->bitrate_kbps = quint16(v);
        } else if (number) {
            // No range is known here, as when the record's resolution index matches no listed
            // entry. A number is taken as typed, and anything else keeps the stored rate.
            r->bitrate_kbps = quint16(v);
        }
    }

    if (m_option->currentIndex() >= 0)
        r->option_switch = quint8(m_option->currentIndex());
    {
        bool number = false;
        const int scale = m_scale->text().toInt(&number);
        // An edit without a number stores 0.
        r->scale_value = quint8(number ? scale : 0);
    }
    if (m_rateCtrl->currentIndex() >= 0)
        r->rate_ctrl = quint8(m_rateCtrl->currentIndex());
    if (m_level->currentIndex() >= 0)
        r->rate_ctrl_level = quint8(m_level->currentIndex());
    if (m_codec->currentIndex() >= 0)
        r->video_codec = quint8(m_codec->currentIndex());
    // The item data is stored, not the row: for H.265 the single option sits in row 0 but stores
    // 1.
    if (m_codecOption->currentIndex() >= 0)
        r->codec_option = quint8(m_codecOption->currentData().toInt());
    if (m_audio->currentIndex() >= 0)
        r->audio_codec = quint8(m_audio->currentIndex());
    if (m_enable)
        r->stream_enable = m_enable->isChecked() ? 1 : 0;
}

// --- the slots --------------------------------------------------------------

void NewNvrStreamPage::OnChannelChanged(int row)
{
    // An emptied list reports row -1, for which there is nothing to store or show.
    if (row < 0)
        return;
    // On type 3 the picker can turn the change down; the row shown so far is passed along, and a
    // refusal leaves record and widgets alone.
    if (deviceType() == 3 && !m_picker->accept(row, m_currentRow))
        return;
    // Storing has to come first, because showChannel() overwrites the widgets and moves
    // m_currentRow.
    storeChannel();
    showChannel();
    // Called directly because the mode list can reach its row without a signal, for instance when
    // both channels use the same mode or the list was refilled under a blocker. An edit left open
    // by the last channel would otherwise stay in place of the list.
    OnBitrateModeChanged(m_mode->currentIndex());
}

void NewNvrStreamPage::OnResChanged(int row)
{
    if (row < 0)
        return;
    const int n = shownChannel();
    const NewNvrStreamRecord *r = recordOf(n);
    // The item data is the index into the record's resolutions; the row can be smaller because
    // empty entries are not listed.
    const int k = m_resolution->itemData(row).toInt();
    if (!r || k < 0 || k >= DODIV_STREAM_RESOLUTIONS)
        return;
    const StreamResolutionCap &e = r->resolutions[k];
    fillFrameRates(e, r->frame_rate);
    // The fill above was silent, so a rate that is still offered runs no handler. Falling back to
    // the first row does emit a signal and so reaches OnFpsChanged(). A stored 25 with 1 to 15 on
    // offer ends up at 1.
    if (m_frameRate->currentIndex() < 0 && m_frameRate->count() > 0)
        m_frameRate->setCurrentIndex(0);
    // The refill rule sets how far a new resolution reaches: the frame rates alone, the bit rates
    // too, or also a recommended bit rate.
    if (m_profile.refill == StreamProfile::FramesOnly)
        return;
    fillBitrates(e, r->bitrate_index);
    if (m_bitrate->currentIndex() < 0 && m_bitrate->count() > 0)
        m_bitrate->setCurrentIndex(0);
    if (m_profile.refill != StreamProfile::FramesBitratesAdvice)
        return;
    if (streamAdvice() && deviceType() != 4 && statusOf(n).kind != ChannelKindThirdMode)
        applyRecommendation(StreamProfile::recommendedBitrate(e.width, e.height, r->frame_rate));
}

// While this holds, choosing a frame rate also sets the bit rate text. It takes the edition flag,
// a device other than type 4, a channel of the third-mode kind and the third mode selected.
bool NewNvrStreamPage::thirdModeFps() const
{
    return streamAdvice() && deviceType() != 4 &&
           statusOf(shownChannel()).kind == ChannelKindThirdMode && m_mode->currentIndex() == 2;
}

// Does one of two things: under the profile's advice rule it recommends a bit rate for ordinary
// channels, and in the third mode it looks up the rate that goes with the chosen row.
void NewNvrStreamPage::OnFpsChanged(int row)
{
    if (!streamAdvice() || deviceType() == 4)
        return;
    const int n = shownChannel();
    const NewNvrStreamRecord *r = recordOf(n);
    if (!r)
        return;
    if (m_profile.refill == StreamProfile::FramesBitratesAdvice &&
        statusOf(n).kind != ChannelKindThirdMode) {
        const int k = m_resolution->currentData().toInt();
        // Without a choice currentData() turns into 0, which looks like a valid entry, so the
        // current index has to be tested as well.
        if (m_resolution->currentIndex() < 0 || k < 0 || k >= DODIV_STREAM_RESOLUTIONS || row < 0)
            return;
        const StreamResolutionCap &e = r->resolutions[k];
        // Rows count up from the entry's lowest rate: row 14 with a minimum of 1 means 15 frames.
        const int fps = quint8(row + e.min_fps);
        // The offered range by value: 3072 sits out of order in the list.
        int low = 0, high = 0;
        for (int i = 0; i < int(m_profile.bitrates.size()) && i < 32; ++i) {
            if (!(e.bitrate_mask >> i & 1))
                continue;
            const int v = m_profile.bitrates.at(i).toInt();
            // A low of 0 means no entry has been met yet, so the first offered rate is taken as it
            // is.
            low = low == 0 ? v : qMin(low, v);
            high = qMax(high, v);
        }
        m_minBitrate = low;
        m_maxBitrate = high;
        applyRecommendation(StreamProfile::recommendedBitrate(e.width, e.height, fps));
        return;
    }
    if (!thirdModeFps())
        return;
    if (row < 0) {
        if (m_profile.refill == StreamProfile::FramesBitratesAdvice)
            m_bitrateEdit->clear();
        return;
    }
    // Rows past 24 share the entry at 24, so row 29 reads the same text as row 24.
    m_bitrateEdit->setText(m_profile.fpsBitrates.at(qMin(row, 24)));
}

// Puts a recommended rate into whichever control can hold it. At or beyond either end of the range
// it selects the last or first row and leaves the mode alone. Between the ends it selects a listed
// rate in mode 0, and types an unlisted one into the edit in mode 1. A negative rate or an empty
// list changes nothing.
void NewNvrStreamPage::applyRecommendation(int kbps)
{
    if (kbps < 0 || m_bitrate->count() == 0)
        return;
    if (kbps >= m_maxBitrate) {
        m_bitrate->setCurrentIndex(m_bitrate->count() - 1);
    } else if (kbps <= m_minBitrate) {
        m_bitrate->setCurrentIndex(0);
    } else {
        const int at = m_bitrate->findText(QString::number(kbps));
        if (at >= 0) {
            m_mode->setCurrentIndex(0);
            m_bitrate->setCurrentIndex(at);
        } else {
            // The mode goes first because OnBitrateModeChanged() may fill the edit with the
            // record's own rate; the recommended number has to be written after that.
            m_mode->setCurrentIndex(1);
            m_bitrateEdit->setText(QString::number(kbps));
        }
    }
}

// m_editShown has to change together with the widgets, as OnBitrateModeChanged() and the rate
// notice go by it. isVisible() would not do, being false while the page itself is hidden.
void NewNvrStreamPage::showBitrateEdit(bool edit)
{
    m_editShown = edit;
    m_bitrate->setVisible(!edit);
    m_bitrateEdit->setVisible(edit);
    m_range->setVisible(edit);
}

void NewNvrStreamPage::OnBitrateModeChanged(int mode)
{
    if (mode < 0)
        return;
    const NewNvrStreamRecord *r = recordOf(shownChannel());
    if (mode == 0) {
        if (m_editShown)
            showBitrateEdit(false);
        return;
    }
    if (m_editShown)
        return;
    // This text lasts only when the channel has no record; otherwise the branches below replace
    // it.
    m_bitrateEdit->setText(m_bitrate->currentText());
    showBitrateEdit(true);
    if (mode == 1) {
        m_range->setText(QStringLiteral("%1~%2Kbps").arg(m_minBitrate).arg(m_maxBitrate));
        if (r)
            m_bitrateEdit->setText(QString::number(qMax<int>(r->bitrate_kbps, m_minBitrate)));
    } else {
        m_range->setText(
            QStringLiteral("%1~%2Kbps").arg(m_profile.thirdMin).arg(m_profile.thirdMax));
        if (r)
            m_bitrateEdit->setText(m_profile.fpsBitrates.at(qMin<int>(r->frame_rate, 24)));
    }
}

void NewNvrStreamPage::OnRateCtrlChanged(int row)
{
    // Row 0 and an empty choice both hide the level.
    setRowShown(Level, row > 0);
}

void NewNvrStreamPage::OnVideoCodeTypeChanged(int row)
{
    // Row 0 offers three options and other rows one. The data values stay the same across both
    // lists, so the option with data 1 means the same stored value in either.
    m_codecOption->clear();
    if (row == 0) {
        m_codecOption->addItem(languageText(1965), 0);
        m_codecOption->addItem(languageText(1966), 1);
        m_codecOption->addItem(languageText(1967), 2);
    } else {
        m_codecOption->addItem(languageText(1966), 1);
    }
    m_codecOption->setCurrentIndex(0);
}

void NewNvrStreamPage::OnEnableClicked()
{
    if (!m_enable)
        return;
    const bool on = m_enable->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_channel, m_resolution, m_frameRate, m_mode,
                                                      m_bitrate, m_option, m_bitrateEdit})
        w->setEnabled(on);
}

// --- copying ----------------------------------------------------------------

void NewNvrStreamPage::OnClickBtnCopy()
{
    if (channelCount() <= 0)
        return;
    ChannelPicker::CopyOffer offer;
    offer.count = channelCount();
    offer.own = shownChannel();
    offer.popupKnowsOffer = false;
    offer.place = ChannelPicker::Place::BesideButton;
    offer.offered = 0;
    const bool camera = deviceType() == 4;
    // The bound of MaxChannels keeps the shift within the mask, and the 64-bit 1 lets it go past
    // bit 31. Channels 0 and 2 alone give 5.
    for (int i = 0; i < CopyWidget::MaxChannels && i < channelCount(); ++i) {
        // A channel without a record takes no copy.
        const bool offline = !camera && statusOf(i).online != LUDevice::ChannelConnected;
        if (!offline && size_t(i) < m_records.size())
            offer.offered |= quint64(1) << i;
    }
    m_picker->openCopy(m_copyButton, offer);
}

void NewNvrStreamPage::OnClickCopyButtonOk(quint64 ticked)
{
    const int source = shownChannel();
    const QList<int> targets = ChannelPicker::targets(ticked, source);
    // postEvent() only queues the event and takes ownership of it, so it is handled after this
    // method has finished copying. It is sent whenever there are targets, even if they are all
    // skipped below.
    if (!targets.empty())
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    // Brings the edits on screen into the source record, so that the copy carries what the user
    // sees.
    storeChannel();
    const NewNvrStreamRecord *src = recordOf(source);
    const int k = m_resolution->currentData().toInt();
    if (src && m_resolution->currentIndex() >= 0 && k >= 0 && k < DODIV_STREAM_RESOLUTIONS) {
        const NewNvrStreamRecord c = *src;
        const StreamResolutionCap &chosen = c.resolutions[k];
        for (int n : targets) {
            NewNvrStreamRecord *t = recordOf(n);
            if (!t)
                continue;
            // The target's own entry of that resolution: its index there
            // may differ from the source's.
            int own = -1;
            for (int e = 0; e < DODIV_STREAM_RESOLUTIONS && own < 0; ++e) {
                if (!emptyEntry(t->resolutions[e]) && t->resolutions[e].width == chosen.width &&
                    t->resolutions[e].height == chosen.height)
                    own = e;
            }
            // A target that lacks the resolution is left entirely as it was, since the fields are
            // copied only below this point.
            if (own < 0)
                continue;
            t->rate_ctrl_level = c.rate_ctrl_level;
            // The switch is copied only between channels that report the same support for it.
            if (t->option_supported == c.option_supported)
                t->option_switch = c.option_switch;
            // If the source has the resolution at entry 0 and the target at entry 2, the target
            // stores 2.
            t->resolution_index = quint8(own);
            t->bitrate_mode = c.bitrate_mode;
            t->bitrate_kbps = c.bitrate_kbps;
            t->frame_rate = c.frame_rate;
            t->bitrate_index = c.bitrate_index;
            if (m_profile.amrRow)
                t->amr_switch = c.amr_switch;
        }
    }
}
