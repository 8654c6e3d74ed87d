#pragma once

#include <QFrame>
#include <QList>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

// The overflow popup of a local video control bar: the buttons that did not
// fit, in one row.
class Widget_LocalVideo_Controlbar_Menu : public QFrame
{
    Q_OBJECT
public:
    Widget_LocalVideo_Controlbar_Menu(QWidget *bar, const QList<QToolButton *> &first,
                                      const QList<QToolButton *> &second);
    void setButtons(const QList<QToolButton *> &first, const QList<QToolButton *> &second);
    QList<QToolButton *> firstButtons() const { return m_first; }
    QList<QToolButton *> secondButtons() const { return m_second; }

protected:
    void leaveEvent(QEvent *event) override;

private:
    void refill();

    QList<QToolButton *> m_first;
    QList<QToolButton *> m_second;
    QHBoxLayout *m_row1;
    QHBoxLayout *m_row2;
};

// The tool buttons of a local playback window in a 30-pixel strip: as many
// as fit in list order (transport first, then tools), the rest in a popup
// behind a menu button at the end of the row.
class Widget_LocalVideo_Controlbar : public QFrame
{
    Q_OBJECT
public:
    Widget_LocalVideo_Controlbar(QWidget *window, const QList<QToolButton *> &left,
                                 const QList<QToolButton *> &right);

    QSize sizeHint() const override { return {100, 30}; }
    void hidePopup();
    QToolButton *menuButton() const { return m_menuButton; }
    Widget_LocalVideo_Controlbar_Menu *popup() const { return m_popup; }
    // The window's buttons placed in the row, in order.
    QList<QToolButton *> rowButtons() const;

signals:
    void controlBarWasHiden();

public slots:
    void showMenu();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBar();
    void fitRow(int width);
    void place(QToolButton *button);

    QHBoxLayout *m_row = nullptr;
    QList<QToolButton *> m_left;
    QList<QToolButton *> m_right;
    QToolButton *m_menuButton = nullptr;
    Widget_LocalVideo_Controlbar_Menu *m_popup = nullptr;
    const int m_margin = 5;
    const int m_spacing = 4;
    const int m_leftWidth = 30;
    const int m_rightWidth = 23;
};
