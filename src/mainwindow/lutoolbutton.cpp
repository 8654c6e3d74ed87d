#include "lutoolbutton.h"

#include "toolbutton.h"

#include <QLabel>
#include <QVBoxLayout>

LUToolButton::LUToolButton(QWidget *parent)
    : QWidget(parent), m_button(new ToolButton), m_caption(new QLabel)
{
    m_caption->setWordWrap(true);
    m_caption->setAlignment(Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_button);
    layout->addWidget(m_caption);
    connect(m_button, &ToolButton::clicked, this, &LUToolButton::clicked);
    connect(m_button, &ToolButton::mouseEnter, this, &LUToolButton::mouseEnter);
}

void LUToolButton::setCaption(const QString &caption)
{
    m_button->setText(caption);
    m_caption->setText(caption);
}

void LUToolButton::setIcon(const QIcon &icon)
{
    m_button->setIcon(icon);
}

void LUToolButton::setIconSize(const QSize &size)
{
    m_button->setIconSize(size);
}

void LUToolButton::setCaptionWidth(int width)
{
    m_caption->setFixedWidth(width);
}
