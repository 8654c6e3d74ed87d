#pragma once

#include "widgets/tabpage.h"

#include <QFrame>
#include <QItemSelection>
#include <QList>

class GroupView;
class LUDevice;
class LUGroupsModel;
class LuComboBox;
class QGridLayout;
class QHBoxLayout;
class QItemSelectionModel;
class QLabel;
class QModelIndex;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StatusReportRun;
class Widget_Device_Items;

// Where the operator puts devices and channels into groups: the device
// list on the left (with adding by hand, from the LAN and virtual), the
// group tree on the right, the import buttons between them. The main
// window's "import" tab and the first-run wizard each own one; both work
// on the global models, so what one imports the other shows.
class Widget_Wizard_ImportGroup : public QFrame, public TabPage
{
    Q_OBJECT
public:
    explicit Widget_Wizard_ImportGroup(QWidget *parent = nullptr);
    ~Widget_Wizard_ImportGroup() override;

    // TabPage
    ViewType viewType() const override { return ViewType::Import; }
    bool isBusy() const override { return false; }
    void stop() override {}

    Widget_Device_Items *deviceList() const { return m_pDeviceListItem; }
    GroupView *groupTree() const { return m_groupTree; }
    StatusReportRun *statusReport() const { return m_report; }
    // True only while the virtual-device dialog runs for a modification.
    bool isModifyingVirtualDevices() const { return m_modifyingVirtual; }

public slots:
    void refresh(QList<LUDevice *> devices, int code);
    void showall();
    void hideall();
    void showOnlineDev();
    void addDevice();
    void import();
    void importAll();
    void currentIndexChangedResponse(int index);
    void selectionChangedResponse(const QItemSelection &selected, const QItemSelection &deselected);
    void treeItemGroupDevMapToRealDev(const QModelIndex &index);
    void curuserChangeRes();
    void addVirtualDevice();
    void modifyVirtualDeviceRequest();
    void exportDevice();
    void importDevice();
    void ExportReport();
    void SortClicked();
    void GroupSortClicked();

private:
    void buildForm();
    void buildTree();
    void fillDeviceFilter();
    void applyRights();
    void applyTexts();
    void applyEditionVisibility();
    void connectSignals();
    QList<LUDevice *> listedDevices() const;
    // The groups model when the user may import and no channel is current
    // in the tree (nothing can be imported into one); else null, told.
    LUGroupsModel *groupsForImport() const;

    Widget_Device_Items *m_pDeviceListItem = nullptr;
    GroupView *m_groupTree = nullptr;
    QItemSelectionModel *m_groupSelection = nullptr;
    StatusReportRun *m_report = nullptr;
    bool m_modifyingVirtual = false;

    QHBoxLayout *horizontalLayout_2 = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *label_2 = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    LuComboBox *Device_comboBox = nullptr;
    QPushButton *Add_VirtualDev_Btn = nullptr;
    QPushButton *Add_dev_Btn = nullptr;
    QPushButton *m_pShowOnlineDev = nullptr;
    QPushButton *AllShowBtn = nullptr;
    QPushButton *AllHideBtn = nullptr;
    QScrollArea *deviceScrollArea = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QPushButton *m_pImportBtn = nullptr;
    QPushButton *m_pImporAllBtn = nullptr;
    QPushButton *m_pExportDevice = nullptr;
    QPushButton *m_pImportDevice = nullptr;
    QPushButton *m_pExportReport = nullptr;
    QPushButton *m_pSort = nullptr;
    QVBoxLayout *m_pGroupLayout = nullptr;
    QLabel *label = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QPushButton *AddGroup_Btn = nullptr;
    QPushButton *ModifyGroup_Btn = nullptr;
    QPushButton *DeleteGroup_Btn = nullptr;
    QPushButton *SortGroup_Btn = nullptr;
};
