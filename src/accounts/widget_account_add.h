#pragma once

#include "accounts/rightentry.h"
#include "widgets/widget_dialogbase.h"

#include <QList>
#include <QMap>

#include <memory>
#include <vector>

class LUUser;
class LuComboBox;
class LuRightListWidget;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidgetItem;
class Widget_Playback_GroupTree;

// The editor of one user with his function, channel and device rights: a
// new user (no user given) or an existing one. Editing oneself, or another
// administrator's user under the two-level permission setting, only changes
// the password. Nobody is given more than the user who may grant it holds:
// the creator for a new user, the parent for an existing one.
class Widget_Account_Add : public Widget_DialogBase
{
    Q_OBJECT
public:
    enum RightCategory { ChannelRight = 0, DeviceRight = 1, FunctionRight = 2 };
    enum class ApplyMode { Ticking, Defaults };

    explicit Widget_Account_Add(LUUser *user, QWidget *parent = nullptr);
    ~Widget_Account_Add() override;

    void setInitialFocus();

    bool isPasswordOnly() const { return passwordOnly; }
    LuComboBox *typeCombo() const { return m_pCbUserType; }
    QLineEdit *nameEdit() const { return m_pEdtUserName; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QLineEdit *confirmEdit() const { return m_pEdtConfirm; }
    QPushButton *saveButton() const { return m_pBtnSave; }
    QPushButton *defaultButton() const { return m_pDefault; }
    LuRightListWidget *rightList() const { return m_pListPrivilege; }
    Widget_Playback_GroupTree *rightTree() const { return m_pTreeGroup; }
    QListWidget *deviceRightList() const { return deviceList; }
    QListWidget *functionRightPane() const { return blankList; }
    // The category of a row of the rights list and the flag it stands for.
    int categoryOf(int row) const { return rightCategories.value(row, ChannelRight); }
    int flagOf(int row) const { return rightFlags.value(row, 0); }
    const QList<QTreeWidgetItem *> &channelTreeItems() const { return channelItems; }
    const QList<QListWidgetItem *> &deviceListItems() const { return deviceItems; }
    static RightEntry *entryOf(const QTreeWidgetItem *channelItem);
    static RightEntry *entryOf(const QListWidgetItem *deviceItem);
    const RightEntry &functionRights() const { return baseRights; }

public slots:
    void save();
    void itemChangedResponse(QListWidgetItem *item);
    void itemChangedResponse(QTreeWidgetItem *item, int column);
    void currentItemChangedResponse(QListWidgetItem *current, QListWidgetItem *previous);
    void defaultUserRight();
    void myselfPassChange(const QString &text);

private:
    void buildForm();
    void buildRightTree();
    void fillDeviceList();
    void initialise();
    void offerTypes();
    void createRightRows();
    void applyEditionLook();

    // Channel and device rights (and the function rights with them).
    void prepareRights(const LUUser &user);
    void loadEditedRights(const LUUser &edited);
    void summarizeRights();
    void showRight(QListWidgetItem *row);
    void applyRightState(Qt::CheckState state, QListWidgetItem *row, ApplyMode mode);
    void commitRight(QListWidgetItem *row);

    void showFunctionRight(QListWidgetItem *row, int flag);
    void applyFunctionDefault(QListWidgetItem *row, int flag);
    void showPane(int category);
    void showChannelItem(QTreeWidgetItem *item, const RightEntry &entry, int flag);
    void setChannelItemEnabled(QTreeWidgetItem *item, bool enabled);

    bool validate();
    bool passwordTyped() const;
    int newUserType() const;
    void writeNewUser(int type);
    void writeEditedUser();
    void savePasswordOnly();
    // The function, channel and device rights of the user, on the current
    // thread's connection; the caller holds the transaction.
    bool writeRights(const LUUser &user);
    void reportNotSaved();

    // Form.
    LuComboBox *m_pCbUserType = nullptr;
    QLineEdit *m_pEdtUserName = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QLineEdit *m_pEdtConfirm = nullptr;
    QPushButton *m_pBtnSave = nullptr;
    LuRightListWidget *m_pListPrivilege = nullptr;
    Widget_Playback_GroupTree *m_pTreeGroup = nullptr;
    QPushButton *m_pDefault = nullptr;

    LUUser *editedUser = nullptr;
    bool passwordOnly = false;
    QMap<int, int> rightCategories;
    QMap<int, int> rightFlags;
    QList<QTreeWidgetItem *> groupItems;
    QList<QListWidgetItem *> deviceItems;
    QList<QTreeWidgetItem *> channelItems;
    QList<QTreeWidgetItem *> deviceNodeItems;
    std::vector<std::unique_ptr<RightEntry>> m_entries;
    RightEntry baseRights;
    QListWidget *deviceList = nullptr;
    QListWidget *blankList = nullptr;
};
