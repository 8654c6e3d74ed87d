/*
 * Shows the known devices in a list on the left and the group tree on the right, and puts devices
 * or channels into the tree's current item. Devices and groups live in shared models reached
 * through Service; the devices model's refresh signal brings its changes into the list. Both
 * import slots start at groupsForImport and then walk the list's m_DeviceItems. The constructor
 * has to build the form and the tree before it connects signals or applies texts, rights and
 * edition flags, as those steps use the widgets without checking them. Rights enable the buttons
 * and are tested again when the user adds devices, imports into groups or asks for a report.
 */
#include "widget_wizard_importgroup.h"

#include "deviceadding.h"
#include "devicelistfile.h"
#include "deviceprompts.h"
#include "formrow.h"
#include "groupview.h"
#include "statusreportrun.h"
#include "widget_device_add.h"
#include "widget_device_add_virtual.h"
#include "widget_device_item.h"
#include "widget_device_items.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luusersmodel.h"
#include "device/ludevice.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/luitemdelegate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Edition flags this page reads.
constexpr int FlagTransferA = 9;
constexpr int FlagVirtualA = 10;
constexpr int FlagVirtualB = 11;
constexpr int FlagTransferB = 15;
constexpr int FlagGroupSort = 26;
constexpr int FlagReport = 31;
constexpr int FlagSorting = 34;
constexpr int FlagNoTransfer = 53;

// Text numbers from here on: the titles, the tips and the default group name end up as widget or
// window texts, the others are messages for DevicePrompts::tell.
constexpr int DefaultGroupText = 1215;
constexpr int NoGroupText = 1210;
constexpr int ChannelImportedText = 1207;
constexpr int DeviceImportedText = 1208;
constexpr int ImportAllDoneText = 1211;
constexpr int NoRealDeviceText = 1213;
constexpr int AddVirtualTitle = 1200;
constexpr int ModifyVirtualTitle = 1214;
constexpr int AddDeviceTitle = 1201;
constexpr int SearchTitle = 1212;
constexpr int ShowAllTip = 93000;
constexpr int HideAllTip = 93001;

const QSize IconSize(18, 18);

bool flag(int n)
{
    return Service::getSettings()->editionFlag(n);
}

const LUCurUserRight *rights()
{
    return Service::getCurUserRight();
}

// No rights object counts as no right, so the page is then locked and does not fail on a null
// pointer.
bool hasDeviceRight()
{
    return rights() && rights()->hasDeviceRight();
}

bool hasGroupRight()
{
    return rights() && rights()->hasGroupRight();
}

QFont headingFont()
{
    QFont font;
    font.setFamily(QStringLiteral("Arial Unicode MS"));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

Widget_Wizard_ImportGroup::Widget_Wizard_ImportGroup(QWidget *parent)
    : QFrame(parent), TabPage(parent)
{
    buildForm();
    // With no group at all there would be nothing in the tree to import into, so an empty model
    // gets one default group. A missing model is passed over.
    if (LUGroupsModel *groups = Service::getGroupsModel(); groups && groups->groups().isEmpty())
        groups->addGroup(languageText(DefaultGroupText));

    m_report = new StatusReportRun(this);
    Device_comboBox->setItemDelegate(new LuItemDelegate(Device_comboBox));
    m_pDeviceListItem = new Widget_Device_Items;
    m_pDeviceListItem->setObjectName(QStringLiteral("deviceitems"));
    // Queued, because the slot opens a modal dialog and its result can change the list. The
    // sender's handler has returned before that starts, so no item is changed underneath its own
    // running code.
    connect(m_pDeviceListItem, &Widget_Device_Items::modifyVirtualDevRequest, this,
            &Widget_Wizard_ImportGroup::modifyVirtualDeviceRequest, Qt::QueuedConnection);
    // The list is created without a parent; the scroll area takes ownership of it here and deletes
    // it.
    deviceScrollArea->setWidget(m_pDeviceListItem);
    buildTree();
    ModifyGroup_Btn->setEnabled(false);
    DeleteGroup_Btn->setEnabled(false);
    SortGroup_Btn->hide();
    // Fills the device list as well as the combo box, so m_pDeviceListItem must exist by now.
    fillDeviceFilter();
    for (QPushButton *b : {DeleteGroup_Btn, ModifyGroup_Btn, AddGroup_Btn, Add_VirtualDev_Btn,
                           Add_dev_Btn, m_pImportBtn, m_pImporAllBtn})
        b->setObjectName(QStringLiteral("pushbutton"));
    applyRights();

    connectSignals();
    // Hidden, yet filled above with entry 0 chosen, which makes the list show every device of the
    // model.
    Device_comboBox->hide();
    applyTexts();
    applyEditionVisibility();
    // Either flag alone is enough to keep the button.
    if (!flag(FlagVirtualB) && !flag(FlagVirtualA))
        Add_VirtualDev_Btn->hide();
}

Widget_Wizard_ImportGroup::~Widget_Wizard_ImportGroup() = default;

// Makes three columns: the device list, the import and file buttons, and the groups. Texts are
// left to applyTexts, and which buttons are shown is left to applyEditionVisibility and the
// constructor. The group column still lacks its tree, which buildTree adds below the buttons, so
// this has to run first.
void Widget_Wizard_ImportGroup::buildForm()
{
    setObjectName(QStringLiteral("Widget_Wizard_ImportGroup"));
    resize(985, 440);
    setMinimumWidth(440);
    setWindowTitle(QStringLiteral("Form"));

    horizontalLayout_2 = new QHBoxLayout(this);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(10, 10, 10, 4);

    gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // The heading carries the list's own controls, so that the adding
    // buttons below keep their whole texts in the wizard's 900 pixels.
    auto *headingRow = new QHBoxLayout;
    label_2 = FormRow::append<QLabel>(headingRow, this, "label_2");
    label_2->setMaximumHeight(25);
    label_2->setFont(headingFont());
    headingRow->addStretch();
    AllShowBtn = FormRow::button(this, "AllShowBtn");
    AllHideBtn = FormRow::button(this, "AllHideBtn");
    for (QPushButton *b : {AllShowBtn, AllHideBtn}) {
        // Pictures only: the style sheet's text padding would widen them.
        b->setFixedSize(25, 25);
        headingRow->addWidget(b);
    }
    gridLayout->addLayout(headingRow, 0, 0);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    Device_comboBox = FormRow::append<LuComboBox>(horizontalLayout, this, "Device_comboBox");
    Device_comboBox->setMinimumSize(190, 25);
    Device_comboBox->setMaximumSize(200, 25);
    Add_dev_Btn = FormRow::rowButton(horizontalLayout, this, "Add_dev_Btn");
    m_pShowOnlineDev = FormRow::rowButton(horizontalLayout, this, "m_pShowOnlineDev");
    horizontalLayout->addStretch();
    gridLayout->addLayout(horizontalLayout, 1, 0);
    // Beside the other two it would not fit the wizard; a hidden one
    // leaves no empty row.
    Add_VirtualDev_Btn = FormRow::button(this, "Add_VirtualDev_Btn");
    Add_VirtualDev_Btn->setFixedHeight(25);
    gridLayout->addWidget(Add_VirtualDev_Btn, 2, 0, Qt::AlignLeft);

    deviceScrollArea = new QScrollArea(this);
    deviceScrollArea->setObjectName(QStringLiteral("deviceScrollArea"));
    deviceScrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    deviceScrollArea->setWidgetResizable(true);
    gridLayout->addWidget(deviceScrollArea, 3, 0);

    gridLayout_2 = new QGridLayout;
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0,
                          0);
    m_pImportBtn = FormRow::button(this, "m_pImportBtn");
    m_pImporAllBtn = FormRow::button(this, "m_pImporAllBtn");
    m_pImportBtn->setMinimumSize(140, 25);
    m_pImporAllBtn->setMinimumSize(140, 25);
    m_pExportDevice = FormRow::button(this, "m_pExportDevice");
    m_pImportDevice = FormRow::button(this, "m_pImportDevice");
    m_pExportReport = FormRow::button(this, "m_pExportReport");
    m_pSort = FormRow::button(this, "m_pSort");
    // Row 0 holds a stretching spacer, the six buttons take rows 1 to 6, and row ends at 7 for the
    // second spacer. The two spacers share the free height and keep the buttons in the middle,
    // also when some of them are hidden.
    int row = 1;
    for (QPushButton *b :
         {m_pImportBtn, m_pImporAllBtn, m_pExportDevice, m_pImportDevice, m_pExportReport, m_pSort})
        gridLayout_2->addWidget(b, row++, 0);
    gridLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding),
                          row, 0);

    m_pGroupLayout = new QVBoxLayout;
    m_pGroupLayout->setObjectName(QStringLiteral("m_pGroupLayout"));
    m_pGroupLayout->setSpacing(6);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setMaximumHeight(25);
    label->setFont(headingFont());
    m_pGroupLayout->addWidget(label);
    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(6);
    AddGroup_Btn = FormRow::button(this, "AddGroup_Btn");
    ModifyGroup_Btn = FormRow::button(this, "ModifyGroup_Btn");
    DeleteGroup_Btn = FormRow::button(this, "DeleteGroup_Btn");
    for (QPushButton *b : {AddGroup_Btn, ModifyGroup_Btn, DeleteGroup_Btn}) {
        b->setMinimumSize(85, 25);
        b->setMaximumSize(100, 25);
    }
    SortGroup_Btn = FormRow::button(this, "SortGroup_Btn");
    for (QPushButton *b : {AddGroup_Btn, ModifyGroup_Btn, DeleteGroup_Btn, SortGroup_Btn})
        horizontalLayout_3->addWidget(b);
    horizontalLayout_3->addItem(
        new QSpacerItem(13, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pGroupLayout->addLayout(horizontalLayout_3);

    // Only the outer columns have a stretch factor, so they share the spare width and the button
    // column stays narrow.
    horizontalLayout_2->addLayout(gridLayout, 1);
    horizontalLayout_2->addLayout(gridLayout_2);
    horizontalLayout_2->addLayout(m_pGroupLayout, 1);

    const QList<std::pair<QPushButton *, const char *>> icons = {
        {AddGroup_Btn, "add"},       {ModifyGroup_Btn, "modify"},
        {DeleteGroup_Btn, "delete"}, {AllShowBtn, "statusbarhide"},
        {AllHideBtn, "doubel_up"},   {Add_VirtualDev_Btn, "add"},
        {Add_dev_Btn, "add"},        {m_pShowOnlineDev, "add-online-device"}};
    for (const auto &[b, icon] : icons) {
        b->setIcon(QIcon(iconPath(QString::fromLatin1(icon))));
        b->setIconSize(IconSize);
    }
}

void Widget_Wizard_ImportGroup::buildTree()
{
    m_groupTree = new GroupView(this);
    m_groupTree->setObjectName(QStringLiteral("groupView"));
    m_groupTree->setAcceptDrops(true);
    m_groupTree->setDragEnabled(true);
    m_groupTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groupTree->setAnimated(true);
    m_groupTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pGroupLayout->addWidget(m_groupTree);
    // Kept for connectSignals and selectionChangedResponse. Setting another model on a Qt view
    // gives it a new selection model, so the tree must have its model by now, and changing it
    // later would need this pointer and its connection renewed.
    m_groupSelection = m_groupTree->selectionModel();
}

void Widget_Wizard_ImportGroup::connectSignals()
{
    // Changes reach refresh from two senders, the devices model here and the group tree below,
    // with the same arguments: the devices concerned and a code.
    if (LUDevicesModel *devices = Service::getDevicesModel())
        connect(devices, &LUDevicesModel::refresh, this, &Widget_Wizard_ImportGroup::refresh);
    connect(m_groupTree, &GroupView::refresh, this, &Widget_Wizard_ImportGroup::refresh);
    connect(AllShowBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::showall);
    connect(AllHideBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::hideall);
    connect(m_pShowOnlineDev, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::showOnlineDev);
    connect(Add_dev_Btn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::addDevice);
    connect(m_pImportBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::import);
    connect(m_pImporAllBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::importAll);
    connect(Device_comboBox, &QComboBox::currentIndexChanged, this,
            &Widget_Wizard_ImportGroup::currentIndexChangedResponse);
    if (m_groupSelection)
        connect(m_groupSelection, &QItemSelectionModel::selectionChanged, this,
                &Widget_Wizard_ImportGroup::selectionChangedResponse);
    connect(m_groupTree, &QAbstractItemView::clicked, this,
            &Widget_Wizard_ImportGroup::treeItemGroupDevMapToRealDev);
    if (LUUsersModel *users = Service::getUsersModel())
        connect(users, &LUUsersModel::curUserChangeSingal, this,
                &Widget_Wizard_ImportGroup::curuserChangeRes);
    connect(Add_VirtualDev_Btn, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::addVirtualDevice);
    connect(m_pExportDevice, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::exportDevice);
    connect(m_pImportDevice, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::importDevice);
    connect(m_pExportReport, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::ExportReport);
    connect(m_pSort, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::SortClicked);
    connect(SortGroup_Btn, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::GroupSortClicked);
    // These three buttons act on the tree directly, without a slot of this page in between. The
    // empty qOverload picks the modifyItem that takes no arguments.
    connect(AddGroup_Btn, &QPushButton::clicked, m_groupTree, &GroupView::addGroup);
    connect(ModifyGroup_Btn, &QPushButton::clicked, m_groupTree,
            qOverload<>(&GroupView::modifyItem));
    connect(DeleteGroup_Btn, &QPushButton::clicked, m_groupTree, &GroupView::deleteItem);
}

void Widget_Wizard_ImportGroup::applyTexts()
{
    const QList<std::pair<QWidget *, int>> texts = {
        {label_2, 1199},         {Add_VirtualDev_Btn, 1200},
        {Add_dev_Btn, 1201},     {m_pShowOnlineDev, 1202},
        {m_pImportBtn, 1203},    {m_pImporAllBtn, 1204},
        {m_pExportDevice, 2090}, {m_pImportDevice, 2091},
        {m_pExportReport, 2092}, {m_pSort, 2133},
        {label, 1205},           {AddGroup_Btn, 1627},
        {ModifyGroup_Btn, 1628}, {DeleteGroup_Btn, 1629},
        {SortGroup_Btn, 2133}};
    // The table mixes labels and buttons, so the type is found at run time. A widget of another
    // kind would be skipped silently and needs a branch of its own.
    for (const auto &[widget, id] : texts) {
        if (auto *l = qobject_cast<QLabel *>(widget))
            l->setText(languageText(id));
        else if (auto *b = qobject_cast<QPushButton *>(widget))
            b->setText(languageText(id));
    }
    // Their pictures alone do not say what they do.
    AllShowBtn->setToolTip(languageText(ShowAllTip));
    AllHideBtn->setToolTip(languageText(HideAllTip));
}

// Later flags win over earlier ones.
void Widget_Wizard_ImportGroup::applyEditionVisibility()
{
    // The first call hides the four file and sort buttons, so each flag below starts from a known
    // state. SortGroup_Btn is not among them, because the constructor has hidden it already.
    const auto set = [](std::initializer_list<QWidget *> widgets, bool visible) {
        for (QWidget *w : widgets)
            w->setVisible(visible);
    };
    set({m_pExportDevice, m_pImportDevice, m_pExportReport, m_pSort}, false);
    if (flag(FlagReport))
        set({m_pExportDevice, m_pImportDevice, m_pExportReport}, true);
    if (flag(FlagSorting))
        set({m_pExportDevice, m_pImportDevice, m_pSort, SortGroup_Btn}, true);
    // Takes the report button away even if flag 31 has just shown it, and no later flag brings it
    // back.
    if (flag(FlagGroupSort)) {
        SortGroup_Btn->show();
        m_pExportReport->hide();
    }
    if (flag(FlagTransferB))
        set({m_pExportDevice, m_pImportDevice, SortGroup_Btn, m_pSort}, true);
    // With flags 31 and 53 set, 31 shows export, import and report, then 53 hides export and
    // import again and only the report button stays. If flag 9 is set too, the next step brings
    // export and import back.
    if (flag(FlagNoTransfer))
        set({m_pExportDevice, m_pImportDevice, SortGroup_Btn, m_pSort}, false);
    if (flag(FlagTransferA))
        set({m_pExportDevice, m_pImportDevice}, true);
}

// The device right governs the ways to add devices, the group right everything that changes
// groups. It runs once at construction and again whenever the current user changes. The file,
// report and sort buttons are not touched here.
void Widget_Wizard_ImportGroup::applyRights()
{
    const bool devices = hasDeviceRight();
    for (QPushButton *b : {Add_VirtualDev_Btn, Add_dev_Btn, m_pShowOnlineDev})
        b->setEnabled(devices);
    const bool groups = hasGroupRight();
    for (QPushButton *b :
         {AddGroup_Btn, ModifyGroup_Btn, DeleteGroup_Btn, m_pImportBtn, m_pImporAllBtn})
        b->setEnabled(groups);
}

void Widget_Wizard_ImportGroup::curuserChangeRes()
{
    applyRights();
}

void Widget_Wizard_ImportGroup::selectionChangedResponse(const QItemSelection &,
                                                         const QItemSelection &)
{
    // Counts the selected rows afresh and ignores the two change sets passed in. The tree allows
    // one selected row at most, so the count is 0 or 1, and clearing the selection disables both
    // buttons.
    const bool one =
        m_groupSelection && m_groupSelection->selectedRows().size() == 1 && hasGroupRight();
    ModifyGroup_Btn->setEnabled(one);
    DeleteGroup_Btn->setEnabled(one);
}

// --- the device list ---------------------------------------------------------

void Widget_Wizard_ImportGroup::fillDeviceFilter()
{
    // Clearing and refilling a combo box changes its current index and would rebuild the list
    // halfway through. The signals are therefore blocked, and the handler is called once by hand
    // at the end.
    const QSignalBlocker quiet(Device_comboBox);
    Device_comboBox->clear();
    Device_comboBox->addItem(languageText(1206));
    if (LUDevicesModel *devices = Service::getDevicesModel()) {
        for (LUDevice *device : devices->devices())
            Device_comboBox->addItem(device->Name);
    }
    Device_comboBox->setCurrentIndex(0);
    currentIndexChangedResponse(0);
}

// Entry 0 stands for all devices, so the devices start at entry 1 and the model position is one
// less: entry 3 shows deviceAt(2). This holds only while the combo box and the model have the same
// order. A negative index, which an empty combo box reports, leaves the list as it is.
void Widget_Wizard_ImportGroup::currentIndexChangedResponse(int index)
{
    LUDevicesModel *devices = Service::getDevicesModel();
    if (index < 0 || !devices)
        return;
    m_pDeviceListItem->clearItems();
    if (index == 0) {
        m_pDeviceListItem->addDeviceItems(devices->devices());
    } else if (LUDevice *device = devices->deviceAt(index - 1)) {
        m_pDeviceListItem->addDeviceItem(device);
    }
}

void Widget_Wizard_ImportGroup::refresh(QList<LUDevice *> devices, int code)
{
    if (code == LUDevicesModel::RefreshRemoved) {
        m_pDeviceListItem->removeDeviceItems(devices);
        return;
    }
    // RefreshChanged is handled whatever its value; of the other codes, the negative ones are
    // ignored.
    if (code != LUDevicesModel::RefreshChanged && code < 0)
        return;
    // Only the devices no item shows are new to the list; appending the
    // others would show them twice.
    QList<LUDevice *> unmatched;
    const QList<Widget_Device_Item *> items = m_pDeviceListItem->m_DeviceItems;
    for (LUDevice *device : devices) {
        if (!device)
            continue;
        bool matched = false;
        for (Widget_Device_Item *item : items) {
            LUDevice *shown = item->device();
            if (!shown)
                continue;
            // Compares IDs and not pointers, so another object for the same device still finds its
            // item. The loop goes on after a match because virtual devices further down must hear
            // of the change too. For items with ID 1 and a virtual ID 9, a change to device 1
            // refreshes the first, updates the second and appends nothing; a device 5 updates the
            // virtual one and is then appended.
            if (shown->ID == device->ID) {
                item->refreshFromDevice();
                matched = true;
            } else if (shown->IsVirtualDevice) {
                item->updateFromRealDevice(device);
            }
        }
        if (!matched)
            unmatched << device;
    }
    if (!unmatched.isEmpty())
        m_pDeviceListItem->addDeviceItems(unmatched);
}

void Widget_Wizard_ImportGroup::showall()
{
    m_pDeviceListItem->showAllChannels();
}

void Widget_Wizard_ImportGroup::hideall()
{
    m_pDeviceListItem->hideAllChannels();
}

void Widget_Wizard_ImportGroup::SortClicked()
{
    m_pDeviceListItem->sortByName();
    update();
}

void Widget_Wizard_ImportGroup::GroupSortClicked()
{
    m_groupTree->sortGroups();
    update();
}

// Leads from the tree back to the list. A device in a group is used as it is, a channel is
// replaced by its parent, and a click on anything else does nothing. The clicked channel itself is
// not passed on: both cases hand over the device and -1.
void Widget_Wizard_ImportGroup::treeItemGroupDevMapToRealDev(const QModelIndex &index)
{
    LUGroupsModel *groups = m_groupTree->groupsModel();
    if (!index.isValid() || !groups)
        return;
    QModelIndex node;
    switch (groups->itemType(index)) {
    case LUGroupsModel::ItemGroupDevice:
        node = index;
        break;
    case LUGroupsModel::ItemChannel:
        node = index.parent();
        break;
    default:
        return;
    }
    auto *groupDevice = qobject_cast<LUGroupDevice *>(groups->itemFromIndex(node));
    if (groupDevice && groupDevice->device())
        m_pDeviceListItem->selectDeviceChannel(groupDevice->device(), -1);
}

// --- adding devices ----------------------------------------------------------

void Widget_Wizard_ImportGroup::addDevice()
{
    // Tested here as well as on the button, so the slot does not depend on the button's state
    // being up to date.
    if (!hasDeviceRight()) {
        DevicePrompts::tell(941);
        return;
    }
    // The model's refresh brings the stored device into the list.
    DeviceAdding::addByHand(AddDeviceTitle);
}

void Widget_Wizard_ImportGroup::showOnlineDev()
{
    if (!hasDeviceRight()) {
        DevicePrompts::tell(941);
        return;
    }
    DeviceAdding::addFound({SearchTitle, AddDeviceTitle, true});
}

// Serves both adding and modifying; m_modifyingVirtual tells which. The flag is copied and cleared
// at once, so that an early return cannot leave it set and turn the next click on the add button
// into a modification.
void Widget_Wizard_ImportGroup::addVirtualDevice()
{
    const bool modifying = m_modifyingVirtual;
    m_modifyingVirtual = false;
    if (!hasDeviceRight()) {
        DevicePrompts::tell(941);
        return;
    }
    LUDevicesModel *devices = Service::getDevicesModel();
    if (!devices)
        return;
    if (!modifying) {
        const QList<LUDevice *> all = devices->devices();
        // A new virtual device needs a source: at least one device that is not virtual and has
        // channels. A list with only virtual devices, or with real ones whose ChannelNum is 0,
        // ends in the message. Modifying skips this test.
        const bool hasSource = std::any_of(all.cbegin(), all.cend(), [](const LUDevice *d) {
            return !d->IsVirtualDevice && d->ChannelNum != 0;
        });
        if (!hasSource) {
            DevicePrompts::tell(NoRealDeviceText);
            return;
        }
    }
    Dialog_Base dialog(new Widget_Device_Add_Virtual,
                       languageText(modifying ? ModifyVirtualTitle : AddVirtualTitle));
    dialog.activateWindow();
    dialog.raise();
    // Set again only while the dialog runs, so that code called from its event loop can tell the
    // two uses apart. The dialog's page was constructed before this, while the flag was still
    // false.
    m_modifyingVirtual = modifying;
    const int result = dialog.exec();
    m_modifyingVirtual = false;
    // Fetched after a cancelled dialog too, because it has to be deleted either way. The cast
    // gives null if there is no result or one of another type, and deleting null does nothing. The
    // list must take over the devices before the delete.
    auto *edited = qobject_cast<VirtualDeviceList *>(dialog.resultObject());
    if (result == RESULT_ACCEPTED && edited)
        m_pDeviceListItem->applyVirtualDevices(edited->devices);
    // Frees the edited copies and the refused new devices still in it.
    delete edited;
}

void Widget_Wizard_ImportGroup::modifyVirtualDeviceRequest()
{
    // Must directly precede the call, which uses the flag up.
    m_modifyingVirtual = true;
    addVirtualDevice();
}

// --- importing into groups ---------------------------------------------------

LUGroupsModel *Widget_Wizard_ImportGroup::groupsForImport() const
{
    // The common gate of both imports; null means stop. The user is told when the right is missing
    // or a channel is the current item, but a missing model gives null without a message. An
    // invalid current index passes, so the callers have to test their target themselves.
    if (!hasGroupRight()) {
        DevicePrompts::tell(1482);
        return nullptr;
    }
    LUGroupsModel *groups = m_groupTree->groupsModel();
    const QModelIndex current = m_groupTree->currentIndex();
    if (groups && current.isValid() && groups->itemType(current) == LUGroupsModel::ItemChannel) {
        DevicePrompts::tell(NoGroupText);
        return nullptr;
    }
    return groups;
}

void Widget_Wizard_ImportGroup::import()
{
    LUGroupsModel *groups = groupsForImport();
    if (!groups)
        return;
    const QModelIndex target = m_groupTree->currentIndex();
    // Walks a copy of the list, so a change to the original during the loop, for example while a
    // message is open, does not upset the iteration.
    const QList<Widget_Device_Item *> items = m_pDeviceListItem->m_DeviceItems;
    for (Widget_Device_Item *item : items) {
        LUDevice *device = item->device();
        if (!device || !target.isValid()) {
            DevicePrompts::tell(NoGroupText);
            continue;
        }
        if (!item->m_bDevIsChecked)
            continue;
        // A ticked device with no channel chosen goes in whole; otherwise only the chosen channels
        // do. Two chosen channels mean two importChannel calls and no importDevice call.
        const QList<LUGroupChannel *> channels = item->selectedChannels();
        if (channels.isEmpty()) {
            // The two results read differently: 1 from importDevice but 0 from importChannel leads
            // to a message, so the tests must not be made alike.
            if (groups->importDevice(device, target) == 1)
                DevicePrompts::tell(DeviceImportedText);
            continue;
        }
        for (LUGroupChannel *channel : channels) {
            if (groups->importChannel(channel, target) == 0)
                DevicePrompts::tell(ChannelImportedText);
        }
    }
}

// Takes every listed device whole, whatever is ticked or chosen in the items. The first item
// without a device, or a missing target, ends the run without the closing message; devices
// imported before that stay in the group. The result of importDevice is not looked at, so no
// message comes up for single devices.
void Widget_Wizard_ImportGroup::importAll()
{
    LUGroupsModel *groups = groupsForImport();
    if (!groups)
        return;
    const QModelIndex target = m_groupTree->currentIndex();
    const QList<Widget_Device_Item *> items = m_pDeviceListItem->m_DeviceItems;
    for (Widget_Device_Item *item : items) {
        if (!item->device() || !target.isValid()) {
            DevicePrompts::tell(NoGroupText);
            return;
        }
        groups->importDevice(item->device(), target);
    }
    DevicePrompts::tell(ImportAllDoneText);
}

// --- files -------------------------------------------------------------------

QList<LUDevice *> Widget_Wizard_ImportGroup::listedDevices() const
{
    // Gathers what the list shows at the moment, in its order, and not the whole devices model:
    // with one device picked in the filter, only that one is exported or reported. Items without a
    // device are left out.
    QList<LUDevice *> devices;
    for (Widget_Device_Item *item : m_pDeviceListItem->m_DeviceItems) {
        if (item->device())
            devices << item->device();
    }
    return devices;
}

void Widget_Wizard_ImportGroup::exportDevice()
{
    DeviceListFile::exportDevices(listedDevices());
}

void Widget_Wizard_ImportGroup::importDevice()
{
    // Works on the devices model, not on the group tree; putting devices into groups is the job of
    // import().
    DeviceListFile::importAsked(Service::getDevicesModel(), this);
}

void Widget_Wizard_ImportGroup::ExportReport()
{
    // The only place where the report right is tested, since applyRights does not disable this
    // button. A missing rights object counts as a refusal.
    if (!rights() || !rights()->hasReportRight()) {
        UserPrompt::tell(QStringLiteral("You have no permition!"));
        return;
    }
    m_report->start(listedDevices());
}
