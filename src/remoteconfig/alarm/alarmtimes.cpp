#include "alarmtimes.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"

namespace AlarmTimes {

ComboBox *list(const char *name)
{
    auto *box = new ComboBox;
    box->setObjectName(QLatin1String(name));
    box->setFixedSize(150, 23);
    return box;
}

CheckBox *box(QWidget *parent, int textId, const char *name)
{
    auto *b = new CheckBox(parent);
    b->setText(languageText(textId));
    b->setObjectName(QLatin1String(name));
    return b;
}

void fill(ComboBox *box)
{
    box->clear();
    for (int id : {1505, 1507, 1508, 1509})
        box->addItem(languageText(id));
    box->setCurrentIndex(0);
}

} // namespace AlarmTimes
