#pragma once

#include <QFrame>

class QToolButton;

// The popup of the live-view page's layout button: one button per split
// layout of the catalogue, in catalogue order, three rows of six. A click
// emits the layout's index and leaves the popup open; a click outside
// closes it. It keeps no choice of its own: the page remembers the layout.
//
// The page places it (255 x 140, left edge at the layout button's left
// edge, bottom edge one pixel above the button), shows it, and connects
// currentIndexChanged to its own layout switch.
class Widget_MainView_LayoutMenu : public QFrame
{
    Q_OBJECT
public:
    static constexpr int LayoutCount = 18;
    static constexpr int Columns = 6;
    static constexpr int MenuWidth = 255;
    static constexpr int MenuHeight = 140;

    explicit Widget_MainView_LayoutMenu(QWidget *parent = nullptr);
    ~Widget_MainView_LayoutMenu() override;

    // The button of a layout index; null outside 0 to LayoutCount - 1.
    QToolButton *button(int index) const;

signals:
    void currentIndexChanged(int index);

private:
    QToolButton *m_buttons[LayoutCount] = {};
};
