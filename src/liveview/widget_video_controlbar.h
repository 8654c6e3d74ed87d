#pragma once

#include <QFrame>
#include <QList>

class QHBoxLayout;
class QToolButton;
class Widget_Video_Controlbar;

// The overflow popup of a control bar: the buttons that did not fit, in one
// row. Leaving it counts as leaving the window that hosts the bar.
class Widget_Video_Controlbar_Menu : public QFrame
{
public:
    Widget_Video_Controlbar_Menu(Widget_Video_Controlbar *bar, const QList<QWidget *> &first,
                                 const QList<QWidget *> &second);
    void setButtons(const QList<QWidget *> &first, const QList<QWidget *> &second);
    QList<QWidget *> buttons() const { return m_first + m_second; }

protected:
    void leaveEvent(QEvent *event) override;

private:
    void fill();

    Widget_Video_Controlbar *m_bar;
    QList<QWidget *> m_first;
    QList<QWidget *> m_second;
    QHBoxLayout *m_firstRow;
    QHBoxLayout *m_secondRow;
};

// A row of tool buttons over a video window, one list aligned left and one
// right. Buttons that do not fit go into an overflow popup opened by a menu
// button at the right end. A null entry of the left list keeps its place
// and shows nothing.
class Widget_Video_Controlbar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int Margin = 5;
    static constexpr int Spacing = 4;
    static constexpr int LeftWidth = 30;
    static constexpr int RightWidth = 23;
    static constexpr int BarHeight = 30;

    explicit Widget_Video_Controlbar(QWidget *parent = nullptr);
    Widget_Video_Controlbar(QWidget *parent, const QList<QWidget *> &left,
                            const QList<QWidget *> &right);

    void hideMenu();
    // Keeps the right button at index 5 hidden, in the row and the menu.
    void setHideSixth(bool hide) { m_hideSixth = hide; }
    bool hideSixth() const { return m_hideSixth; }
    QToolButton *menuButton() const { return m_menuButton; }
    Widget_Video_Controlbar_Menu *menu() const { return m_menu; }
    // The buttons that went into the menu at the last layout.
    QList<QWidget *> overflow() const { return m_overflow; }
    QSize sizeHint() const override;

signals:
    void controlBarWasHiden();

public slots:
    void showMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void takeButtons(const QList<QWidget *> &buttons, int width, const QString &name);
    void layOut();

    QHBoxLayout *m_layout;
    QList<QWidget *> m_left;
    QList<QWidget *> m_right;
    QList<QWidget *> m_overflow;
    QToolButton *m_menuButton;
    Widget_Video_Controlbar_Menu *m_menu;
    bool m_hideSixth = false;
};
