#pragma once

#include "data/lutablemodel.h"

#include <QList>
#include <QStringList>

#include <functional>

class LUGroup;
class LUUser;

// The logged-in user followed by every user below him, and the operations
// that change users and log them in. One instance for the whole run, made
// by the service locator.
class LUUsersModel : public LuTableModel
{
    Q_OBJECT
public:
    explicit LUUsersModel(QObject *parent = nullptr);
    ~LUUsersModel() override;

    void reload();

    // Further statements of an add or a modify, run on this thread's
    // connection inside the transaction of the user row; false rolls the
    // whole change back.
    using AlsoWrite = std::function<bool(const LUUser &written)>;
    static constexpr int NotCommitted = -3;

    // Takes the record over. 0 added; -2 refused (name taken, statement
    // failed, or a user the logged-in user may not create), record deleted.
    int addUser(LUUser *user);
    // The same, with the further writes in one transaction with the row:
    // NotCommitted (record deleted) when they or the transaction fail. The
    // row and the log entry appear only once everything is committed.
    int addUser(LUUser *user, const AlsoWrite &alsoWrite);
    // Writes the edited record (the caller keeps it) and copies it into the
    // model's record with the same ID. 0 done, -1 no such record, -2 not
    // written (statement failed, or name, type or parent differ from the row).
    int modifyUser(const LUUser &edited);
    // The same in one transaction with the further writes; NotCommitted
    // leaves the table and the model's record as they were.
    int modifyUser(const LUUser &edited, const AlsoWrite &alsoWrite);
    // Removes the users and everybody below them. 0 done; -1 a record not in
    // the model, the logged-in user himself, or a caller who may not remove
    // users; -2 a delete failed.
    int removeUsers(QList<LUUser *> users);

    bool login(const QString &name, const QString &password);
    // Logs in the remembered user without a password; false when no user
    // has that name any more or the login did not take place.
    bool autoLogin(const QString &name);

    LUUser *superUser() const;
    bool containsName(const QString &name) const;
    bool isNameTaken(const LUUser &user) const;
    QStringList userNames() const;
    QList<LUUser *> users() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void curUserChangeSingal();

protected:
    // A change of user first closes what the previous user watches: the
    // groups with a channel shown live or played back, after asking.
    virtual QList<LUGroup *> groupsInUse() const;
    virtual bool confirmCloseViews();
    virtual void closeGroups(const QList<LUGroup *> &groups);

private:
    bool becomeCurrent(LUUser *user);
    bool mayAdd(const LUUser &user) const;
    void releaseRecords();
    void fill();
    void collectDescendants(qint64 id, QList<LUUser *> &list) const;

    QList<LUUser *> m_users;
    // The first entry while somebody is logged in; not the model's own.
    LUUser *m_currentRecord = nullptr;
    QStringList m_titles;
};
