/*
 * Thin wrappers over the framework's form builders, which give pages sharing these controls the
 * same 150 px list width and the same four times.
 */
#include "alarmtimes.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"

namespace AlarmTimes {

ComboBox *list(const char *name)
{
    return RemoteConfig::formCombo(name, 150);
}

CheckBox *box(QWidget *parent, int textId, const char *name)
{
    return RemoteConfig::formCheck(name, languageText(textId), parent);
}

void fill(ComboBox *box)
{
    RemoteConfig::fillTexts(box, {1505, 1507, 1508, 1509});
}

} // namespace AlarmTimes
