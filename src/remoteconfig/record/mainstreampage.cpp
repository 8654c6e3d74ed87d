/*
 * Edits each channel's main-stream settings by moving bytes between raw records and combo boxes.
 * initPage copies the device's facts into m_device, fills the lists from them and then connects
 * the signals. A change of mode refills the resolutions, a change of resolution can refill the
 * frame rates, and both end in doChannelComboBoxMianfps, which settles the bit rates. showChannel
 * turns stored codes into rows and storeChannel turns rows into codes, so both have to agree with
 * the row order in fillResolutionList. setParam stores the shown channel and, after a mode change,
 * reworks the records before the base class writes.
 */
#include "mainstreampage.h"

#include "ratenotice.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "device/streaminfo.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>

namespace {

constexpr int BitrateAt = int(offsetof(MainStreamRecord, bitrate_code));
constexpr int ResolutionAt = int(offsetof(MainStreamRecord, resolution_code));
constexpr int FrameRateAt = int(offsetof(MainStreamRecord, frame_rate));
constexpr int BitrateModeAt = int(offsetof(MainStreamRecord, bitrate_mode));
constexpr int Resolution960At = int(offsetof(MainStreamRecord, resolution960));
constexpr int QualityAt = int(offsetof(MainStreamRecord, quality));
constexpr int AmrAt = int(offsetof(MainStreamRecord, amr_choice));
constexpr int ChannelValueAt = int(offsetof(MainStreamRecord, channel_value));
constexpr int ModeAt = int(offsetof(StreamModeHead, resolution_mode));

constexpr quint32 Family0 = 0x4C550000;
constexpr quint32 Family5 = 0x4C550005;

ComboBox *list(const char *name, int width = 140)
{
    return RemoteConfig::formCombo(name, width);
}

// The cast keeps bytes of 128 and up positive where char is signed: 0xFF reads as 255, not -1.
int byteOf(const QByteArray &record, int at)
{
    return quint8(record.at(at));
}

int codeOf(const QByteArray &record)
{
    return qFromLittleEndian<qint32>(record.constData() + BitrateAt);
}

void addTexts(QComboBox *box, std::initializer_list<int> ids)
{
    for (int id : ids)
        box->addItem(languageText(id));
}

// Resolution codes the budget counts four times.
bool largeResolution(int code)
{
    return code == 0 || code == 1 || code == 9 || code == 10;
}

} // namespace

MainStreamPage::MainStreamPage(QWidget *parent)
    : ChannelRecordsPage({DODIV_PARAM_RECORD_STREAM, int(sizeof(StreamModeHead)),
                          int(sizeof(MainStreamRecord))},
                         parent),
      m_mode(list("resolutionMode")), m_resolution(list("mainResolution")),
      m_frameRate(list("mainFrameRate")), m_bitRate(list("mainBitRate")),
      m_amr(list("amrChoice", 80)), m_quality(list("quality")),
      m_bitRateMode(list("bitRateMode"))
{
    infoLabel()->setText(languageText(253));
    auto *layout = infoColumn(40);
    m_modeRow = new QWidget(this);
    auto *modeLayout = new QHBoxLayout(m_modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(0);
    modeLayout->addSpacing(22);
    m_modeLabel = new QLabel(languageText(265), m_modeRow);
    m_modeLabel->setFixedSize(110, 23);
    m_mode->setParent(m_modeRow);
    modeLayout->addWidget(m_modeLabel);
    modeLayout->addWidget(m_mode);
    modeLayout->addStretch();
    m_modeRow->hide();
    layout->addWidget(m_modeRow);
    layout->addSpacing(10);
    layout->addLayout(channelRow());
    layout->addSpacing(10);

    auto *group = new QGroupBox(languageText(254), this);
    auto *form = new QVBoxLayout(group);
    form->setContentsMargins(10, 8, 8, 8);
    form->setSpacing(10);
    form->addWidget(formRow(languageText(255), m_resolution));
    form->addWidget(formRow(languageText(257), m_frameRate));
    form->addWidget(formRow(languageText(258), m_bitRate, &m_bitRateLabel));
    m_amrRow = new QWidget(this);
    auto *amr = new QHBoxLayout(m_amrRow);
    amr->setContentsMargins(0, 0, 0, 0);
    amr->setSpacing(0);
    auto *amrLabel = new QLabel(QStringLiteral("AMR"), m_amrRow);
    amrLabel->setFixedSize(110, 23);
    m_amr->setParent(m_amrRow);
    m_frameLabel = new QLabel(QStringLiteral("30 FPS"), m_amrRow);
    m_frameLabel->setFixedSize(55, 23);
    m_rateLabel = new QLabel(QStringLiteral("20 Kbps"), m_amrRow);
    m_rateLabel->setFixedSize(70, 23);
    amr->addWidget(amrLabel);
    amr->addWidget(m_amr);
    amr->addSpacing(2);
    amr->addWidget(m_frameLabel);
    amr->addSpacing(2);
    amr->addWidget(m_rateLabel);
    amr->addStretch();
    form->addWidget(m_amrRow);
    m_qualityRow = formRow(languageText(255), m_quality);
    form->addWidget(m_qualityRow);
    m_bitRateModeRow = formRow(languageText(264), m_bitRateMode);
    form->addWidget(m_bitRateModeRow);
    layout->addWidget(group);
    layout->addStretch();
}

// Does nothing without device information. The m_device fields come first because the list helpers
// read them, and the signals are connected last so that filling the lists does not run the slots
// on a half-built page.
void MainStreamPage::initPage()
{
    if (!deviceInfo())
        return;
    const RemoteDeviceInfo &info = *deviceInfo();
    const Settings *settings = Service::getSettings();
    const auto flag = [settings](int f) { return settings && settings->editionFlag(f); };
    m_device.login = info.byteAt(DevInfo::LoginResolution);
    m_device.deviceType = info.windowType();
    m_device.typeWord = info.modelWord();
    m_device.familyWord = info.familyValue();
    m_device.standard = info.byteAt(DevInfo::VideoStandard);
    m_device.byte254 = info.byteAt(DevInfo::List1024Size);
    m_device.flag9 = flag(EditionFlag::TableFrameRatesB);
    m_device.flag10 = flag(EditionFlag::BitrateLevelsA);
    m_device.flag11 = flag(EditionFlag::BitrateLevelsB);
    m_device.flag17 = flag(EditionFlag::BitrateLevelsC);
    m_device.flag21 = flag(EditionFlag::TableFrameRatesA);
    m_budget = DeviceBlocks::u16(info.block, DevInfo::FrameBudget);
    m_budgetChannels = info.channelCount();
    m_modeChannels = info.byteAt(DevInfo::SecondSwitchCount);
    m_frameCap = info.byteAt(DevInfo::StreamMode);
    m_cap249 = info.byteAt(DevInfo::FrameCap15);
    // Only logins 1 and 5 can have mode value 1 in their list, and checkFrameBudget uses this
    // budget in that mode alone.
    m_budget960 = m_device.login == 1 || m_device.login == 5
                      ? DeviceBlocks::u16(info.block, DevInfo::FrameBudget960)
                      : 0;
    qCDebug(lcDevice) << "record stream page: login resolution" << m_device.login;

    m_bitRateLabel->setText(languageText(m_device.levelEdition() ? 266 : 258));
    int channels = info.channelCount();
    if (info.hybridNibble() != 0)
        channels = qMin(channels, info.analogChannels());
    fillChannels(channels);
    fillResolutionList();

    m_quality->clear();
    for (int i = 1; i <= 6; ++i)
        m_quality->addItem(QString::number(i));
    m_quality->addItem(languageText(1492));
    m_quality->setCurrentIndex(0);
    m_qualityRow->setVisible(info.byteAt(DevInfo::QualityRow) & 0x20);
    m_bitRateMode->clear();
    addTexts(m_bitRateMode, {1493, 1494});
    m_bitRateMode->setCurrentIndex(0);
    m_bitRate->clear();
    if (m_device.levelEdition())
        addTexts(m_bitRate, {280, 281, 282});
    else if (m_device.flag17)
        addTexts(m_bitRate, {681, 280, 281, 282});
    m_bitRate->setCurrentIndex(m_bitRate->count() ? 0 : -1);

    int top = m_device.standard == 1 || m_device.recorder34() ? 30 : 25;
    if (m_frameCap == 2 && m_device.login != 2 && m_device.login != 5)
        top = 15;
    const quint32 t = m_device.typeWord;
    if (m_device.fixedRate()) {
        fillFrames(top, top);
    } else if ((t == 0x00020300 || t == 0x00020301 || t == 0x01020300) &&
               m_device.familyWord == Family0) {
        fillFrames(1, top);
    } else if (m_device.flag21 || m_device.flag9) {
        // Other PAL families offer the table's rates too, rather than an
        // empty list.
        if (m_device.standard == 0) {
            // Remembered because doChannelComboBoxMainresolution refills the list later and has to
            // choose between this table and a plain range.
            m_device.tableFrameRates = true;
            fillTableFrames();
        } else {
            fillFrames(1, top);
        }
    } else {
        // Types 3 and 4 offer 15 and up; the record stores the value shown.
        fillFrames(m_device.recorder34() ? 15 : 1, top);
    }
    doChannelComboBoxMainresolution();
    updateBitRateModeRow();
    if (m_device.deviceType == 3)
        infoLabel()->hide();
    m_amr->clear();
    addTexts(m_amr, {1493, 1494});
    m_amr->setCurrentIndex(0);
    m_amrRow->setVisible(DeviceBlocks::u32(info.block, DevInfo::Flags416) & DevInfo::AmrBit);

    connect(m_frameRate, &QComboBox::currentIndexChanged, this,
            &MainStreamPage::doChannelComboBoxMianfps);
    connect(m_resolution, &QComboBox::currentIndexChanged, this,
            &MainStreamPage::doChannelComboBoxMainresolution);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &MainStreamPage::doChannelComboBoxMode);
    new RateNotice(m_frameRate, [this] { return m_bitRate->currentText(); }, this);
    connectFrame();
}

// Each row carries its rate as data, because the row number differs from it: with first at 15,
// rate 20 sits in row 5. Equal bounds give one row, and a first above last gives an empty list
// with no selection.
void MainStreamPage::fillFrames(int first, int last)
{
    m_frameRate->clear();
    for (int f = first; f <= last; ++f)
        m_frameRate->addItem(QString::number(f), f);
    m_frameRate->setCurrentIndex(m_frameRate->count() ? 0 : -1);
}

void MainStreamPage::fillTableFrames()
{
    m_frameRate->clear();
    for (int f : OldStream::tableFrames())
        m_frameRate->addItem(QString::number(f), f);
    m_frameRate->setCurrentIndex(0);
}

// A rate missing from the list leaves the selection alone. After fillFrames(1, 15), rate 25 finds
// nothing and row 0 stays chosen, so callers that want 15 have to lower the rate themselves.
void MainStreamPage::selectFrame(int frameRate)
{
    const int row = m_frameRate->findData(frameRate);
    if (row >= 0)
        m_frameRate->setCurrentIndex(row);
}

int MainStreamPage::frameValue() const
{
    const QVariant data = m_frameRate->currentData();
    return data.isValid() ? data.toInt() : 0;
}

// Reads the value stored with the row, not the row number; -1 means there is no mode. A hidden
// mode row still counts, so login 6 reports 3 from its single entry.
int MainStreamPage::mode() const
{
    const QVariant data = m_mode->currentData();
    return data.isValid() ? data.toInt() : -1;
}

// Null until records are loaded, or when the chosen channel has none; the slots then use defaults.
const QByteArray *MainStreamPage::shownRecord() const
{
    const int channel = currentChannel();
    return loaded() && channel >= 0 && channel < recordCount() ? &record(channel) : nullptr;
}

// Gathers what OldStream's functions need from the boxes. modeRow is the row, while mode() gives
// the value behind it: on login 7, row 0 stands for value 2.
OldStream::Choice MainStreamPage::choice() const
{
    OldStream::Choice c;
    c.modeRow = m_mode->count() ? m_mode->currentIndex() : -1;
    c.resolutionRow = m_resolution->currentIndex();
    c.resolutionLast = m_device.byte254 != 0 && m_resolution->count() > 0 &&
                       m_resolution->currentIndex() == m_resolution->count() - 1;
    c.resolutionText = m_resolution->currentText();
    c.frames = frameValue();
    return c;
}

// Row order matters here, since storeChannel and showChannel translate between rows and codes by
// position. Adding or moving a row means changing both of them.
void MainStreamPage::fillResolutionList()
{
    m_modeRow->hide();
    m_resolution->clear();
    const int login = m_device.login;
    const quint32 family = m_device.familyWord;
    if (m_device.recorder34()) {
        addTexts(m_resolution, {271});
    } else if (m_device.fixedRate() || login == 2 || login == 3) {
        addTexts(m_resolution, {274});
    } else if (m_device.family25() && login != 5 && login != 8 && login != 10) {
        addTexts(m_resolution, {272});
    } else if (m_device.deviceType == 0 && (login == 8 || login == 10 || login == 12)) {
        if (family == Family5 && login == 8) {
            addTexts(m_resolution, {271, 272});
        } else {
            addTexts(m_resolution, {278, 279, 277, 271});
            if (login == 12)
                m_resolution->addItem(QStringLiteral("1080PCIF"));
        }
    } else {
        // This list is stored as the row number itself, so its three rows are codes 0, 1 and 2.
        addTexts(m_resolution, {275, 276, 274});
    }
    // These five rows replace whatever was chosen above and are stored as codes 10, 9, 7, 22 and
    // 3, in that order.
    if (m_device.deviceType == 0 && login == 9) {
        m_resolution->clear();
        addTexts(m_resolution, {278, 279, 277, 272, 271});
    }
    m_resolution->setCurrentIndex(0);
    if (m_device.deviceType == 3)
        return;
    m_mode->clear();
    bool shown = true;
    const auto add = [this](int id, int value) { m_mode->addItem(languageText(id), value); };
    if (login == 1 && family == Family5) {
        add(271, 2);
        add(272, 3);
    } else if (login == 1) {
        m_modeLabel->setText(languageText(256));
        add(275, 0);
        add(273, 1);
    } else if (login == 5) {
        add(273, 1);
        add(271, 2);
    } else if (login == 6) {
        // Login 6 has one mode and nothing to choose, so the row is hidden, yet the entry must
        // exist for storeChannel to see mode 3.
        add(272, 3);
        shown = false;
    } else if (login == 7) {
        add(271, 2);
        add(272, 3);
    } else {
        shown = false;
    }
    m_mode->setCurrentIndex(m_mode->count() ? 0 : -1);
    m_modeRow->setVisible(shown);
}

// Refills the resolutions for the chosen mode and picks the row from the stored record.
// showChannel runs this with the boxes' signals blocked, which is why it calls the bit-rate update
// itself at the end.
void MainStreamPage::doChannelComboBoxMode()
{
    const QByteArray *shownRec = shownRecord();
    m_resolution->clear();
    const int m = mode();
    if (m_mode->currentIndex() < 0 || m == 0) {
        addTexts(m_resolution, {275, 276, 274});
        m_resolution->setCurrentIndex(shownRec ? byteOf(*shownRec, ResolutionAt) : 0);
    } else if (m == 1) {
        if (!m_device.levelEdition()) {
            addTexts(m_resolution, {278, 279, 277});
        } else if (m_device.standard != 0) {
            m_resolution->addItems({"960*480", "960*240", "480*240"});
        } else {
            m_resolution->addItems({"960*576", "960*288", "480*288"});
        }
        // The 960 resolution has its own byte, separate from ResolutionAt. Code 9 is row 1, code 7
        // is row 2, and 10 or anything else is row 0; storeChannel reverses this.
        const int code = shownRec ? byteOf(*shownRec, Resolution960At) : 10;
        m_resolution->setCurrentIndex(code == 9 ? 1 : code == 7 ? 2 : 0);
    } else if (m == 2) {
        addTexts(m_resolution, {271});
        m_resolution->setCurrentIndex(0);
    } else if (m == 3) {
        addTexts(m_resolution, {272});
        m_resolution->setCurrentIndex(0);
    }
    const bool modeLogin = m_device.login == 7 || (m_device.login == 1 && m_device.familyWord == Family5);
    if (modeLogin && m_mode->currentIndex() >= 0) {
        fillFrames(1, m == 3 ? 15 : fullFrames());
        if (shownRec) {
            int f = byteOf(*shownRec, FrameRateAt);
            if (m == 3 && f > 15)
                f = 15;
            selectFrame(f);
        }
    }
    doChannelComboBoxMianfps();
}

// Fits the frame rates to the chosen resolution, then updates the bit rates. Only logins 8, 9, 10
// and 12 have frame lists that depend on the resolution.
void MainStreamPage::doChannelComboBoxMainresolution()
{
    const QByteArray *shownRec = shownRecord();
    const int frameRate = shownRec ? byteOf(*shownRec, FrameRateAt) : 0;
    const int login = m_device.login;
    if (login == 8 || login == 10 || login == 12) {
        if (m_resolution->currentIndex() == 3) {
            if (m_cap249 == 1) {
                {
                    // Without the blocker, the refill would update the bit rates from a
                    // half-filled list; the call at the end of the method covers it.
                    const QSignalBlocker block(m_frameRate);
                    fillFrames(1, 15);
                }
                // Changes the stored record at once, not just the box: a rate of 25 becomes 15. On
                // plain lists the reselection further down then reads 15 and finds its row.
                if (shownRec && frameRate >= 15)
                    recordAt(currentChannel())[FrameRateAt] = char(15);
            } else if (m_device.tableFrameRates) {
                fillFrames(1, fullFrames());
                selectFrame(frameRate);
            }
        } else if (m_device.tableFrameRates) {
            fillTableFrames();
            selectFrame(frameRate);
        } else {
            fillFrames(1, fullFrames());
        }
    } else if (login == 9) {
        // The entry is recognised by its shown text, not by its row, so the wording in the
        // language table matters here.
        if (m_resolution->currentText() != QLatin1String("1080P")) {
            fillFrames(1, fullFrames());
        } else if (m_cap249 == 2) {
            fillFrames(1, 15);
            // The list starts at 1, so row 14 is rate 15. The reselection below looks for the
            // record's higher rate, finds no row and leaves 15 standing.
            if (frameRate > 15)
                m_frameRate->setCurrentIndex(14);
        }
    }
    // The record's rate, as the 15-frame cap above may have lowered it.
    if (shownRec && !m_device.tableFrameRates)
        selectFrame(byteOf(*shownRec, FrameRateAt));
    if (!m_device.levelEdition() && !m_device.flag17)
        m_bitRate->clear();
    doChannelComboBoxMianfps();
}

void MainStreamPage::doChannelComboBoxMianfps()
{
    const QByteArray *shownRec = shownRecord();
    std::optional<int> code;
    if (shownRec)
        code = codeOf(*shownRec);
    const OldStream::RateList list = OldStream::rateList(m_device, choice(), code);
    if (!list.rebuilt) {
        if (list.row && *list.row < m_bitRate->count())
            m_bitRate->setCurrentIndex(*list.row);
        return;
    }
    // m_entries must match the box row for row, because storeCode and loadRow receive it together
    // with a row. A rebuild therefore replaces both.
    m_entries = list.entries;
    m_bitRate->clear();
    for (const OldStream::Entry &e : m_entries)
        m_bitRate->addItem(e.textId ? languageText(e.textId) : QString::number(e.rate));
    // The row is clamped into the new list: row 7 with five entries becomes 4, and no row given
    // becomes 0.
    if (!m_entries.isEmpty())
        m_bitRate->setCurrentIndex(qBound(0, list.row.value_or(0), int(m_entries.size()) - 1));
}

// With m_modeChannels at 4, channels 0 to 3 show the row and channel 4 hides it; 0 sets no limit.
// Hiding also selects row 0, so storeChannel writes 0 for such a channel. showChannel calls this
// after loading the row, as the load would otherwise undo the reset.
void MainStreamPage::updateBitRateModeRow()
{
    const bool hidden = m_device.recorder34() ||
                        (m_modeChannels != 0 && channelCombo()->currentIndex() >= m_modeChannels);
    if (hidden)
        m_bitRateMode->setCurrentIndex(0);
    m_bitRateModeRow->setVisible(!hidden);
}

// Loads the AMR choice as well as the two labels. The labels quote the last row of the frame and
// bit-rate lists, so this has to run after both are rebuilt.
void MainStreamPage::updateRateLabels(int channel)
{
    if (channel < 0 || channel >= recordCount())
        return;
    m_amr->setCurrentIndex(byteOf(record(channel), AmrAt) ? 1 : 0);
    if (m_frameRate->count())
        m_frameLabel->setText(m_frameRate->itemText(m_frameRate->count() - 1) + QLatin1Char(' ') +
                              languageText(257));
    if (m_bitRate->count())
        m_rateLabel->setText(m_bitRate->itemText(m_bitRate->count() - 1) + QLatin1Char(' ') +
                             languageText(260));
}

// Works on the record in place, so bytes the page does not show stay as read. A box without a
// selection has index -1, which the checks on the one-byte fields keep out of the record.
void MainStreamPage::storeChannel(QByteArray *record, int)
{
    const OldStream::Choice c = choice();
    const int login = m_device.login;
    if (m_device.fixedRate())
        (*record)[FrameRateAt] = char(m_device.standard == 0 ? 25 : 30);
    else if (frameValue() > 0)
        (*record)[FrameRateAt] = char(frameValue());
    qToLittleEndian(
        qint32(OldStream::storeCode(m_device, c, m_bitRate->currentIndex(), m_entries,
                                    codeOf(*record))),
        record->data() + BitrateAt);
    if (m_quality->currentIndex() >= 0)
        (*record)[QualityAt] = char(m_quality->currentIndex());
    if (m_bitRateMode->currentIndex() >= 0)
        (*record)[BitrateModeAt] = char(m_bitRateMode->currentIndex());

    const int m = mode();
    const int row = c.resolutionRow;
    char &resolution = (*record)[ResolutionAt];
    // The first matching test wins, so the mode outranks the login: mode 2 gives 3 and mode 3
    // gives 22 whatever row is selected. Mode 1 writes the separate 960 byte and leaves this one
    // as it was.
    if (m_device.recorder34() || m == 2) {
        resolution = 3;
    } else if (m == 3) {
        resolution = 22;
    } else if (m_device.family25() && login != 5 && login != 8 && login != 9 && login != 10) {
        resolution = 22;
    } else if (m == 1) {
        (*record)[Resolution960At] = char(row == 1 ? 9 : row == 2 ? 7 : 10);
    } else if (login == 8 && m_device.familyWord == Family5) {
        resolution = char(row == 0 ? 3 : 22);
    } else if (login == 8 || login == 10 || login == 12) {
        resolution = char(row == 0 ? 10 : row == 1 ? 9 : row == 2 ? 7 : 3);
    } else if (login == 9) {
        constexpr int codes[] = {10, 9, 7, 22, 3};
        if (row >= 0 && row < 5)
            resolution = char(codes[row]);
    } else if (m_device.fixedRate() || login == 2 || login == 3) {
        resolution = 2;
    } else if (row >= 0) {
        resolution = char(row);
    }
    if (m_amr->currentIndex() >= 0)
        (*record)[AmrAt] = char(m_amr->currentIndex());
}

void MainStreamPage::showChannel(const QByteArray &record, int channel)
{
    const int login = m_device.login;
    const int frameRate = byteOf(record, FrameRateAt);
    {
        // The rows change below; the rebuild runs once, at the end.
        const QSignalBlocker frames(m_frameRate);
        const QSignalBlocker resolutions(m_resolution);
        const QSignalBlocker modes(m_mode);
        // Login 7 is left out because doChannelComboBoxMode refills its frame list and selects the
        // rate itself.
        if (login != 7) {
            if (m_device.fixedRate())
                m_frameRate->setCurrentIndex(0);
            else
                selectFrame(frameRate);
        }
        if (m_device.deviceType != 3 && (login == 1 || login == 5 || login == 6 || login == 7)) {
            doChannelComboBoxMode();
        } else {
            const int code = byteOf(record, ResolutionAt);
            int row = code;
            const int m = mode();
            if (m_device.recorder34() || m == 2 || m == 3 ||
                (m_device.family25() && login != 8 && login != 10) || m_device.fixedRate() ||
                login == 2 || login == 3) {
                row = 0;
            } else if (login == 8 && m_device.familyWord == Family5) {
                row = code == 22 ? 1 : 0;
            } else if (login == 8 || login == 10 || login == 12) {
                row = code == 10 ? 0 : code == 9 ? 1 : code == 7 ? 2 : 3;
            } else if (login == 9) {
                row = code == 3    ? 4
                      : code == 22 ? 3
                      : code == 7  ? 2
                      : code == 9  ? 1
                      : code == 10 ? 0
                                   : m_resolution->currentIndex();
            }
            // A code outside the list leaves the row.
            if (row >= 0 && row < m_resolution->count())
                m_resolution->setCurrentIndex(row);
        }
    }
    // The signals were blocked while the rows changed, so the bit rates are brought up to date
    // here, before loadRow reads m_entries.
    doChannelComboBoxMianfps();
    const int row = OldStream::loadRow(m_device, choice(), codeOf(record), m_entries,
                                       m_bitRate->currentIndex());
    if (row >= 0 && row < m_bitRate->count())
        m_bitRate->setCurrentIndex(row);
    const int quality = byteOf(record, QualityAt);
    if (quality < m_quality->count())
        m_quality->setCurrentIndex(quality);
    const int bitRateMode = byteOf(record, BitrateModeAt);
    if (bitRateMode < m_bitRateMode->count())
        m_bitRateMode->setCurrentIndex(bitRateMode);
    updateBitRateModeRow();
    updateRateLabels(channel);
}

// Keeps the head's mode even on logins without a mode list, so headToWrite can give it back
// unchanged. The row is found by value because the lists differ: value 2 is row 0 on login 7 and
// row 1 on login 5.
void MainStreamPage::showHead(const QByteArray &head)
{
    m_resolutionMode = byteOf(head, ModeAt);
    const int login = m_device.login;
    if (login == 1 || login == 5 || login == 6 || login == 7) {
        const int row = m_mode->findData(m_resolutionMode);
        if (row >= 0)
            m_mode->setCurrentIndex(row);
    }
}

QByteArray MainStreamPage::headToWrite() const
{
    QByteArray out = head();
    out[ModeAt] = char(m_resolutionMode);
    return out;
}

int MainStreamPage::setParam()
{
    if (!loaded())
        return ChannelRecordsPage::setParam();
    // The shown channel is stored first, since the loop below reloads the boxes from the records
    // and would drop its edits.
    storeShown();
    const int login = m_device.login;
    if ((login == 1 || login == 5 || login == 6 || login == 7) && m_mode->currentIndex() >= 0 &&
        mode() != m_resolutionMode) {
        // Every record is revised under the new mode before the write.
        const int shown = currentChannel();
        // Loading a record under the new mode picks rows that mode offers, and storing writes the
        // matching codes. On login 7 switched to mode 3, a record at 25 frames comes back with 15
        // and resolution 22, unless the device has a fixed rate.
        for (int i = 0; i < recordCount(); ++i) {
            showRecord(i);
            storeShown();
        }
        showRecord(shown);
        // Set before the base call because headToWrite takes the mode from here.
        m_resolutionMode = mode();
    }
    return ChannelRecordsPage::setParam();
}

// The target keeps its own four-byte channel value. Channels count from 0, so with m_modeChannels
// at 4 a source of 4 has no bit-rate-mode row, and the target then keeps its mode too.
void MainStreamPage::copyRecord(const QByteArray &from, int fromChannel, QByteArray *to, int)
{
    QByteArray copied = from;
    copied.replace(ChannelValueAt, 4, to->mid(ChannelValueAt, 4));
    if (m_modeChannels != 0 && fromChannel + 1 > m_modeChannels)
        copied[BitrateModeAt] = to->at(BitrateModeAt);
    *to = copied;
}

// Adds up the rates in the records, not in the boxes, so edits have to be stored before this can
// count them. recorder34 devices, modes 2 and 3, and standards other than 0 and 1 pass without a
// count.
bool MainStreamPage::checkFrameBudget()
{
    if (m_device.recorder34())
        return true;
    const int m = mode();
    if (m == 2 || m == 3)
        return true;
    const bool mode960 = m == 1;
    const int budget = mode960 ? m_budget960 : m_budget;
    if (m_device.standard != 0 && m_device.standard != 1)
        return true;
    int sum = 0;
    for (int i = 0; i < m_budgetChannels && i < recordCount(); ++i) {
        const QByteArray &r = record(i);
        const int resolution = byteOf(r, mode960 ? Resolution960At : ResolutionAt);
        // A large resolution costs four times its rate: four channels with code 10 at 25 frames
        // need 400. Against a budget of 300 the message shows 300 and -100; using the budget
        // exactly is allowed.
        sum += byteOf(r, FrameRateAt) * (largeResolution(resolution) ? 4 : 1);
    }
    if (budget - sum >= 0)
        return true;
    tell(languageText(283) + QString::number(budget) + QLatin1Char('\n') + languageText(284) +
         QString::number(budget - sum));
    return false;
}
