#pragma once

#include <QList>
#include <QObject>
#include <QString>

class LUChannelRight;
class LUDeviceRight;

// One "TUser" row. Password holds the stored form (a salted hash, or the
// clear text of an older database until its next login); setPassword()
// is the only way to put a typed password into a record.
class LUUser : public QObject
{
    Q_OBJECT
public:
    enum UserType : quint8 { SuperUser = 0, Administrator = 1, Operator = 2 };

    explicit LUUser(QObject *parent = nullptr);

    void assign(const LUUser &other);
    void setPassword(const QString &clearText);

    // The user whose name and password match, his login count and time
    // already raised and written; null when none matches. The caller owns it.
    static LUUser *authenticate(const QString &name, const QString &password);
    // Raises the login count, sets the login time to now and writes both
    // (with a re-hashed password when one was due).
    bool recordLogin();

    LUUser *parentUser() const;
    QList<LUChannelRight *> channelRights() const;
    QList<LUDeviceRight *> deviceRights() const;
    bool saveChannelRights(const QList<LUChannelRight *> &rights) const;
    bool saveDeviceRights(const QList<LUDeviceRight *> &rights) const;

    QString typeName() const;

    qint64 ID = 0;
    QString Name;
    QString Password;
    quint8 Type = Operator;
    qint64 ParentUserID = -1;
    quint64 LoginTimes = 0;
    QString LastLoginTime;
};
