#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QRect>

class LuScrollArea;
class QAction;
class QActionGroup;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMouseEvent;
class QVBoxLayout;
class TabBar;
class Widget_TabWidget;
class Widget_TitleBar;
struct TabDragData;

// The frameless window in which the client shows its pages: a title bar
// over a tab widget. The main window is one; every further window is a
// secondary window (initSubWindow), made when a tab is dragged out of a
// window or when the saved window status names more windows. Tabs can be
// dragged between the windows of the process; the page moves with its
// state and its host window follows it.
class Window_Base : public QFrame
{
    Q_OBJECT
public:
    explicit Window_Base(QWidget *parent = nullptr);
    ~Window_Base() override;

    // The main window, whose page list holds every page of every window.
    // The main window's construction sets it; null while there is none.
    static Window_Base *mainWindow();
    static void setMainWindow(Window_Base *window);

    // Used in the main window only: every page open in any window, in the
    // order of creation. A page leaves it when it is deleted.
    const QList<QWidget *> &pageList() const { return m_pageList; }
    void addToPageList(QWidget *page);

    // Adds the page as a tab at the end, or makes its tab current.
    void addPage(QWidget *page, const QIcon &icon, const QString &title);
    // Adds the page as an entry of the hidden-pages menu.
    void addHiddenPage(QWidget *page, const QIcon &icon, const QString &title);
    // Puts a widget into the title bar right after the logo.
    void insertTitleBarWidget(QWidget *widget);

    // Turns a freshly made window into a secondary window of 1024x768 at
    // the cursor: a tool window that deletes itself when closed.
    void initSubWindow();
    bool isSubWindow() const { return m_subWindow; }
    // Maximised by the client's own button or menu, or by the window
    // manager (a double click on a frame, a key).
    bool isMaximised() const { return m_maximised || m_managerMaximised; }
    // Where the window stands when not maximised, in global coordinates:
    // the geometry it had before it was maximised, else its own.
    QRect unmaximisedGeometry() const;

    Widget_TitleBar *titleBar() const { return m_titleBar; }
    Widget_TabWidget *tabWidget() const { return m_tabWidget; }
    TabBar *tabBar() const { return m_tabBar; }
    QMenu *sizeMenu() const { return m_sizeMenu; }
    QAction *fullScreenAction() const { return m_fullScreenAction; }
    QAction *size1024x768Action() const { return m_size1024Action; }
    QAction *size1280x1024Action() const { return m_size1280Action; }

    // The point a window moved to would be pulled back to: at most 3 px
    // from the right and bottom edges of the available area, never above
    // its top; past the left edge is allowed.
    static QPoint pullInside(const QPoint &topLeft, const QRect &available);
    // The top-left that keeps a window of the given size whole inside the
    // available area, moving it as little as possible; a window larger
    // than the area keeps the area's top-left edge in view.
    static QPoint placeWhole(const QRect &window, const QRect &available);

signals:
    // The main window's close button: the main window closes the client.
    void closeWindowRequest();

public slots:
    void showMinResponse();
    // Main window: maximise or restore. Secondary window: the size menu.
    void MaxButtonClicked();
    void CloseButtonClicked();
    // Locks the client until a user logs in again.
    void LockButtonClicked();
    void MoveWindow(const QPoint &delta);
    void show1024768Response();
    void show12801024Response();
    void showFullScreenResponse();
    void showMaxResponse();
    void tabClosed(QWidget *page);

protected:
    // The alarm list's tab was closed: the list goes back below the pages.
    virtual void placeAlarmList(QWidget *list);
    // Keeps the bottom of the pages clear of the collapsed status strip.
    void setStatusBarRoom(bool room);
    // Dragging tabs out of and into this window's tab row.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A window the window manager maximised is ticked as maximised in the
    // Window menu, and recorded so for the next start.
    void changeEvent(QEvent *event) override;
    // Checks the size entry of the current size; it cannot be chosen again.
    void checkSizeAction(QAction *action);

private:
    void initWidgets();
    void initLayout();
    void initConnections();
    void showFixedSize(const QSize &size, int widthLimit, QAction *action);
    void applyWidthLimit(int limit, QAction *action);
    void closeSubWindow();
    void removeFromPageList(QObject *page);

    void armTabDrag(const QMouseEvent *event);
    bool tabDragMouseMove(const QMouseEvent *event);
    bool mayGiveAwayTab() const;
    void runTabDrag();
    void openInNewWindow(const TabDragData &data);
    bool acceptsTabDrag(const QDropEvent *event) const;
    bool tabDragEnter(QDragEnterEvent *event);
    bool tabDragMove(QDragMoveEvent *event);
    bool tabDrop(QDropEvent *event);
    QList<QRect> tabRects() const;

    QList<QWidget *> m_pageList;
    bool m_maximised = false;
    bool m_managerMaximised = false;
    QVBoxLayout *m_mainLayout = nullptr;
    Widget_TitleBar *m_titleBar = nullptr;
    Widget_TabWidget *m_tabWidget = nullptr;
    TabBar *m_tabBar = nullptr;
    QFrame *m_centralFrame = nullptr;
    LuScrollArea *m_scrollArea = nullptr;
    bool m_tabDrag = false;
    QPointer<QWidget> m_draggedPage;
    QActionGroup *m_sizeGroup = nullptr;
    QAction *m_fullScreenAction = nullptr;
    QAction *m_size1024Action = nullptr;
    QAction *m_size1280Action = nullptr;
    bool m_subWindow = false;
    QMenu *m_sizeMenu = nullptr;
    QRect m_savedGeometry;
};
