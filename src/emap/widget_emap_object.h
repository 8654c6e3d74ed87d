#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <functional>

class LUEmapObject;
class Model_Alarm;
class QLabel;
class QPainter;
class QTimer;

// One object on a map, a channel's hot spot or a hot region: a 60 x 60
// square with the object's icon and name in its colour, corner marks while
// selected and, beside it, a blinking mark per alarm kind of its channel.
class Widget_emap_Object : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SquareSide = 60;

    explicit Widget_emap_Object(LUEmapObject *object, QWidget *parent = nullptr);
    ~Widget_emap_Object() override;

    LUEmapObject *emapObject() const { return m_object; }
    void select();
    void unselect();
    bool isSelected() const { return m_selected; }
    void setColor(const QColor &colour);
    QColor color() const { return m_colour; }
    void setName(const QString &name);
    void updateToolTip();
    void showAlarm(const Model_Alarm *alarm);
    void stopAlarm();
    void hideAlarmMarks();
    // The name as drawn: at most 8 characters, else the first 5 and "...".
    QString displayName() const;
    static QString displayName(const QString &name);

    QWidget *square() const { return m_square; }
    // By alarm kind: 0 motion, 1 alarm input, 2 video loss.
    QLabel *alarmMark(int kind) const;
    QTimer *blinkTimer() const { return m_timer; }

    // Whether a left press acknowledges an alarm: the canvas answers false
    // while it is in edit mode. Without an answer a press acknowledges.
    void setEditModeQuery(std::function<bool()> query) { m_editMode = std::move(query); }

    // Where the canvas keeps this object among the others: a higher rank
    // is drawn above. Kept here, since the canvas takes objects far out of
    // view off its children and puts them back at their place.
    quint64 stackRank() const { return m_stackRank; }
    void setStackRank(quint64 rank) { m_stackRank = rank; }

    // Whether alarm marks show beside the square: the widget is wider then.
    bool showsMarks() const { return width() > SquareSide; }
    // The canvas draws the squares of most objects itself, with one painter
    // over its picture, before Qt paints its children; an object it draws
    // has its updates off, so that Qt passes over it, and marks its changes
    // on the canvas instead. The canvas decides at each of its paints, so
    // that an object painted in the same pass is never drawn twice.
    void setPaintedByCanvas(bool byCanvas);
    bool paintedByCanvas() const { return m_paintedByCanvas; }
    // Draws the square where this widget sits on its parent.
    void paintOnParent(QPainter &painter);

signals:
    void eMapObjectPress();
    void eMapObjectDBPress();

public slots:
    void AlarmLightFlicke();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void paintSquare(QPainter &painter, QPoint at);
    void updateSquare();
    void repaintPart(const QRect &part);
    bool anyMarkShown() const;

    bool m_selected = false;
    QWidget *m_square = nullptr;
    QLabel *m_videoloss = nullptr;
    QLabel *m_inputIO = nullptr;
    QLabel *m_motion = nullptr;
    QPointer<LUEmapObject> m_object;
    QTimer *m_timer = nullptr;
    QString m_name;
    QStaticText m_nameText;
    QFont m_nameFont;
    bool m_nameLaidOut = false;
    // The type's icon at the ratio it was fetched for.
    QPixmap m_icon;
    qreal m_iconRatio = 0;
    QColor m_colour;
    // The pen of m_colour, kept so that a painter drawing many objects of
    // one colour keeps its pen.
    QPen m_pen;
    // Whether the name reaches beyond the square, which then clips it.
    bool m_nameOverflows = false;
    bool m_paintedByCanvas = false;
    std::function<bool()> m_editMode;
    quint64 m_stackRank = 0;
};
