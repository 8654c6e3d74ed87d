/*
 * Builds an about box of two white text lines, program name above version, taken from the same
 * AboutLines functions that About uses. It has no picture label and reads no edition flags itself.
 */
#include "about_vorike.h"

#include "aboutlines.h"

#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

About_VORIKE::About_VORIKE(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("AboutInfo"));
    auto *program = new QLabel(AboutLines::program());
    program->setObjectName(QStringLiteral("A_campany"));
    auto *version = new QLabel(AboutLines::version());
    // About names its version label A_version, so a style rule or lookup by object name must treat
    // the two boxes separately.
    version->setObjectName(QStringLiteral("A_vision"));
    for (QLabel *label : {program, version})
        label->setStyleSheet(QStringLiteral("color:white"));

    // The spacers push both lines to the bottom, below the edition's picture.
    auto *lines = new QVBoxLayout;
    lines->setObjectName(QStringLiteral("verticalLayout"));
    // Both spacers expand equally and share the free height; their 40 pixels are a preferred
    // height, not a minimum.
    lines->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    lines->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    lines->addWidget(program);
    lines->addWidget(version);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->addLayout(lines);

    setFixedSize(FixedSize);
}
