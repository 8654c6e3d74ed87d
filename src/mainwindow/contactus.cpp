#include "contactus.h"

#include "core/iconpath.h"
#include "core/settings.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
constexpr uint kLanguageEnglish = 1;
}

ContactUs::ContactUs(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ContactUs"));
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("label"));
    label->setFixedSize(780, 580);
    label->setPixmap(
        QPixmap(iconPath(pictureName(Service::getSettings()->languageCurrent.value()))));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addWidget(label);
    setFixedSize(FixedSize);
}

QString ContactUs::pictureName(uint languageCurrent)
{
    // The sheet exists in English and in French only; every other language
    // gets the French one, as the edition that offers it asks.
    return languageCurrent == kLanguageEnglish ? QStringLiteral("contact_us")
                                               : QStringLiteral("contact_us_fre");
}
