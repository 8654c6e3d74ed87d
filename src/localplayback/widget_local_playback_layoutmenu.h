/*
 * Each layout slot does nothing but emit a fixed number through the one signal, so a listener
 * needs a single connection for the whole menu.
 */
#pragma once

#include <QFrame>

class QToolButton;

// The popup of the local playback page's layout button: one button per
// layout of the catalogue, reporting its catalogue index.
class Widget_local_playback_layoutMenu : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_local_playback_layoutMenu(QWidget *parent = nullptr);
    QList<QToolButton *> buttons() const { return m_buttons; }

signals:
    void currentIndexChanged(int index);

public slots:
    // The name carries the layout number and the argument its position counted from 0:
    // layout13Response() is the seventh slot and emits 6. A layout inserted between two others
    // shifts the index of those after it.
    void layout1Response() { emit currentIndexChanged(0); }
    void layout4Response() { emit currentIndexChanged(1); }
    void layout6Response() { emit currentIndexChanged(2); }
    void layout8Response() { emit currentIndexChanged(3); }
    void layout9Response() { emit currentIndexChanged(4); }
    void layout10Response() { emit currentIndexChanged(5); }
    void layout13Response() { emit currentIndexChanged(6); }
    void layout16Response() { emit currentIndexChanged(7); }
    void layout17Response() { emit currentIndexChanged(8); }
    void layout22Response() { emit currentIndexChanged(9); }
    void layout25Response() { emit currentIndexChanged(10); }
    void layout32Response() { emit currentIndexChanged(11); }

private:
    void connectButtons();
    QList<QToolButton *> m_buttons;
};
