#pragma once

#include <QByteArray>
#include <QString>

// The client's main routine: start-up, event loop, shutdown.
int runClient(int argc, char **argv);

// What a first start puts in place before anything else runs: the edition
// from "default.ini", the user's settings file and database. The
// application values must be set. An error text, empty when done.
QString installClientFiles();

// After the event loop, with a downloaded client update pending: backs the
// settings, database and key file up and opens the installer, only when
// its signature still verifies and every copy succeeded. False (and the
// user told) when it was not opened.
bool backUpForInstaller(const QByteArray &publicKey);
