/*
 * Shows the configured devices in a table and runs adding, LAN search, modifying, deleting and
 * remote configuration from its buttons. Button states follow the current user's rights, the
 * number of selected rows and the device's login state, and change on selection, user and login
 * signals. The action slots test the rights again themselves, because a double click reaches
 * modifyDevice() without any button. Rows are looked up in the shared devices model, which also
 * carries out edits and deletions. Construction has a fixed order: the form, then the model and
 * its selection, then the signals, since each step uses pointers set by the one before.
 */
#include "widget_devicemanagement.h"

#include "deviceadding.h"
#include "deviceprompts.h"
#include "formrow.h"
#include "remoteconfiglauncher.h"
#include "widget_device_add.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/luusersmodel.h"
#include "device/ludevice.h"
#include "widgets/dialog_base.h"
#include "widgets/lutableview.h"
#include "widgets/qlinedelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Ids of texts in the language table. 937 also stands in the constructor's list, so the Add button
// and the title given to addByHand() share one text.
constexpr int AddTitle = 937;
constexpr int SearchPromptText = 940;
constexpr int NoRightText = 941;
constexpr int ModifyTitle = 942;
constexpr int DeleteQuestion = 943;
constexpr int SearchTitle = 944;
constexpr int NotOnlineText = 945;

// Can be null, so both helpers below test it first and then answer no.
const LUCurUserRight *rights()
{
    return Service::getCurUserRight();
}

bool hasDeviceRight()
{
    return rights() && rights()->hasDeviceRight();
}

// Asks per device, by its ID, while hasDeviceRight() asks for the user as a whole. A null device
// gives false, so callers can read the device's state after && without a null test of their own.
bool mayConfigure(const LUDevice *device)
{
    return device && rights() && rights()->canConfigDevice(device->ID);
}

} // namespace

Widget_DeviceManagement::Widget_DeviceManagement(QWidget *parent) : QFrame(parent), TabPage(parent)
{
    buildForm();
    setUpTable();
    connectSignals();
    applyRights();
    const QList<std::pair<QPushButton *, const char *>> icons = {
        {m_pBtnAdd, "add"},
        {m_pBtnOnlineDevice, "add-online-device"},
        {m_pBtnModify, "modify"},
        {m_pBtnDelete, "delete"},
        {m_pBtnRemote, "remote-config"}};
    for (const auto &[b, icon] : icons) {
        // All five buttons end up with this one object name, so a lookup by name cannot tell them
        // apart.
        b->setObjectName(QStringLiteral("pushbutton"));
        b->setIconSize(QSize(18, 18));
        b->setIcon(QIcon(iconPath(QString::fromLatin1(icon))));
    }
    // Replaces the name given in buildForm(); lookups by object name have to use this one.
    m_pEdtSearch->setObjectName(QStringLiteral("lineedit"));
    // Has to come after applyRights(), which enables both buttons for a user with the device right
    // even though no row is selected yet.
    m_pBtnModify->setEnabled(false);
    m_pBtnDelete->setEnabled(false);
    // Nothing is selected yet, so nothing can be configured.
    m_pBtnRemote->setEnabled(false);
    // The model has no search; an edit that filters nothing is not shown.
    m_pEdtSearch->hide();
    const QList<std::pair<QPushButton *, int>> texts = {{m_pBtnAdd, 937},
                                                        {m_pBtnOnlineDevice, 938},
                                                        {m_pBtnModify, 1628},
                                                        {m_pBtnDelete, 1629},
                                                        {m_pBtnRemote, 939}};
    for (const auto &[b, id] : texts)
        b->setText(languageText(id));
}

// The widgets are children of the page, so Qt deletes them with it.
Widget_DeviceManagement::~Widget_DeviceManagement() = default;

void Widget_DeviceManagement::buildForm()
{
    setObjectName(QStringLiteral("Widget_DeviceManagement"));
    setWindowTitle(QStringLiteral("Form"));
    resize(921, 510);
    setStyleSheet(QString());
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 10, 6, 4);
    // Reads horizontalLayout when called, so the layout must exist before the first button is
    // made.
    const auto makeButton = [this](const char *name) {
        return FormRow::rowButton(horizontalLayout, this, name);
    };
    m_pBtnAdd = makeButton("m_pBtnAdd");
    m_pBtnOnlineDevice = makeButton("m_pBtnOnlineDevice");
    m_pBtnModify = makeButton("m_pBtnModify");
    m_pBtnDelete = makeButton("m_pBtnDelete");
    m_pBtnRemote = makeButton("m_pBtnRemote");
    horizontalLayout->addItem(
        new QSpacerItem(18, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pEdtSearch = new QLineEdit(this);
    m_pEdtSearch->setObjectName(QStringLiteral("m_pEdtSearch"));
    m_pEdtSearch->setFixedHeight(25);
    horizontalLayout->addWidget(m_pEdtSearch);
    verticalLayout->addLayout(horizontalLayout);
    m_pDeviceTable = new LuTableView(this);
    m_pDeviceTable->setObjectName(QStringLiteral("m_pDeviceTable"));
    verticalLayout->addWidget(m_pDeviceTable);
}

void Widget_DeviceManagement::setUpTable()
{
    m_pEdtSearch->setText(languageText(SearchPromptText));
    LuTableView *table = m_pDeviceTable;
    // QAbstractItemView::setModel() gives the view a new selection model. That is why m_selection
    // is fetched at the end of this method; setting another model later would mean fetching it and
    // connecting its signal again.
    table->setModel(Service::getDevicesModel());
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(true);
    table->setShowGrid(false);
    table->setGridStyle(Qt::SolidLine);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(28);
    table->setIconSize(QSize(25, 25));
    // A view does not own its delegate, so the table is made its parent and deletes it.
    table->setItemDelegate(new QLineDelegate(table));
    int column = 0;
    // Sets columns 0 to 4 in turn: column 0 gets 70, column 1 gets 220, and column 4 gets 50. The
    // last visible section still stretches to fill the table.
    for (int width : {70, 220, 130, 90, 50})
        table->setColumnWidth(column++, width);
    m_selection = table->selectionModel();
}

void Widget_DeviceManagement::connectSignals()
{
    connect(m_pBtnAdd, &QPushButton::clicked, this, &Widget_DeviceManagement::addDevice);
    connect(m_pBtnOnlineDevice, &QPushButton::clicked, this,
            &Widget_DeviceManagement::showOnlineDevice);
    connect(m_pBtnModify, &QPushButton::clicked, this, &Widget_DeviceManagement::modifyDevice);
    // Fires even while Modify is disabled, so modifyDevice() cannot rely on the button's state for
    // the rights.
    connect(m_pDeviceTable, &QAbstractItemView::doubleClicked, this,
            &Widget_DeviceManagement::modifyDevice);
    connect(m_pBtnDelete, &QPushButton::clicked, this, &Widget_DeviceManagement::deleteDevice);
    connect(m_pBtnRemote, &QPushButton::clicked, this,
            &Widget_DeviceManagement::remoteConfiguration);
    connect(m_pEdtSearch, &QLineEdit::textChanged, this, &Widget_DeviceManagement::searchDevice);
    if (m_selection)
        connect(m_selection, &QItemSelectionModel::selectionChanged, this,
                &Widget_DeviceManagement::selectionChangedResponse);
    if (LUUsersModel *users = Service::getUsersModel())
        connect(users, &LUUsersModel::curUserChangeSingal, this,
                &Widget_DeviceManagement::curuserChangeRes);
}

// Leaves Remote alone, because that button depends on the right to one device and on its login
// state, not on the general device right.
void Widget_DeviceManagement::applyRights()
{
    const bool may = hasDeviceRight();
    for (QPushButton *b : {m_pBtnAdd, m_pBtnOnlineDevice, m_pBtnModify, m_pBtnDelete})
        b->setEnabled(may);
}

// Uses the view's row directly as the model's row. This holds as long as the table shows the
// devices model itself; a sorting proxy in between would need the index mapped first. Without a
// current index the row is -1 and the result is null.
LUDevice *Widget_DeviceManagement::currentDevice() const
{
    const LUDevicesModel *devices = Service::getDevicesModel();
    const int row = m_pDeviceTable->currentIndex().row();
    return row < 0 || !devices ? nullptr : devices->deviceAt(row);
}

// Ignores its arguments, which carry only what changed, and counts the whole selection. With three
// rows selected, Delete is enabled while Modify and Remote are disabled; with none, all three are
// disabled.
void Widget_DeviceManagement::selectionChangedResponse(const QItemSelection &,
                                                       const QItemSelection &)
{
    const qsizetype selected = m_selection ? m_selection->selectedRows(0).size() : 0;
    if (selected == 1) {
        m_pBtnModify->setEnabled(true);
        m_pBtnDelete->setEnabled(true);
        LUDevice *device = currentDevice();
        m_pBtnRemote->setEnabled(mayConfigure(device) &&
                                 device->getLoginState() == LUDevice::Online);
    } else {
        m_pBtnModify->setEnabled(false);
        m_pBtnRemote->setEnabled(false);
        m_pBtnDelete->setEnabled(selected > 1);
    }
    // Comes last so that a missing device right overrides what the row count has just enabled.
    if (!hasDeviceRight()) {
        m_pBtnDelete->setEnabled(false);
        m_pBtnModify->setEnabled(false);
    }
}

void Widget_DeviceManagement::curuserChangeRes()
{
    // Emits selectionChanged only if something was selected. With no selection the slot does not
    // run, so Modify and Delete are disabled explicitly below, after applyRights() may have
    // enabled them.
    m_pDeviceTable->clearSelection();
    applyRights();
    m_pBtnDelete->setEnabled(false);
    m_pBtnModify->setEnabled(false);
}

void Widget_DeviceManagement::deviceLoginStatus(bool online)
{
    m_pBtnRemote->setEnabled(online);
}

void Widget_DeviceManagement::followLogin(LUDevice *device)
{
    // UniqueConnection keeps a device that is edited repeatedly from calling the slot several
    // times per login. It works with a member function pointer, not with a lambda.
    connect(device, &LUDevice::loginSuccessful, this, &Widget_DeviceManagement::deviceLoginStatus,
            Qt::UniqueConnection);
}

void Widget_DeviceManagement::addDevice()
{
    if (!hasDeviceRight()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    LUDevice *device = DeviceAdding::addByHand(AddTitle);
    if (!device)
        return;
    // The device just added has yet to log in; Remote waits for the login signal connected below.
    m_pBtnRemote->setEnabled(false);
    if (mayConfigure(device))
        followLogin(device);
}

void Widget_DeviceManagement::showOnlineDevice()
{
    if (!hasDeviceRight()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    DeviceAdding::addFound({SearchTitle, AddTitle, false});
}

void Widget_DeviceManagement::modifyDevice()
{
    if (!hasDeviceRight()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    LUDevice *device = currentDevice();
    if (!device)
        return;
    // Read before the dialog opens, because exec() runs an event loop in which the login state can
    // change.
    const bool wasOnline = device->getLoginState() == LUDevice::Online;
    auto *form = new Widget_Device_Add(device);
    Dialog_Base dialog(form, languageText(ModifyTitle));
    dialog.raise();
    dialog.activateWindow();
    form->focusFirstField();
    const int result = dialog.exec();
    auto *edited = qobject_cast<LUDevice *>(dialog.resultObject());
    if (result != RESULT_ACCEPTED || !edited) {
        // The result object belongs to this method, so both ways out delete it. It is null here if
        // the dialog returned nothing or an object of another type.
        delete edited;
        return;
    }
    // Decided before the model gets the edit, while device still holds the old user and password
    // to compare with. Connecting first also means that the login started by the model cannot
    // finish unheard. With a new password, for example, Remote goes off until loginSuccessful
    // arrives.
    if (!mayConfigure(device)) {
        m_pBtnRemote->setEnabled(false);
    } else if (wasOnline && edited->User == device->User && edited->Password == device->Password) {
        m_pBtnRemote->setEnabled(true);
    } else {
        // The model logs the device in anew; only a login that succeeds
        // makes it configurable.
        m_pBtnRemote->setEnabled(false);
        followLogin(device);
    }
    // The edited copy is deleted right after this call, so the model must not keep the pointer.
    if (LUDevicesModel *devices = Service::getDevicesModel())
        devices->modifyDevice(edited);
    delete edited;
}

void Widget_DeviceManagement::deleteDevice()
{
    if (!hasDeviceRight()) {
        DevicePrompts::tell(NoRightText);
        return;
    }
    if (!m_selection || !DevicePrompts::askYes(DeleteQuestion, SearchTitle))
        return;
    // Takes the selection as it stands after the question was answered. Asking for column 0 gives
    // one index per selected row instead of one per cell.
    if (LUDevicesModel *devices = Service::getDevicesModel())
        devices->deleteDevices(m_selection->selectedRows(0));
}

// Tests right, login state and password request in that order, and the first that fails decides
// what the user sees. A device that wants a new password gets that request instead of the
// configuration.
void Widget_DeviceManagement::remoteConfiguration()
{
    LUDevice *device = currentDevice();
    if (!device)
        return;
    if (!mayConfigure(device)) {
        DevicePrompts::tell(1482);
        return;
    }
    if (device->getLoginState() != LUDevice::Online) {
        DevicePrompts::tell(NotOnlineText);
        return;
    }
    if (device->askNewPassword) {
        RemoteConfigLauncher::askNewPassword(device);
        return;
    }
    RemoteConfigLauncher::open(device);
}

void Widget_DeviceManagement::searchDevice(const QString &text)
{
    // The prompt stands in the empty edit; the devices model has no
    // search, so nothing is filtered.
    if (text.isEmpty()) {
        // Without the blocker, setText() would emit textChanged and call this slot again from
        // within itself.
        const QSignalBlocker quiet(m_pEdtSearch);
        m_pEdtSearch->setText(languageText(SearchPromptText));
    }
}
