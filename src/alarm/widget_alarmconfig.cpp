/*
 * Edits the alarm strategies: a list of them, a tree of groups, devices and channels, and one
 * panel of ticks and times per alarm kind. A click in the list runs itemClickRes, which fetches
 * the strategy's configurations into m_shownConfigs, fills the panels and tells the tree's model;
 * a double click on a channel ends in the same method. Saving goes the other way, from the checked
 * panels through copies of those configurations to the manager. List rows serve as indexes into
 * the manager's strategies, so both must keep the same order. The current user's right decides
 * what can be edited.
 */
#include "widget_alarmconfig.h"

#include "lualarmcionfigdelege.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/lualarmconfigstrategy.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/luusersmodel.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"
#include "widgets/widget_dialogbase.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {
constexpr int TextSaveFailed = 92100;
constexpr int TextTablesMissing = 92101;
constexpr int SoundOffText = 93201;
constexpr int ItemHeight = 25;

void toast(int textId)
{
    UserPrompt::tell(languageText(textId));
}

LUAlarmConfigModelMng *manager()
{
    return LUAlarmConfigModelMng::instance();
}

// The integer in an edit; false when it holds none.
bool intOf(const QLineEdit *edit, int *value)
{
    // A failed parse still writes 0 to the value, so a caller has to look at the result to tell an
    // empty edit from a typed 0.
    bool ok = false;
    *value = edit->text().toInt(&ok, 10);
    return ok;
}
} // namespace

// The order counts: buildPanels lays its grids into the frames setupForm makes, and setTexts
// writes to the labels buildPanels has collected. initTree shows the first strategy before
// initConnections, so that first filling runs none of this widget's slots; setPanelsDisabled then
// enables the controls by the ticks it finds.
Widget_AlarmConfig::Widget_AlarmConfig(QWidget *parent) : QFrame(parent), TabPage(parent)
{
    setupForm();
    buildPanels();
    initTree();
    initPanels();
    initConnections();
    setPanelsDisabled(!hasAlarmRight());
    setTexts();
}

// --- Construction ------------------------------------------------------------

void Widget_AlarmConfig::setupForm()
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    resize(529, 476);

    m_pTreeView = new QTreeView(this);
    m_pTreeView->setObjectName(QStringLiteral("m_pTreeView"));
    m_pTreeView->setFixedWidth(210);

    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setFixedWidth(200);
    m_pNewStartrgy = new QPushButton(this);
    m_pNewStartrgy->setObjectName(QStringLiteral("m_pNewStartrgy"));
    m_pNewStartrgy->setMinimumSize(50, 30);
    m_pNewStartrgy->setMaximumSize(110, 30);
    m_pDelStrategy = new QPushButton(this);
    m_pDelStrategy->setObjectName(QStringLiteral("m_pDelStrategy"));
    m_pDelStrategy->setMinimumSize(50, 30);
    m_pDelStrategy->setMaximumSize(70, 30);
    auto *listButtons = new QHBoxLayout;
    listButtons->addStretch();
    listButtons->addWidget(m_pNewStartrgy);
    listButtons->addWidget(m_pDelStrategy);
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(listWidget);
    listColumn->addLayout(listButtons);

    auto *panelColumn = new QVBoxLayout;
    panelColumn->setSpacing(30);
    panelColumn->setContentsMargins(0, 20, 0, 0);
    const char *titles[] = {"label", "label_3", "label_2"};
    const char *frames[] = {"m_pmotionPanel", "m_IOPannel", "m_VideoLostPannel"};
    // Shown top to bottom: motion, video loss, I/O input.
    for (int type : {int(LUAlarmConfig::Motion), int(LUAlarmConfig::VideoLoss),
                     int(LUAlarmConfig::IoInput)}) {
        // m_panels, titles and frames are all indexed by the value of the alarm type, while the
        // loop's order only sets the place on the page. Moving an entry in the loop moves a panel;
        // moving one in the arrays renames it.
        Panel &panel = m_panels[type];
        panel.title = new QLabel(this);
        panel.title->setObjectName(QLatin1String(titles[type]));
        panel.frame = new QFrame(this);
        panel.frame->setObjectName(QLatin1String(frames[type]));
        panel.frame->setFrameShape(QFrame::StyledPanel);
        panel.frame->setFrameShadow(QFrame::Raised);
        auto *group = new QVBoxLayout;
        group->setSpacing(0);
        group->addWidget(panel.title);
        group->addWidget(panel.frame, 1);
        panelColumn->addLayout(group, 1);
    }
    m_strategySave = new QPushButton(this);
    m_strategySave->setObjectName(QStringLiteral("m_strategySave"));
    m_strategySave->setFixedHeight(30);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(m_strategySave);
    saveRow->addStretch();
    panelColumn->addLayout(saveRow);

    // The tree and the list have fixed widths: with margins and spacing they take 4 + 210 + 8 +
    // 200 + 8 + 4 = 434 pixels. The panel column has the only stretch, so further width goes to
    // it.
    auto *page = new QHBoxLayout(this);
    page->setSpacing(8);
    page->setContentsMargins(4, 4, 4, 4);
    page->addWidget(m_pTreeView);
    page->addLayout(listColumn);
    page->addLayout(panelColumn, 1);
}

void Widget_AlarmConfig::buildPanels()
{
    buildPanel(m_panels[LUAlarmConfig::Motion], true);
    buildPanel(m_panels[LUAlarmConfig::IoInput], true);
    buildPanel(m_panels[LUAlarmConfig::VideoLoss], false);
}

// A panel that is not full gets the sound box alone. Its other controls stay null, and that is how
// the other methods recognise it, so code that walks m_panels must test capture, record, popup and
// the two time edits before it uses them.
void Widget_AlarmConfig::buildPanel(Panel &panel, bool full)
{
    auto *grid = new QGridLayout(panel.frame);
    grid->setContentsMargins(40, 20, 10, 20);
    grid->setSpacing(6);
    const auto box = [&panel] {
        auto *made = new QCheckBox(panel.frame);
        made->setFixedWidth(150);
        return made;
    };
    panel.sound = box();
    if (!full) {
        grid->addWidget(panel.sound, 0, 0);
        return;
    }
    panel.capture = box();
    panel.record = box();
    panel.popup = box();
    grid->addWidget(panel.capture, 0, 0);
    QLabel *label = nullptr;
    panel.recordTime = addTimeRow(grid, 1, panel.record, &label);
    m_recordLabels.append(label);
    panel.popupTime = addTimeRow(grid, 2, panel.popup, &label);
    m_popupLabels.append(label);
    grid->addWidget(panel.sound, 3, 0);
}

QLineEdit *Widget_AlarmConfig::addTimeRow(QGridLayout *grid, int row, QCheckBox *box,
                                          QLabel **label)
{
    // The grid was made on the panel's frame, so its parent widget is that frame; a grid not yet
    // installed on a widget would give null here.
    QWidget *frame = grid->parentWidget();
    *label = new QLabel(frame);
    auto *edit = new QLineEdit(frame);
    edit->setFixedWidth(70);
    // An edit does not own its validator, hence the parent. The validator limits typing only: it
    // lets unfinished input such as an empty edit stand, and setText passes it by, so a stored
    // time outside 1 to 10 can still appear. refuseInvalidInput checks again before a save.
    edit->setValidator(new QIntValidator(1, 10, edit));
    auto *unit = new QLabel(frame);
    m_unitLabels.append(unit);
    auto *time = new QHBoxLayout;
    time->setSpacing(2);
    time->addWidget(*label);
    time->addWidget(edit);
    time->addWidget(unit);
    time->addStretch();
    grid->addWidget(box, row, 0);
    grid->addLayout(time, row, 1);
    return edit;
}

void Widget_AlarmConfig::initTree()
{
    m_pTreeView->setModel(Service::getGroupsModel());
    // This replaces the object name given in setupForm; style rules and findChild see only the
    // last one.
    m_pTreeView->setObjectName(QStringLiteral("TreeView"));
    m_pTreeView->setHeaderHidden(true);
    m_pTreeView->setAnimated(true);
    m_pTreeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pTreeView->setItemDelegate(new LUAlarmCionfigDelege(m_pTreeView));
    m_pTreeView->setIconSize(QSize(25, 25));
    fillStrategyList();
    // With missing tables or no strategies the list is empty, item(0) is null, and the panels stay
    // blank until a strategy is added.
    if (QListWidgetItem *first = listWidget->item(0)) {
        itemClickRes(first);
        listWidget->setCurrentItem(first);
    }
}

void Widget_AlarmConfig::fillStrategyList()
{
    LUAlarmConfigModelMng *strategies = manager();
    if (!strategies->tablesPresent()) {
        toast(TextTablesMissing);
        return;
    }
    // Names are appended in the order the manager gives them, which keeps a list row usable as a
    // strategy index.
    for (const QString &name : strategies->fillStrategyList())
        appendStrategyItem(name);
}

QListWidgetItem *Widget_AlarmConfig::appendStrategyItem(const QString &name)
{
    auto *item = new QListWidgetItem(name);
    // The flags leave out Qt::ItemIsEditable, so a name cannot be changed in the list and drift
    // from the one the manager holds.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setSizeHint(QSize(0, ItemHeight));
    listWidget->addItem(item);
    return item;
}

void Widget_AlarmConfig::initPanels()
{
    // The frames now share one object name, so a single style rule reaches them all; the separate
    // names from setupForm no longer find them.
    for (const Panel &panel : m_panels)
        panel.frame->setObjectName(QStringLiteral("AlarmSettingPanel"));
}

void Widget_AlarmConfig::initConnections()
{
    connect(m_pNewStartrgy, &QPushButton::clicked, this, &Widget_AlarmConfig::addStrategy);
    connect(m_pDelStrategy, &QPushButton::clicked, this, &Widget_AlarmConfig::delStraTegy);
    connect(m_strategySave, &QPushButton::clicked, this, &Widget_AlarmConfig::SaveConcreteStrategy);
    for (int type : {int(LUAlarmConfig::Motion), int(LUAlarmConfig::IoInput)}) {
        const Panel &panel = m_panels[type];
        // textEdited comes from the user's typing and not from setText or clear, so showing or
        // clearing a strategy raises no hint about a bad number.
        for (QLineEdit *edit : {panel.recordTime, panel.popupTime})
            connect(edit, &QLineEdit::textEdited, this, &Widget_AlarmConfig::validateLineEdit);
        // The capture box is left out because no time edit depends on it.
        for (QCheckBox *box : {panel.record, panel.popup, panel.sound})
            connect(box, &QCheckBox::stateChanged, this, &Widget_AlarmConfig::stateChangedRes);
    }
    connect(m_panels[LUAlarmConfig::VideoLoss].sound, &QCheckBox::stateChanged, this,
            &Widget_AlarmConfig::stateChangedRes);
    connect(m_pTreeView, &QTreeView::doubleClicked, this, &Widget_AlarmConfig::clickTreeItemRes);
    connect(listWidget, &QListWidget::itemClicked, this, &Widget_AlarmConfig::itemClickRes);
    connect(listWidget, &QListWidget::currentItemChanged, this,
            &Widget_AlarmConfig::currentItemChangedres);
    if (LUUsersModel *users = Service::getUsersModel())
        connect(users, &LUUsersModel::curUserChangeSingal, this,
                &Widget_AlarmConfig::curUserChangeRes);
}

void Widget_AlarmConfig::setTexts()
{
    m_panels[LUAlarmConfig::Motion].title->setText(languageText(855));
    m_panels[LUAlarmConfig::VideoLoss].title->setText(languageText(837));
    m_panels[LUAlarmConfig::IoInput].title->setText(languageText(857));
    m_pNewStartrgy->setText(languageText(854));
    m_pDelStrategy->setText(languageText(858));
    m_strategySave->setText(languageText(845));
    for (const Panel &panel : m_panels) {
        panel.sound->setText(languageText(861));
        // The panel with the sound box alone has no further texts to set.
        if (!panel.capture)
            continue;
        panel.capture->setText(languageText(840));
        panel.record->setText(languageText(838));
        panel.popup->setText(languageText(839));
    }
    for (QLabel *label : std::as_const(m_recordLabels))
        label->setText(languageText(848));
    for (QLabel *label : std::as_const(m_popupLabels))
        label->setText(languageText(851));
    for (QLabel *label : std::as_const(m_unitLabels))
        label->setText(languageText(856));
}

// --- Panels ----------------------------------------------------------------

bool Widget_AlarmConfig::hasAlarmRight() const
{
    // Without a rights object the answer is no. It is asked afresh on each use, since the current
    // user can change while the page is open.
    const LUCurUserRight *rights = Service::getCurUserRight();
    return rights && rights->hasAlarmConfigRight();
}

// Finds the time edit that belongs to a record or popup box. Capture and sound boxes give null,
// which callers take as "no time to set". The test of the box keeps a null one from matching the
// null members of the short panel.
QLineEdit *Widget_AlarmConfig::timeEditOf(const QCheckBox *box) const
{
    for (const Panel &panel : m_panels) {
        if (box && box == panel.record)
            return panel.recordTime;
        if (box && box == panel.popup)
            return panel.popupTime;
    }
    return nullptr;
}

void Widget_AlarmConfig::setPanelsDisabled(bool disabled)
{
    for (const Panel &panel : m_panels) {
        for (QCheckBox *box : {panel.capture, panel.record, panel.popup, panel.sound}) {
            if (!box)
                continue;
            box->setEnabled(!disabled);
            // A time can be edited only while its box is ticked: with record ticked and popup not,
            // enabling the panels enables the record time and leaves the popup time disabled.
            if (QLineEdit *edit = timeEditOf(box))
                edit->setEnabled(!disabled && box->isChecked());
        }
        // A tick that can never sound is not offered as if it could; what
        // is stored stays as it is.
        const bool soundOn = Service::getSettings()->alarmSoundAvailable();
        panel.sound->setEnabled(!disabled && soundOn);
        panel.sound->setToolTip(soundOn ? QString() : languageText(SoundOffText));
    }
    for (QPushButton *button : {m_pNewStartrgy, m_pDelStrategy, m_strategySave})
        button->setEnabled(!disabled);
}

void Widget_AlarmConfig::clearPanels()
{
    for (const Panel &panel : m_panels) {
        for (QCheckBox *box : {panel.capture, panel.record, panel.popup, panel.sound}) {
            if (box)
                box->setChecked(false);
        }
        for (QLineEdit *edit : {panel.recordTime, panel.popupTime}) {
            if (edit)
                edit->clear();
        }
    }
    // The picture count has no control of its own, so it is cleared by hand to keep the last
    // strategy's count from going into the next one.
    m_ioCapturePicCount.clear();
}

void Widget_AlarmConfig::showConfigs()
{
    const bool right = hasAlarmRight();
    // Each configuration finds its panel by its AlarmType, so their order in the list does not
    // matter. A type outside the range would index past m_panels and is skipped.
    for (const LUAlarmConfig *config : std::as_const(m_shownConfigs)) {
        if (config->AlarmType < 0 || config->AlarmType >= LUAlarmConfig::KindCount)
            continue;
        const Panel &panel = m_panels[config->AlarmType];
        panel.sound->setChecked(config->TriggerSound);
        if (!panel.capture)
            continue;
        panel.capture->setChecked(config->TriggerCapture);
        panel.record->setChecked(config->TriggerRecord);
        panel.recordTime->setText(QString::number(config->TriggerRecordTime));
        // Set here and not left to stateChangedRes: setChecked signals only when the tick changes,
        // and the first strategy is shown before the boxes are connected.
        panel.recordTime->setEnabled(right && config->TriggerRecord);
        panel.popup->setChecked(config->TriggerPopup);
        panel.popupTime->setText(QString::number(config->TriggerPopupTime));
        panel.popupTime->setEnabled(right && config->TriggerPopup);
        if (config->AlarmType == LUAlarmConfig::IoInput)
            m_ioCapturePicCount = QString::number(config->CapturePicCount);
    }
}

// Leads the user to the control at fault: it takes the focus and shows the text as a tooltip at
// its top left corner.
void Widget_AlarmConfig::refuse(QWidget *control, int textId)
{
    control->setFocus();
    QToolTip::showText(control->mapToGlobal(QPoint(0, 0)), languageText(textId), control);
}

// Stops at the first fault, shows it at its control and returns true, so one press on save reports
// one fault. All the times are checked, whichever box the user changed.
bool Widget_AlarmConfig::refuseInvalidInput()
{
    const Panel &io = m_panels[LUAlarmConfig::IoInput];
    const Panel &motion = m_panels[LUAlarmConfig::Motion];
    // A time outside 1 to 10 stands when its box is unticked: it is not used.
    const auto timeFault = [](const QLineEdit *edit, const QCheckBox *box, int notNumber,
                              int outOfRange) {
        // With 12 in the edit, a ticked box gives outOfRange and an unticked one gives 0. An empty
        // edit gives notNumber either way, even when it is disabled, because the save stores the
        // number in both cases.
        int minutes = 0;
        if (!intOf(edit, &minutes))
            return notNumber;
        return box->isChecked() && (minutes < 1 || minutes > 10) ? outOfRange : 0;
    };
    const struct
    {
        QLineEdit *edit;
        QCheckBox *box;
        int notNumber;
        int outOfRange;
    } before[] = {{io.popupTime, io.popup, 849, 850},
                  {motion.popupTime, motion.popup, 849, 850},
                  {motion.recordTime, motion.record, 846, 847}};
    for (const auto &check : before) {
        if (const int text = timeFault(check.edit, check.box, check.notNumber, check.outOfRange)) {
            refuse(check.edit, text);
            return true;
        }
    }
    // This text is what showConfigs kept from the I/O input configuration. It is empty after
    // clearPanels, and an empty text is no number, so the save is refused with the hint at the
    // capture box.
    bool number = false;
    (void)m_ioCapturePicCount.toInt(&number, 10);
    if (!number) {
        refuse(io.capture, 859);
        return true;
    }
    if (const int text = timeFault(io.recordTime, io.record, 846, 847)) {
        refuse(io.recordTime, text);
        return true;
    }
    return false;
}

// --- Slots -----------------------------------------------------------------

void Widget_AlarmConfig::itemClickRes(QListWidgetItem *item)
{
    const int row = listWidget->row(item);
    if (row < 0 || row >= listWidget->count())
        return;
    // Cleared before the configurations are checked, so a strategy that is turned down leaves
    // empty panels and not the values of the one before.
    clearPanels();
    const QList<LUAlarmConfig *> configs = manager()->strategyConfigs(row);
    if (configs.size() != LUAlarmConfig::KindCount) {
        // The tree keeps showing the strategy it showed.
        m_shownConfigs.clear();
        toast(842);
        return;
    }
    m_shownConfigs = configs;
    showConfigs();
    // The model is told only after the panels hold the strategy, so the early return above changes
    // nothing in the tree.
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->setAlarmStrategy(configs.first()->StrategyID);
}

void Widget_AlarmConfig::addStrategy()
{
    if (!hasAlarmRight()) {
        toast(1482);
        return;
    }
    // The number in a name is looked for behind as many characters as text 863 has, so the part of
    // text 862 before its number must have that same length.
    const int prefix = int(languageText(863).size());
    // The new number is one above the highest in use, not the count plus one: with 1 and 3 left
    // after a deletion the new one gets 4, where the count would give 3 a second time. A name
    // without a number there counts as 0.
    int highest = 0;
    for (int i = 0; i < listWidget->count(); ++i)
        highest = qMax(highest, listWidget->item(i)->text().mid(prefix).toInt());
    LUAlarmConfigStrategy *strategy = manager()->addStrategy(languageText(862).arg(highest + 1));
    // No list row is added when the manager made no strategy; otherwise the rows and the
    // strategies would no longer match.
    if (!strategy)
        return;
    QListWidgetItem *item = appendStrategyItem(strategy->Name);
    listWidget->setCurrentItem(item);
    itemClickRes(item);
    // itemClickRes returns before it tells the model when the configurations are not one per kind;
    // this call makes the tree follow the new strategy in that case too.
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->setAlarmStrategy(strategy->ID);
}

void Widget_AlarmConfig::delStraTegy()
{
    if (!hasAlarmRight()) {
        toast(1482);
        return;
    }
    const int row = listWidget->currentRow();
    Dialog_Base dialog(new Widget_ConfirmBox(languageText(860)), languageText(1633), this);
    if (dialog.exec() != RESULT_YES)
        return;
    const QList<LUAlarmConfigStrategy *> &strategies = manager()->strategies();
    // The ID has to be read before the removal, as the row then stands for the next strategy or
    // for none. It is -1 when no valid row is current.
    const qint64 id = row >= 0 && row < strategies.size() ? strategies.at(row)->ID : -1;
    // The rows go first, with their channel rows: when the database refuses,
    // the tree keeps its ticks.
    if (!manager()->removeStrategy(row))
        return;
    // takeItem hands the item over to the caller, hence the delete. The rows below move up by one,
    // which keeps them in step with the manager's shortened list.
    delete listWidget->takeItem(row);
    if (LUGroupsModel *groups = Service::getGroupsModel()) {
        groups->removeAlarmStrategy(id);
        // The model's selected strategy is read after the removal and set again, so the tree is
        // refreshed for whatever the model now names.
        groups->setAlarmStrategy(groups->selectedAlarmStrategyId());
    }
}

void Widget_AlarmConfig::SaveConcreteStrategy()
{
    if (!hasAlarmRight()) {
        toast(1482);
        return;
    }
    if (refuseInvalidInput())
        return;
    if (m_shownConfigs.isEmpty()) {
        toast(842);
        return;
    }
    // The edits go into copies, so this method leaves the shown records as they are, whatever
    // saveConfigs returns. The vector owns the copies and must live until that call is done; the
    // second list only points at them.
    std::vector<std::unique_ptr<LUAlarmConfig>> edited;
    QList<const LUAlarmConfig *> values;
    for (const LUAlarmConfig *record : std::as_const(m_shownConfigs)) {
        auto value = std::make_unique<LUAlarmConfig>();
        value->copyValuesFrom(*record);
        // A configuration of an unknown kind has no panel; its copy goes to the manager with the
        // values it had.
        if (value->AlarmType >= 0 && value->AlarmType < LUAlarmConfig::KindCount) {
            const Panel &panel = m_panels[value->AlarmType];
            value->TriggerSound = panel.sound->isChecked();
            if (panel.capture) {
                value->TriggerCapture = panel.capture->isChecked();
                value->TriggerRecord = panel.record->isChecked();
                value->TriggerPopup = panel.popup->isChecked();
                // refuseInvalidInput has made sure that these texts are numbers. A time outside 1
                // to 10 is stored as it stands when its box is unticked.
                value->TriggerRecordTime = panel.recordTime->text().toInt();
                value->TriggerPopupTime = panel.popupTime->text().toInt();
            }
            if (value->AlarmType == LUAlarmConfig::IoInput)
                value->CapturePicCount = m_ioCapturePicCount.toInt();
        }
        // The pointer is taken before the move, which leaves value null; the copy itself stays at
        // its address. The copies follow the order of m_shownConfigs, so each has the same index
        // as its record.
        values.append(value.get());
        edited.push_back(std::move(value));
    }
    toast(manager()->saveConfigs(m_shownConfigs, values) ? 844 : TextSaveFailed);
}

// Gives a hint during typing, mostly when the edit has been emptied. It changes nothing and does
// not judge the range; that waits for the save.
void Widget_AlarmConfig::validateLineEdit(const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    bool number = false;
    (void)text.toInt(&number, 10);
    if (!edit || number)
        return;
    bool isRecordTime = false;
    for (const Panel &panel : m_panels)
        isRecordTime = isRecordTime || edit == panel.recordTime;
    refuse(edit, isRecordTime ? 846 : 849);
}

void Widget_AlarmConfig::stateChangedRes(int state)
{
    // The sound boxes are connected to this slot too, but have no time edit and end at the null
    // test.
    QLineEdit *edit = timeEditOf(qobject_cast<QCheckBox *>(sender()));
    if (!edit)
        return;
    // Unticking disables the time without clearing it, so it is still there when the box is ticked
    // again.
    if (state == Qt::Unchecked)
        edit->setEnabled(false);
    else if (state == Qt::Checked)
        edit->setEnabled(hasAlarmRight());
}

void Widget_AlarmConfig::clickTreeItemRes(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Channels lie on the third level, below a group and a device. An index without a parent or a
    // grandparent is a group or a device, which gets a message instead.
    if (!index.parent().isValid() || !index.parent().parent().isValid()) {
        toast(852);
        return;
    }
    LUGroupsModel *groups = Service::getGroupsModel();
    // Without a groups model the cast gives null and the slot returns, so groups can be used
    // without a test from here on.
    auto *channel = qobject_cast<LUGroupChannel *>(groups ? groups->itemFromIndex(index) : nullptr);
    if (!channel)
        return;
    const qint64 id = channel->alarmStrategyID;
    // An ID of -1 means that the channel has no strategy. For the strategy already selected there
    // is nothing to switch, and the edits not yet saved in the panels stay.
    if (id == -1 || id == groups->selectedAlarmStrategyId())
        return;
    // A strategy's row in the manager is its row in the list.
    const QList<LUAlarmConfigStrategy *> &strategies = manager()->strategies();
    for (int row = 0; row < strategies.size(); ++row) {
        if (strategies.at(row)->ID != id)
            continue;
        if (QListWidgetItem *item = listWidget->item(row)) {
            // Making the item current only moves the selection, as currentItemChangedres does
            // nothing; the strategy is shown by the call to itemClickRes.
            listWidget->setCurrentItem(item);
            itemClickRes(item);
        }
        return;
    }
}

void Widget_AlarmConfig::currentItemChangedres(QListWidgetItem *, QListWidgetItem *)
{
    // Moving through the list with the keys does not show a strategy; only
    // a click does.
}

// The strategy shown and its values stay when the user changes; only which controls can be used is
// worked out again.
void Widget_AlarmConfig::curUserChangeRes()
{
    setPanelsDisabled(!hasAlarmRight());
}
