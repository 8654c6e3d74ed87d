#pragma once

#include <QDateTime>
#include <QFrame>

class LuCalendar;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimeEdit;

// Drop-down of LuDateTimeEdit: a calendar beside a list of half-hour times
// and a time edit; OK hands the chosen day and time back.
class LuDateTimeEditPopup : public QFrame
{
    Q_OBJECT
public:
    explicit LuDateTimeEditPopup(QWidget *parent = nullptr);

    void setDateTime(const QDateTime &dateTime);
    // When the pop-up was last hidden; null until then.
    QDateTime hideTime() const { return m_hideTime; }

    LuCalendar *calendar() const { return m_calendar; }
    QListWidget *timeList() const { return m_timeList; }
    QTimeEdit *timeEdit() const { return m_timeEdit; }
    QPushButton *okButton() const { return m_okButton; }

signals:
    void currentDateTimeChanged(const QDateTime &dateTime);

public slots:
    void currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void yesResponse();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QDateTime m_hideTime;
    LuCalendar *m_calendar = nullptr;
    QLabel *m_title = nullptr;
    QListWidget *m_timeList = nullptr;
    QTimeEdit *m_timeEdit = nullptr;
    QFrame *m_frame = nullptr;
    QPushButton *m_okButton = nullptr;
};
