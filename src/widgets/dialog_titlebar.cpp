#include "dialog_titlebar.h"

#include "core/iconpath.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

Dialog_TitleBar::Dialog_TitleBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dialog_titlebar"));

    // The caption is kept out of the layout so that it stays centred on the
    // whole bar, not on the space left of the close button.
    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName(QStringLiteral("title"));
    m_captionLabel->setFixedWidth(200);
    m_captionLabel->setAlignment(Qt::AlignCenter);

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("toolbutton"));
    m_closeButton->setIcon(QIcon(iconPath(QStringLiteral("dialog-closebutton"))));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setAutoRaise(true);
    connect(m_closeButton, &QToolButton::clicked, this, &Dialog_TitleBar::closeRequest);

    auto *layout = new QHBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_closeButton);
    layout->setContentsMargins(0, 0, 5, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Dialog_TitleBar::setTitle(const QString &title)
{
    m_captionLabel->setText(title);
}

QString Dialog_TitleBar::title() const
{
    return m_captionLabel->text();
}

void Dialog_TitleBar::setCloseButtonVisible(bool visible)
{
    m_closeButton->setVisible(visible);
}

QSize Dialog_TitleBar::minimumSizeHint() const
{
    return QSize(0, 30);
}

void Dialog_TitleBar::centreCaption()
{
    m_captionLabel->move((width() - m_captionLabel->width()) / 2,
                         (height() - m_captionLabel->height()) / 2);
}

void Dialog_TitleBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    centreCaption();
}

void Dialog_TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_lastGlobalPos = event->globalPosition().toPoint();
        m_dragging = true;
    }
    event->ignore();
}

void Dialog_TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        const QPoint pos = event->globalPosition().toPoint();
        emit moveWindowRequest(pos - m_lastGlobalPos);
        m_lastGlobalPos = pos;
    }
    event->ignore();
}

void Dialog_TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    event->ignore();
}
