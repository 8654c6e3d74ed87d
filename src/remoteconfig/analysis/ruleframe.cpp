/*
 * Moves one channel's analytics record between the in-memory list and the widgets, and runs the
 * live preview the rules are drawn on. getParam reads all records and shows one; storeChannel puts
 * the widgets back into the record at m_shown, and setParam writes the whole list. The widgets
 * belong to m_shown, so they must be stored before another channel is shown. Per-rule settings
 * live in m_switchMask, m_typeMask and m_directionByte while a channel is edited, and the rule
 * combos only view the chosen rule's bits. Mouse events on the preview pass through eventFilter to
 * the derived page's shape editor, whose answer applyStep carries out, while the player calls back
 * into drawRules.
 */
#include "ruleframe.h"

#include "analysisframe.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "device/devicefacade.h"
#include "widgets/model_msghelper.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstring>

using namespace AnalyticsRule;
using namespace RemoteConfig;

namespace {


ComboBox *combo(const char *name, int width = 128)
{
    return formCombo(name, width);
}

// The rule group's labels (number, switch, type): the scene page has its
// own texts.
int ruleLabelText(AnalyticsRule::Function f, int row)
{
    // The three texts follow one another, so row 2, the type, is 1421 on the scene page and 1431
    // on the others.
    return (f == AnalyticsRule::Function::SceneAreas ? 1419 : 1429) + row;
}

QLabel *label(int id, int width = 0)
{
    auto *l = new QLabel(languageText(id));
    if (width > 0)
        l->setFixedWidth(width);
    return l;
}

CheckBox *check(const char *name, int id)
{
    return formCheck(name, languageText(id));
}

QPushButton *button(const char *name, int id, int width)
{
    return formControl(new QPushButton(languageText(id)), name, width);
}

// Signals are blocked while the list is replaced, so the page's slots do not take the passing
// index changes for a user's choice.
void fill(ComboBox *box, const QStringList &items)
{
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(0);
}

// No row chosen: the byte stays as read.
void storeIndex(const ComboBox *box, AnalyticsRuleRecord &r, int offset)
{
    // A negative offset means this function's record has no such field, so nothing is written.
    if (offset >= 0 && box->currentIndex() >= 0)
        setByte(r, offset, quint8(box->currentIndex()));
}

RecScheduleBox *buttonRow(const char *name, bool grid)
{
    auto *row = new RecScheduleBox(nullptr, 1, grid);
    row->setObjectName(QLatin1String(name));
    row->setFirstNumber(1);
    row->setButtonSize(24, 20);
    row->hideAllButton();
    row->setButtonStyleSheet(QLatin1String(AnalysisFrame::CheckedStyle));
    return row;
}

// The user pointer is the page that startPreview registered; it stays valid because the page stops
// its player before it is destroyed.
void drawCallback(QPainter *painter, int32_t, int32_t, void *user, int32_t, int32_t)
{
    if (painter && user)
        static_cast<AnalyticsRulePage *>(user)->drawRules(painter);
}

} // namespace

// The device is not consulted here: the lists stay empty and m_empty provisional until initPage
// fills them for the device type. The connections can be made this early because fill blocks the
// signals of the combos it changes.
AnalyticsRulePage::AnalyticsRulePage(QWidget *parent, Function function, int infoText)
    : ParamDlg(parent), m_function(function), m_layout(layoutOf(function)),
      m_empty(AnalyticsRule::emptyValue(function, 0)), m_main(new GroupBox),
      m_channel(combo("channel", 135)), m_channelLabel(label(1489, 115)),
      m_copyButton(button("copy", 1490, 180)), m_alarmButton(button("alarmSettings", 1480, 125)),
      m_ruleButton(button("ruleSettings", 1481, 125)), m_alarmGroup(new QGroupBox),
      m_ruleGroup(new QGroupBox), m_leftColumn(new QVBoxLayout), m_list1(combo("list1")),
      m_list2(combo("list2")), m_list3(combo("specialCombox")), m_list4(combo("list4")),
      m_list5(combo("list5")), m_list2Label(label(1477)), m_list4Label(label(348)),
      m_list5Label(label(1424)), m_outputCombo(combo("alarmOutput")),
      m_outputRow(buttonRow("alarmOutputs", false)), m_switch1469(check("switch1469", 1469)),
      m_switch1475(check("switch1475", 1475)), m_switch1476(check("switch1476", 1476)),
      m_switch1472(check("switch1472", 1472)), m_recordRow(buttonRow("recordChannels", true)),
      m_ruleNumber(combo("ruleNumber")), m_ruleSwitch(combo("ruleSwitch")),
      m_ruleType(combo("ruleType")), m_ruleTypeLabel(label(ruleLabelText(function, 2))),
      m_direction(combo("direction")), m_directionLabel(label(1434)), m_preview(new QWidget),
      m_clear(button("clear", 427, 128)), m_delete(button("delete", 1272, 128))
{
    setObjectName(QStringLiteral("pageWidget"));
    buildWidgets(infoText);
    connect(m_channel, &QComboBox::currentIndexChanged, this,
            &AnalyticsRulePage::OnComboChannelChanged);
    connect(m_ruleNumber, &QComboBox::currentIndexChanged, this,
            &AnalyticsRulePage::OnComboRuleNumberChanged);
    connect(m_ruleSwitch, &QComboBox::currentIndexChanged, this,
            &AnalyticsRulePage::OnComboRuleSwitchChanged);
    connect(m_ruleType, &QComboBox::currentIndexChanged, this,
            &AnalyticsRulePage::OnComboRuleTypeChanged);
    connect(m_direction, &QComboBox::currentIndexChanged, this,
            &AnalyticsRulePage::OnComboTwoWayChanged);
    connect(m_copyButton, &QPushButton::clicked, this, &AnalyticsRulePage::OnClickBtnCopy);
    m_picker = new ChannelPicker(m_channel, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &AnalyticsRulePage::OnClickCopyButtonOk);
    connect(m_clear, &QPushButton::clicked, this, &AnalyticsRulePage::OnClickBtnClear);
    connect(m_delete, &QPushButton::clicked, this, &AnalyticsRulePage::OnClickBtnDelete);
    connect(m_alarmButton, &QPushButton::clicked, this, &AnalyticsRulePage::OnClickBtnAlarmSet);
    connect(m_ruleButton, &QPushButton::clicked, this, &AnalyticsRulePage::OnClickBtnRuleSet);
    connect(m_switch1469, &QCheckBox::clicked, this, &AnalyticsRulePage::OnChkRecordStatusChange);
}

// The player holds this page as a raw pointer for its draw callback and shows its picture in
// m_preview, so it has to stop before either goes away.
AnalyticsRulePage::~AnalyticsRulePage()
{
    stopPreview();
}

void AnalyticsRulePage::buildWidgets(int infoText)
{
    infoLabel()->setText(languageText(infoText));
    m_main->setObjectName(QStringLiteral("function"));
    m_main->setTitle(languageText(1494));
    m_main->setCheckable(true);
    m_alarmGroup->setObjectName(QStringLiteral("alarmGroup"));
    static_cast<QGroupBox *>(m_alarmGroup)->setTitle(languageText(1480));
    m_ruleGroup->setObjectName(QStringLiteral("ruleGroup"));
    static_cast<QGroupBox *>(m_ruleGroup)->setTitle(languageText(1481));
    m_preview->setObjectName(QStringLiteral("preview"));
    // The same size as the m_window default. Mouse positions reach the shape editors in this
    // widget's coordinates, so the size is fixed and not left to the layout.
    m_preview->setFixedSize(375, 300);
    PagePreview::darkenGround(m_preview);
    // The preview is a plain widget without mouse handling of its own; eventFilter picks its mouse
    // events up from here.
    m_preview->installEventFilter(this);
    m_outputRow->hide();

    auto *alarm = new QGridLayout(m_alarmGroup);
    alarm->setHorizontalSpacing(0);
    alarm->setVerticalSpacing(5);
    int row = 0;
    // Puts a label and its control into the next grid row. The rows placed by hand below advance
    // the same counter, so optional rows can be left out without a gap.
    const auto add = [&](QWidget *l, QWidget *control) {
        alarm->addWidget(l, row, 0);
        alarm->addWidget(control, row, 1);
        ++row;
    };
    add(label(1478, 120), m_list1);
    add(m_list2Label, m_list2);
    add(label(1470), m_list3);
    auto *outputs = new QHBoxLayout;
    outputs->setSpacing(0);
    outputs->addWidget(m_outputCombo);
    outputs->addWidget(m_outputRow);
    outputs->addStretch();
    alarm->addWidget(label(1473), row, 0);
    alarm->addLayout(outputs, row++, 1);
    alarm->addWidget(m_switch1475, row, 0);
    alarm->addWidget(m_switch1476, row++, 1);
    alarm->addWidget(m_switch1472, row++, 0, 1, 2);
    alarm->addWidget(m_switch1469, row++, 0, 1, 2);
    // A negative byte position means the function has no such setting; its label and combo stay
    // out of the grid and are hidden.
    if (m_layout.list4Byte >= 0)
        add(m_list4Label, m_list4);
    else
        m_list4Label->hide(), m_list4->hide();
    if (m_layout.list5Byte >= 0)
        add(m_list5Label, m_list5);
    else
        m_list5Label->hide(), m_list5->hide();
    alarm->addWidget(m_recordRow, row++, 0, 1, 2);

    auto *rules = new QGridLayout(m_ruleGroup);
    rules->setVerticalSpacing(10);
    rules->addWidget(label(ruleLabelText(m_function, 0)), 0, 0);
    rules->addWidget(m_ruleNumber, 0, 1);
    rules->addWidget(label(ruleLabelText(m_function, 1)), 1, 0);
    rules->addWidget(m_ruleSwitch, 1, 1);
    rules->addWidget(m_ruleTypeLabel, 2, 0);
    rules->addWidget(m_ruleType, 2, 1);
    // Kept so that derived pages can add their own controls through ruleGrid(). Rows 0 to 3 are
    // taken here and the stretch sits in row 10, which leaves rows 4 to 9 between them.
    m_ruleGrid = rules;
    rules->addWidget(m_directionLabel, 3, 0);
    rules->addWidget(m_direction, 3, 1);
    rules->setRowStretch(10, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(0);
    page->addWidget(infoLabel());
    page->addSpacing(15);
    page->addWidget(m_main);
    auto *inner = new QVBoxLayout(m_main);
    auto *channelRow = new QHBoxLayout;
    channelRow->setSpacing(0);
    channelRow->addWidget(m_channelLabel);
    channelRow->addWidget(m_channel);
    channelRow->addSpacing(50);
    channelRow->addWidget(m_copyButton);
    channelRow->addStretch();
    inner->addLayout(channelRow);
    inner->addSpacing(15);
    auto *columns = new QHBoxLayout;
    auto *groupButtons = new QHBoxLayout;
    groupButtons->setSpacing(0);
    groupButtons->addWidget(m_alarmButton);
    groupButtons->addWidget(m_ruleButton);
    groupButtons->addStretch();
    m_leftColumn->addLayout(groupButtons);
    m_leftColumn->addSpacing(5);
    // This is item 2 of the column, after the button row (0) and the spacing (1).
    // OnClickBtnAlarmSet and OnClickBtnRuleSet insert at that index, so anything added above must
    // change it there too.
    m_leftColumn->addWidget(m_alarmGroup);
    m_leftColumn->addStretch();
    // Out of the column until chosen, but owned by the page all along.
    m_ruleGroup->setParent(m_main);
    m_ruleGroup->hide();
    columns->addLayout(m_leftColumn);
    auto *right = new QVBoxLayout;
    right->addWidget(m_preview);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_clear);
    buttons->addSpacing(50);
    buttons->addWidget(m_delete);
    right->addLayout(buttons);
    right->addStretch();
    columns->addLayout(right);
    inner->addLayout(columns);
    page->addStretch();
}

// Without device information the count is 0, which initPage treats like a single output.
int AnalyticsRulePage::outputCount() const
{
    return deviceInfo() ? deviceInfo()->byteAt(AnalysisFrame::AlarmOutputs) : 0;
}

void AnalyticsRulePage::initPage()
{
    const bool camera = deviceType() == 4;
    // Worked out again because the constructor could only pass 0 as the device type.
    m_empty = AnalyticsRule::emptyValue(m_function, deviceType());
    // Outputs beyond the record's four bytes are not offered.
    const int outputs = qMin(outputCount(), AnalysisFrame::RecordOutputs);
    // Up to one output is a plain off/on combo, more are a row of buttons. showChannel and
    // storeChannel tell the two cases apart by whether the combo is hidden, so exactly one of the
    // two may be shown.
    if (outputs <= 1) {
        fill(m_outputCombo, languageTexts({1493, 1494}));
        m_outputCombo->show();
        m_outputRow->hide();
    } else {
        m_outputRow->setButtonCount(outputs);
        m_outputRow->show();
        m_outputCombo->hide();
    }
    // Byte 16 holds 32 channels: no more buttons than it has bits.
    m_recordRow->setButtonCount(qBound(1, channelCount(), AnalysisFrame::RecordChannels));
    m_window = m_preview->size();
    fill(m_list2, languageTexts({1492, 1507, 1508, 1510, 1511}));
    // Type 4 devices get other texts for the same rows. The row index is what is stored, so the
    // order of each list is part of the record's format.
    fill(m_list1, camera ? languageTexts({1505, 1507, 1508, 1509})
                         : languageTexts({1507, 1508, 1510, 1511}));
    fill(m_list3, camera ? languageTexts({1505, 1507, 1508, 1509})
                         : languageTexts({1509, 1512, 1513, 1515}));
    fill(m_list4, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    fill(m_list5, languageTexts({1819, 1426}));
    fill(m_ruleNumber, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                        QStringLiteral("4")});
    // Row 0 is off and row 1 is on, matching the rule's bit in m_switchMask.
    fill(m_ruleSwitch, languageTexts({1493, 1494}));
    fill(m_ruleType, languageTexts({1432, 1433}));
    fill(m_direction, directionItems());
    // Both stay disabled until a rule that is switched on is chosen.
    m_ruleType->setEnabled(false);
    m_direction->setEnabled(false);
    OnClickBtnAlarmSet();
    // The hidden controls still take part in showChannel and storeChannel, so their fields keep
    // travelling through the widgets.
    if (camera) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 m_channelLabel, m_channel, m_copyButton, m_list2Label, m_list2, m_switch1472,
                 m_switch1475, m_ruleType, m_ruleTypeLabel, m_recordRow})
            w->hide();
    }
}

// --- the device -------------------------------------------------------------

int AnalyticsRulePage::query()
{
    // Cleared before anything can fail, so a failed read never leaves the previous records behind
    // to be shown or saved.
    m_records.clear();
    if (!session())
        return 1;
    const int result = RemoteConfig::readChannelRecords(session(), m_layout.paramId, &m_records);
    // Records beyond the device's channels are none of its channels.
    if (m_records.size() > size_t(qMax(channelCount(), 0)))
        m_records.resize(size_t(qMax(channelCount(), 0)));
    return result;
}

int AnalyticsRulePage::getParam()
{
    // A fresh read starts with no edits, so the next mouse edit has to be reported again.
    m_editReported = false;
    const int result = query();
    // An empty answer counts as a failure even when the read returned 0. With m_loaded false,
    // drawRules, the mouse handling and setParam all do nothing.
    if (result != 0 || m_records.empty()) {
        m_loaded = false;
        setEnabled(false);
        return result != 0 ? result : 1;
    }
    // With records read, the list is never empty.
    AnalysisFrame::listChannels(m_channel, deviceInfo(), channelCount(), int(m_records.size()),
                                m_shown);
    m_loaded = true;
    // The channel list must be filled by now: showChannel and startPreview both take the channel
    // from the combo's current row.
    showChannel();
    startPreview();
    setPageReady();
    setEnabled(true);
    return 0;
}

int AnalyticsRulePage::getDefaultParam()
{
    return 0;
}

int AnalyticsRulePage::setParam()
{
    // Nothing read, nothing to write: zeroes would replace the device's rules.
    if (!session() || !m_loaded || m_records.empty())
        return 1;
    // The shown channel's latest edits exist only in the widgets and the shape editor, so they go
    // into its record before the shapes are judged and the list is written.
    storeChannel(true);
    if (!shapesSavable()) {
        // Refused with every edit kept. 1, not -1: the window then keeps
        // Save and Save All usable and says the save failed (-1 would leave
        // both greyed with an empty status line).
        m_editReported = false;
        return 1;
    }
    // All records are written, not just the shown one, since edits and copies on other channels
    // have been kept in memory until now.
    const int result = RemoteConfig::writeChannelRecords(session(), m_layout.paramId, m_records);
    if (result == 0)
        m_editReported = false;
    return result == 0 ? 0 : 1;
}

// --- showing and storing ----------------------------------------------------

AnalyticsRuleRecord *AnalyticsRulePage::recordOf(int channel)
{
    // Null for a channel without a record, including the -1 of m_shown before the first read. The
    // pointer is into m_records and does not outlive a new query.
    return channel >= 0 && size_t(channel) < m_records.size() ? &m_records[size_t(channel)]
                                                              : nullptr;
}

// Fills the widgets, the rule masks and the shape editor from the record of the combo's channel,
// then makes that channel m_shown. It does not save what the widgets held before; the caller
// stores that first.
void AnalyticsRulePage::showChannel()
{
    const int c = m_channel->currentIndex();
    const AnalyticsRuleRecord *found = recordOf(c);
    if (!found)
        return;
    const AnalyticsRuleRecord r = *found;
    // The box shows whether the function is on for any channel, not just for this one.
    m_main->setChecked(anyEnabled(m_records));
    // The first two lists are crossed: m_list1 shows lists[1] and m_list2 shows lists[0].
    // storeChannel mirrors this with bytes 10 and 9, so the two places must change together.
    showRow(m_list1, r.lists[1]);
    showRow(m_list2, r.lists[0]);
    showRow(m_list3, r.lists[2]);
    showRow(m_list4, byteAt(r, m_layout.list4Byte));
    showRow(m_list5, byteAt(r, m_layout.list5Byte));
    // isHidden tells which control initPage chose even while the page itself is not on screen;
    // isVisible would be false for both then.
    if (m_outputCombo->isHidden()) {
        int mask = 0;
        // Output j becomes bit j, limited by both the buttons offered and the bytes in the record:
        // outputs 1, 0, 1, 0 give 1 + 4 = 5.
        for (int j = 0; j < m_outputRow->buttonCount() && j < AnalysisFrame::RecordOutputs; ++j)
            mask |= (r.alarm_outputs[j] ? 1 : 0) << j;
        m_outputRow->setCheckedMask(mask);
    } else {
        showRow(m_outputCombo, r.alarm_outputs[0]);
    }
    m_switch1469->setChecked(r.switches[0] != 0);
    m_switch1475->setChecked(r.switches[1] != 0);
    m_switch1476->setChecked(r.switches[2] != 0);
    m_switch1472->setChecked(r.switches[3] != 0);
    m_recordRow->setCheckedMask(int(r.record_channels));
    m_switchMask = r.rule_switches;
    // Pages that neither store the type nor use two-way switches keep a mask of 0, so each rule
    // then counts as type 0.
    m_typeMask = storesType() || twoWayDirection() ? r.function[0] : 0;
    // With two-way switches the byte is function[1] with one bit per rule; otherwise it comes from
    // the layout's own position with two bits per rule.
    m_directionByte = twoWayDirection() ? r.function[1] : quint8(byteAt(r, m_layout.directionByte));
    // The masks are set first because a shape editor may need typeMask() to tell which kind of
    // shape each rule holds.
    loadShapes(r);
    m_shown = c;
    {
        const QSignalBlocker quiet(m_ruleNumber);
        m_ruleNumber->setCurrentIndex(0);
    }
    // Called by hand: the signal was blocked above, and would not come at all if row 0 was already
    // current.
    OnComboRuleNumberChanged(0);
}

// The reverse of showChannel, always into the record of m_shown and never that of the combo's
// current row. With clearOthers, used by Save alone, the other channels are cleared first.
void AnalyticsRulePage::storeChannel(bool clearOthers)
{
    AnalyticsRuleRecord *r = recordOf(m_shown);
    if (!r)
        return;
    if (clearOthers)
        AnalyticsRule::clearOthers(m_records, m_shown);
    r->enabled = m_main->isChecked() ? 1 : 0;
    storeIndex(m_list2, *r, 9);
    storeIndex(m_list1, *r, 10);
    storeIndex(m_list3, *r, 11);
    storeIndex(m_list4, *r, m_layout.list4Byte);
    storeIndex(m_list5, *r, m_layout.list5Byte);
    if (m_outputCombo->isHidden()) {
        // Bit j goes back to output j. Outputs without a button keep the byte that was read.
        const quint32 mask = m_outputRow->checkedMask()[0];
        for (int j = 0; j < m_outputRow->buttonCount() && j < AnalysisFrame::RecordOutputs; ++j)
            r->alarm_outputs[j] = (mask >> j) & 1;
    } else if (m_outputCombo->currentIndex() >= 0) {
        r->alarm_outputs[0] = quint8(m_outputCombo->currentIndex());
    }
    r->record_channels = m_recordRow->checkedMask()[0];
    r->switches[0] = m_switch1469->isChecked() ? 1 : 0;
    r->switches[1] = m_switch1475->isChecked() ? 1 : 0;
    r->switches[2] = m_switch1476->isChecked() ? 1 : 0;
    r->switches[3] = m_switch1472->isChecked() ? 1 : 0;
    // Takes the visible switch into the mask before it is stored; for rule 2 this sets or clears
    // bit value 4 and leaves the other rules alone.
    const int rule = currentRule();
    if (rule >= 0 && m_ruleSwitch->currentIndex() >= 0) {
        if (m_ruleSwitch->currentIndex() == 1)
            m_switchMask |= quint8(1 << rule);
        else
            m_switchMask &= quint8(~(1 << rule));
    }
    r->rule_switches = m_switchMask;
    if (twoWayDirection()) {
        r->function[0] = m_typeMask;
        r->function[1] = m_directionByte;
    } else {
        // Where the type is only shown, function[0] is not this code's to write and stays as it
        // was read.
        if (storesType())
            r->function[0] = m_typeMask;
        setByte(*r, m_layout.directionByte, m_directionByte);
    }
    storeShapes(*r);
}

// --- the preview ------------------------------------------------------------

void AnalyticsRulePage::setPreviewRunning(bool running)
{
    // The flags are held per page in shared state; a page without a valid index has no slot there.
    if (pageIndex() >= 0 && pageIndex() < PageCount)
        PageEditState::active().previewRunning[size_t(pageIndex())] = running;
}

// Does nothing without a session or while a preview runs, so getParam and the channel slot can
// both call it. To change the channel, the running preview has to be stopped first.
void AnalyticsRulePage::startPreview()
{
    if (!session() || m_player.running())
        return;
    const int channel = qMax(m_channel->currentIndex(), 0);
    PagePreview::Request request;
    request.channel = channel;
    request.receiver = this;
    const ChannelStates &status = channelStates();
    // Picks the stream request: plain devices change only the buffering. On the others an
    // unavailable channel status is treated as if the sub stream existed, and stream type 0 is
    // asked for only when the status says the channel has none.
    const bool plain = deviceType() != 3 && (!deviceInfo() || deviceInfo()->hybridNibble() == 0);
    if (plain) {
        request.buffering = 3;
    } else if (!status.available() || status.hasSubStream(channel)) {
        request.buffering = 8;
    } else {
        request.streamType = 0;
        request.buffering = 7;
    }
    // The running flag and the draw callback are set only once the player has started.
    if (m_player.start(session(), deviceInfo(), request, m_preview)) {
        setPreviewRunning(true);
        m_player.registerDraw(&drawCallback, this, m_preview);
    }
}

void AnalyticsRulePage::stopPreview()
{
    if (!m_player.running())
        return;
    m_player.stop();
    setPreviewRunning(false);
}

void AnalyticsRulePage::drawRules(QPainter *painter)
{
    if (!painter || !m_loaded || m_shown < 0)
        return;
    // The key decides whether the cached overlay is painted anew. Whatever paintShapes depends on
    // has to be in it, or a change would leave the old drawing on the picture.
    QByteArray key;
    PreviewOverlay::append(key, {m_shown, m_directionByte, m_typeMask});
    appendShapesKey(key);
    m_overlay.paint(*painter, m_preview->size(), key, [this](QPainter &p) { paintShapes(p); });
    // Drawn straight onto each picture, because what follows the pointer would otherwise change
    // the key with every move.
    paintBand(*painter);
}

// A running player draws the rules as part of its picture, so it is asked to repaint; without one
// only the widget itself can be refreshed.
void AnalyticsRulePage::requestRepaint()
{
    if (m_player.running())
        m_player.repaint();
    else
        m_preview->update();
}

void AnalyticsRulePage::reportMouseEdit()
{
    // A drag can yield many edits but one event is enough. The flag is cleared again by getParam
    // and setParam.
    if (m_editReported)
        return;
    m_editReported = true;
    QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
}

void AnalyticsRulePage::applyStep(const RuleEditing::Step &step)
{
    if (step.invalid) {
        if (Model_MsgHelper *toast = Service::getMsgHelper())
            toast->showMessage(QStringLiteral("Error position! Couldn't save!"));
    }
    if (step.repaint)
        requestRepaint();
    if (step.edited)
        reportMouseEdit();
}

// The editor gets mouse events only from the preview, once the page is ready, its records are
// loaded and the function box is checked. In each case the event is still handed on to ParamDlg.
bool AnalyticsRulePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_preview || !PageEditState::active().paramPageReady || !m_main->isChecked() ||
        !m_loaded)
        return ParamDlg::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        applyStep(mousePress(static_cast<QMouseEvent *>(event)->position().toPoint()));
        break;
    case QEvent::MouseMove:
        applyStep(mouseMove(static_cast<QMouseEvent *>(event)->position().toPoint()));
        break;
    case QEvent::MouseButtonRelease:
        applyStep(mouseRelease());
        break;
    default:
        break;
    }
    return ParamDlg::eventFilter(watched, event);
}

int AnalyticsRulePage::currentRule() const
{
    return m_ruleNumber->currentIndex();
}

// Changes one rule's type bit and ignores a rule outside the range: with mask 1, switching rule 1
// on gives 3, and off again gives 1.
void AnalyticsRulePage::setTypeBit(int rule, bool on)
{
    if (rule < 0 || rule >= RuleCount)
        return;
    if (on)
        m_typeMask |= quint8(1 << rule);
    else
        m_typeMask &= quint8(~(1 << rule));
}

// --- the slots --------------------------------------------------------------

void AnalyticsRulePage::OnComboChannelChanged(int index)
{
    // Index -1 means no channel is chosen, as when the list is emptied.
    if (index < 0)
        return;
    stopPreview();
    // The combo already stands on the new channel, but m_shown still names the old one, so the
    // widgets go into the right record. Going from channel 0 to 2 stores into record 0, then
    // showChannel loads record 2 and sets m_shown to 2. The reverse order would lose the old
    // channel's edits.
    storeChannel(false);
    showChannel();
    startPreview();
}

void AnalyticsRulePage::OnComboRuleNumberChanged(int rule)
{
    if (rule < 0)
        return;
    {
        // Showing another rule is no edit: without the blockers these changes would run the slots
        // that write the masks and could make typeChanged act on a shape.
        const QSignalBlocker quietSwitch(m_ruleSwitch);
        const QSignalBlocker quietType(m_ruleType);
        const QSignalBlocker quietDirection(m_direction);
        // Shifts the rule's bit down to a row: mask 5 has rules 0 and 2 on, so rule 2 gives (5 >>
        // 2) & 1 = 1 and rule 1 gives 0.
        m_ruleSwitch->setCurrentIndex((m_switchMask >> rule) & 1);
        m_ruleType->setCurrentIndex((m_typeMask >> rule) & 1);
        showRow(m_direction,
                twoWayDirection() ? (m_directionByte >> rule) & 1 : twoBits(m_directionByte, rule));
    }
    const bool on = m_ruleSwitch->currentIndex() == 1;
    m_ruleType->setEnabled(on);
    // The direction can be set only for a rule that is on and, unless the page says otherwise, of
    // type 0.
    m_direction->setEnabled(on && (!directionFollowsType() || m_ruleType->currentIndex() == 0));
    ruleChosen(rule);
}

void AnalyticsRulePage::OnComboRuleSwitchChanged(int value)
{
    if (value < 0)
        return;
    m_ruleType->setEnabled(value == 1);
    m_direction->setEnabled(value == 1 &&
                            (!directionFollowsType() || m_ruleType->currentIndex() == 0));
    const int rule = currentRule();
    if (rule < 0)
        return;
    // Switching a rule off clears only this bit; its type, direction and shape are kept for when
    // it is switched on again.
    if (value == 1)
        m_switchMask |= quint8(1 << rule);
    else
        m_switchMask &= quint8(~(1 << rule));
}

void AnalyticsRulePage::OnComboRuleTypeChanged(int value)
{
    if (value < 0)
        return;
    const int rule = currentRule();
    // The hook runs only when the bit really differs, since a page may drop the rule's shape in
    // typeChanged. The bit is set first, so the page already sees the new mask.
    if ((storesType() || twoWayDirection()) && rule >= 0 && ((m_typeMask >> rule) & 1) != value) {
        setTypeBit(rule, value == 1);
        typeChanged(rule, value);
    }
    if (m_ruleType->isEnabled() && directionFollowsType())
        m_direction->setEnabled(value == 0);
}

void AnalyticsRulePage::OnComboTwoWayChanged(int value)
{
    const int rule = currentRule();
    if (value < 0 || rule < 0)
        return;
    // A two-way switch is a single bit, so rule 3 sets or clears 8; the other pages replace the
    // rule's two-bit value.
    if (twoWayDirection()) {
        if (value)
            m_directionByte |= quint8(1 << rule);
        else
            m_directionByte &= quint8(~(1 << rule));
    } else {
        m_directionByte = withTwoBits(m_directionByte, rule, value);
    }
    // The direction byte is part of the overlay's key, so this repaint draws the shapes anew.
    requestRepaint();
}

void AnalyticsRulePage::OnClickBtnAlarmSet()
{
    // Taking a widget out of a layout does not hide it, so both steps are needed. The index check
    // keeps the alarm group from being inserted twice when its button is pressed again.
    m_leftColumn->removeWidget(m_ruleGroup);
    m_ruleGroup->hide();
    if (m_leftColumn->indexOf(m_alarmGroup) < 0)
        m_leftColumn->insertWidget(2, m_alarmGroup);
    m_alarmGroup->show();
}

// The counterpart of OnClickBtnAlarmSet: both groups take the same place in the column, one at a
// time.
void AnalyticsRulePage::OnClickBtnRuleSet()
{
    m_leftColumn->removeWidget(m_alarmGroup);
    m_alarmGroup->hide();
    if (m_leftColumn->indexOf(m_ruleGroup) < 0)
        m_leftColumn->insertWidget(2, m_ruleGroup);
    m_ruleGroup->show();
}

void AnalyticsRulePage::OnChkRecordStatusChange()
{
    m_outputRow->setEnabled(m_switch1469->isChecked());
}

void AnalyticsRulePage::OnClickBtnClear()
{
    clearShapes();
    requestRepaint();
}

void AnalyticsRulePage::OnClickBtnDelete()
{
    // Has an effect only on pages that override deleteShape; the base version is empty.
    deleteShape();
    requestRepaint();
}

// --- copying ----------------------------------------------------------------

void AnalyticsRulePage::OnClickBtnCopy()
{
    if (channelCount() <= 0 || m_records.empty())
        return;
    // Offers only as many channels as there are records; OnClickCopyButtonOk relies on this when
    // it indexes m_records by the ticked channels.
    m_picker->openCopy(m_copyButton,
                       ChannelPicker::CopyOffer::firstOf(int(m_records.size()), m_shown,
                                                         ChannelPicker::Place::BesideButton));
}

void AnalyticsRulePage::OnClickCopyButtonOk(quint64 ticked)
{
    const QList<int> targets = ChannelPicker::targets(ticked, m_shown);
    if (!targets.empty())
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    // Stored first, so the copy includes edits that so far exist only in the widgets. The copies
    // stay in memory until Save.
    storeChannel(false);
    if (const AnalyticsRuleRecord *src = recordOf(m_shown)) {
        // A copy of the source keeps it unchanged while records in the same list are overwritten.
        const AnalyticsRuleRecord source = *src;
        for (int t : targets)
            copyOver(source, m_records[size_t(t)]);
    }
}
