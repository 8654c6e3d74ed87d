/*
 * Edits one record per channel through a single set of widgets. getParam reads the records into
 * m_records, showChannel copies one into the widgets, and storeChannel copies the widgets back
 * into the record that m_shown names. Fresh edits of the shown channel therefore live in the
 * widgets alone, and a channel change, a copy and setParam all call storeChannel before they use
 * the records. initPage has to run before a channel is shown, since it decides whether the alarm
 * outputs use the combo or the button row, and both copying directions follow that choice.
 */
#include "avdpage.h"

#include "analysisframe.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/slider.h"

#include "core/languagetable.h"
#include "device/devicefacade.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstring>

using namespace RemoteConfig;

namespace {

// Kind bit k: caption and place in the 2 x 4 grid.
constexpr int KindText[8] = {1415, 1416, 1408, 1409, 1410, 1411, 1412, 1413};

// With no items the index stays at -1; the alarm output combo starts that way and gets its rows in
// initPage.
ComboBox *combo(const char *name, const QStringList &items)
{
    auto *box = new ComboBox;
    box->setObjectName(QLatin1String(name));
    box->setFixedSize(180, 23);
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

CheckBox *check(const QString &name, int id)
{
    return formCheck(name, languageText(id));
}

// No row chosen: the byte stays as read.
void storeIndex(const ComboBox *box, quint8 &byte)
{
    // Without the test an index of -1 would be stored as 255.
    if (box->currentIndex() >= 0)
        byte = quint8(box->currentIndex());
}

} // namespace

// The number in a list's or switch's name is the language id of its caption and says nothing about
// the record field behind it: m_switch1472, for example, edits switch28.
AVDPage::AVDPage(QWidget *parent)
    : ParamDlg(parent), m_channel(new ComboBox), m_copyButton(new QPushButton(languageText(1490))),
      m_level(new Slider(Qt::Horizontal)), m_main(new GroupBox),
      m_list1477(combo("list1477", languageTexts({1492, 1507, 1508, 1510, 1511}))),
      m_list1478(combo("list1478", languageTexts({1507, 1508, 1510, 1511}))),
      m_list1470(combo("list1470", languageTexts({1509, 1512, 1513, 1515}))),
      m_switch1472(check(QStringLiteral("switch1472"), 1472)),
      m_switch1475(check(QStringLiteral("switch1475"), 1475)),
      m_switch1476(check(QStringLiteral("switch1476"), 1476)),
      m_switch1469(check(QStringLiteral("switch1469"), 1469)),
      m_outputCombo(combo("alarmOutput", {})), m_outputRow(new RecScheduleBox(nullptr, 1, false)),
      m_recordRow(new RecScheduleBox(nullptr, 1, true))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(1405));
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->setFixedSize(135, 23);
    m_copyButton->setObjectName(QStringLiteral("copy"));
    m_copyButton->setFixedSize(120, 23);
    m_level->setObjectName(QStringLiteral("level"));
    // The range matches the digits 1 to 5 laid out above the slider; change both together.
    m_level->setRange(1, 5);
    m_level->setValue(1);
    m_main->setObjectName(QStringLiteral("detection"));
    m_main->setTitle(languageText(1494));
    // The box's own check mark is the record's enabled field. storeChannel stores the widgets
    // inside it even while it is off.
    m_main->setCheckable(true);
    for (RecScheduleBox *row : {m_outputRow, m_recordRow}) {
        row->setFirstNumber(1);
        row->hideAllButton();
        row->setButtonStyleSheet(QLatin1String(AnalysisFrame::CheckedStyle));
    }
    m_outputRow->setObjectName(QStringLiteral("alarmOutputs"));
    m_outputRow->setButtonSize(30, 20);
    m_recordRow->setObjectName(QStringLiteral("recordChannels"));
    m_recordRow->setButtonSize(24, 24);

    auto *page = infoColumn(15);
    auto *channelRow = new QHBoxLayout;
    channelRow->addSpacing(8);
    auto *channelLabel = new QLabel(languageText(1489));
    channelLabel->setFixedSize(115, 23);
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(m_channel);
    channelRow->addSpacing(50);
    channelRow->addWidget(m_copyButton);
    channelRow->addStretch();
    page->addLayout(channelRow);
    page->addSpacing(15);
    auto *scale = new QHBoxLayout;
    // The digits start just past the 8 pixels of spacing and the 120 of the caption in the
    // slider's row, so that they stand above the slider.
    scale->addSpacing(130);
    for (int n = 1; n <= 5; ++n) {
        auto *mark = new QLabel(QString::number(n));
        mark->setFixedSize(40, 23);
        scale->addWidget(mark);
        if (n < 5)
            scale->addSpacing(25);
    }
    scale->addStretch();
    page->addLayout(scale);
    auto *levelRow = new QHBoxLayout;
    levelRow->addSpacing(8);
    auto *levelLabel = new QLabel(languageText(348));
    levelLabel->setFixedWidth(120);
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(m_level);
    page->addLayout(levelRow);
    page->addSpacing(15);
    auto *kinds = new QGroupBox(languageText(1407));
    auto *kindGrid = new QGridLayout(kinds);
    kindGrid->setContentsMargins(15, 15, 15, 15);
    kindGrid->setHorizontalSpacing(30);
    kindGrid->setVerticalSpacing(8);
    // k is also the bit number in the record's kinds, and the grid fills column by column: bit 5
    // lands in row 1, column 2. Reordering the captions would change which bit each one sets.
    for (int k = 0; k < 8; ++k) {
        m_kinds[size_t(k)] = check(QStringLiteral("kind%1").arg(k), KindText[k]);
        kindGrid->addWidget(m_kinds[size_t(k)], k % 2, k / 2);
    }
    page->addWidget(kinds);
    page->addSpacing(15);
    auto *inner = new QVBoxLayout(m_main);
    inner->setContentsMargins(10, 10, 10, 10);
    inner->setSpacing(5);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(8);
    const auto column = [grid](int c, int labelId, QWidget *list, QWidget *box) {
        auto *l = new QLabel(languageText(labelId));
        l->setFixedWidth(120);
        grid->addWidget(l, 0, c);
        grid->addWidget(list, 1, c);
        grid->addWidget(box, 2, c);
    };
    column(0, 1477, m_list1477, m_switch1472);
    column(1, 1478, m_list1478, m_switch1475);
    column(2, 1470, m_list1470, m_switch1476);
    inner->addLayout(grid);
    auto *outputs = new QHBoxLayout;
    auto *outputLabel = new QLabel(languageText(1473));
    outputLabel->setFixedWidth(120);
    outputs->addWidget(outputLabel);
    outputs->addSpacing(30);
    outputs->addWidget(m_outputCombo);
    outputs->addWidget(m_outputRow);
    outputs->addStretch();
    inner->addLayout(outputs);
    inner->addWidget(m_switch1469);
    inner->addWidget(m_recordRow);
    page->addWidget(m_main);
    page->addStretch();

    connect(m_channel, &QComboBox::currentIndexChanged, this, &AVDPage::OnComboChannelChanged);
    connect(m_copyButton, &QPushButton::clicked, this, &AVDPage::OnClickBtnCopy);
    m_picker = new ChannelPicker(m_channel, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &AVDPage::OnClickCopyButtonOk);
    // clicked reports the user's clicks and not setChecked, so showing a channel does not run this
    // slot.
    connect(m_switch1469, &QCheckBox::clicked, this, &AVDPage::OnChkRecordStatusChange);
}

AVDPage::~AVDPage() = default;

void AVDPage::initPage()
{
    const int outputs = deviceInfo() ? deviceInfo()->byteAt(AnalysisFrame::AlarmOutputs) : 0;
    // Without device information the count is 0 and is treated like a single output: a combo whose
    // row, 0 or 1, goes into the first output byte. More outputs get a button each, so a device
    // with 6 shows 4.
    if (outputs <= 1) {
        m_outputCombo->addItems(languageTexts({1493, 1494}));
        m_outputCombo->setCurrentIndex(0);
        m_outputRow->hide();
    } else {
        // Outputs beyond the record's four bytes are not offered.
        m_outputCombo->hide();
        m_outputRow->setButtonCount(qMin(outputs, AnalysisFrame::RecordOutputs));
    }
    // The record's channel mask holds 32 channels.
    m_recordRow->setButtonCount(qBound(1, channelCount(), AnalysisFrame::RecordChannels));
    // The hidden boxes still take part in showChannel and storeChannel, so bits 4 to 7 go back as
    // they were read.
    if (deviceType() == 0) {
        for (int k = 4; k < 8; ++k)
            m_kinds[size_t(k)]->hide();
    }
}

// Returns 0 only with at least one record in hand. After a failed read the records are dropped and
// the page is disabled, so setParam has nothing to write.
int AVDPage::getParam()
{
    m_records.clear();
    if (!session())
        return 1;
    const int result = RemoteConfig::readChannelRecords(session(), DODIV_PARAM_AVD, &m_records);
    // Records beyond the channel count have no channel to belong to and are cut off. qMax keeps a
    // negative count from turning into a huge size.
    if (m_records.size() > size_t(qMax(channelCount(), 0)))
        m_records.resize(size_t(qMax(channelCount(), 0)));
    if (result != 0 || m_records.empty()) {
        m_records.clear();
        m_loaded = false;
        setEnabled(false);
        // A read that succeeds without yielding a record still has to count as a failure, so its 0
        // becomes 1.
        return result != 0 ? result : 1;
    }
    AnalysisFrame::listChannels(m_channel, deviceInfo(), channelCount(), int(m_records.size()),
                                m_shown);
    m_loaded = true;
    // Needs the filled channel list, because it takes the channel from the combo's current index.
    showChannel();
    setPageReady();
    setEnabled(true);
    return 0;
}

int AVDPage::getDefaultParam()
{
    return 0;
}

int AVDPage::setParam()
{
    if (!session() || !m_loaded || m_records.empty())
        return 1;
    // The shown channel's latest edits are still in the widgets; without this call they would be
    // missing from what is written.
    storeChannel();
    return RemoteConfig::writeChannelRecords(session(), DODIV_PARAM_AVD, m_records) == 0 ? 0 : 1;
}

// An index outside the records changes neither the widgets nor m_shown, so the two keep matching.
void AVDPage::showChannel()
{
    const int c = m_channel->currentIndex();
    if (c < 0 || size_t(c) >= m_records.size())
        return;
    const AvdRecord r = m_records[size_t(c)];
    m_main->setChecked(r.enabled != 0);
    showRow(m_list1477, r.list10);
    showRow(m_list1478, r.list11);
    for (int k = 0; k < 8; ++k)
        m_kinds[size_t(k)]->setChecked(r.kinds >> k & 1);
    // A level of 0 shows as the slider's least, 1.
    m_level->setValue(r.level);
    // isHidden tells of the explicit hide in initPage, not of whether the page is on screen, so
    // the test also holds before the page is shown.
    if (m_outputCombo->isHidden()) {
        // A nonzero byte counts as ticked: the bytes 1, 0, 1, 0 give mask 5. Storing writes plain
        // 0 or 1 back.
        int mask = 0;
        for (int j = 0; j < m_outputRow->buttonCount(); ++j)
            mask |= (r.alarm_outputs[j] ? 1 : 0) << j;
        m_outputRow->setCheckedMask(mask);
    } else {
        showRow(m_outputCombo, r.alarm_outputs[0]);
    }
    m_recordRow->setCheckedMask(int(r.record_channels));
    m_switch1469->setChecked(r.switch24 != 0);
    showRow(m_list1470, r.list25);
    m_switch1475->setChecked(r.switch26 != 0);
    m_switch1476->setChecked(r.switch27 != 0);
    m_switch1472->setChecked(r.switch28 != 0);
    // Moves on only once the widgets hold the new channel, because storeChannel relies on the two
    // agreeing.
    m_shown = c;
}

// The target is m_shown and not the combo's index: during a channel change the combo already names
// the new channel while the widgets still hold the old one's values. Before the first channel is
// shown m_shown is -1 and nothing is stored.
void AVDPage::storeChannel()
{
    if (m_shown < 0 || size_t(m_shown) >= m_records.size())
        return;
    AvdRecord &r = m_records[size_t(m_shown)];
    r.enabled = m_main->isChecked() ? 1 : 0;
    storeIndex(m_list1477, r.list10);
    storeIndex(m_list1478, r.list11);
    quint32 kinds = 0;
    for (int k = 0; k < 8; ++k)
        kinds |= quint32(m_kinds[size_t(k)]->isChecked() ? 1 : 0) << k;
    r.kinds = kinds;
    r.level = quint8(m_level->value());
    if (m_outputCombo->isHidden()) {
        const quint32 mask = m_outputRow->checkedMask()[0];
        // Writes one byte per button; output bytes without a button keep what was read.
        for (int j = 0; j < m_outputRow->buttonCount(); ++j)
            r.alarm_outputs[j] = (mask >> j) & 1;
    } else {
        storeIndex(m_outputCombo, r.alarm_outputs[0]);
    }
    r.record_channels = m_recordRow->checkedMask()[0];
    r.switch24 = m_switch1469->isChecked() ? 1 : 0;
    storeIndex(m_list1470, r.list25);
    r.switch26 = m_switch1475->isChecked() ? 1 : 0;
    r.switch27 = m_switch1476->isChecked() ? 1 : 0;
    r.switch28 = m_switch1472->isChecked() ? 1 : 0;
}

void AVDPage::OnComboChannelChanged(int index)
{
    // The combo reports -1 when it is left without a current row, and then there is no channel to
    // switch to.
    if (index < 0)
        return;
    // Storing comes first, since showChannel overwrites the widgets and the old channel's edits
    // would be lost.
    storeChannel();
    showChannel();
}

void AVDPage::OnChkRecordStatusChange()
{
    m_outputRow->setEnabled(m_switch1469->isChecked());
}

void AVDPage::OnClickBtnCopy()
{
    if (channelCount() <= 0 || m_records.empty())
        return;
    m_picker->openCopy(m_copyButton,
                       ChannelPicker::CopyOffer::firstOf(int(m_records.size()), m_shown,
                                                         ChannelPicker::Place::BesideButton));
}

void AVDPage::OnClickCopyButtonOk(quint64 ticked)
{
    const QList<int> targets = ChannelPicker::targets(ticked, m_shown);
    // The event is posted, not sent, so it is handled from the event loop after the copies below
    // are done.
    if (!targets.empty())
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    // Brings the source record up to date with the widgets before it is copied.
    storeChannel();
    if (m_shown >= 0 && size_t(m_shown) < m_records.size()) {
        const AvdRecord source = m_records[size_t(m_shown)];
        for (int t : targets) {
            AvdRecord &target = m_records[size_t(t)];
            // The copy starts at byte 8, so a target keeps its first 8 bytes. It does overwrite
            // record_channels, which is why the target's own mask is saved here and put back
            // afterwards.
            const quint32 own = target.record_channels;
            std::memcpy(reinterpret_cast<char *>(&target) + 8,
                        reinterpret_cast<const char *>(&source) + 8, sizeof target - 8);
            target.record_channels = own;
        }
    }
}
