#pragma once

#include <QToolButton>

// The icon part of a control panel tile. It reports the mouse entering, so
// the panel can explain the tile before it is clicked.
class ToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolButton(QWidget *parent = nullptr);

signals:
    void mouseEnter(ToolButton *const button);

protected:
    void enterEvent(QEnterEvent *event) override;
};
