#pragma once

#include <QString>

// The client's main routine: start-up, event loop, shutdown.
int runClient(int argc, char **argv);

struct LanguageChoice
{
    QString file;          // relative to the executable's folder, "/Language/..."
    QString qtTranslation; // relative to the executable's folder, or empty
};

class Settings;
// The language file and Qt translation for a "LanguageCurrent" value and the
// edition flags of the settings record.
LanguageChoice chooseLanguage(unsigned languageCurrent, const Settings &settings);
