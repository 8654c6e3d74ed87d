/*
 * Draws a row of two numbered steps with an arrow between them and repaints it as the wizard
 * moves. setCurrentIndex hands the step to setNum for the numbers and to setArrow for the arrow,
 * and both paint through showPicture. That also records the picture's name on the label, where
 * pictureName reads it back.
 */
#include "widget_wizard_step.h"

#include "formrow.h"

#include "core/iconpath.h"
#include "core/languagetable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {

// Indexed by step alongside m_numbers, so the two lists must keep the same length.
const QStringList ReachedNumbers = {QStringLiteral("1-w"), QStringLiteral("2-w")};
const QString PendingNumber = QStringLiteral("2-b");
const QString ArrowReached = QStringLiteral("arrow-w");
const QString ArrowPending = QStringLiteral("arrow-b");
const char PictureProperty[] = "picture";

} // namespace

Widget_Wizard_Step::Widget_Wizard_Step(QWidget *parent) : QFrame(parent)
{
    resize(677, 40);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(false);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    const auto label = [this](const char *name) {
        return FormRow::append<QLabel>(horizontalLayout, this, name);
    };
    m_pLabel2 = label("m_pLabel2");
    m_pImport = label("m_pImport");
    m_pArrow2 = label("m_pArrow2");
    m_pLabel4 = label("m_pLabel4");
    m_pCompleted = label("m_pCompleted");
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pImport->setText(languageText(1221));
    m_pCompleted->setText(languageText(1222));
    // Must be filled before setNum(0), which walks this list.
    m_numbers = {m_pLabel2, m_pLabel4};
    setNum(0);
    setArrow(0);
    setObjectName(QStringLiteral("Widget_Wizard_Step"));
}

QString Widget_Wizard_Step::pictureName(const QLabel *label)
{
    return label ? label->property(PictureProperty).toString() : QString();
}

void Widget_Wizard_Step::showPicture(QLabel *label, const QString &picture)
{
    label->setPixmap(
        QPixmap(iconPath(picture)).scaled(24, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // A pixmap does not know which file it came from, so the name is kept as a dynamic property.
    label->setProperty(PictureProperty, picture);
}

void Widget_Wizard_Step::setCurrentIndex(int step)
{
    setNum(step);
    setArrow(step);
}

void Widget_Wizard_Step::setNum(int step)
{
    // Reached steps add up: step 1 paints both numbers, step 0 only the first, and a larger step
    // stops at the end of the list.
    for (int i = 0; i <= step && i < m_numbers.size(); ++i)
        showPicture(m_numbers.at(i), ReachedNumbers.at(i));
    // Going back from step 1 has to return the second number to its pending picture, since the
    // loop only paints reached ones.
    if (step == 0)
        showPicture(m_pLabel4, PendingNumber);
}

void Widget_Wizard_Step::setArrow(int step)
{
    if (step == 1)
        showPicture(m_pArrow2, ArrowReached);
    else if (step == 0)
        showPicture(m_pArrow2, ArrowPending);
}
