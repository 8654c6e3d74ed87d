/*
 * Stacks a map's picture over its name and shows the highlight through the frame's border colour.
 * The style sheet itself is the record of that state, so there is no flag to keep in step.
 */
#include "luemapshowwidget.h"

#include "luemap.h"
#include "lupiclable.h"

#include <QLabel>
#include <QVBoxLayout>

const QString LUEmapShowWidget::NormalStyle =
    QStringLiteral("QFrame#LUEmapShowWidget{border:3px solid rgb(160,160,181);}");
const QString LUEmapShowWidget::HighlightStyle =
    QStringLiteral("QFrame#LUEmapShowWidget{border:3px solid rgb(255,85,0);}");

LUEmapShowWidget::LUEmapShowWidget(LUEmap *map, QWidget *parent) : QFrame(parent), m_map(map)
{
    // The name has to match the selector in both styles, or neither border would show.
    setObjectName(QStringLiteral("LUEmapShowWidget"));
    m_picture = new LUPicLable(map, this);
    m_picture->setFixedSize(200, 200);
    m_picture->loadPicture(200, 200);
    m_name = new QLabel(map ? map->Name : QString(), this);
    m_name->setFixedHeight(16);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->addWidget(m_picture);
    m_layout->addWidget(m_name, 0, Qt::AlignHCenter);
    m_name->setStyleSheet(QStringLiteral("border: none;"));
    setFixedSize(200, 236);
}

void LUEmapShowWidget::setHighlighted(bool highlighted)
{
    setStyleSheet(highlighted ? HighlightStyle : NormalStyle);
}

bool LUEmapShowWidget::isHighlighted() const
{
    return styleSheet() == HighlightStyle;
}
