#include "ludatetimeedit.h"

#include "ludatetimeeditpopup.h"

#include "core/iconpath.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {
// The drop-down area at the right end of the edit.
constexpr int kDropDownWidth = 17;
// A press this soon after the pop-up closed is the press that closed it.
constexpr qint64 kReopenDelayMs = 300;
} // namespace

LuDateTimeEdit::LuDateTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent), m_popup(new LuDateTimeEditPopup)
{
    connect(m_popup, &LuDateTimeEditPopup::currentDateTimeChanged, this,
            &LuDateTimeEdit::currentDateTimeChanged);
    // The drop-down area takes the place of the spin buttons; the keys and
    // the wheel still step the section under the cursor.
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

LuDateTimeEdit::~LuDateTimeEdit()
{
    delete m_popup;
}

void LuDateTimeEdit::currentDateTimeChanged(const QDateTime &dateTime)
{
    setDateTime(dateTime);
    emit dateChangeEvent(dateTime);
}

void LuDateTimeEdit::paintEvent(QPaintEvent *event)
{
    QDateTimeEdit::paintEvent(event);
    const QPixmap arrow(iconPath(QStringLiteral("combo-arrow")));
    if (arrow.isNull())
        return;
    QPainter painter(this);
    const QRect area(width() - kDropDownWidth - 1, 0, kDropDownWidth, height());
    painter.drawPixmap(area.center().x() - arrow.width() / 2 + 1,
                       area.center().y() - arrow.height() / 2 + 1, arrow);
}

void LuDateTimeEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->position().x() <= width() - kDropDownWidth - 1) {
        QDateTimeEdit::mousePressEvent(event);
        return;
    }
    const QDateTime hidden = m_popup->hideTime();
    if (hidden.isValid() && hidden.msecsTo(QDateTime::currentDateTime()) < kReopenDelayMs)
        return;
    QRect geometry(mapToGlobal(QPoint(0, height())), QSize(323, 238));
    // Near the bottom or right edge of the screen it opens above the edit or
    // shifted left, so that it is never cut off.
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (geometry.bottom() > area.bottom())
            geometry.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
        if (geometry.right() > area.right())
            geometry.moveRight(area.right());
        if (geometry.left() < area.left())
            geometry.moveLeft(area.left());
    }
    m_popup->setGeometry(geometry);
    m_popup->setDateTime(dateTime());
    m_popup->show();
}
