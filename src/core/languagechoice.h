#pragma once

#include <QString>

class Settings;

struct LanguageChoice
{
    QString file;          // relative to the executable's folder, "/Language/..."
    QString qtTranslation; // relative to the executable's folder, or empty
};

// The language file and Qt translation for a "LanguageCurrent" value and the
// edition flags of the settings record.
LanguageChoice chooseLanguage(unsigned languageCurrent, const Settings &settings);
