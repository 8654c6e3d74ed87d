/*
 * Fills the welcome page with two labels, one above the other, in a fixed area of the frame. Their
 * texts come from the language table, and the upper one takes in a product name derived from the
 * executable's file name. One edition flag replaces both with fixed English texts.
 */
#include "widget_wizard_first.h"

#include "core/appglobals.h"
#include "core/languagetable.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int FlagOwnWelcome = 18;

QString paragraph(const QString &text)
{
    // The text goes in unescaped, so markup in it works and a place marker is still there for
    // arg() afterwards.
    return QStringLiteral("<html><head/><body><p>") + text + QStringLiteral("</p></body></html>");
}

QFont labelFont(const QString &family)
{
    QFont font(family, 15, 50);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

Widget_Wizard_First::Widget_Wizard_First(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_Wizard_First"));
    resize(722, 563);
    QFont pageFont = font();
    pageFont.setPointSize(25);
    setFont(pageFont);
    layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(70, 230, 916, 87);
    verticalLayout = new QVBoxLayout(layoutWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(layoutWidget);
    label->setObjectName(QStringLiteral("label"));
    // A label's own font wins over the inherited one, so these two ask for 15 points and not the
    // page's 25.
    label->setFont(labelFont(QStringLiteral("Arial")));
    label_2 = new QLabel(layoutWidget);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFont(labelFont(QStringLiteral("Arial Narrow")));
    verticalLayout->addWidget(label);
    verticalLayout->addWidget(label_2);

    const QString name = baseNameOf(QCoreApplication::applicationFilePath());
    label->setText(paragraph(languageText(1197)).arg(productNameOf(name)));
    label_2->setText(paragraph(languageText(1198)));
    // Has to come last, because it overwrites the texts set just above.
    if (Service::getSettings()->editionFlag(FlagOwnWelcome)) {
        label->setText(QStringLiteral("<html><head><body style='font:20px;'><p>Welcome to the "
                                      "DVR management software setup wizard.</p></body></html>"));
        label_2->setText(QStringLiteral("<html><head><body style='font:20px;'><p>Please select "
                                        "<b>Next</b> to start the setup wizard. "
                                        "</p></body></html>"));
    }
}

QString Widget_Wizard_First::baseNameOf(const QString &applicationFilePath)
{
    // Without a slash lastIndexOf gives -1, and -1 + 1 = 0 keeps the whole string; "/opt/dvr.exe"
    // ends up as "dvr".
    QString name = applicationFilePath.mid(applicationFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".exe"), Qt::CaseSensitive);
    return name;
}
