#pragma once

#include <QString>

// Values fixed once at start-up and read everywhere. Each getter returns the
// one process-wide object, created on first use.
QString &appCompanyName();
QString &appBaseName();
QString &appSettingsName();
QString &appStatusSettingsName();
QString &appWindowIconPath();
int &appMaxPlaybackChannels();

// The product's name as people read it in the title bar, the wizard and
// About: the executable's base name with a capital first letter (files
// keep the base name as it is).
QString productNameOf(const QString &baseName);

// Fills the values from the executable's base name (start-up, and tests that
// play the client under another executable name).
void initApplicationValues(const QString &baseName);

// Folder of the executable with a trailing "/".
QString appDirPath();
