#pragma once

#include <QListWidget>

// The list of rights in the user editor. A press makes the row under the
// cursor current even when it is disabled, so that a right whose tick the
// user may not change can still be looked at; a release that toggled a
// tick is reported as itemStateChanged. While not clickable no tick toggles.
class LuRightListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit LuRightListWidget(QWidget *parent = nullptr);

    bool clickable = true;

signals:
    void itemStateChanged(QListWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
