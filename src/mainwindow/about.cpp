/*
 * Builds a fixed-size box with a picture on the left and a column of text lines on the right. Two
 * edition flags from the settings shape the text: one replaces the program line with a fixed
 * title, the other decides whether the mail line shows. Everything happens once in the
 * constructor, so a later change of settings or language does not reach an open box.
 */
#include "about.h"

#include "aboutlines.h"

#include "core/appglobals.h"
#include "core/languagetable.h"
#include "core/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int kEditionFlagOwnTitle = 49;
constexpr int kEditionFlagMailLine = 14;
// The product title that the edition of flag 49 puts in place of the
// program line.
const char kOwnEditionTitle[] = "Ocellus Video Management";

// The label starts without a parent; the box owns it once its column joins the row layout.
QLabel *namedLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

About::About(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("AboutInfo"));
    const Settings &settings = *Service::getSettings();

    QLabel *icon = namedLabel("A_ICON");
    icon->setAlignment(Qt::AlignCenter);
    icon->setMargin(1);
    icon->setFixedSize(48, 48);
    // Scaling ignores the picture's own size and proportions: with the margin of 1, it fills 46 by
    // 46 of the 48 by 48 pixels.
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(appWindowIconPath()));

    QLabel *program = namedLabel("A_campany");
    program->setText(settings.editionFlag(kEditionFlagOwnTitle)
                         ? QString::fromLatin1(kOwnEditionTitle)
                         : AboutLines::program());
    QLabel *version = namedLabel("A_version");
    version->setText(AboutLines::version());
    QLabel *mail = namedLabel("A_Email");
    mail->setText(languageText(1755));
    mail->setVisible(settings.editionFlag(kEditionFlagMailLine));

    auto *iconColumn = new QVBoxLayout;
    iconColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    iconColumn->addWidget(icon);
    auto *textColumn = new QVBoxLayout;
    textColumn->setObjectName(QStringLiteral("verticalLayout"));
    // -1 leaves the left and right margins unset. Of the box's 150 pixels of height, the row's
    // margins take 20 and these 60, so 70 remain for the text lines.
    textColumn->setContentsMargins(-1, 30, -1, 30);
    textColumn->addWidget(program);
    textColumn->addWidget(version);
    textColumn->addWidget(mail);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(60, 10, 20, 10);
    row->addLayout(iconColumn);
    row->addLayout(textColumn);

    setFixedSize(FixedSize);
}
