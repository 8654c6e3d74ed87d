#pragma once

#include "widgets/lurolecheckdelegate.h"

#include <QBitArray>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QTreeView>

class LULocalRecordStrategy;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class Widget_RecordSche_time;

// Tree of the schedule page: groups, devices and channels with a check box
// each; a checked channel belongs to the strategy selected in the list.
class LURecordScheTreeView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;
};

// Draws and toggles the schedule check box of the group tree (0 unchecked,
// 1 partly, 2 checked). A double click toggles twice, so it changes nothing.
class LURecordScheludeDelege : public LuRoleCheckDelegate
{
    Q_OBJECT
public:
    explicit LURecordScheludeDelege(QObject *parent);
};

// The page on which the user edits the weekly local-record strategies and
// assigns channels to them. The list's current row and the group model's
// selected strategy are kept equal; leaving a strategy stores its day rows.
class Widget_local_record_schedule : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_local_record_schedule(QWidget *parent = nullptr);

    // The strategy that a list row shows, null when none.
    LULocalRecordStrategy *strategyOfItem(const QListWidgetItem *item) const;
    QListWidgetItem *itemOfStrategy(const LULocalRecordStrategy *strategy) const;

    // Replaces the strategy's stored day rows by the enabled rows shown, in
    // one write under the schedule lock: 0 when stored, -1 when the
    // strategy has no ID or the write failed (the old rows stay).
    int saveTimes(qint64 strategyId);

    QListWidget *strategyList() const { return m_list; }
    QLineEdit *switchTimeEdit() const { return m_switchTime; }
    QCheckBox *everyDayBox() const { return m_everyDay; }
    // Monday first: index k is weekDay k + 1.
    const QList<QCheckBox *> &weekdayBoxes() const { return m_weekdays; }
    QCheckBox *streamTypeBox(int type) const { return type == 0 ? m_mainStream : m_subStream; }
    // Index 0 is every day, index d (1 to 7) weekDay d.
    const QList<Widget_RecordSche_time *> &dayRows() const { return m_dayRows; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *saveButton() const { return m_save; }
    LURecordScheTreeView *treeView() const { return m_tree; }

public slots:
    void clickTreeItemRes(const QModelIndex &index);
    void clickStrategyWidgetItem(QListWidgetItem *item);
    void CurItemChangedRes(QListWidgetItem *current, QListWidgetItem *previous);
    void stateChangedRes(int state);
    void everyDayClickedRes(int state);
    void SetStreamType();
    void newStrateGyResponse();
    void delStrateGyResponse();
    void SaveStrategyResponse();
    void curUserChangeRes();
    void upatetreeview(const QModelIndex &index);

private:
    void buildForm();
    void buildScheduleGrid();
    void restyleForwardButton();
    void connectSignals();
    void applyRights();
    void retranslate();
    void fillStrategyList();
    QListWidgetItem *appendStrategyRow(LULocalRecordStrategy *strategy, int height);
    void showStrategy(LULocalRecordStrategy *strategy);
    void clearDays();
    // Under "Every day" the weekday rows show the every-day row's cells,
    // which are the ones recorded on each of those days.
    void mirrorEveryDay();
    void refuseSwitchTime(int textId);
    // Whether a day row that is saved has a half hour marked.
    bool marksAnyHalfHour() const;
    bool hasScheduleRight() const;

    LURecordScheTreeView *m_tree = nullptr;
    QGroupBox *m_strategyBox = nullptr;
    QGroupBox *m_listBox = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_delete = nullptr;
    QToolButton *m_forward = nullptr;
    QFrame *m_details = nullptr;
    QPushButton *m_save = nullptr;
    QCheckBox *m_everyDay = nullptr;
    QLabel *m_streamLabel = nullptr;
    QCheckBox *m_mainStream = nullptr;
    QCheckBox *m_subStream = nullptr;
    QLabel *m_switchLabel = nullptr;
    QLineEdit *m_switchTime = nullptr;
    QLabel *m_unitLabel = nullptr;
    QList<QCheckBox *> m_weekdays;
    QList<Widget_RecordSche_time *> m_dayRows;
    // The weekday rows' own cells while "Every day" shows its cells there.
    QList<QBitArray> m_weekdayCellsAside;
    // List row -> strategy ID. Rows hold IDs, not pointers, so a strategy
    // deleted elsewhere is never reached through a stale row.
    QHash<const QListWidgetItem *, qint64> m_rowStrategy;
};
