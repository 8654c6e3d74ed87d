#pragma once

#include "widgets/tabpage.h"

#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QString>

class LUAlarmConfig;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeView;

// The page on which the user keeps the alarm linkage strategies: the group
// tree, whose ticks say which channels use the strategy shown, the list of
// strategies, and one panel per alarm kind with what the client does for
// it. Save stores the panels and the tree's ticks together.
class Widget_AlarmConfig : public QFrame, public TabPage
{
    Q_OBJECT
public:
    // The controls of one alarm kind; the video loss panel has only a
    // Sound box, the others are null there.
    struct Panel
    {
        QFrame *frame = nullptr;
        QLabel *title = nullptr;
        QCheckBox *capture = nullptr;
        QCheckBox *record = nullptr;
        QLineEdit *recordTime = nullptr;
        QCheckBox *popup = nullptr;
        QLineEdit *popupTime = nullptr;
        QCheckBox *sound = nullptr;
    };

    explicit Widget_AlarmConfig(QWidget *parent = nullptr);

    ViewType viewType() const override { return ViewType::AlarmConfig; }
    bool isBusy() const override { return false; }
    void stop() override {}

    QTreeView *treeView() const { return m_pTreeView; }
    QListWidget *strategyList() const { return listWidget; }
    QPushButton *newButton() const { return m_pNewStartrgy; }
    QPushButton *deleteButton() const { return m_pDelStrategy; }
    QPushButton *saveButton() const { return m_strategySave; }
    // By alarm kind: 0 motion, 1 I/O input, 2 video loss.
    const Panel &panel(int alarmType) const { return m_panels[qBound(0, alarmType, 2)]; }
    // The records of the strategy last shown; Save writes into them.
    const QList<LUAlarmConfig *> &shownConfigs() const { return m_shownConfigs; }

public slots:
    void addStrategy();
    void delStraTegy();
    void itemClickRes(QListWidgetItem *item);
    void SaveConcreteStrategy();
    void validateLineEdit(const QString &text);
    void stateChangedRes(int state);
    void clickTreeItemRes(const QModelIndex &index);
    void currentItemChangedres(QListWidgetItem *current, QListWidgetItem *previous);
    void curUserChangeRes();

private:
    void setupForm();
    void buildPanels();
    void buildPanel(Panel &panel, bool full);
    QLineEdit *addTimeRow(QGridLayout *grid, int row, QCheckBox *box, QLabel **label);
    void initTree();
    void fillStrategyList();
    QListWidgetItem *appendStrategyItem(const QString &name);
    void initPanels();
    void initConnections();
    void setPanelsDisabled(bool disabled);
    void setTexts();
    void clearPanels();
    void showConfigs();
    // Moves the focus to the control and shows the text at its corner.
    void refuse(QWidget *control, int textId);
    // The first failed input check, or false when all pass.
    bool refuseInvalidInput();
    bool hasAlarmRight() const;
    QLineEdit *timeEditOf(const QCheckBox *box) const;

    QTreeView *m_pTreeView = nullptr;
    QListWidget *listWidget = nullptr;
    QPushButton *m_pNewStartrgy = nullptr;
    QPushButton *m_pDelStrategy = nullptr;
    QPushButton *m_strategySave = nullptr;
    Panel m_panels[3];
    QList<QLabel *> m_recordLabels;
    QList<QLabel *> m_popupLabels;
    QList<QLabel *> m_unitLabels;
    QList<LUAlarmConfig *> m_shownConfigs;
    // The I/O input configuration's capture count, which has no control.
    QString m_ioCapturePicCount;
};
