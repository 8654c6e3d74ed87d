/*
 * Builds a pop-up that edits the day in a calendar and the time in a time edit, and joins the two
 * only when the button is clicked. The list is a shortcut that writes into the time edit, so the
 * time sent is the one the time edit holds. LuDateTimeEdit calls setDateTime before it shows the
 * pop-up; closing it without the button emits nothing.
 */
#include "ludatetimeeditpopup.h"

#include "lucalendar.h"

#include "core/languagetable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

// Qt::Popup makes the frame a window of its own that closes on a press outside it.
LuDateTimeEditPopup::LuDateTimeEditPopup(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("LuDateTimeEditPopup"));
    setFixedSize(323, 238);

    m_calendar = new LuCalendar(QDate::currentDate(), this);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFixedHeight(200);
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(3, 1, 3, 3);
    frameLayout->setSpacing(0);

    m_title = new QLabel(languageText(676), m_frame);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFixedHeight(28);
    m_title->setAlignment(Qt::AlignCenter);
    frameLayout->addWidget(m_title);

    m_timeList = new QListWidget(m_frame);
    // A click still chooses a row, but the list doesn't take the keyboard focus.
    m_timeList->setFocusPolicy(Qt::NoFocus);
    // Makes 48 rows, 00:00 to 23:30, in order; setDateTime relies on row n standing for n half
    // hours.
    for (int seconds = 0; seconds < 24 * 3600; seconds += 1800)
        m_timeList->addItem(QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm")));
    frameLayout->addWidget(m_timeList);

    m_timeEdit = new QTimeEdit(m_frame);
    m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    frameLayout->addWidget(m_timeEdit);

    m_okButton = new QPushButton(languageText(1498), this);
    m_okButton->setObjectName(QStringLiteral("pushbutton"));
    m_okButton->setFixedHeight(25);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // 4 + 200 + 5 + 25 + 4 fills the fixed height exactly.
    layout->setSpacing(5);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(m_calendar);
    top->addWidget(m_frame);
    layout->addLayout(top);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_okButton);
    layout->addLayout(bottom);

    connect(m_timeList, &QListWidget::currentItemChanged, this,
            &LuDateTimeEditPopup::currentItemChanged);
    connect(m_okButton, &QPushButton::clicked, this, &LuDateTimeEditPopup::yesResponse);
}

void LuDateTimeEditPopup::setDateTime(const QDateTime &dateTime)
{
    m_timeEdit->setTime(dateTime.time());
    m_calendar->setSelectedDate(dateTime.date());
    // Bring the half hour of the time into view without choosing it.
    const QTime time = dateTime.time();
    // 14:45 gives 14 * 2 + 1 = 29, the row that reads 14:30. An invalid time has hour and minute
    // -1, which gives row -2 and no item, so the list stays where it is.
    if (QListWidgetItem *item = m_timeList->item(time.hour() * 2 + (time.minute() >= 30 ? 1 : 0)))
        m_timeList->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void LuDateTimeEditPopup::currentItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    // The list reports a null item when it no longer has a current one.
    if (!current)
        return;
    const QTime picked = QTime::fromString(current->text(), QStringLiteral("hh:mm"));
    if (!picked.isValid())
        return;
    // Hours and minutes come from the list; the seconds are kept.
    m_timeEdit->setTime(QTime(picked.hour(), picked.minute(), m_timeEdit->time().second()));
}

void LuDateTimeEditPopup::yesResponse()
{
    emit currentDateTimeChanged(QDateTime(m_calendar->selectedDate(), m_timeEdit->time()));
    hide();
}

void LuDateTimeEditPopup::hideEvent(QHideEvent *event)
{
    // Stamped on OK as well as on a press outside. LuDateTimeEdit compares it with the time of the
    // next press, so that the press that closed the pop-up doesn't open it again.
    m_hideTime = QDateTime::currentDateTime();
    QFrame::hideEvent(event);
}
