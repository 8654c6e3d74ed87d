#pragma once

#include <QString>

// The client's main routine: start-up, event loop, shutdown.
int runClient(int argc, char **argv);

// What a first start puts in place before anything else runs: the edition
// from "default.ini", the user's settings file and database. The
// application values must be set. An error text, empty when done.
QString installClientFiles();
