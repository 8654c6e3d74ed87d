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
    fitCaptionHeight();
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
    fitCaptionHeight();
}

// A wrapped caption's size hint counts one line, so a two-line caption
// would take its second line's height from the icon above it; the tile
// asks for the lines the caption really needs at its fixed width.
void LUToolButton::fitCaptionHeight()
{
    if (m_caption->minimumWidth() == m_caption->maximumWidth())
        m_caption->setMinimumHeight(m_caption->heightForWidth(m_caption->maximumWidth()));
}
