#pragma once

#include <QScrollArea>

// Holds a window's content; the wheel and the keys belong to the pages
// and the window, never to the area, which therefore never scrolls by them.
class LuScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit LuScrollArea(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
