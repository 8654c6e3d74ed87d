#include "dialog_titlebar.h"
#include "sharedicon.h"

#include "core/iconpath.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace {
// Space kept free at the bar's left end and between the caption and the
// close button.
constexpr int kCaptionGap = 8;
// Beside the text, so that a glyph reaching past its advance is not cut.
constexpr int kCaptionPadding = 4;
constexpr int kCloseButtonMargin = 5;
} // namespace

Dialog_TitleBar::Dialog_TitleBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dialog_titlebar"));

    // The caption is kept out of the layout so that it stays centred on the
    // whole bar, not on the space left of the close button.
    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName(QStringLiteral("title"));
    m_captionLabel->setAlignment(Qt::AlignCenter);

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("toolbutton"));
    m_closeButton->setIcon(sharedIcon(iconPath(QStringLiteral("dialog-closebutton"))));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setAutoRaise(true);
    connect(m_closeButton, &QToolButton::clicked, this, &Dialog_TitleBar::closeRequest);
    // A style sheet may give the caption its font only when it is polished.
    m_captionLabel->installEventFilter(this);

    auto *layout = new QHBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_closeButton);
    layout->setContentsMargins(0, 0, kCloseButtonMargin, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Dialog_TitleBar::setTitle(const QString &title)
{
    m_title = title;
    placeCaption();
}

QString Dialog_TitleBar::title() const
{
    return m_title;
}

void Dialog_TitleBar::setCloseButtonVisible(bool visible)
{
    m_closeButton->setVisible(visible);
    placeCaption();
}

QSize Dialog_TitleBar::minimumSizeHint() const
{
    return QSize(0, 30);
}

// Centred on the whole bar while it fits beside the close button; a longer
// caption moves left up to the gap at the bar's start, and beyond that is
// elided at its end.
void Dialog_TitleBar::placeCaption()
{
    m_captionLabel->ensurePolished();
    m_closeButton->ensurePolished();
    const int right =
        width() - kCaptionGap -
        (m_closeButton->isHidden() ? 0 : m_closeButton->sizeHint().width() + kCloseButtonMargin);
    const int room = qMax(0, right - kCaptionGap);
    const QFontMetrics metrics = m_captionLabel->fontMetrics();
    const int textRoom = qMax(0, room - 2 * kCaptionPadding);
    const QString shown = metrics.elidedText(m_title, Qt::ElideRight, textRoom);
    m_captionLabel->setText(shown);
    m_captionLabel->setToolTip(shown == m_title ? QString() : m_title);
    const int labelWidth = qMin(room, metrics.horizontalAdvance(shown) + 2 * kCaptionPadding);
    m_captionLabel->setFixedWidth(labelWidth);
    const int x = qMax(kCaptionGap, qMin((width() - labelWidth) / 2, right - labelWidth));
    m_captionLabel->move(x, (height() - m_captionLabel->height()) / 2);
}

void Dialog_TitleBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeCaption();
}

bool Dialog_TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_captionLabel && event->type() == QEvent::FontChange)
        placeCaption();
    return QFrame::eventFilter(watched, event);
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
