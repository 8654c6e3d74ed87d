#pragma once

#include <QFrame>

#include <functional>

class LULocalRecordRunningInfoModel;
class LuTableView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The management part of the local record page: loop-recording settings
// and the save roots above, the running-info table of the scheduled
// channels below, where the person starts and stops ticked channels.
class Widget_local_record_RunningInfo : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_local_record_RunningInfo(QWidget *parent = nullptr);
    ~Widget_local_record_RunningInfo() override;

    // Whether local playback is running (its files must not move); the
    // main window answers it, the page's folder cannot see that page.
    static void setPlaybackRunningQuery(std::function<bool()> query);

    QGroupBox *diskBox() const { return m_groupBoxDisk; }
    QCheckBox *loopBox() const { return m_checkLoop; }
    QCheckBox *autoDeleteBox() const { return m_chkAutoDel; }
    QLineEdit *durationEdit() const { return m_editDurationDay; }
    QTableWidget *diskTable() const { return m_tableDisk; }
    QCheckBox *diskHeaderCheck() const { return m_diskHeaderCheck; }
    LuTableView *infoTable() const { return m_tableInfo; }
    QPushButton *saveButton() const { return m_btnSave; }
    QPushButton *startButton() const { return m_btnStart; }
    QPushButton *stopButton() const { return m_btnStop; }
    QPushButton *showOrHideButton() const { return m_btnShowOrHide; }

signals:
    void StopOrStartRecord(bool resume);

public slots:
    void OnShowOrHideDisk();
    void OnSave();
    void OnStartCheckedRecord();
    void OnStopCheckedRecord();
    void OnDiskItemCheckeChanged(int row, int column);
    void OnDiskItemDoubleClick(QTableWidgetItem *item);
    void OnCheckDisk();
    void currentItemChangedRes(QTableWidgetItem *current, QTableWidgetItem *previous);
    void currentIndexChangedRes(const QString &text);
    void OnLoopStateChanged();
    void onHeaderClicked(int section);

private:
    void buildForm();
    void initControls();
    void connectSignals();
    void setLanguageTexts();
    void fillDiskTable();
    void removeCellChooser(int row);
    bool hasScheduleRight() const;

    QGroupBox *m_groupBoxDisk = nullptr;
    QCheckBox *m_checkLoop = nullptr;
    QLabel *m_label = nullptr;
    QLineEdit *m_editDurationDay = nullptr;
    QLabel *m_label2 = nullptr;
    QCheckBox *m_chkAutoDel = nullptr;
    QTableWidget *m_tableDisk = nullptr;
    QPushButton *m_btnSave = nullptr;
    QPushButton *m_btnShowOrHide = nullptr;
    QGroupBox *m_groupBoxInfo = nullptr;
    LuTableView *m_tableInfo = nullptr;
    QPushButton *m_btnStart = nullptr;
    QPushButton *m_btnStop = nullptr;
    QCheckBox *m_diskHeaderCheck = nullptr;
    LULocalRecordRunningInfoModel *m_model = nullptr;
};
