#pragma once

#include <QFrame>
#include <QIcon>
#include <QPointer>

class QAction;
class QHBoxLayout;
class QMenu;
class QToolButton;
class TabBar;
class Widget_Cpu;

// The row above a window's pages: the tabs, the menu of pages whose tabs
// did not fit, and the clock with the CPU meter. Tabs never scroll: when
// their room gets narrower, tabs go into the menu from the right (never the
// current one), newest entry on top; when it gets wider, entries come back
// from the top while they fit.
class Widget_TabBar : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_TabBar(QWidget *parent = nullptr);

    TabBar *tabBar() const { return m_tabBar; }
    QMenu *hiddenPagesMenu() const { return m_menu; }
    QToolButton *menuButton() const { return m_menuButton; }
    Widget_Cpu *cpuWidget() const { return m_cpu; }

    // Moves the tab into the menu; its page stays where it is.
    void hideTab(int index, bool atTop);
    // A menu entry for a page without a tab; width is that of its tab.
    QAction *addEntry(QWidget *page, const QIcon &icon, const QString &text, int width,
                      bool atTop);
    void removeEntry(QAction *entry);
    QList<QAction *> entries() const;
    QAction *entryOf(const QWidget *page) const;
    static QWidget *entryPage(const QAction *entry);
    static int entryWidth(const QAction *entry);

    // Shown exactly when the menu has entries.
    void updateMenuButton();

signals:
    // The user chose a hidden page from the menu.
    void hiddenPageChosen(QAction *entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitTabsToRoom();
    bool hideOverflowFromRight();
    void bringBackEntries();

    QMenu *m_menu = nullptr;
    QToolButton *m_menuButton = nullptr;
    Widget_Cpu *m_cpu = nullptr;
    TabBar *m_tabBar = nullptr;
    QHBoxLayout *m_layout = nullptr;
};
