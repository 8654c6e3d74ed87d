/*
 * Searches the local network for devices, lists the answers and lets the user pick some for adding
 * or change one's network settings. A search delivers its answers as events to customEvent, which
 * drops what does not fit and passes the rest to onSearchRecord; an empty record ends the search.
 * Every accepted answer is kept twice, as a record in m_results and as a row of the shared online
 * devices model, and the two are matched by address, port and channel count. Starting over always
 * clears the results first and then starts the search. The results belong to the dialog, while the
 * chosen devices belong to the model.
 */
#include "widget_device_online.h"

#include "devices/networkchange.h"
#include "devices/widget_device_modify.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/luonlinedevicesmodel.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/lutableview.h"
#include "widgets/qlinedelegate.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

constexpr int FlagNetworkChange = 9;
constexpr int FlagSecondName = 11;
// Either of the two login-type flags shows the P2P ID and login type rows; without both, the rows
// are hidden and select() reports IP.
constexpr int FlagLoginTypeA = 15;
constexpr int FlagLoginTypeB = 18;
// Either of these preselects "IP" in the login type box instead of "P2P ID".
constexpr int FlagIpFirstA = 39;
constexpr int FlagIpFirstB = 48;
constexpr int FlagSecondFamily = 43;

constexpr int SearchStartFailedText = 2310;
constexpr int NoDeviceRightText = 941;
constexpr int ListFullText = 2313;

// One burst of answers (or a device flooding the search port) must not grow
// the list, and the memory behind it, without end.
const ConfigItem<int> maxRows{QStringLiteral("device/searchMaxRows"), 1024};

bool flag(int n)
{
    return Service::getSettings()->editionFlag(n);
}

// No current user right at all counts as not having the right.
bool hasDeviceRight()
{
    const LUCurUserRight *right = Service::getCurUserRight();
    return right && right->hasDeviceRight();
}

} // namespace

Widget_Device_Online::Widget_Device_Online(int searchType, QWidget *parent)
    : Widget_DialogBase(parent), m_searchType(searchType)
{
    buildForm();
    connect(m_pBtnRefresh, &QPushButton::clicked, this, &Widget_Device_Online::refresh);
    connect(m_pBtnExit, &QPushButton::clicked, this, &Widget_Device_Online::exitOnLineDevice);
    connect(m_pBtnSelect, &QPushButton::clicked, this, &Widget_Device_Online::select);
    connect(OnlineTableView, &QAbstractItemView::clicked, this,
            &Widget_Device_Online::selectionChangedResponse);
    connect(OnlineTableView, &QAbstractItemView::doubleClicked, this,
            &Widget_Device_Online::ModifyDeviceInfo);
    // The dialog opens with a search already under way, or with an empty table if the search could
    // not be started.
    refresh();
    applyTexts();
    m_loginType = 0;
}

// The search is stopped before the records are freed. The model is left alone, since m_chosen
// points to its devices and not to m_results.
Widget_Device_Online::~Widget_Device_Online()
{
    stopOwnSearch();
    qDeleteAll(m_results);
}

void Widget_Device_Online::buildForm()
{
    setObjectName(QStringLiteral("Widget_Device_Online"));
    // The size is fixed because the children are placed by absolute coordinates and would not
    // follow a resize.
    setFixedSize(770, 486);

    OnlineTableView = new LuTableView(this);
    OnlineTableView->setObjectName(QStringLiteral("OnlineTableView"));
    OnlineTableView->setGeometry(13, 7, 450, 427);
    OnlineTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    OnlineTableView->setShowGrid(false);
    OnlineTableView->horizontalHeader()->setDefaultSectionSize(100);
    OnlineTableView->horizontalHeader()->setHighlightSections(false);
    OnlineTableView->horizontalHeader()->setStretchLastSection(true);
    OnlineTableView->verticalHeader()->setVisible(false);

    const auto button = [this](QPushButton *&out, const char *name, const char *text, int x,
                               int width) {
        out = new QPushButton(QString::fromLatin1(text), this);
        out->setObjectName(QString::fromLatin1(name));
        out->setGeometry(x, 446, width, 28);
    };
    button(m_pBtnRefresh, "m_pBtnRefresh", "Refresh ", 13, 100);
    button(m_pBtnSelect, "m_pBtnSelect", "Add Selected Device", 148, 170);
    button(m_pBtnExit, "m_pBtnExit", "Exit", 363, 100);

    label_5 = new QLabel(QStringLiteral("Device Information"), this);
    label_5->setObjectName(QStringLiteral("label_5"));
    label_5->setGeometry(485, 7, 270, 25);

    m_limitLine = new QLabel(this);
    m_limitLine->setObjectName(QStringLiteral("limitLine"));
    m_limitLine->setGeometry(485, 436, 275, 44);
    m_limitLine->setWordWrap(true);
    m_limitLine->hide();

    auto *layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(485, 35, 272, 400);
    auto *verticalLayout = new QVBoxLayout(layoutWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    int rowNumber = 0;
    const auto row = [&](QLabel *&label, const char *labelName, const char *text, QWidget *field,
                         const char *fieldName) {
        auto *line = new QHBoxLayout;
        // The first row's layout is named "horizontalLayout", the second "horizontalLayout_2", the
        // third "horizontalLayout_3" and so on.
        line->setObjectName(rowNumber == 0 ? QStringLiteral("horizontalLayout")
                                           : QStringLiteral("horizontalLayout_%1").arg(rowNumber + 1));
        ++rowNumber;
        label = new QLabel(QString::fromLatin1(text), layoutWidget);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setFixedHeight(25);
        field->setObjectName(QString::fromLatin1(fieldName));
        field->setFixedSize(150, 25);
        line->addWidget(label);
        line->addWidget(field);
        verticalLayout->addLayout(line);
    };
    // Creates the edit, stores it in the member and returns it, so that it can be passed straight
    // on to row().
    const auto edit = [layoutWidget](QLineEdit *&out) {
        out = new QLineEdit(layoutWidget);
        return out;
    };
    row(label_2, "label_2", "IP Address:", edit(m_pEdtIP), "m_pEdtIP");
    row(m_pLabID, "m_pLabID", "P2P ID", edit(m_pEditID), "m_pEditID");
    m_pComType = new LuComboBox(layoutWidget);
    row(m_pLabLoginType, "m_pLabLoginType", "Login Type", m_pComType, "m_pComType");
    row(label_3, "label_3", "Port:", edit(m_pPort), "m_pPort");
    row(label_6, "label_6", "Sub NetMask:", edit(m_pNetMask), "m_pNetMask");
    row(label_8, "label_8", "MAC Address:", edit(m_pMac), "m_pMac");
    row(label_7, "label_7", "IE Port:", edit(m_pIEPort), "m_pIEPort");
    row(label_devName, "label_devName", "Device Name:", edit(m_pDevName), "m_pDevName");
    row(label_12, "label_12", "Channel Num:", edit(m_pChannelNum), "m_pChannelNum");
    row(label_11, "label_11", "Version:", edit(m_pVersion), "m_pVersion");
    row(label_9, "label_9", "Port", edit(m_pEdtPort_2), "m_pEdtPort_2");
    verticalLayout->addStretch();
}

// Runs once, after buildForm. It replaces the individual object names of buttons and edits by two
// shared ones, so these widgets can no longer be looked up by the names buildForm gave them.
void Widget_Device_Online::applyTexts()
{
    for (QPushButton *b : {m_pBtnRefresh, m_pBtnSelect, m_pBtnExit})
        b->setObjectName(QStringLiteral("pushbutton"));
    for (QLineEdit *e : {m_pEdtIP, m_pEditID, m_pPort, m_pNetMask, m_pMac, m_pIEPort, m_pDevName,
                         m_pChannelNum, m_pVersion, m_pEdtPort_2}) {
        e->setObjectName(QStringLiteral("lineedit"));
        e->setEnabled(false);
    }
    label_5->setText(languageText(992));
    m_pBtnRefresh->setText(languageText(993));
    m_pBtnExit->setText(languageText(994));
    m_pBtnSelect->setText(languageText(995));
    label_2->setText(languageText(997));
    label_3->setText(languageText(998));
    label_6->setText(languageText(999));
    label_8->setText(languageText(1000));
    label_7->setText(languageText(1001));
    // With the second name in the field the label still reads "Device Name".
    label_devName->setText(languageText(1002));
    label_12->setText(languageText(1003));
    label_11->setText(languageText(1004));
    m_pLabLoginType->setText(languageText(2169));
    m_pComType->addItems({QStringLiteral("P2P ID"), QStringLiteral("IP")});
    // Index 0 is "P2P ID" and index 1 is "IP"; select() hands this index on as the login type, so
    // the order of the two entries matters.
    m_pComType->setCurrentIndex(flag(FlagIpFirstA) || flag(FlagIpFirstB) ? 1 : 0);
    label_9->hide();
    m_pEdtPort_2->hide();
    if (!flag(FlagLoginTypeB) && !flag(FlagLoginTypeA)) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_pLabID, m_pEditID, m_pLabLoginType,
                                                           m_pComType})
            w->hide();
    }
}

LUOnlineDevicesModel *Widget_Device_Online::model() const
{
    return Service::getOnlineDevicesModel();
}

// The flag and the two buttons change together. While it is set, records are accepted and the user
// can neither restart the search nor take devices from a list that is still filling.
void Widget_Device_Online::setSearching(bool searching)
{
    m_searching = searching;
    m_pBtnRefresh->setEnabled(!searching);
    m_pBtnSelect->setEnabled(!searching);
}

void Widget_Device_Online::clearDetails()
{
    for (QLineEdit *e : {m_pChannelNum, m_pDevName, m_pEdtIP, m_pIEPort, m_pMac, m_pNetMask,
                         m_pPort, m_pVersion, m_pEditID})
        e->clear();
}

// Frees the records together with everything that points to them or counts them: the identity
// lookup, the chosen and current devices and the record being changed. The model's rows go too,
// because replaceResult expects result i at row i. Any OnlineDeviceInfo pointer held from before
// is invalid afterwards.
void Widget_Device_Online::forgetResults()
{
    qDeleteAll(m_results);
    m_results.clear();
    m_byIdentity.clear();
    m_overLimit = 0;
    m_otherFamily.clear();
    m_limitLine->hide();
    m_chosen.clear();
    m_current = nullptr;
    m_changing = nullptr;
    if (LUOnlineDevicesModel *found = model())
        found->clear();
}

// Stops only a search this dialog started and that has not been stopped yet. The flag is cleared
// before the call, so a second call does nothing.
void Widget_Device_Online::stopOwnSearch()
{
    if (!m_searchOwned)
        return;
    m_searchOwned = false;
    DevStopSearchDevice(m_searchType);
}

void Widget_Device_Online::startSearch()
{
    // Whatever the previous search still has queued for us belongs to it:
    // an old end would otherwise end the new search early.
    stopOwnSearch();
    // Comes after the stop: clearing the queue first would leave room for the old search to post
    // one more event before it is stopped.
    QCoreApplication::removePostedEvents(this, SearchDeviceEventType);
    setSearching(true);
    const SearchReceiver receiver{this, reinterpret_cast<qintptr>(this)};
    if (DevStartSearchDevice(m_searchType, &receiver) != 0) {
        // No end event will come: waiting for one would leave the dialog
        // without its buttons for good.
        qCDebug(lcDevice, "the LAN search did not start");
        setSearching(false);
        bindTable();
        UserPrompt::tell(languageText(SearchStartFailedText));
        return;
    }
    // Set only after a successful start, so a failed one is never stopped.
    m_searchOwned = true;
}

// Details and results are emptied before the new search starts, so its answers meet an empty list
// and an empty model.
void Widget_Device_Online::refresh()
{
    clearDetails();
    forgetResults();
    startSearch();
}

void Widget_Device_Online::exitOnLineDevice()
{
    emit doneRequest(RESULT_YES, nullptr);
}

void Widget_Device_Online::customEvent(QEvent *event)
{
    auto *found = event->type() == QEvent::Type(SearchDeviceEventType)
                      ? dynamic_cast<QDevDataEvent *>(event)
                      : nullptr;
    if (!found) {
        qCDebug(lcDevice, "event %d is no search result; dropped", int(event->type()));
        return;
    }
    const QByteArray &record = found->data();
    // Tested before the size check, because the end marker has zero bytes and would otherwise be
    // dropped as a record of the wrong length.
    if (record.isEmpty())
        return onSearchEnd();
    // A record is a fixed structure, so anything shorter or longer is dropped before its fields
    // are read.
    if (record.size() != qsizetype(sizeof(DODivSearchRecord))) {
        qCDebug(lcDevice, "search record of %lld bytes dropped", qlonglong(record.size()));
        return;
    }
    if (!m_searching) {
        // The second family's discovery may still answer after the end;
        // counting it would mark a search as running that never ends.
        qCDebug(lcDevice, "search record after the search ended dropped");
        return;
    }
    onSearchRecord(record);
}

void Widget_Device_Online::onSearchEnd()
{
    // An end that arrives when no search is running changes nothing, so a repeated end does not
    // bind the table again.
    if (!m_searching)
        return;
    setSearching(false);
    stopOwnSearch();
    // The table gets its model here, when the search is over, and not while the first answers come
    // in.
    bindTable();
}

// Filters one answer, then updates a known device or appends a new one. The order matters: the
// family check comes before anything is stored, and the lookup for a known device comes before the
// limit.
void Widget_Device_Online::onSearchRecord(const QByteArray &record)
{
    std::optional<OnlineDeviceInfo> info = OnlineDeviceInfo::fromRecord(record);
    if (!info || info->channelCount <= 0) {
        qCDebug(lcDevice, "search record without channels dropped");
        return;
    }
    if (info->isSecondFamily() && !flag(FlagSecondFamily)) {
        // Not taken in this edition; the line under the table says so, so
        // a recorder that answered is not taken for one that did not.
        qCDebug(lcDevice, "search record of the second family dropped");
        // Kept as a set of identities, so a recorder that answers several times is counted once.
        if (!m_otherFamily.contains(info->identity())) {
            m_otherFamily.insert(info->identity());
            showLimitLine();
        }
        return;
    }
    qCDebug(lcDevice).nospace() << "SearchDevRsp " << record.size() << " IP = " << info->address
                                << " ID = " << info->p2pId;
    // Done before the limit check, so devices already listed keep being updated when the list is
    // full.
    if (replaceResult(*info, record))
        return;
    // With the default of 1024, the first unknown device after 1024 results is not stored, and the
    // line shows 1024 and 1. A setting of zero or less still allows one row.
    if (m_results.size() >= std::max(1, maxRows.value())) {
        ++m_overLimit;
        showLimitLine();
        return;
    }
    // Stored by pointer, so the lookup table and an open network dialog keep a valid address while
    // the list grows. The model row is added right after, which keeps result i at row i.
    m_results.append(new OnlineDeviceInfo(*info));
    m_byIdentity.insert(info->identity(), m_results.last());
    if (LUOnlineDevicesModel *found = model())
        found->addSearchResult(record);
}

// Updates the result with the same identity and returns true, or returns false when the device is
// new. The model row is looked up first, while kept still has the values that row shows; after the
// overwrite below a changed address would no longer match.
bool Widget_Device_Online::replaceResult(const OnlineDeviceInfo &info, const QByteArray &record)
{
    OnlineDeviceInfo *kept = m_byIdentity.value(info.identity());
    if (!kept)
        return false;
    // The rows were appended together with the results; the row is checked
    // against what it showed, so that another filler of the shared model
    // cannot make the wrong row change.
    if (LUOnlineDevicesModel *found = model()) {
        const auto shows = [&](int row) {
            const LUDevice *shown = found->deviceFromIndex(found->index(row, 0));
            return shown && kept->matches(shown->Address, shown->Port, int(shown->ChannelNum));
        };
        // The expected row is tried first. If it shows something else, all rows are tried from the
        // last to the first, and row ends at -1 when none matches.
        int row = int(m_results.indexOf(kept));
        if (!shows(row)) {
            for (row = found->rowCount() - 1; row >= 0 && !shows(row); --row) {
            }
        }
        found->replaceSearchResult(row, record);
    }
    // In place: the network dialog may be editing this very record.
    const QString typed[] = {kept->userName, kept->password};
    *kept = info;
    // The answer overwrites the whole record, so user name and password are put back from the
    // copies taken before. The identity is the same, so the entry in m_byIdentity stays valid.
    kept->userName = typed[0];
    kept->password = typed[1];
    return true;
}

// Builds the line from up to two parts, the answers beyond the limit and the devices of the other
// family, and hides it when there is neither.
void Widget_Device_Online::showLimitLine()
{
    QStringList lines;
    if (m_overLimit > 0)
        lines << languageText(ListFullText).arg(m_results.size()).arg(m_overLimit);
    if (!m_otherFamily.isEmpty())
        lines << otherFamilyLine(int(m_otherFamily.size()));
    m_limitLine->setText(lines.join(u' '));
    m_limitLine->setVisible(!lines.isEmpty());
}

void Widget_Device_Online::bindTable()
{
    LUOnlineDevicesModel *found = Service::getRetranslatedOnlineDevicesModel();
    OnlineTableView->setModel(found);
    OnlineTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    OnlineTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Runs after every search, but a new delegate is created only when the table does not have a
    // QLineDelegate yet. The table is its parent, because a view does not take ownership of its
    // delegate.
    if (!OnlineTableView->itemDelegate() ||
        !qobject_cast<QLineDelegate *>(OnlineTableView->itemDelegate()))
        OnlineTableView->setItemDelegate(new QLineDelegate(OnlineTableView));
    OnlineTableView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // At least as wide as their headers: 40 pixels cut "Added" to "Adde".
    QHeaderView *header = OnlineTableView->horizontalHeader();
    // A header that needs 52 pixels gets 52, and one that needs 30 still gets 40.
    OnlineTableView->setColumnWidth(0, qMax(40, header->sectionSizeHint(0)));
    OnlineTableView->setColumnWidth(1, qMax(40, header->sectionSizeHint(1)));
}

// Looks a model row's device up in m_results by address, port and channel count, not by row
// number. Returns the first match, or null for a null device or one that no result matches.
OnlineDeviceInfo *Widget_Device_Online::infoForRow(const LUDevice *device) const
{
    if (!device)
        return nullptr;
    for (OnlineDeviceInfo *info : m_results) {
        if (info->matches(device->Address, device->Port, int(device->ChannelNum)))
            return info;
    }
    return nullptr;
}

void Widget_Device_Online::showDetails(const OnlineDeviceInfo &info)
{
    m_pChannelNum->setText(QString::number(info.channelCount));
    // One field serves both names: the flag decides whether the second name or the device type is
    // shown.
    m_pDevName->setText(flag(FlagSecondName) ? info.secondName : info.deviceType);
    m_pEdtIP->setText(info.address);
    m_pIEPort->setText(info.webPort);
    m_pMac->setText(info.mac);
    m_pNetMask->setText(info.netmask);
    m_pPort->setText(QString::number(info.mediaPort));
    m_pVersion->setText(info.version);
    m_pEditID->setText(info.p2pId);
}

void Widget_Device_Online::selectionChangedResponse(const QModelIndex &index)
{
    if (!index.isValid() || !model())
        return;
    // The current device is remembered even when no result matches it; in that case the details
    // keep what they showed before.
    m_current = model()->deviceFromIndex(index);
    if (const OnlineDeviceInfo *info = infoForRow(m_current))
        showDetails(*info);
}

void Widget_Device_Online::select()
{
    const LUDevicesModel *configured = Service::getDevicesModel();
    QList<LUDevice *> devices;
    // The table has no selection model until bindTable has given it a model, so an early call ends
    // in the "nothing selected" message instead of reading through null.
    if (OnlineTableView->selectionModel() && model()) {
        const QModelIndexList rows = OnlineTableView->selectionModel()->selectedRows(0);
        for (const QModelIndex &row : rows) {
            if (LUDevice *device = model()->deviceFromIndex(row))
                devices.append(device);
        }
    }
    if (devices.isEmpty()) {
        UserPrompt::tell(languageText(1007));
        return;
    }
    // Refuses only when every selected device is configured already. With three selected and two
    // of them configured, all three go into m_chosen, so the receiver has to expect known devices
    // among them. Without a devices model nothing counts as configured.
    const bool allConfigured =
        configured && std::all_of(devices.cbegin(), devices.cend(), [&](const LUDevice *d) {
            return configured->isDeviceAdded(d, false);
        });
    if (allConfigured) {
        UserPrompt::tell(languageText(1006));
        return;
    }
    m_chosen = devices;
    // The box counts only when its row is shown: 0 for P2P ID, 1 for IP. With the row hidden the
    // answer is 1 whatever index the box has.
    m_loginType = flag(FlagLoginTypeB) || flag(FlagLoginTypeA) ? m_pComType->currentIndex() : 1;
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

// Opens the network settings of the double-clicked device and stays in exec() until that dialog
// closes. sendModifyInfo runs inside this call, and after a failure the dialog stays open for
// another try.
void Widget_Device_Online::ModifyDeviceInfo(const QModelIndex &index)
{
    if (!index.isValid() || !flag(FlagNetworkChange) || !model())
        return;
    if (!hasDeviceRight()) {
        UserPrompt::tell(languageText(NoDeviceRightText));
        return;
    }
    OnlineDeviceInfo *info = infoForRow(model()->deviceFromIndex(index));
    if (!info)
        return;
    m_changing = info;
    // The inner dialog writes into the record itself before it signals, so the old values must be
    // copied now. The old address is also needed on its own, since build() gets the record with
    // the new address already in it.
    m_saved = *info;
    m_oldAddress = info->address;
    auto *content = new widget_device_modify(this, info);
    connect(content, &widget_device_modify::ModifyClicked, this,
            &Widget_Device_Online::sendModifyInfo);
    Dialog_Base dialog(content, languageText(937), this);
    m_networkDialog = content;
    dialog.activateWindow();
    dialog.raise();
    dialog.exec();
    // After a successful change the record info pointed to has been deleted by forgetResults,
    // which also set m_changing to null. From here on only m_changing may be used, never info.
    m_networkDialog = nullptr;
    // However it was closed, a record whose change did not go through
    // shows what the device still has.
    if (m_changing && m_lastChangeFailed)
        *m_changing = m_saved;
    m_changing = nullptr;
}

void Widget_Device_Online::sendModifyInfo(void *record)
{
    auto *info = static_cast<OnlineDeviceInfo *>(record);
    // The signal carries an untyped pointer. It is compared with the current results before
    // anything is read through it, so a record that has been freed is not touched.
    if (!info || !m_results.contains(info))
        return;
    // Asked again at the moment of sending, because the dialog may have been open for a while
    // since the first check.
    if (!hasDeviceRight()) {
        UserPrompt::tell(languageText(NoDeviceRightText));
        return;
    }
    NetworkChange::Request request = NetworkChange::build(*info, m_oldAddress);
    // A refused request is never sent. The failure flag makes ModifyDeviceInfo restore the saved
    // values once the dialog closes.
    if (request.refused != NetworkChange::Field::None) {
        m_lastChangeFailed = true;
        UserPrompt::tell(NetworkChange::refusalText(request.refused));
        return;
    }
    const bool accepted = DevSetNewDevInfo(&request.block);
    std::memset(request.block.password, 0, sizeof request.block.password);
    if (!accepted) {
        m_lastChangeFailed = true;
        UserPrompt::tell(languageText(1778));
        return;
    }
    // The device may now answer under another address, so the old results are dropped and a new
    // search is started. The record is gone after forgetResults, and info must not be used below
    // it.
    m_lastChangeFailed = false;
    clearDetails();
    forgetResults();
    startSearch();
    UserPrompt::tell(languageText(649));
    // Ends the inner dialog the same way its Cancel button does; the change has already been sent.
    if (m_networkDialog)
        m_networkDialog->cancel();
}
