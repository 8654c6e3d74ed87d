#pragma once

#include <QTabBar>

// The tabs of one window: movable, closable, and a drop indicator that
// shows where a tab dragged from a window will land.
class TabBar : public QTabBar
{
    Q_OBJECT
public:
    // Indicator positions besides "after tab k" (k >= 0).
    static constexpr int BeforeFirstTab = -1;
    static constexpr int HiddenIndicator = -2;

    explicit TabBar(QWidget *parent = nullptr);

    void setDropIndicator(int position);
    QWidget *dropIndicator() const { return m_dropIndicator; }

    // The page a tab shows, or null.
    QWidget *pageAt(int index) const;
    void setPageAt(int index, QWidget *page);
    int indexOfPage(const QWidget *page) const;
    // The width of all tabs together.
    int tabsWidth() const;

    // Tabs that do not fit are moved into the window's hidden-pages menu
    // instead of being squeezed: the row may be narrower than its tabs.
    QSize minimumSizeHint() const override;

private:
    QWidget *m_dropIndicator = nullptr;
};
