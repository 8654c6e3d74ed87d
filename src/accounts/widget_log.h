#pragma once

#include "widgets/tabpage.h"

#include <QFrame>

class LULogsModel;
class LuComboBox;
class LuDateTimeEdit;
class LuTableView;
class QFileDialog;
class QPushButton;

// The log page: searches the alarm, operation and system logs by type,
// user, group-tree node and time, backs the shown entries up to a file and
// shows such a file again. A search first records itself in the operation
// log and runs once the log writer has stored that entry, so the result
// holds everything logged before, the search's own entry included.
class Widget_Log : public QFrame, public TabPage
{
    Q_OBJECT
public:
    explicit Widget_Log(QWidget *parent = nullptr);
    ~Widget_Log() override;

    ViewType viewType() const override { return ViewType::Log; }
    bool isBusy() const override { return false; }
    void stop() override {}

    LULogsModel *model() const { return logsModel; }
    LuComboBox *userCombo() const { return m_pCbUserName; }
    LuComboBox *logTypeCombo() const { return m_pCbLogType; }
    LuComboBox *minorTypeCombo() const { return m_pCbMinorType; }
    LuComboBox *groupCombo() const { return m_pCbGroup; }
    LuComboBox *groupDeviceCombo() const { return m_pCbGroupDevice; }
    LuComboBox *groupChannelCombo() const { return m_pCbGroupChannel; }
    LuDateTimeEdit *startEdit() const { return m_pDateStart; }
    LuDateTimeEdit *endEdit() const { return m_pDateEnd; }
    QPushButton *searchButton() const { return m_pBtnSerch; }
    QPushButton *backupButton() const { return m_pBtnBackup; }
    QPushButton *importButton() const { return m_pBtnImport; }
    LuTableView *table() const { return m_tableView; }

signals:
    // A search has filled the table; tests wait on it.
    void searched();

public slots:
    void curuserChangeRes();
    void logTypeCurrentIndexChangedRes(int index);
    void logSubTypeCurrentIndexChangedRes(int index);
    void groupCurrentIndexChangedRes(int index);
    void groupDeviceCurrentIndexChangedRes(int index);
    void searchBtnOnClicked();
    void backupBtnOnClicked();
    void importBtnOnClicked();
    void searchLogs();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void buildTable();
    void applyLogRight();
    void applyFilterMask();
    void fillUsers();
    void fillGroups();
    void fillGroupDevices();
    void fillGroupChannels();
    // The chosen file of a file dialog hosted in the client's dialog;
    // empty when none was chosen.
    QString chooseFile(QFileDialog *files);

    LULogsModel *logsModel = nullptr;
    LuComboBox *m_pCbUserName = nullptr;
    LuComboBox *m_pCbLogType = nullptr;
    LuComboBox *m_pCbMinorType = nullptr;
    LuComboBox *m_pCbGroup = nullptr;
    LuComboBox *m_pCbGroupDevice = nullptr;
    LuComboBox *m_pCbGroupChannel = nullptr;
    LuDateTimeEdit *m_pDateStart = nullptr;
    LuDateTimeEdit *m_pDateEnd = nullptr;
    QPushButton *m_pBtnSerch = nullptr;
    QPushButton *m_pBtnBackup = nullptr;
    QPushButton *m_pBtnImport = nullptr;
    LuTableView *m_tableView = nullptr;
};
