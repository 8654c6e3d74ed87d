/*
 * Lets a user with the log right query the logs, save the listed entries as XML and load such a
 * file into the same table. The search button only calls logLogQuery; the query itself runs in
 * searchLogs when the log writer signals, with the conditions the form holds at that moment. The
 * lists depend on each other from the top down: type decides the minor types, group the devices,
 * device the channels. Search, backup and import share logsModel, so a backup writes whatever was
 * put there last, imported entries included.
 */
#include "accounts/widget_log.h"

#include "core/inputbounds.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/logbackupfile.h"
#include "data/logtypecatalogue.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulog.h"
#include "data/lulogsmodel.h"
#include "data/lulogstruct.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "widgets/dialog_base.h"
#include "widgets/luitemdelegate.h"
#include "widgets/lucombobox.h"
#include "widgets/ludatetimeedit.h"
#include "widgets/lutableview.h"
#include "widgets/model_msghelper.h"
#include "widgets/progressrun.h"
#include "widgets/qlinedelegate.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QThread>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int AllUsersText = 1024;
constexpr int AllGroupsText = 1025;
constexpr int AllGroupDevicesText = 1026;
constexpr int AllGroupChannelsText = 1027;
constexpr int BackupFailedText = 1029;
constexpr int CancelText = 1496;
constexpr int ReadingText = 95000;
constexpr int UnreadableText = 95001;
constexpr int MalformedText = 95002;
constexpr int TooLargeText = 95003;
constexpr int TooManyEntriesText = 95004;
constexpr int TooManyAttributesText = 95005;
constexpr int FieldTooLongText = 95006;
constexpr int TooDeepText = 95007;
constexpr int OtherRootText = 95008;
// The most of a foreign root element's name that the message quotes.
constexpr int RootNameShown = 40;
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Backups are saved to and opened from the client's log folder when it
// exists; the working folder would be the program's own.
QString logBackupFolder()
{
    const QString folder = Service::getSettings()->logFolder.value();
    return QDir(folder).exists() ? folder : QDir::homePath();
}

// The combos hold names only, so records are looked up again at each use, and a group that has
// gone in the meantime gives null. The match is exact, and the first of equal names wins.
LUGroup *groupNamed(const QString &name)
{
    const LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return nullptr;
    for (LUGroup *group : groups->groups())
        if (group->Name == name)
            return group;
    return nullptr;
}

// Works for any record type with a Name member; it serves devices, channels and, in searchLogs,
// users. Null means no such name.
template <typename Node> Node *nodeNamed(const QList<Node *> &nodes, const QString &name)
{
    for (Node *node : nodes)
        if (node->Name == name)
            return node;
    return nullptr;
}

// Replaces a combo's entries, keeping the chosen one while it still exists.
void refill(LuComboBox *combo, const QString &first, const QStringList &names)
{
    // Index 0 is the entry for no restriction, so it is not remembered as a name.
    const QString chosen = combo->currentIndex() > 0 ? combo->currentText() : QString();
    combo->clear();
    combo->addItem(first);
    combo->addItems(names);
    // The + 1 makes room for the first entry. With names A, B, C and C chosen, indexOf gives 2 and
    // the index becomes 3. If C has gone, indexOf gives -1 and the index becomes 0, the
    // unrestricted entry.
    combo->setCurrentIndex(qMax(0, chosen.isEmpty() ? 0 : int(names.indexOf(chosen)) + 1));
}

template <typename Node> QStringList namesOf(const QList<Node *> &nodes)
{
    QStringList names;
    for (const Node *node : nodes)
        names << node->Name;
    return names;
}

LuComboBox *combo(QWidget *parent)
{
    return new LuComboBox(parent);
}

LuDateTimeEdit *timeEdit(QWidget *parent)
{
    auto *edit = new LuDateTimeEdit(parent);
    edit->setMinimumSize(180, 20);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(TimeFormat);
    return edit;
}

QPushButton *button(int textId, int maxWidth, QWidget *parent)
{
    auto *b = new QPushButton(languageText(textId), parent);
    b->setMaximumWidth(maxWidth);
    return b;
}

} // namespace

Widget_Log::Widget_Log(QWidget *parent) : QFrame(parent), TabPage(parent)
{
    // The order matters: buildForm creates the widgets that all later steps use, and logsModel
    // must exist before buildTable hands it to the view.
    buildForm();
    logsModel = new LULogsModel(this);
    // The order of these entries is part of the logic: their index is compared with the LogKind
    // values and passed to the catalogue and the query. Moving an entry would select the wrong
    // kind of log.
    m_pCbLogType->addItems({languageText(1021), languageText(1022), languageText(1023)});
    m_pCbLogType->setCurrentIndex(0);
    // These must be the minor types of the type preselected above, since no handler runs to load
    // them at the start.
    m_pCbMinorType->addItems(LogTypeCatalogue::instance()->logTypeNames(LogKindAlarm));
    m_pCbMinorType->setCurrentIndex(0);
    fillUsers();
    // The group device and channel lists start with their first entry only.
    fillGroups();
    m_pCbGroupDevice->setEnabled(false);
    m_pCbGroupChannel->setEnabled(false);
    buildTable();
    const QDate today = QDate::currentDate();
    // The range starts as the whole of today, from 00:00:00 to 23:59:59. It is set once here, so a
    // page left open past midnight keeps the day it was built on.
    m_pDateStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_pDateEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    m_pBtnBackup->setEnabled(false);
    applyLogRight();

    m_pBtnBackup->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnSerch->setObjectName(QStringLiteral("pushbutton"));
    setAutoFillBackground(true);

    // activated is emitted for a choice by the user, not for setCurrentIndex(), clear() or
    // addItems(). The handlers can therefore refill other lists without calling each other, but
    // must also update everything below them themselves.
    connect(m_pCbLogType, &QComboBox::activated, this, &Widget_Log::logTypeCurrentIndexChangedRes);
    connect(m_pCbMinorType, &QComboBox::activated, this,
            &Widget_Log::logSubTypeCurrentIndexChangedRes);
    connect(m_pCbGroup, &QComboBox::activated, this, &Widget_Log::groupCurrentIndexChangedRes);
    connect(m_pCbGroupDevice, &QComboBox::activated, this,
            &Widget_Log::groupDeviceCurrentIndexChangedRes);
    connect(m_pBtnSerch, &QPushButton::clicked, this, &Widget_Log::searchBtnOnClicked);
    connect(m_pBtnBackup, &QPushButton::clicked, this, &Widget_Log::backupBtnOnClicked);
    connect(m_pBtnImport, &QPushButton::clicked, this, &Widget_Log::importBtnOnClicked);
    if (LUUsersModel *users = Service::getUsersModel()) {
        connect(users, &LUUsersModel::curUserChangeSingal, this, &Widget_Log::curuserChangeRes);
        // The user list follows the users as they are added, changed or go.
        connect(users, &QAbstractItemModel::modelReset, this, &Widget_Log::fillUsers);
        connect(users, &QAbstractItemModel::rowsInserted, this, &Widget_Log::fillUsers);
        connect(users, &QAbstractItemModel::rowsRemoved, this, &Widget_Log::fillUsers);
        connect(users, &QAbstractItemModel::dataChanged, this, &Widget_Log::fillUsers);
    }
    if (LUGroupsModel *groups = Service::getGroupsModel()) {
        connect(groups, &QAbstractItemModel::modelReset, this, &Widget_Log::fillGroups);
        connect(groups, &QAbstractItemModel::layoutChanged, this, &Widget_Log::fillGroups);
        connect(groups, &QAbstractItemModel::rowsInserted, this, &Widget_Log::fillGroups);
        connect(groups, &QAbstractItemModel::rowsRemoved, this, &Widget_Log::fillGroups);
        connect(groups, &QAbstractItemModel::dataChanged, this, &Widget_Log::fillGroups);
    }
    // The writer lives in its own thread: the search runs queued in this one.
    connect(LULogWriter::instance(), &LULogWriter::wrLogComplete, this, &Widget_Log::searchLogs,
            Qt::QueuedConnection);
}

Widget_Log::~Widget_Log() = default;

// Creates and places the widgets only. The combos are still empty afterwards; their entries and
// the enabled states are set by the constructor.
void Widget_Log::buildForm()
{
    setObjectName(QStringLiteral("Widget_Log"));
    setWindowTitle(QStringLiteral("Form"));
    auto *page = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(15, 10, 15, 5);

    auto *users = new QFormLayout;
    m_pCbUserName = combo(this);
    m_pCbLogType = combo(this);
    m_pCbMinorType = combo(this);
    users->addRow(new QLabel(languageText(1010), this), m_pCbUserName);
    users->addRow(new QLabel(languageText(1011), this), m_pCbLogType);
    users->addRow(new QLabel(languageText(1012), this), m_pCbMinorType);
    grid->addLayout(users, 0, 0);

    auto *nodes = new QFormLayout;
    nodes->setHorizontalSpacing(30);
    m_pCbGroup = combo(this);
    m_pCbGroupDevice = combo(this);
    m_pCbGroupChannel = combo(this);
    nodes->addRow(new QLabel(languageText(1013), this), m_pCbGroup);
    nodes->addRow(new QLabel(languageText(1014), this), m_pCbGroupDevice);
    nodes->addRow(new QLabel(languageText(1015), this), m_pCbGroupChannel);
    grid->addLayout(nodes, 0, 1);

    auto *right = new QVBoxLayout;
    auto *times = new QFormLayout;
    m_pDateStart = timeEdit(this);
    m_pDateEnd = timeEdit(this);
    times->addRow(new QLabel(languageText(1016), this), m_pDateStart);
    times->addRow(new QLabel(languageText(1017), this), m_pDateEnd);
    right->addLayout(times);
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(10);
    m_pBtnSerch = button(1018, 100, this);
    m_pBtnBackup = button(1019, 100, this);
    m_pBtnImport = button(1020, 120, this);
    buttons->addWidget(m_pBtnSerch);
    buttons->addWidget(m_pBtnBackup);
    buttons->addWidget(m_pBtnImport);
    right->addLayout(buttons);
    grid->addLayout(right, 0, 2);
    page->addLayout(grid);

    m_tableView = new LuTableView(this);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setAutoFillBackground(true);
    page->addWidget(m_tableView);
}

void Widget_Log::buildTable()
{
    // The model comes first: without one the header has no sections whose width could be set.
    m_tableView->setModel(logsModel);
    m_tableView->verticalHeader()->setDefaultSectionSize(28);
    m_tableView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tableView->setItemDelegate(new QLineDelegate(m_tableView));
    m_tableView->setShowGrid(false);
    const int widths[] = {50, 180, 200, 135, 135, 135};
    // The bound must match the length of widths. If the sixth column is the table's last, the
    // stretching set in buildForm overrides its 135.
    for (int column = 0; column < 6; ++column)
        m_tableView->setColumnWidth(column, widths[column]);
}

// Runs on each change of the users model. The choice is kept by name, so when the chosen user is
// renamed, the combo falls back to all users.
void Widget_Log::fillUsers()
{
    const LUUsersModel *users = Service::getUsersModel();
    refill(m_pCbUserName, languageText(AllUsersText), users ? users->userNames() : QStringList());
}

void Widget_Log::fillGroups()
{
    const LUGroupsModel *groups = Service::getGroupsModel();
    refill(m_pCbGroup, languageText(AllGroupsText),
           groups ? namesOf(groups->groups()) : QStringList());
    // Each level reads the combo above it, so the refill has to go from groups to devices to
    // channels. As refill() emits no activated, the next level is called directly.
    fillGroupDevices();
}

// With all groups chosen, or a group that no longer exists, the list holds its first entry only.
void Widget_Log::fillGroupDevices()
{
    const LUGroup *group = m_pCbGroup->currentIndex() > 0 ? groupNamed(m_pCbGroup->currentText())
                                                          : nullptr;
    refill(m_pCbGroupDevice, languageText(AllGroupDevicesText),
           group ? namesOf(group->groupDevices()) : QStringList());
    fillGroupChannels();
}

// Channels need both a chosen group and a chosen device in it; if either is missing, only the
// first entry remains. The group is tested first because the device is looked up inside it.
void Widget_Log::fillGroupChannels()
{
    const LUGroup *group = m_pCbGroup->currentIndex() > 0 ? groupNamed(m_pCbGroup->currentText())
                                                          : nullptr;
    const LUGroupDevice *node = group && m_pCbGroupDevice->currentIndex() > 0
                                    ? nodeNamed(group->groupDevices(),
                                                m_pCbGroupDevice->currentText())
                                    : nullptr;
    refill(m_pCbGroupChannel, languageText(AllGroupChannelsText),
           node ? namesOf(node->channels()) : QStringList());
}

// Missing rights count as no log right. Backup and the two lower node combos are switched off even
// for a user who has the right: a search that finds rows turns Backup on again, and
// applyFilterMask turns on the combos.
void Widget_Log::applyLogRight()
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    const bool may = rights && rights->hasLogRight();
    // The list type is spelled out because the widgets are of different classes, from which no
    // common element type could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{m_pBtnSerch, m_pCbLogType, m_pCbMinorType,
                                                       m_pCbUserName, m_pDateStart, m_pDateEnd,
                                                       m_pCbGroup, m_pBtnImport})
        w->setEnabled(may);
    m_pBtnBackup->setEnabled(false);
    m_pCbGroupDevice->setEnabled(false);
    m_pCbGroupChannel->setEnabled(false);
}

void Widget_Log::curuserChangeRes()
{
    applyLogRight();
}

// The catalogue's code for the chosen type and minor type tells which node filters apply. A combo
// whose bit is clear goes back to index 0 before it is disabled, because searchLogs looks at the
// index and not at the enabled state. With only LogFilterGroup set, the group choice survives
// while device and channel drop to 0, so the query gets a group ID alone.
void Widget_Log::applyFilterMask()
{
    const quint8 mask = LogTypeCatalogue::instance()->logTypeCode(m_pCbLogType->currentIndex(),
                                                                  m_pCbMinorType->currentIndex());
    const std::pair<LuComboBox *, quint8> filters[] = {{m_pCbGroup, LogFilterGroup},
                                                        {m_pCbGroupDevice, LogFilterGroupDevice},
                                                        {m_pCbGroupChannel, LogFilterGroupChannel}};
    for (const auto &[box, bit] : filters) {
        if (!(mask & bit))
            box->setCurrentIndex(0);
        box->setEnabled(mask & bit);
    }
}

void Widget_Log::logTypeCurrentIndexChangedRes(int index)
{
    m_pCbMinorType->clear();
    m_pCbGroup->setCurrentIndex(0);
    // Only alarm and operation logs can be narrowed by group. The lower combos stay off until a
    // minor type or a group is chosen and applyFilterMask runs.
    m_pCbGroup->setEnabled(index == LogKindAlarm || index == LogKindOperation);
    for (LuComboBox *box : {m_pCbGroupDevice, m_pCbGroupChannel}) {
        box->setCurrentIndex(0);
        box->setEnabled(false);
    }
    m_pCbMinorType->addItems(LogTypeCatalogue::instance()->logTypeNames(index));
    m_pCbMinorType->setCurrentIndex(0);
}

void Widget_Log::logSubTypeCurrentIndexChangedRes(int)
{
    // The index is not needed: applyFilterMask reads both type combos itself.
    applyFilterMask();
}

void Widget_Log::groupCurrentIndexChangedRes(int index)
{
    if (index < 0)
        return;
    // Unlike fillGroups, this does not try to keep the chosen device, since a choice from the
    // former group would mean nothing in the new one. clear() leaves the index at -1 and the first
    // item added becomes current, so the unrestricted entry has to be added first. A group with
    // three devices gives four entries.
    m_pCbGroupDevice->clear();
    const QString text = m_pCbGroup->currentText();
    if (text == languageText(AllGroupsText)) {
        m_pCbGroupDevice->addItem(languageText(AllGroupDevicesText));
    } else {
        const LUGroup *group = groupNamed(text);
        m_pCbGroupDevice->addItem(languageText(AllGroupDevicesText));
        if (!group)
            return;
        m_pCbGroupDevice->addItems(namesOf(group->groupDevices()));
    }
    m_pCbGroupChannel->clear();
    m_pCbGroupChannel->addItem(languageText(AllGroupChannelsText));
    applyFilterMask();
}

void Widget_Log::groupDeviceCurrentIndexChangedRes(int index)
{
    if (index < 0)
        return;
    m_pCbGroupChannel->clear();
    m_pCbGroupChannel->addItem(languageText(AllGroupChannelsText));
    // The unrestricted entry is no device name, so it must not reach the lookup; the channel list
    // then keeps its first entry only.
    if (m_pCbGroupDevice->currentText() != languageText(AllGroupDevicesText)) {
        const LUGroup *group = groupNamed(m_pCbGroup->currentText());
        const LUGroupDevice *node =
            group ? nodeNamed(group->groupDevices(), m_pCbGroupDevice->currentText()) : nullptr;
        if (!node)
            return;
        m_pCbGroupChannel->addItems(namesOf(node->channels()));
    }
    // Comes after the refill, so the reset and the enabled state apply to the new list.
    applyFilterMask();
}

void Widget_Log::searchBtnOnClicked()
{
    // Checked here too: the button's state is only a hint.
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->hasLogRight())
        return;
    // Nothing is queried yet. The old rows stay until the writer's signal reaches searchLogs, and
    // a filter changed in between counts for this search.
    logLogQuery();
}

// Return and the keypad's Enter start a search, but only while the button is enabled. The event is
// ignored in every case, so it also goes on to the parent widget.
void Widget_Log::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_pBtnSerch->isEnabled())
        searchBtnOnClicked();
    event->ignore();
}

void Widget_Log::searchLogs()
{
    // Emptied first, so that a search that ends early shows no rows from the one before.
    logsModel->setLogs({});
    // Each way out of this function emits searched, also those without rows; a new early return
    // has to do the same or whoever waits on the signal hangs.
    auto finish = [this] {
        m_pBtnBackup->setEnabled(logsModel->rowCount() > 0);
        emit searched();
    };
    const LUUser *user = nullptr;
    if (m_pCbUserName->currentIndex() > 0) {
        const LUUsersModel *users = Service::getUsersModel();
        user = users ? nodeNamed(users->users(), m_pCbUserName->currentText()) : nullptr;
        // A null user passed to the query means all users. A chosen name without a record must
        // therefore end the search here, or it would widen to everybody's entries.
        if (!user) {
            emit searched();
            return;
        }
    }
    // A node chosen just before it went gives no rows, as a user does.
    LogNodeIds ids;
    // A level left at index 0 keeps the default ID in ids. With a group chosen and the other two
    // combos at 0, only groupId is set.
    const LUGroup *group = nullptr;
    if (m_pCbGroup->currentIndex() > 0) {
        group = groupNamed(m_pCbGroup->currentText());
        if (!group)
            return finish();
        ids.groupId = group->ID;
    }
    const LUGroupDevice *node = nullptr;
    if (m_pCbGroupDevice->currentIndex() > 0) {
        // The device is looked up inside the chosen group, and the channel below inside the chosen
        // device, so equal names in different branches are not mixed up.
        node = group ? nodeNamed(group->groupDevices(), m_pCbGroupDevice->currentText())
                     : nullptr;
        if (!node)
            return finish();
        ids.groupDeviceId = node->ID;
    }
    if (m_pCbGroupChannel->currentIndex() > 0) {
        const LUGroupChannel *channel =
            node ? nodeNamed(node->channels(), m_pCbGroupChannel->currentText()) : nullptr;
        if (!channel)
            return finish();
        ids.groupChannelId = channel->ID;
    }
    // Type and minor type go in as combo indexes, so the query depends on the order in which those
    // lists were filled.
    logsModel->queryLogs(user, ids, m_pCbMinorType->currentIndex(), m_pDateStart->dateTime(),
                         m_pDateEnd->dateTime(), m_pCbLogType->currentIndex());
    finish();
}

// Takes a chooser already set up by the caller and runs it inside a Dialog_Base.
QString Widget_Log::chooseFile(QFileDialog *files)
{
    files->setItemDelegate(new LuItemDelegate(files));
    Dialog_Base dialog(files, languageText(1028), this);
    if (dialog.exec() != 1)
        return QString();
    // Read while the dialog that holds the chooser still exists. value(0) gives an empty string
    // for an empty list, where at(0) would not be allowed.
    return files->selectedFiles().value(0);
}

void Widget_Log::backupBtnOnClicked()
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->hasLogRight() || logsModel->rowCount() == 0)
        return;
    auto *files = new QFileDialog(nullptr, QString(), logBackupFolder());
    files->setAcceptMode(QFileDialog::AcceptSave);
    files->setFileMode(QFileDialog::AnyFile);
    files->setNameFilter(QStringLiteral(".xml"));
    const QString chosen = chooseFile(files);
    if (chosen.isEmpty())
        return;
    // These pointers are borrowed from the model, which must not be refilled before the write has
    // returned. The rows are written in table order.
    QList<const LULogStruct *> logs;
    for (int row = 0; row < logsModel->rowCount(); ++row)
        logs << logsModel->logAt(row);
    if (!LogBackupFile::write(LogBackupFile::withXmlSuffix(chosen), logs))
        if (Model_MsgHelper *toast = Service::getMsgHelper())
            toast->showMessage(languageText(BackupFailedText));
}

namespace {

// The message of a file that is not shown, naming the bound it passed.
QString refusalText(const QString &path, const LogBackupFile::Contents &contents)
{
    using LogBackupFile::Status;
    using namespace InputBounds;
    const QString file = QDir::toNativeSeparators(path);
    switch (contents.status) {
    case Status::Unreadable:
        return languageText(UnreadableText).arg(file, contents.error);
    case Status::Malformed:
        return languageText(MalformedText)
            .arg(file)
            .arg(contents.line)
            .arg(contents.column)
            .arg(contents.error);
    case Status::TooLarge:
        // The bound is in bytes and shown in whole units of 1024 * 1024, rounded down: 8388608
        // would read as 8.
        return languageText(TooLargeText).arg(file).arg(LogBackup::MaxFileSize / (1024 * 1024));
    case Status::TooManyEntries:
        return languageText(TooManyEntriesText).arg(file).arg(LogBackup::MaxEntries);
    case Status::TooManyAttributes:
        return languageText(TooManyAttributesText)
            .arg(file)
            .arg(MaxAttributes)
            .arg(contents.line);
    case Status::FieldTooLong:
        return languageText(FieldTooLongText)
            .arg(file)
            .arg(LogBackup::MaxFieldLength)
            .arg(contents.line);
    case Status::TooDeep:
        return languageText(TooDeepText).arg(file).arg(LogBackup::MaxDepth).arg(contents.line);
    case Status::OtherRoot: {
        QString root = contents.root;
        // A name of 45 characters becomes its first 40 and an ellipsis; one of exactly 40 is shown
        // whole.
        if (root.size() > RootNameShown)
            root = root.left(RootNameShown) + QChar(0x2026);
        return languageText(OtherRootText).arg(file, root);
    }
    // These two have no message. Naming them instead of using default lets the compiler warn when
    // a new status is not handled.
    case Status::Read:
    case Status::Cancelled:
        break;
    }
    return QString();
}

} // namespace

void Widget_Log::importBtnOnClicked()
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->hasLogRight())
        return;
    auto *files = new QFileDialog(nullptr, QString(), logBackupFolder());
    files->setFileMode(QFileDialog::ExistingFile);
    files->setNameFilter(QStringLiteral("*.xml"));
    files->setItemDelegate(new LuItemDelegate(files));
    // Built here instead of through chooseFile, whose dialog ends with the call: this one has to
    // stay alive for several picks.
    Dialog_Base dialog(files, languageText(1028), this);
    // A file that is not shown, or whose reading was cancelled, leaves the
    // chooser open on its folder for another pick.
    while (dialog.exec() == 1) {
        const QString chosen = files->selectedFiles().value(0);
        if (chosen.isEmpty())
            return;
        LogBackupFile::Contents contents;
        // The page's own thread, noted before the reading starts because the entries have to end
        // up there.
        QThread *home = thread();
        // A hostile file is refused at its first bound, but even a file at
        // the bounds takes seconds: read off the GUI thread.
        runWithProgress(languageText(ReadingText), languageText(CancelText),
                        [&](ProgressShare &progress) {
                            // contents is a local captured by reference and filled by the reading
                            // thread, so it may be looked at only after runWithProgress has
                            // returned. The callback passes each percentage on and hands the
                            // answer of report() back to the reader.
                            contents = LogBackupFile::read(chosen, [&progress](int percent) {
                                return progress.report(percent);
                            });
                            // An object can be moved only from the thread it currently belongs to,
                            // so this has to happen in the worker and not after it. as_const keeps
                            // the loop from detaching the shared list.
                            for (LULogStruct *log : std::as_const(contents.logs))
                                log->moveToThread(home);
                        });
        switch (contents.status) {
        case LogBackupFile::Status::Read:
            logsModel->setLogs(contents.logs);
            return;
        case LogBackupFile::Status::Cancelled:
            // Leaves the switch, not the loop: the chooser comes back without a message, since the
            // user cancelled the reading himself.
            break;
        case LogBackupFile::Status::OtherRoot:
            // Another kind of document replaces the shown entries with
            // none, as a backup without entries would; the message says
            // why the table went empty.
            logsModel->setLogs({});
            // Goes on to the message below, which the other refusals show while leaving the table
            // as it was.
            [[fallthrough]];
        default:
            qCInfo(lcData).noquote() << "log backup not shown:" << refusalText(chosen, contents);
            UserPrompt::tell(refusalText(chosen, contents));
            break;
        }
        // The chooser's own OK hid it inside the dialog.
        files->setVisible(true);
    }
}
