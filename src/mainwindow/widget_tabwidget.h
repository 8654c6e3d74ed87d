#pragma once

#include <QIcon>
#include <QWidget>

class QAction;
class QStackedWidget;
class QVBoxLayout;
class TabBar;
class Widget_TabBar;

// The pages of one window: one tab per visible page, and a menu of the
// pages whose tabs did not fit into the row. The control panel and the
// alarm list are never moved into the menu, and the control panel's tab
// is never closed.
class Widget_TabWidget : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_TabWidget(QWidget *parent = nullptr);

    // Adds the page as a tab at the index (-1: at the end), or shows it
    // again when the window already holds it, and makes it current. Tabs
    // that no longer fit go into the menu from the left.
    void insertPage(int index, QWidget *page, const QIcon &icon, const QString &text);
    // Adds the page as a menu entry only.
    void addHiddenPage(QWidget *page, const QIcon &icon, const QString &text);
    // Position among the tabs; a hidden page counts after all tabs, in menu
    // order; -1 when the window does not hold the page.
    int indexOf(QWidget *page) const;
    // Every page of the window, visible or hidden, in the order they came.
    QList<QWidget *> pages() const;

    // Hides tabs from the left, never the current one, until the row is
    // narrower than the width limit.
    void fitTabs();
    void setWidthLimit(int limit) { m_widthLimit = limit; }
    int widthLimit() const { return m_widthLimit; }

    Widget_TabBar *tabRow() const { return m_row; }
    TabBar *tabBar() const { return m_tabBar; }
    QStackedWidget *pageStack() const { return m_stack; }

signals:
    // The user closed the page's tab; the page was stopped if it was busy.
    void widgetRemoved(QWidget *page);

public slots:
    void removeTab(int index);
    // ask false: the page leaves without question, stop or widgetRemoved
    // (it is being dragged into another window).
    void removeTab(int index, bool ask);
    void setWidget(int index);
    void showHideTab(QAction *entry);

private:
    bool mayClose(QWidget *page) const;
    void hideTabsFromLeft(int limit, const QWidget *keep);

    Widget_TabBar *m_row = nullptr;
    QStackedWidget *m_stack = nullptr;
    int m_widthLimit = 0;
    QVBoxLayout *m_layout = nullptr;
    TabBar *m_tabBar = nullptr;
};
