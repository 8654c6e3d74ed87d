#pragma once

#include <QDateTimeEdit>

class LuDateTimeEditPopup;

// Date-time edit whose drop-down area (the rightmost 17 pixels) opens
// LuDateTimeEditPopup; users connect dateChangeEvent.
class LuDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit LuDateTimeEdit(QWidget *parent = nullptr);
    ~LuDateTimeEdit() override;

    LuDateTimeEditPopup *popup() const { return m_popup; }

signals:
    void dateChangeEvent(const QDateTime &dateTime);

public slots:
    void currentDateTimeChanged(const QDateTime &dateTime);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    LuDateTimeEditPopup *m_popup = nullptr;
};
