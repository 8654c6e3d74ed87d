/*
 * Keeps the logged-in user and everybody below him as table rows, and carries out adding, editing,
 * removing and changing of users. Writes go to the user table first, and the rows follow only once
 * the table took them. Logging in goes through becomeCurrent, which closes the previous user's
 * views, hands the new record to the service locator and rebuilds the rows from it. The model
 * deletes the records in its list except that of the logged-in user, which it shares with the
 * service locator.
 */
#include "luusersmodel.h"

#include "lucuruserright.h"
#include "lugroupsmodel.h"
#include "luuser.h"
#include "luusertable.h"

#include "core/languagetable.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lulog.h"
#include "openviews.h"
#include "rightswriter.h"

#include <memory>

LUUsersModel::LUUsersModel(QObject *parent) : LuTableModel(parent)
{
    reload();
}

LUUsersModel::~LUUsersModel()
{
    releaseRecords();
}

// Only pointers are compared, so a current record that is already gone is never read. Call it
// inside a model reset, as the indexes carry pointers to these records; the destructor is the
// exception.
void LUUsersModel::releaseRecords()
{
    // The logged-in user's record belongs to the service locator, which may
    // already have replaced it.
    for (LUUser *user : std::as_const(m_users))
        if (user != m_currentRecord)
            delete user;
    m_users.clear();
    m_currentRecord = nullptr;
}

void LUUsersModel::fill()
{
    // With nobody logged in the list stays empty, but the titles are still set, so the table keeps
    // its three columns.
    if (LUUser *current = Service::getCurUser()) {
        m_currentRecord = current;
        m_users << current;
        m_users << LUUserTable().descendants(*current);
    }
    m_titles = QStringList{languageText(544), languageText(545), languageText(546)};
}

void LUUsersModel::reload()
{
    beginResetModel();
    releaseRecords();
    fill();
    endResetModel();
}

bool LUUsersModel::mayAdd(const LUUser &user) const
{
    const LUUser *current = Service::getCurUser();
    if (user.Type == LUUser::SuperUser) {
        // Only the first user, before anybody can log in, is a super user.
        std::unique_ptr<LUUser> existing(superUser());
        return !current && !existing;
    }
    // A higher type number means a lower rank, and a user may only create ranks below his own: an
    // Administrator (1) may add an Operator (2) but no second Administrator, and an Operator may
    // add nobody.
    if (!current || user.Type <= current->Type || user.Type > LUUser::Operator)
        return false;
    // The parent must be the logged-in user or somebody below him, otherwise the new row would
    // hang outside his part of the tree.
    for (const LUUser *u : m_users)
        if (u->ID == user.ParentUserID)
            return true;
    return false;
}

int LUUsersModel::addUser(LUUser *user)
{
    return addUser(user, {});
}

int LUUsersModel::addUser(LUUser *user, const AlsoWrite &alsoWrite)
{
    if (!mayAdd(*user)) {
        delete user;
        return -2;
    }
    // Set by the step that fails. Still 0 after a failure means that both steps passed and the
    // transaction itself did not, which is reported as NotCommitted.
    int result = 0;
    auto writes = [&] {
        if (LUUserTable().insertUser(*user) != LUUserTable::Inserted) {
            result = -2;
            return false;
        }
        if (alsoWrite && !alsoWrite(*user)) {
            result = NotCommitted;
            return false;
        }
        return true;
    };
    DbConnection db;
    // A single insert needs no transaction of its own; only further writes make one necessary.
    const bool committed = alsoWrite ? RightsWriter::inTransaction(db, writes) : writes();
    if (!committed) {
        delete user;
        return result == 0 ? NotCommitted : result;
    }
    if (user->Type != LUUser::SuperUser)
        logAddUser();
    // The model deletes its records itself, so a QObject parent must not delete this one as well.
    user->setParent(nullptr);
    beginInsertRows({}, int(m_users.size()), int(m_users.size()));
    m_users << user;
    endInsertRows();
    return 0;
}

int LUUsersModel::modifyUser(const LUUser &edited)
{
    return modifyUser(edited, {});
}

int LUUsersModel::modifyUser(const LUUser &edited, const AlsoWrite &alsoWrite)
{
    for (int row = 0; row < m_users.size(); ++row) {
        LUUser *user = m_users[row];
        if (user->ID != edited.ID)
            continue;
        // Name, type and parent are conditions of the write, not values: an
        // edit that changes them, or a write that fails, leaves the user as
        // he is rather than showing what the table does not hold.
        LUUser written;
        // A copy, because updateUser may replace clear text in Password with its hash, and the
        // caller's record is const.
        written.assign(edited);
        int result = 0;
        auto writes = [&] {
            bool matched = false;
            // updateUser also returns true when no row fitted its conditions, so matched has to be
            // tested too.
            if (!LUUserTable().updateUser(written, &matched) || !matched) {
                result = -2;
                return false;
            }
            if (alsoWrite && !alsoWrite(written)) {
                result = NotCommitted;
                return false;
            }
            return true;
        };
        DbConnection db;
        if (!(alsoWrite ? RightsWriter::inTransaction(db, writes) : writes()))
            return result == 0 ? NotCommitted : result;
        // Takes the written copy, not the edited record, so that the model holds the hash and not
        // a typed password.
        user->assign(written);
        logModifyUser();
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return 0;
    }
    return -1;
}

void LUUsersModel::collectDescendants(qint64 id, QList<LUUser *> &list) const
{
    for (LUUser *user : m_users) {
        // Skipping users already listed avoids deleting one twice when a parent and his child were
        // both chosen, and ends the recursion if parents form a loop.
        if (user->ParentUserID != id || list.contains(user))
            continue;
        list << user;
        collectDescendants(user->ID, list);
    }
}

int LUUsersModel::removeUsers(QList<LUUser *> list)
{
    const LUUser *current = Service::getCurUser();
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!current || !rights || !rights->canModifyUser())
        return -1;
    // The IDs are gathered first because collectDescendants appends to list, which must not grow
    // while it is being iterated. This pass also refuses the logged-in user before anything is
    // deleted.
    QList<qint64> ids;
    for (const LUUser *user : list) {
        // Removing oneself would pull the logged-in record out from under
        // the whole client.
        if (user->ID == current->ID)
            return -1;
        ids << user->ID;
    }
    for (qint64 id : ids)
        collectDescendants(id, list);

    int result = 0;
    for (LUUser *user : list) {
        // Looked up anew for each user, since every removal shifts the rows behind it.
        const int row = int(m_users.indexOf(user));
        if (row < 0)
            return -1;
        if (!LUUserTable().removeUser(*user)) {
            // A failed delete keeps its row and the others are still tried; the call then ends
            // with -2 even if later ones succeed.
            result = -2;
            continue;
        }
        beginRemoveRows({}, row, row);
        m_users.removeAt(row);
        endRemoveRows();
        delete user;
    }
    return result;
}

bool LUUsersModel::login(const QString &name, const QString &password)
{
    LUUser *user = LUUser::authenticate(name, password);
    return user && becomeCurrent(user);
}

bool LUUsersModel::autoLogin(const QString &name)
{
    if (name.isEmpty())
        return false;
    LUUser *user = LUUserTable().getUserByName(name);
    if (!user)
        return false;
    // The name lookup does not count the login, whereas authenticate() does so itself for login().
    user->recordLogin();
    return becomeCurrent(user);
}

// Takes over the record: it becomes the current user or is deleted. False means that the previous
// user stays logged in.
bool LUUsersModel::becomeCurrent(LUUser *user)
{
    if (const LUUser *current = Service::getCurUser()) {
        // The same user again: his existing record and the open views stay, the new record is
        // dropped, and listeners still get the signal.
        if (current->Name == user->Name) {
            delete user;
            emit curUserChangeSingal();
            return true;
        }
        const QList<LUGroup *> groups = groupsInUse();
        // The question is asked only when something would be closed; refusing it leaves the
        // session untouched.
        if (!groups.isEmpty() && !confirmCloseViews()) {
            delete user;
            return false;
        }
        logLogout();
        closeGroups(groups);
    }
    beginResetModel();
    // The order matters: the old rows go while m_currentRecord still names the old user, then the
    // new user is set, and fill() reads him back through the service locator.
    releaseRecords();
    Service::setCurUser(user);
    fill();
    endResetModel();
    emit curUserChangeSingal();
    return true;
}

QList<LUGroup *> LUUsersModel::groupsInUse() const
{
    QList<LUGroup *> inUse;
    const LUGroupsModel *groups = Service::getGroupsModel();
    const OpenViews *views = OpenViews::installed();
    // Without a group model or installed views nothing counts as in use, so the user changes
    // without a question.
    if (!groups || !views)
        return inUse;
    for (LUGroup *group : groups->groups())
        if (views->isGroupInUse(group))
            inUse << group;
    return inUse;
}

bool LUUsersModel::confirmCloseViews()
{
    return UserPrompt::ask(543);
}

void LUUsersModel::closeGroups(const QList<LUGroup *> &groups)
{
    OpenViews *views = OpenViews::installed();
    if (!views)
        return;
    for (LUGroup *group : groups)
        views->closeGroup(group);
}

// Read afresh from the table; the caller must delete it.
LUUser *LUUsersModel::superUser() const
{
    return LUUserTable().getSuperUser();
}

bool LUUsersModel::containsName(const QString &name) const
{
    for (const LUUser *user : m_users)
        if (user->Name == name)
            return true;
    return false;
}

// Comparing IDs lets a user keep his own name when he is edited.
bool LUUsersModel::isNameTaken(const LUUser &other) const
{
    for (const LUUser *user : m_users)
        if (user->ID != other.ID && user->Name == other.Name)
            return true;
    return false;
}

QStringList LUUsersModel::userNames() const
{
    QStringList names;
    for (const LUUser *user : m_users)
        names << user->Name;
    return names;
}

QList<LUUser *> LUUsersModel::users() const
{
    return m_users;
}

QModelIndex LUUsersModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // The index carries the record pointer, so it is valid only as long as that record stays in
    // the model.
    return createIndex(row, column, m_users[row]);
}

int LUUsersModel::rowCount(const QModelIndex &) const
{
    return int(m_users.size());
}

int LUUsersModel::columnCount(const QModelIndex &) const
{
    return int(m_titles.size());
}

QVariant LUUsersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LUUser *user = m_users[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return QString::number(index.row() + 1);
        case 1:
            return user->Name;
        case 2:
            return user->typeName();
        }
        return {};
    }
    if (role == Qt::BackgroundRole)
        return hoverBackground(index.row());
    return {};
}

QVariant LUUsersModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles[section];
    return {};
}
