/*
 * Prepares a temporary home directory and runs the client in it as a child process. Settings and
 * database are copied into the configuration folder below that directory, and the child finds them
 * because its HOME and XDG_CONFIG_HOME point there. The copies must be in place before runUntil()
 * starts the child. copyDatabase() must also come before addDevice() and count(), since SQLite
 * would otherwise create an empty file without the tables.
 */
#include "clienthome.h"

#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// QFile::copy() does not overwrite, so an older copy is removed first. It also carries over the
// permissions of the source, hence the explicit owner read and write.
bool copyPrivate(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to)
           && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Runs `work` on a connection of its own to the client's database, closed
// and removed before returning; `failed` when the database does not open.
template<typename Result, typename Work>
Result withDatabase(const QString &path, Result failed, Work work)
{
    // The name is fixed, so `work` must not call withDatabase() itself: addDatabase() would
    // replace the connection in use.
    const QString name = QStringLiteral("clienthome");
    Result result = failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open())
            result = work(db);
        db.close();
    }
    // The inner block has ended, so `db` no longer holds the connection; Qt warns when one is
    // removed while in use. For the same reason a Result must not carry a query.
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

ClientHome::ClientHome() = default;

QString ClientHome::folder() const
{
    return m_dir.path() + QStringLiteral("/.config/veltrano/ocellus");
}

QString ClientHome::settingsFile() const
{
    return folder() + QStringLiteral("/ocellus.ini");
}

QString ClientHome::databaseFile() const
{
    return folder() + QStringLiteral("/ocellus.db");
}

bool ClientHome::writeSettings(const QVariantMap &values)
{
    if (!QDir().mkpath(folder())
        || !copyPrivate(TestHome::binDir() + QStringLiteral("/default.ini"), settingsFile()))
        return false;
    QVariantMap all{{QStringLiteral("function-customize/auto_create_super"), true},
                    {QStringLiteral("security/password_hash_iterations"), 1000}};
    // For a key in both maps the caller's value wins: passing 5000 iterations replaces the preset
    // 1000.
    all.insert(values);
    QSettings settings(settingsFile(), QSettings::IniFormat);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // Writes the file now, so that the child sees the values and status() reports a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool ClientHome::copyDatabase()
{
    return QDir().mkpath(folder())
           && copyPrivate(TestHome::binDir() + QStringLiteral("/default.db"), databaseFile());
}

bool ClientHome::addDevice(const QString &name, int port, const QString &password,
                           const QString &user)
{
    return withDatabase(databaseFile(), false, [&](QSqlDatabase &db) {
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral(
                "INSERT INTO TDevice(Name, Address, DeviceID, IDType, Port, User, Password, "
                "ChannelNum, IsVirtualDevice, FactoryType) VALUES(?, '127.0.0.1', '', 0, ?, "
                "?, ?, 1, 0, 0)")))
            return false;
        // Values are bound by position and must follow the column list: name, port, user,
        // password. The parameters of this method have password before user.
        insert.addBindValue(name);
        insert.addBindValue(port);
        insert.addBindValue(user);
        insert.addBindValue(password);
        return insert.exec();
    });
}

int ClientHome::count(const QString &sql) const
{
    return withDatabase(databaseFile(), -1, [&](QSqlDatabase &db) {
        // The constructor already runs the statement. A failed one has no row and gives -1, while
        // an SQL NULL in the first row reads as 0.
        QSqlQuery query(sql, db);
        return query.next() ? query.value(0).toInt() : -1;
    });
}

QProcessEnvironment ClientHome::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString ClientHome::program()
{
    return TestHome::binDir() + QStringLiteral("/ocellus");
}

int ClientHome::runUntil(const std::function<bool()> &ready, int readyMs) const
{
    QProcess client;
    client.setProcessEnvironment(environment());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(program(), {});
    if (!client.waitForStarted(ChildHangMs))
        return -100;
    if (!QTest::qWaitFor(ready, readyMs)) {
        client.kill();
        client.waitForFinished();
        return -101;
    }
    ::kill(pid_t(client.processId()), SIGTERM);
    // On -102 the child is still running; the QProcess destructor kills it on return.
    if (!client.waitForFinished(ChildHangMs))
        return -102;
    // A client that dies from SIGTERM instead of handling it counts as crashed and gives -103.
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -103;
}
