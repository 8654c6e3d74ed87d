/*
 * Edits recording strategies: the half hours of each day, the stream and the file switch time. A
 * list row is tied to its strategy by ID, and the manager is asked for the strategy at each use.
 * Changing the current row stores the day rows of the strategy left, empties the form and loads
 * the next one; Save checks the form, then stores the strategy, the channel schedule and the day
 * rows. The check boxes drive the day rows through their signals, so the order in which cells and
 * boxes are set matters throughout.
 */
#include "widget_local_record_schedule.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "data/luusersmodel.h"
#include "lulocalrecordoperator.h"
#include "recscheduleboard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
constexpr int CheckRole = LUGroupsModel::RecordScheduleCheckRole;
// Row 0 stands for every day and rows 1 to 7 for Monday to Sunday. The same number is stored as
// weekDay, while m_weekdays starts at Monday, so row d belongs to box d - 1.
constexpr int DayRowCount = 8;
constexpr int SavedText = 1288;
constexpr int StartsByInfoText = 93821;
constexpr int NoHourText = 93823;
constexpr int NoHourNoChannelText = 93824;
constexpr int NoChannelYetText = 93825;

void toast(int textId)
{
    UserPrompt::tell(languageText(textId));
}

LURecordScheModelManager *manager()
{
    return LURecordScheModelManager::instance();
}
} // namespace

// ---------------------------------------------------------------------------
// The tree's check boxes

LURecordScheludeDelege::LURecordScheludeDelege(QObject *parent)
    : LuRoleCheckDelegate(CheckRole, parent)
{
}

// ---------------------------------------------------------------------------
// The page

Widget_local_record_schedule::Widget_local_record_schedule(QWidget *parent) : QFrame(parent)
{
    buildForm();
    m_tree->setModel(Service::getGroupsModel());
    m_tree->setObjectName(QStringLiteral("TreeView"));
    m_tree->setHeaderHidden(true);
    m_tree->setAnimated(true);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setItemDelegate(new LURecordScheludeDelege(m_tree));
    m_tree->setIconSize(QSize(25, 25));

    // The list is filled before the grid is built, because the grid shows the strategy of the
    // current row. Signals are connected after both, so neither step runs a slot, and before the
    // first strategy is made below, which needs CurItemChangedRes to run.
    fillStrategyList();
    buildScheduleGrid();
    restyleForwardButton();
    connectSignals();
    // A page always offers a strategy to edit.
    if (m_list->count() == 0)
        newStrateGyResponse();
    applyRights();
    retranslate();
}

void Widget_local_record_schedule::buildForm()
{
    setObjectName(QStringLiteral("Widget_local_record_schedule"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    resize(670, 623);

    m_tree = new LURecordScheTreeView(this);
    m_tree->setObjectName(QStringLiteral("m_pTreeView"));
    m_tree->setMaximumWidth(210);

    m_strategyBox = new QGroupBox(this);
    m_strategyBox->setObjectName(QStringLiteral("groupBox"));
    m_listBox = new QGroupBox(m_strategyBox);
    m_listBox->setObjectName(QStringLiteral("groupBox_3"));
    m_listBox->setFixedWidth(201);
    m_list = new QListWidget(m_listBox);
    m_list->setObjectName(QStringLiteral("m_pPolyceList"));
    m_list->setMaximumWidth(200);
    m_new = new QPushButton(m_listBox);
    m_new->setObjectName(QStringLiteral("m_pNewStrategy"));
    m_delete = new QPushButton(m_listBox);
    m_delete->setObjectName(QStringLiteral("m_pDelStrategy"));
    m_delete->setMaximumWidth(75);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(m_new);
    listButtons->addWidget(m_delete);
    auto *listLayout = new QVBoxLayout(m_listBox);
    listLayout->addWidget(m_list);
    listLayout->addLayout(listButtons);

    m_forward = new QToolButton(m_strategyBox);
    m_forward->setObjectName(QStringLiteral("toolButton"));
    m_forward->setMaximumWidth(15);
    m_details = new QFrame(m_strategyBox);
    m_details->setObjectName(QStringLiteral("m_p2"));
    auto *boxLayout = new QHBoxLayout(m_strategyBox);
    boxLayout->addWidget(m_listBox);
    boxLayout->addWidget(m_forward);
    boxLayout->addWidget(m_details, 1);

    m_save = new QPushButton(m_details);
    m_save->setObjectName(QStringLiteral("m_SavePolyce"));
    m_save->setMaximumWidth(100);
    m_everyDay = new QCheckBox(m_details);
    m_everyDay->setObjectName(QStringLiteral("m_pEveryDay"));
    m_everyDay->setFixedHeight(30);
    // The order is fixed: position k here is day row k + 1 and stored week day k + 1, and
    // retranslate lists its texts in the same order.
    for (const char *name : {"m_pMonday", "m_pTuesday", "m_pWednesday", "m_pThursday",
                             "m_pFriday", "m_pSaturday", "m_Sunday"}) {
        auto *box = new QCheckBox(m_details);
        box->setObjectName(QLatin1String(name));
        box->setFixedHeight(30);
        m_weekdays.append(box);
    }
    m_streamLabel = new QLabel(m_details);
    m_streamLabel->setObjectName(QStringLiteral("label"));

    m_mainStream = new QCheckBox(m_details);
    m_mainStream->setMinimumWidth(90);
    m_subStream = new QCheckBox(m_details);
    m_subStream->setMinimumWidth(90);
    m_switchLabel = new QLabel(m_details);
    m_switchLabel->setFixedWidth(115);
    m_switchTime = new QLineEdit(m_details);
    m_switchTime->setFixedWidth(50);
    // The validator lets unfinished input such as "3" stand, so SaveStrategyResponse checks the
    // range again.
    m_switchTime->setValidator(new QIntValidator(5, 60, m_switchTime));
    m_unitLabel = new QLabel(m_details);

    // Ten day rows and their buttons are taller than a tab of the client's
    // first 1024 x 768 window: the strategy scrolls rather than pushing New,
    // Delete and Save out of reach below the window's edge.
    auto *strategyScroll = new QScrollArea(this);
    strategyScroll->setObjectName(QStringLiteral("strategyScroll"));
    strategyScroll->setFrameShape(QFrame::NoFrame);
    strategyScroll->setWidgetResizable(true);
    strategyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes m_strategyBox over from the page, so the box is no direct child of the
    // page afterwards.
    strategyScroll->setWidget(m_strategyBox);
    auto *pageLayout = new QHBoxLayout(this);
    pageLayout->addWidget(m_tree);
    pageLayout->addWidget(strategyScroll, 1);
}

void Widget_local_record_schedule::buildScheduleGrid()
{
    // Puts the controls made by buildForm into a grid: row 0 the switch time, row 1 the streams,
    // rows 2 to 9 the days, row 10 the Save button.
    auto *grid = new QGridLayout(m_details);
    grid->setContentsMargins(10, 10, 10, 1);
    // Eight day rows 43 high: 20 between the rows put Save below the edge
    // of a maximised 1280 x 800 window.
    grid->setVerticalSpacing(10);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(3);
    switchRow->setContentsMargins(1, 1, 1, 1);
    switchRow->addWidget(m_switchTime);
    switchRow->addWidget(m_unitLabel);
    switchRow->addStretch();
    grid->addWidget(m_switchLabel, 0, 0);
    grid->addLayout(switchRow, 0, 1);

    auto *streamRow = new QHBoxLayout;
    streamRow->setContentsMargins(1, 1, 1, 1);
    streamRow->setSpacing(3);
    streamRow->addWidget(m_mainStream);
    streamRow->addWidget(m_subStream);
    streamRow->addStretch();
    grid->addWidget(m_streamLabel, 1, 0);
    grid->addLayout(streamRow, 1, 1);

    // Day k goes to grid row k + 2. For k = 3 that is m_weekdays[2], Wednesday, in grid row 5.
    for (int k = 0; k < DayRowCount; ++k) {
        auto *row = new Widget_RecordSche_time(this);
        // A row starts disabled because its box starts clear; the two are kept in step by the
        // slots once they are connected.
        row->setRowDisabled(true);
        row->raise();
        m_dayRows.append(row);
        QCheckBox *box = k == 0 ? m_everyDay : m_weekdays.at(k - 1);
        box->setFixedWidth(110);
        grid->addWidget(box, k + 2, 0);
        grid->addWidget(row, k + 2, 1);
        row->show();
        row->setRowDisabled(true);
    }
    // Only row 0 is watched: with every day ticked, a drag there must reach the weekday rows at
    // once, since they show its cells.
    connect(m_dayRows[0]->scheduleWidget()->board(), &RecScheduleBoard::cellsPainted, this,
            [this] {
                if (m_everyDay->isChecked())
                    mirrorEveryDay();
            });
    grid->addWidget(m_save, DayRowCount + 2, 1);
    grid->setRowStretch(DayRowCount + 2, 1);

    // A default that must come before showStrategy, which leaves both boxes alone when the stored
    // stream type is neither 0 nor 1.
    m_mainStream->setChecked(true);
    if (LULocalRecordStrategy *strategy = strategyOfItem(m_list->currentItem())) {
        showStrategy(strategy);
        m_switchTime->setText(QString::number(strategy->SwitchFileTime));
    } else {
        // Without a strategy the edit shows 30, a value inside the accepted range of 5 to 60.
        m_switchTime->setText(QStringLiteral("30"));
    }
}

void Widget_local_record_schedule::restyleForwardButton()
{
    // These names replace the ones given in buildForm, so style rules and lookups by name must use
    // the ones set here once the page is built.
    m_tree->setObjectName(QStringLiteral("TreeView"));
    m_details->setObjectName(QStringLiteral("StrategyConcrete"));
    m_forward->setObjectName(QStringLiteral("forwordToolButton"));
    m_forward->setIcon(QIcon(iconPath(QStringLiteral("emap-next"))));
    m_forward->setIconSize(QSize(30, 30));
    // The button only shows its arrow; it is not connected to a slot.
    m_forward->setEnabled(false);
}

void Widget_local_record_schedule::connectSignals()
{
    connect(m_tree, &QTreeView::doubleClicked, this,
            &Widget_local_record_schedule::clickTreeItemRes);
    // A click on another row runs CurItemChangedRes first and this slot after it; a click on the
    // current row runs this slot alone.
    connect(m_list, &QListWidget::itemClicked, this,
            &Widget_local_record_schedule::clickStrategyWidgetItem);
    // Fires for setCurrentItem as well as for mouse and keys, so code that moves the current row
    // also stores the strategy it leaves.
    connect(m_list, &QListWidget::currentItemChanged, this,
            &Widget_local_record_schedule::CurItemChangedRes);
    // stateChanged also follows setChecked from code. CurItemChangedRes and everyDayClickedRes
    // rely on this to switch the day rows.
    for (QCheckBox *box : std::as_const(m_weekdays))
        connect(box, &QCheckBox::stateChanged, this, &Widget_local_record_schedule::stateChangedRes);
    connect(m_everyDay, &QCheckBox::stateChanged, this,
            &Widget_local_record_schedule::everyDayClickedRes);
    connect(m_new, &QPushButton::clicked, this, &Widget_local_record_schedule::newStrateGyResponse);
    connect(m_delete, &QPushButton::clicked, this,
            &Widget_local_record_schedule::delStrateGyResponse);
    connect(m_save, &QPushButton::clicked, this,
            &Widget_local_record_schedule::SaveStrategyResponse);
    if (LUGroupsModel *groups = Service::getGroupsModel())
        connect(groups, &LUGroupsModel::localRecordScheduleStateChange, this,
                &Widget_local_record_schedule::upatetreeview);
    // clicked is used here because SetStreamType sets the opposite box itself, and showStrategy
    // sets both; neither should come back as a choice.
    connect(m_mainStream, &QCheckBox::clicked, this, &Widget_local_record_schedule::SetStreamType);
    connect(m_subStream, &QCheckBox::clicked, this, &Widget_local_record_schedule::SetStreamType);
    if (LUUsersModel *users = Service::getUsersModel())
        connect(users, &LUUsersModel::curUserChangeSingal, this,
                &Widget_local_record_schedule::curUserChangeRes);
}

bool Widget_local_record_schedule::hasScheduleRight() const
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    // Without a rights object the page behaves as for a user without the right.
    return rights && rights->hasLocalRecordScheduleRight();
}

void Widget_local_record_schedule::applyRights()
{
    // The day rows are not locked here, so cells can still be painted without the right. Both
    // callers of saveTimes ask for the right before the cells are stored.
    const bool right = hasScheduleRight();
    for (QWidget *widget : {static_cast<QWidget *>(m_save), static_cast<QWidget *>(m_new),
                            static_cast<QWidget *>(m_delete)})
        widget->setEnabled(right);
    for (QCheckBox *box : std::as_const(m_weekdays))
        box->setEnabled(right);
    m_switchTime->setEnabled(right);
    m_mainStream->setEnabled(right);
    m_subStream->setEnabled(right);
    m_everyDay->setEnabled(right);
}

void Widget_local_record_schedule::retranslate()
{
    m_strategyBox->setTitle(languageText(1269));
    m_listBox->setTitle(languageText(1270));
    m_new->setText(languageText(1271));
    m_delete->setText(languageText(1272));
    m_forward->setText(QStringLiteral("..."));
    m_save->setText(languageText(1273));
    m_everyDay->setText(languageText(1274));
    m_everyDay->setToolTip(languageText(93822));
    // Monday first, to match m_weekdays; Sunday has the lowest number of the seven but stands
    // last.
    const int weekdayTexts[] = {1547, 1548, 1549, 1550, 1551, 1552, 1546};
    for (int k = 0; k < m_weekdays.size(); ++k)
        m_weekdays[k]->setText(languageText(weekdayTexts[k]));
    m_streamLabel->setText(languageText(1275));
    m_mainStream->setText(languageText(1276));
    m_subStream->setText(languageText(1277));
    m_switchLabel->setText(languageText(1278));
    m_unitLabel->setText(languageText(1279));
}

// ---------------------------------------------------------------------------
// The strategy list

QListWidgetItem *Widget_local_record_schedule::appendStrategyRow(LULocalRecordStrategy *strategy,
                                                                 int height)
{
    auto *item = new QListWidgetItem(strategy->Name);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setSizeHint(QSize(0, height));
    // The map keeps the ID and not the pointer, so a row does not hold on to a strategy object.
    // Its key is the item's address: whoever deletes a row must remove its entry too.
    m_rowStrategy.insert(item, strategy->ID);
    m_list->addItem(item);
    return item;
}

void Widget_local_record_schedule::fillStrategyList()
{
    // Empties the map but not the list, so it is meant for a list that has no rows yet.
    m_rowStrategy.clear();
    const QList<LULocalRecordStrategy *> strategies = manager()->strategies();
    for (LULocalRecordStrategy *strategy : strategies)
        appendStrategyRow(strategy, 25);
    if (m_list->count() > 0) {
        // No slot is connected at this point, so the groups model is told by hand. The rows were
        // added in the order of strategies, which makes row 0 the first one.
        m_list->setCurrentRow(0);
        if (LUGroupsModel *groups = Service::getGroupsModel())
            groups->setRecordStrategy(strategies.first());
    }
}

LULocalRecordStrategy *Widget_local_record_schedule::strategyOfItem(const QListWidgetItem *item) const
{
    if (!item || !m_rowStrategy.contains(item))
        return nullptr;
    return manager()->strategyById(m_rowStrategy.value(item));
}

QListWidgetItem *Widget_local_record_schedule::itemOfStrategy(
    const LULocalRecordStrategy *strategy) const
{
    if (!strategy)
        return nullptr;
    // Searches the map by value, as it is keyed by item. No match returns null, which callers must
    // expect.
    for (auto it = m_rowStrategy.cbegin(); it != m_rowStrategy.cend(); ++it) {
        if (it.value() == strategy->ID)
            return const_cast<QListWidgetItem *>(it.key());
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Showing and storing a strategy

void Widget_local_record_schedule::showStrategy(LULocalRecordStrategy *strategy)
{
    // Sets only what the stored times name and clears nothing. Whoever switches strategies has to
    // empty rows and boxes first, as CurItemChangedRes does; otherwise days of the former strategy
    // stay ticked.
    if (!strategy || strategy->ID == -1)
        return;
    const QList<LULocalRecordStrategyTime *> times = manager()->timesOfStrategy(strategy->ID);
    for (const LULocalRecordStrategyTime *time : times) {
        if (time->weekDay == 0) {
            // The cells go in before the box is ticked: the tick runs everyDayClickedRes, which
            // copies row 0 to the weekday rows at once and would otherwise copy the old cells.
            m_dayRows[0]->setSlots(time->NomalRecord);
            m_everyDay->setChecked(true);
            // Set here as well as by the slot, because the slot is not connected while the page is
            // built and a box that is already ticked emits no change.
            m_dayRows[0]->setRowDisabled(false);
        } else if (time->weekDay >= 1 && time->weekDay < DayRowCount) {
            m_dayRows[time->weekDay]->setSlots(time->NomalRecord);
            m_dayRows[time->weekDay]->setRowDisabled(false);
            m_weekdays[time->weekDay - 1]->setChecked(true);
        }
    }
    // Done after the loop, so that weekday times listed behind the every-day one are covered by
    // its cells as well.
    if (m_everyDay->isChecked()) {
        for (QCheckBox *box : std::as_const(m_weekdays)) {
            box->setChecked(true);
            box->setEnabled(false);
        }
        // Must follow the ticking of the weekday boxes, since each new tick enables its row
        // through stateChangedRes.
        for (int d = 1; d < DayRowCount; ++d)
            m_dayRows[d]->setRowDisabled(true);
        mirrorEveryDay();
    }
    // Type 0 is the main stream and 1 the sub stream; other values leave the boxes as they are.
    if (strategy->LocalRecordStreamType == 0 || strategy->LocalRecordStreamType == 1) {
        m_mainStream->setChecked(strategy->LocalRecordStreamType == 0);
        m_subStream->setChecked(strategy->LocalRecordStreamType == 1);
    }
    m_switchTime->setText(QString::number(strategy->SwitchFileTime));
}

int Widget_local_record_schedule::saveTimes(qint64 strategyId)
{
    if (strategyId == -1)
        return -1;
    // Collects the enabled rows only, so a day is stored by having an entry and dropped by having
    // none. With Monday and Friday ticked, the entries carry week days 1 and 5. With no row
    // enabled, an empty list is passed on.
    QList<LULocalRecordStrategyTime *> times;
    for (int i = 0; i < m_dayRows.size(); ++i) {
        if (m_dayRows[i]->isRowDisabled())
            continue;
        auto *time = new LULocalRecordStrategyTime;
        time->StrategyID = strategyId;
        time->weekDay = i;
        time->NomalRecord = m_dayRows[i]->timeSlots();
        times.append(time);
    }
    // The operator reads the rows each tick; it never sees them half replaced.
    QMutexLocker locker(&manager()->mutex);
    // The entries pass to the manager when it accepts them. On a refusal they still belong to this
    // function and are deleted here.
    if (!manager()->replaceTimesOfStrategy(strategyId, times)) {
        qDeleteAll(times);
        return -1;
    }
    return 0;
}

void Widget_local_record_schedule::clearDays()
{
    // Only the cells go; the check boxes and the disabled state of the rows stay as they are.
    for (Widget_RecordSche_time *row : std::as_const(m_dayRows))
        row->clearSlots();
}

void Widget_local_record_schedule::mirrorEveryDay()
{
    // Sets the weekday cells aside on the first call only. A later drag on row 0 calls this again,
    // when the weekday rows already show mirrored cells; keeping those would lose the person's
    // own. Entry d - 1 belongs to row d.
    if (m_weekdayCellsAside.isEmpty()) {
        for (int d = 1; d < DayRowCount; ++d)
            m_weekdayCellsAside.append(m_dayRows[d]->timeSlots());
    }
    for (int d = 1; d < DayRowCount; ++d)
        m_dayRows[d]->setSlots(m_dayRows[0]->timeSlots());
}

void Widget_local_record_schedule::refuseSwitchTime(int textId)
{
    m_switchTime->setFocus();
    QToolTip::showText(m_switchTime->mapToGlobal(QPoint(0, 0)), languageText(textId), m_switchTime);
}

// ---------------------------------------------------------------------------
// Slots

void Widget_local_record_schedule::clickTreeItemRes(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Rows on the first two levels of the tree are answered with a message; channels are looked
    // for below them.
    if (!index.parent().isValid() || !index.parent().parent().isValid()) {
        toast(1280);
        return;
    }
    LUGroupsModel *groups = Service::getGroupsModel();
    auto *channel = qobject_cast<LUGroupChannel *>(groups ? groups->itemFromIndex(index) : nullptr);
    if (!channel)
        return;
    LULocalRecordStrategy *strategy = channel->recordStrategy;
    // Ends quietly when the channel has no usable strategy or its strategy is already the selected
    // one.
    if (!strategy || strategy->ID == -1 || strategy == groups->selectedRecordStrategy())
        return;
    // Moving the current row runs CurItemChangedRes, which stores the strategy left and shows this
    // one.
    if (QListWidgetItem *item = itemOfStrategy(strategy))
        m_list->setCurrentItem(item);
    // Still needed when the strategy has no row or its row is already current, as no row change
    // then tells the model.
    groups->setRecordStrategy(strategy);
}

void Widget_local_record_schedule::clickStrategyWidgetItem(QListWidgetItem *item)
{
    // Also called by delStrateGyResponse, to show the row that became current after a deletion.
    LULocalRecordStrategy *strategy = strategyOfItem(item);
    if (!strategy) {
        toast(1281);
        return;
    }
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->setRecordStrategy(strategy);
    showStrategy(strategy);
}

void Widget_local_record_schedule::CurItemChangedRes(QListWidgetItem *current,
                                                     QListWidgetItem *previous)
{
    // Leaving a strategy keeps its day rows, but only for a user who may
    // change schedules.
    if (LULocalRecordStrategy *left = strategyOfItem(previous); left && hasScheduleRight())
        saveTimes(left->ID);
    // The rows have been stored by now and may be emptied. The cells set aside must go before
    // every day is unticked below: everyDayClickedRes would otherwise write the former strategy's
    // weekday cells back into the rows just cleared.
    m_weekdayCellsAside.clear();
    clearDays();
    // Clearing a ticked box disables its row through stateChangedRes, so the next strategy starts
    // with rows that nothing has enabled.
    for (QCheckBox *box : std::as_const(m_weekdays))
        box->setChecked(false);
    m_everyDay->setChecked(false);
    if (LULocalRecordStrategy *strategy = strategyOfItem(current)) {
        if (LUGroupsModel *groups = Service::getGroupsModel())
            groups->setRecordStrategy(strategy);
        showStrategy(strategy);
    }
    applyRights();
}

void Widget_local_record_schedule::stateChangedRes(int state)
{
    if (m_list->count() == 0) {
        toast(1282);
        return;
    }
    // The box is found through sender(), so the slot works only when called by a signal; a direct
    // call finds no box and ends here. Box k switches row k + 1.
    const int k = m_weekdays.indexOf(qobject_cast<QCheckBox *>(sender()));
    if (k < 0)
        return;
    if (state == Qt::Checked)
        m_dayRows[k + 1]->setRowDisabled(false);
    else if (state == Qt::Unchecked)
        m_dayRows[k + 1]->setRowDisabled(true);
}

void Widget_local_record_schedule::everyDayClickedRes(int state)
{
    if (m_list->count() == 0) {
        toast(1282);
        return;
    }
    if (state == Qt::Checked) {
        // Ticking the weekday boxes enables their rows through stateChangedRes, which is why the
        // rows are disabled after this loop and not before it.
        for (QCheckBox *box : std::as_const(m_weekdays)) {
            if (!box->isChecked())
                box->setChecked(true);
        }
        m_dayRows[0]->setRowDisabled(false);
        for (QCheckBox *box : std::as_const(m_weekdays))
            box->setEnabled(false);
        for (int d = 1; d < DayRowCount; ++d)
            m_dayRows[d]->setRowDisabled(true);
        // Comes last and fills the weekday rows from row 0; their own cells are set aside for the
        // moment every day is unticked.
        mirrorEveryDay();
    } else if (state == Qt::Unchecked) {
        // The weekday rows get their own cells back, which are the ones a
        // weekday ticked later records.
        for (int d = 1; d < DayRowCount && d - 1 < m_weekdayCellsAside.size(); ++d)
            m_dayRows[d]->setSlots(m_weekdayCellsAside[d - 1]);
        // Emptied so that the next tick of every day sets the cells aside afresh. After a change
        // of strategy the list is already empty, and the loop above restores nothing.
        m_weekdayCellsAside.clear();
        for (QCheckBox *box : std::as_const(m_weekdays)) {
            if (box->isChecked())
                box->setChecked(false);
        }
        m_dayRows[0]->setRowDisabled(true);
        for (QCheckBox *box : std::as_const(m_weekdays))
            box->setEnabled(hasScheduleRight());
        // Covers the rows whose box was clear already and so sent no change.
        for (int d = 1; d < DayRowCount; ++d)
            m_dayRows[d]->setRowDisabled(true);
    }
}

void Widget_local_record_schedule::SetStreamType()
{
    auto *clicked = qobject_cast<QCheckBox *>(sender());
    if (!clicked)
        return;
    // The two boxes act as a pair with one ticked: with main ticked, a click on main unticks it
    // and ticks sub.
    QCheckBox *other = clicked == m_mainStream ? m_subStream : m_mainStream;
    other->setChecked(!clicked->isChecked());
}

void Widget_local_record_schedule::newStrateGyResponse()
{
    // The names on show are passed along so that the next name can be chosen with them in view.
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    LULocalRecordStrategy *strategy =
        manager()->newStrategy(LURecordScheModelManager::nextStrategyName(names));
    if (strategy)
        m_list->setCurrentItem(appendStrategyRow(strategy, 20));
    // When no strategy could be made, the former row is still current; its rows are emptied and
    // loaded again from the stored times below.
    clearDays();
    LULocalRecordStrategy *current = strategyOfItem(m_list->currentItem());
    if (!current) {
        toast(1281);
        return;
    }
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->setRecordStrategy(current);
    showStrategy(current);
}

void Widget_local_record_schedule::delStrateGyResponse()
{
    // Rights are checked where the change happens, not only by the button.
    if (!hasScheduleRight()) {
        toast(1482);
        return;
    }
    // The question runs without the lock: GUI-thread users of the lock can
    // run inside the dialog's event loop.
    if (!UserPrompt::ask(533))
        return;
    // Read after the question, because the list may have changed while the dialog was open.
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    QMutexLocker locker(&manager()->mutex);
    // Looked up now, because the row's entry in the map is removed next and the row could not be
    // resolved afterwards.
    LULocalRecordStrategy *strategy = strategyOfItem(item);
    // The row leaves first, so the change of the current row does not store
    // the day rows of the strategy being deleted.
    m_rowStrategy.remove(item);
    // takeItem hands the item over without destroying it, hence the delete. Taking the current row
    // makes a neighbour current and runs CurItemChangedRes for it.
    delete m_list->takeItem(m_list->row(item));
    if (strategy && !manager()->deleteStrategy(strategy)) {
        // The strategy stays; so does its row.
        m_list->setCurrentItem(appendStrategyRow(strategy, 20));
        return;
    }
    // Shows the row that is current now. With no row left, the groups model is given null, so that
    // it does not keep the deleted strategy selected.
    if (QListWidgetItem *current = m_list->currentItem())
        clickStrategyWidgetItem(current);
    else if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->setRecordStrategy(nullptr);
}

void Widget_local_record_schedule::SaveStrategyResponse()
{
    if (!hasScheduleRight()) {
        toast(1482);
        return;
    }
    if (m_list->count() == 0) {
        toast(1282);
        return;
    }
    // The checks stand before the first change, so a refused form leaves the strategy as it was.
    bool number = false;
    const int minutes = m_switchTime->text().toInt(&number, 10);
    // The edit's validator lets a text above 60 stand while typing.
    if (!number || minutes > 60 || minutes < 0) {
        refuseSwitchTime(1285);
        return;
    }
    // The ranges are split only to give each its own message: 0 gets 1283, 3 gets 1284, and 75 or
    // text that is no number gets 1285 above. What passes is 5 to 60.
    if (minutes == 0) {
        refuseSwitchTime(1283);
        return;
    }
    if (minutes >= 1 && minutes <= 4) {
        refuseSwitchTime(1284);
        return;
    }
    bool anyDay = m_everyDay->isChecked();
    for (const QCheckBox *box : std::as_const(m_weekdays))
        anyDay = anyDay || box->isChecked();
    if (!anyDay) {
        toast(1286);
        return;
    }
    // Boxes can be ticked while no row is current, so the row is checked on its own.
    QListWidgetItem *item = m_list->currentItem();
    if (!item) {
        toast(1287);
        return;
    }
    LULocalRecordStrategy *strategy = strategyOfItem(item);
    if (!strategy)
        return;
    // Chosen days without a marked half hour record as little as no day.
    const bool anyChannel = !strategy->channels.isEmpty();
    if (!marksAnyHalfHour()) {
        toast(anyChannel ? NoHourText : NoHourNoChannelText);
        return;
    }
    // Only 5 to 60 gets here, so the narrowing to qint16 loses nothing.
    strategy->SwitchFileTime = qint16(minutes);
    const int type = m_mainStream->isChecked() ? 0 : 1;
    // A changed stream type goes through the operator and is not assigned here; an unchanged one
    // is left alone.
    if (type != strategy->LocalRecordStreamType)
        LULocalRecordOperator::instance()->setStrategyStreamType(strategy, type);
    if (!manager()->updateStrategy(strategy)) {
        toast(1290);
        return;
    }
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->saveRecordSchedule();
    // The day rows come last: when this fails, the strategy and the channel schedule have already
    // been handed over.
    if (saveTimes(strategy->ID) != 0) {
        toast(1289);
        return;
    }
    // A schedule records nothing until its channels are ticked in the tree
    // (stored at the tick, so they may follow the Save) and started: said
    // here, where a first schedule is made.
    const QString next =
        anyChannel ? languageText(StartsByInfoText).arg(languageText(1266), languageText(1267))
                   : languageText(NoChannelYetText);
    // With channels chosen, the message names texts 1266 and 1267, the same ones the running info
    // page puts on its lower box and its start button, so the person can find them there.
    UserPrompt::tell(languageText(SavedText) + QLatin1Char(' ') + next);
}

bool Widget_local_record_schedule::marksAnyHalfHour() const
{
    // Disabled rows are skipped just as saveTimes skips them: a Tuesday row that still shows cells
    // does not count while its box is clear.
    for (const Widget_RecordSche_time *row : m_dayRows)
        if (!row->isRowDisabled() && row->timeSlots().count(true) > 0)
            return true;
    return false;
}

void Widget_local_record_schedule::curUserChangeRes()
{
    // Only the controls follow the new user; the strategy on show and its cells stay.
    applyRights();
}

void Widget_local_record_schedule::upatetreeview(const QModelIndex &index)
{
    // Repaints the one changed row of the tree and leaves its selection and open branches alone.
    m_tree->update(index);
}
