#pragma once

#include "support/hangguard.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>

// A home for the client executable run as a child process: the shipped
// settings file with a test's values on top (a cheap password hash, the
// automatic super user unless told otherwise), optionally the shipped
// database with devices stored in it, and the environment that points the
// child at all of it. Every step returns false when it could not be done.
class ClientHome
{
public:
    ClientHome();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // The client's own folder (settings, database, status file).
    QString folder() const;
    QString settingsFile() const;
    QString databaseFile() const;

    // Copies the shipped settings file (mode 0600) and writes these values
    // over it; "function-customize/auto_create_super" and a fast hash are
    // preset and can be overridden.
    bool writeSettings(const QVariantMap &values = {});
    // Copies the shipped database (mode 0600).
    bool copyDatabase();
    // Stores a plain device as an older client left it (a clear password,
    // which the client takes as it is).
    bool addDevice(const QString &name, int port, const QString &password,
                   const QString &user = QStringLiteral("admin"));
    // The first column of the first row of a query on the database, or -1.
    int count(const QString &sql) const;

    // Runs the client here until ready() holds, then asks it to end
    // (SIGTERM) and waits for it: its exit code; -100 when it did not
    // start, -101 when it was never ready (then killed), -102 when it did
    // not end, -103 when it crashed.
    int runUntil(const std::function<bool()> &ready, int readyMs = ChildHangMs) const;

    // HOME and XDG_CONFIG_HOME here, the offscreen platform.
    QProcessEnvironment environment() const;
    // The client executable next to the tests.
    static QString program();

private:
    QTemporaryDir m_dir;
};
