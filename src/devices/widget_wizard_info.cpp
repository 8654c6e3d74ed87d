/*
 * Fills a frame with an icon, a title and a wrapped explanation, and swaps all three together when
 * the step changes. The constructor builds the layout, loads one entry per step into three
 * parallel lists and ends by showing step 0. setCurrentIndex then only picks from those lists, so
 * the texts and the edition choice stay as they were when the widget was built.
 */
#include "widget_wizard_info.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The edition that adds recorders by their P2P ID explains the steps
// itself.
constexpr int FlagOwnSteps = 18;

QString ownSteps()
{
    return QStringLiteral(
               "<html><head><body><p>Step 1 - Select <b>Add Device</b> to add a new DVR\n"
               "</p></body></html>") +
           QStringLiteral("<html><head><body><p>Step 2 - Input Device Name, P2P ID, Media Port, "
                          "User Name and Password of your DVR</p></body></html>") +
           QStringLiteral("<html><head><body><p>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                          "Note: To find above information, login into your DVR and select Main "
                          "Menu - System - Info</p></body></html>") +
           QStringLiteral("<html><head><body><p>Step 3 - Select the new device and click "
                          "<b>Import All</b> then <b>Next</b></p></body></html>");
}

} // namespace

Widget_Wizard_Info::Widget_Wizard_Info(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_Wizard_Info"));
    resize(739, 80);
    setMinimumHeight(80);
    setMaximumHeight(140);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Only the right margin keeps the style's default; the other three sides are set by hand.
    const QMargins defaults = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(9, 0, defaults.right(), 0);
    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName(QStringLiteral("m_pIcon"));
    m_pIcon->setMaximumHeight(80);
    horizontalLayout->addWidget(m_pIcon);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(6, 6, 6, 6);
    m_pTitle = new QLabel(QStringLiteral("TextLabel"), this);
    m_pTitle->setObjectName(QStringLiteral("m_pTitle"));
    m_pTitle->setMaximumHeight(30);
    m_pInfo = new QLabel(QStringLiteral("TextLabel"), this);
    m_pInfo->setObjectName(QStringLiteral("m_pInfo"));
    m_pInfo->setMinimumSize(0, 0);
    m_pInfo->setWordWrap(true);
    verticalLayout->addWidget(m_pTitle);
    verticalLayout->addWidget(m_pInfo);
    // The text takes the width beside the picture: next to a spacer it
    // wrapped into a narrow column of short lines.
    horizontalLayout->addLayout(verticalLayout, 1);

    const bool ownEdition = Service::getSettings()->editionFlag(FlagOwnSteps);
    // The three lists are indexed by step and each needs StepCount entries, because
    // setCurrentIndex checks the index against StepCount alone before it calls at().
    m_icons = {QStringLiteral("importgroup"), QStringLiteral("device")};
    m_titles = {languageText(1216) + (ownEdition ? QStringLiteral(" Device") : QString()),
                languageText(1217)};
    m_infos = {ownEdition ? ownSteps() : languageText(1218) + languageText(1219),
               languageText(1220)};
    // Has to follow the filling of the lists; it also replaces the "TextLabel" placeholders.
    setCurrentIndex(0);
}

void Widget_Wizard_Info::setCurrentIndex(int step)
{
    // With StepCount at 2, steps 0 and 1 pass; -1 or 2 leaves the previous step on show.
    if (step < 0 || step >= StepCount)
        return;
    m_iconName = m_icons.at(step);
    // scaled() without a mode ignores the aspect ratio, so a picture that is not square is
    // stretched to 60 x 60.
    m_pIcon->setPixmap(QPixmap(iconPath(m_iconName)).scaled(60, 60));
    m_pTitle->setText(m_titles.at(step));
    m_pInfo->setText(m_infos.at(step));
}
