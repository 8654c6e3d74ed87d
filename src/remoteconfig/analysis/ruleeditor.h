#pragma once

// What the rule editors over a live preview share: the answer of a mouse
// step (what the page should do next) and the drawing helpers (label box,
// tick, direction arrow, the fonts).

#include <QByteArray>
#include <QFont>
#include <QPoint>
#include <QRect>

class QPainter;

namespace RuleEditing {

struct Step
{
    bool repaint = false; // ask the player to paint again now
    bool edited = false;  // report an edit to the page
    bool invalid = false; // the area is no acceptable area: tell the user
};

// Pens and brushes of the rule drawings (ARGB).
inline constexpr unsigned Red = 0xFFFF0000;
inline constexpr unsigned Yellow = 0xFFFFFF00;
inline constexpr unsigned White = 0xFFFFFFFF;
inline constexpr unsigned Green = 0xFF00FF00;
inline constexpr unsigned ArrowColour = 0xFF50F1F1;

// The generic sans-serif family at a point size.
QFont ruleFont(int points);

// Text with its top-left corner at the origin.
void drawTextAt(QPainter &painter, QPoint origin, const QString &text);
// The rule's number in a box with a circle beside it; the layout follows
// where the shape lies from its first point.
void drawLabel(QPainter &painter, QPoint box, QPoint circle, QPoint disc, QPoint text, int number,
               const QFont &font);
// The tick of a selected shape inside its hit box.
void drawTick(QPainter &painter, const QRect &hit);
// An arrow from mid to m with a head of two strokes.
void drawArrow(QPainter &painter, QPoint mid, QPoint m);

// Append a point or a rectangle to a preview overlay's key.
void appendKey(QByteArray &key, QPoint p);
void appendKey(QByteArray &key, const QRect &r);

} // namespace RuleEditing
