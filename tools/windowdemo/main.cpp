// Puts the client's frameless windows on screen with pages in their tabs,
// so that they can be looked at (and captured by scripts/screenshot.sh):
//
//   windowdemo --scene tabs|menu|secondary [--quit-after ms]
//
// tabs: the main window with three tabs. menu: more pages than the row
// holds, the hidden-pages menu open. secondary: a page dragged out into a
// secondary window over the main window. Best on a 1440x900 screen:
//
//   scripts/screenshot.sh --screen 1440x900 windowdemo tabs="--scene tabs"
//       menu="--scene menu" secondary="--scene secondary"   (one line)

#include "app/luproxystyle.h"
#include "core/appglobals.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "mainwindow/widget_tabbar.h"
#include "mainwindow/widget_tabwidget.h"
#include "mainwindow/window_base.h"
#include "widgets/tabpage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A page that says what it would show; the real pages come with their
// subsystems.
class DemoPage : public QWidget, public TabPage
{
public:
    // The host goes to TabPage only; the QWidget base starts without a parent. The object name is
    // derived from the kind, so pages of the same kind share a name.
    DemoPage(ViewType kind, QWidget *host) : TabPage(host), m_kind(kind)
    {
        setObjectName(PageName::of(kind));
    }
    ViewType viewType() const override { return m_kind; }
    // A demo page has no work running, so it reports itself idle and stop() has nothing to end.
    bool isBusy() const override { return false; }
    void stop() override {}

private:
    ViewType m_kind;
};

// Four dark video cells with channel names, as a live view shows them.
class DemoLiveView : public DemoPage
{
public:
    explicit DemoLiveView(QWidget *host) : DemoPage(ViewType::MainView, host) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(32, 36, 42));
        const QStringList names{"Gate", "Lobby", "Car park", "Loading bay"};
        // The 12 pixels are three gaps of 4: left, middle and right. A width of 1000 gives cells
        // of 494 at x = 4 and x = 502, the second ending at 996.
        const int w = (width() - 12) / 2;
        const int h = (height() - 12) / 2;
        for (int i = 0; i < 4; ++i) {
            // i % 2 is the column and i / 2 the row, so i = 2 is the lower left cell.
            const QRect cell(4 + (i % 2) * (w + 4), 4 + (i / 2) * (h + 4), w, h);
            painter.fillRect(cell, QColor(12, 14, 17));
            painter.setPen(QColor(70, 78, 88));
            // drawRect() with a one-pixel pen reaches one pixel beyond the rectangle's width and
            // height; the adjustment keeps the border inside the cell.
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.setPen(QColor(200, 206, 214));
            painter.drawText(cell.adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("CH%1  %2").arg(i + 1).arg(names.at(i)));
        }
    }
};

class DemoLog : public DemoPage
{
public:
    explicit DemoLog(QWidget *host) : DemoPage(ViewType::Log, host)
    {
        // The row count must match the events below, since setItem() needs an existing row. The
        // table owns the items it is given.
        auto *table = new QTableWidget(6, 3);
        table->setHorizontalHeaderLabels({"Time", "User", "Event"});
        const QStringList events{"Log in", "Device added", "Live view opened",
                                 "Record search",  "Playback started", "Lock"};
        for (int row = 0; row < events.size(); ++row) {
            // The minutes run from 10 to 45 in steps of 7, so they have two digits without
            // padding.
            table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("2024-05-06 08:%1:12")
                                                            .arg(10 + row * 7)));
            table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("admin")));
            table->setItem(row, 2, new QTableWidgetItem(events.at(row)));
        }
        table->horizontalHeader()->setStretchLastSection(true);
        table->setColumnWidth(0, 170);
        table->verticalHeader()->hide();
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(table);
    }
};

class DemoText : public DemoPage
{
public:
    // The label fills the page through the layout, which also makes it a child of the page.
    DemoText(ViewType kind, const QString &text, QWidget *host) : DemoPage(kind, host)
    {
        auto *label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(label);
    }
};

// Enters the page in the main window's list and then puts it in a tab of the given window, which
// may be a secondary one. setMainWindow() must have been called before.
void add(Window_Base *window, QWidget *page, const QString &icon, const QString &title)
{
    Window_Base::mainWindow()->addToPageList(page);
    window->addPage(page, QIcon(iconPath(icon)), title);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new LuProxyStyle);
    QCommandLineParser parser;
    QCommandLineOption sceneOption(QStringLiteral("scene"), QStringLiteral("What to show."),
                                   QStringLiteral("name"), QStringLiteral("tabs"));
    QCommandLineOption quitOption(QStringLiteral("quit-after"),
                                  QStringLiteral("Quit after this many ms."), QStringLiteral("ms"));
    parser.addOptions({sceneOption, quitOption});
    parser.process(app);

    initApplicationValues(QStringLiteral("ocellus"));
    Service::getSettings();
    loadLanguageTable(appDirPath() + QStringLiteral("Language/ENU.xml"));
    app.setStyleSheet(clientStyleSheet());

    // Declared after the application object, so it is destroyed before it, as widgets must be. It
    // outlives exec(), which keeps the pointers to it held by the pages and the timer good while
    // events run.
    Window_Base main;
    // Comes before the first add(), which reaches the page list through Window_Base::mainWindow().
    Window_Base::setMainWindow(&main);
    main.setGeometry(0, 0, 1024, 768);
    main.setWindowIcon(QIcon(appWindowIconPath()));
    main.show();

    const QString scene = parser.value(sceneOption);
    auto *panel = new DemoText(ViewType::ControlPanel,
                               QStringLiteral("The control panel's tiles come here."), &main);
    // The control panel is added directly, without the page list entry that add() makes for the
    // other pages.
    main.addPage(panel, QIcon(iconPath(QStringLiteral("config-general"))),
                 QStringLiteral("Control Panel"));
    add(&main, new DemoLiveView(&main), QStringLiteral("channel-preview"),
        QStringLiteral("Live View"));
    add(&main, new DemoLog(&main), QStringLiteral("config-file"), QStringLiteral("Log"));

    if (scene == QLatin1String("menu")) {
        // Five more pages bring the row to eight tabs, more than it can hold at a width of 1024.
        const QList<QPair<ViewType, QString>> more{
            {ViewType::Playback, "Playback"},        {ViewType::Import, "Device Import"},
            {ViewType::Account, "Accounts"},         {ViewType::File, "File Management"},
            {ViewType::LocalPlayback, "Local Playback"}};
        for (const auto &[kind, title] : more)
            add(&main, new DemoText(kind, title + QStringLiteral(" page"), &main),
                QStringLiteral("device"), title);
        // The delay lets the event loop lay out the tab row first, so the button has its final
        // position when it is mapped to the screen. With the window as context, the timer is
        // dropped if the window goes away.
        QTimer::singleShot(300, &main, [&main] {
            QToolButton *button = main.tabWidget()->tabRow()->menuButton();
            // popup() returns at once, where exec() would block inside the timer's handler. The
            // menu's top left corner is put at the button's bottom left.
            main.tabWidget()->tabRow()->hiddenPagesMenu()->popup(
                button->mapToGlobal(QPoint(0, button->height())));
        });
    } else if (scene == QLatin1String("secondary")) {
        // The pointer is set before the window is made, so code that reads the cursor position
        // gets the same point in each run.
        QCursor::setPos(380, 110);
        // Has no parent and is not deleted here, so it stays until the process ends.
        auto *second = new Window_Base;
        second->initSubWindow();
        add(second, new DemoLiveView(second), QStringLiteral("channel-preview"),
            QStringLiteral("Live View"));
        add(second, new DemoText(ViewType::Playback, QStringLiteral("Playback page"), second),
            QStringLiteral("playback-capture"), QStringLiteral("Playback"));
        // Shown only once both pages are in, so it never appears with an empty tab row.
        second->show();
    }

    // Without the option the value converts to 0 and no timer is started.
    if (const int ms = parser.value(quitOption).toInt(); ms > 0)
        QTimer::singleShot(ms, &app, [] { QCoreApplication::exit(0); });
    const int rc = app.exec();
    // Waits until the event loop is over, because windows may still ask for texts while it runs.
    freeLanguageTable();
    return rc;
}
