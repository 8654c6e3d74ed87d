/*
 * Runs the client inside a test process and works its widgets with synthetic mouse and key events.
 * startFleet brings up the simulated devices and has a separate program seed the client's data
 * from the ports they bound; start then opens the session and waits for the main window. While the
 * dialog hook is set, a dialog ends up in answer, which picks a queued handler by the class of the
 * dialog's content. The tree helpers share rowAt, which turns a path of texts into a model index.
 * runScenario sets up the home, the display and the application object that all of this needs.
 */
#include "scenarioclient.h"

#include "support/hangguard.h"
#include "support/testhome.h"
#include "support/xvfb/xvfbdisplay.h"

#include "app/csingleapp.h"
#include "app/platformnotices.h"
#include "app/startup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "livepreview/previewvideoframe.h"
#include "liveview/luvideoscreen.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "localplayback/filesearchwidget.h"
#include "localplayback/widget_filemanagement.h"
#include "mainwindow/lutoolbutton.h"
#include "mainwindow/toolbutton.h"
#include "mainwindow/widget_controlpanel.h"
#include "mainwindow/window_main.h"
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

const QString ScenarioClient::SuperUser = QStringLiteral("admin");
const QString ScenarioClient::SuperPassword = QStringLiteral("Admin123");
const QString ScenarioClient::DevicePassword = QStringLiteral("demo1234");

namespace {

// The super-user form of a first start: its three edits in the order the
// form makes them, then its first button (Register).
int registerSuperUser(Dialog_Base *dialog)
{
    const QList<QLineEdit *> edits = dialog->contentWidget()->findChildren<QLineEdit *>();
    const QList<QPushButton *> buttons = dialog->contentWidget()->findChildren<QPushButton *>();
    // A form of another shape is cancelled rather than filled in wrongly.
    if (edits.size() < 3 || buttons.isEmpty())
        return RESULT_CANCEL;
    QTest::keyClicks(edits[0], ScenarioClient::SuperUser);
    QTest::keyClicks(edits[1], ScenarioClient::SuperPassword);
    QTest::keyClicks(edits[2], ScenarioClient::SuperPassword);
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    // The click is delivered before mouseClick returns, so the result is read after the button was
    // pressed.
    return dialog->result();
}

} // namespace

ScenarioClient::ScenarioClient()
{
    // Queued from the beginning because the dialog comes up inside the session's start, when the
    // test has no turn to answer it. It stays queued until such a dialog appears.
    answerNext(QStringLiteral("Widget_Account_AddSupper"), registerSuperUser);
}

ScenarioClient::~ScenarioClient()
{
    // The session ends before the hook goes: dialogs raised while closing are still answered, and
    // the hook holds this object's address, so it must not outlive it.
    finish();
    Dialog_Base::setExecHook(nullptr);
}

bool ScenarioClient::startFleet()
{
    QFile fleetFile(TestHome::sourceDir() + QStringLiteral("/tools/devsim/demo-fleet.json"));
    if (!fleetFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("no demo fleet: ") + fleetFile.errorString();
        return false;
    }
    if (!m_fleet.start(QJsonDocument::fromJson(fleetFile.readAll()).object())) {
        m_error = m_fleet.error();
        return false;
    }
    // The ports devsim bound, as run.sh hands them to demoseed.
    const QString portsPath = QDir::homePath() + QStringLiteral("/demo-ports.json");
    QFile ports(portsPath);
    if (!ports.open(QIODevice::WriteOnly) ||
        ports.write(QJsonDocument(m_fleet.bound()).toJson()) < 0) {
        m_error = QStringLiteral("cannot write ") + portsPath;
        return false;
    }
    // Closing flushes the buffered text to disk; demoseed is another process and reads the file by
    // its path.
    ports.close();
    QProcess seed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // demoseed gets the offscreen platform whatever display the test itself uses, so it needs no X
    // server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    seed.setProcessEnvironment(env);
    seed.setProcessChannelMode(QProcess::ForwardedChannels);
    seed.start(TestHome::binDir() + QStringLiteral("/demoseed"), {portsPath, DevicePassword});
    if (!seed.waitForFinished(120000) || seed.exitStatus() != QProcess::NormalExit ||
        seed.exitCode() != 0) {
        // Only a wait that ran out leaves the process Running; every other failure is told by its
        // exit code and status.
        m_error = seed.state() == QProcess::Running
                      ? QStringLiteral("demoseed still running after 120 s")
                      : QStringLiteral("demoseed failed: exit %1, %2")
                            .arg(seed.exitCode())
                            .arg(seed.exitStatus() == QProcess::CrashExit ? "crashed" : "ended");
        return false;
    }
    return true;
}

void ScenarioClient::hookDialogs(bool on)
{
    if (on)
        Dialog_Base::setExecHook([this](Dialog_Base *dialog) { return answer(dialog); });
    else
        Dialog_Base::setExecHook(nullptr);
}

bool ScenarioClient::start()
{
    // The hook must be in place before the session starts, since that start may already run the
    // super-user dialog, whose own modal loop would wait for an operator.
    hookDialogs(true);
    setUpApplication(QStringLiteral("ocellus"));
    // The cast is unchecked: the process must have been given a CSingleApp as its application
    // object, as runScenario does.
    m_session = std::make_unique<ClientSession>(*static_cast<CSingleApp *>(qApp));
    switch (m_session->start()) {
    case ClientSession::Start::Failed:
        m_error = m_session->failure();
        return false;
    case ClientSession::Start::NotLoggedIn:
        m_error = QStringLiteral("nobody logged in");
        return false;
    case ClientSession::Start::Shown:
        break;
    }
    if (!QTest::qWaitForWindowExposed(m_session->mainWindow(), ChildHangMs)) {
        m_error = QStringLiteral("the main window was not exposed in %1 ms").arg(ChildHangMs);
        return false;
    }
    return true;
}

void ScenarioClient::finish()
{
    // Makes a second call harmless: the destructor calls this again after a test that has closed
    // the client itself.
    if (!m_session)
        return;
    m_session->finish(0);
    m_session.reset();
}

Window_Main *ScenarioClient::mainWindow() const
{
    // Null while there is no session, before start and after finish. controlPanel, page and
    // clickTile pass that on as null or false, so they may be called at any time.
    return m_session ? m_session->mainWindow() : nullptr;
}

Widget_ControlPanel *ScenarioClient::controlPanel() const
{
    Window_Main *window = mainWindow();
    return window ? window->findChild<Widget_ControlPanel *>() : nullptr;
}

QWidget *ScenarioClient::page(ViewType kind) const
{
    Window_Main *window = mainWindow();
    // Pages are found by object name, so a page counts as missing until a widget of that name
    // exists under the main window.
    return window ? window->findChild<QWidget *>(PageName::of(kind)) : nullptr;
}

bool ScenarioClient::clickTile(Widget_ControlPanel::Tile tile) const
{
    Widget_ControlPanel *panel = controlPanel();
    if (!panel || !panel->tile(tile))
        return false;
    // True says that the click was sent, not that a page has opened; who needs the page waits for
    // it, as videoSearchFor does.
    QTest::mouseClick(panel->tile(tile)->iconButton(), Qt::LeftButton);
    return true;
}

VideoSearchWidget *ScenarioClient::videoSearchFor(const QStringList &path) const
{
    if (!clickTile(Widget_ControlPanel::Tile::File) ||
        !QTest::qWaitFor([this] { return page(ViewType::File) != nullptr; }, DeviceHangMs))
        return nullptr;
    auto *files = qobject_cast<Widget_FileManagement *>(page(ViewType::File));
    if (!files)
        return nullptr;
    VideoSearchWidget *videos = files->videoSearch();
    files->tabs()->setCurrentWidget(videos);
    QTreeView *tree = files->groupTree();
    // A row below a collapsed parent has an empty rectangle, which leaves nothing to measure or
    // click.
    tree->expandAll();
    const QModelIndex row = rowAt(tree, path);
    // Clicked once the row is wide enough for its name.
    const auto wideEnough = [tree, row, &path] {
        return tree->visualRect(row).width() > tree->fontMetrics().horizontalAdvance(path.last());
    };
    // The validity test comes first for a reason: an empty path gives an invalid row, and the
    // width test would then ask for the last text of an empty list.
    if (!row.isValid() || !QTest::qWaitFor(wideEnough, DeviceHangMs))
        return nullptr;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualRect(row).center());
    return videos;
}

void ScenarioClient::answerNext(const QString &contentClass, DialogHandler handler)
{
    // Handlers keep their order, so two queued for the same class answer two such dialogs in turn.
    m_handlers.append({contentClass, std::move(handler)});
}

int ScenarioClient::answer(Dialog_Base *dialog)
{
    QWidget *content = dialog->contentWidget();
    const QString name =
        content ? QString::fromLatin1(content->metaObject()->className()) : QString();
    // Noted before a handler is looked for, so cancelled dialogs are listed too; one without
    // content leaves an empty name.
    m_seen << name;
    for (qsizetype i = 0; i < m_handlers.size(); ++i) {
        // inherits also accepts base classes: a handler queued for a base class answers a dialog
        // whose content derives from it.
        if (!content || !content->inherits(m_handlers[i].first.toLatin1().constData()))
            continue;
        // Taken off the list before it runs, so that a handler may queue another or raise a dialog
        // of the same class without being called again itself.
        const DialogHandler handler = m_handlers.takeAt(i).second;
        return handler(dialog);
    }
    return RESULT_CANCEL;
}

QModelIndex ScenarioClient::rowAt(QAbstractItemView *view, const QStringList &path)
{
    QAbstractItemModel *model = view->model();
    QModelIndex parent;
    QModelIndex found;
    // One level per text, the first match in column 0 winning. {"Demo", "Demo DVR"} finds "Demo"
    // among the top rows, then looks for "Demo DVR" among its children only. An empty path, or a
    // text not found, gives an invalid index.
    for (const QString &text : path) {
        found = QModelIndex();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == text) {
                found = index;
                break;
            }
        }
        if (!found.isValid())
            return found;
        // Rows above the wanted one are opened on the way down, so that it has a place in the
        // view; the last one is left as it is.
        if (auto *tree = qobject_cast<QTreeView *>(view); tree && text != path.last())
            tree->expand(found);
        parent = found;
    }
    return found;
}

bool ScenarioClient::doubleClickRow(QAbstractItemView *view, const QStringList &path)
{
    const QModelIndex index = rowAt(view, path);
    if (!index.isValid())
        return false;
    // Scrolled to first, because visualRect is in viewport coordinates and a row out of sight
    // would put the click outside.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // What a widget gets of a real double click: press, release, press,
    // double click, release. QTest's double click alone is the fourth.
    QWidget *viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    return true;
}

void ScenarioClient::dragRow(QAbstractItemView *view, const QModelIndex &index, QWidget *target)
{
    view->scrollTo(index);
    const QPoint start = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    // The drag's own event loop runs the second half.
    QTimer::singleShot(0, target, [target] {
        QTest::mouseMove(target, target->rect().center());
        QTest::qWait(50);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
    });
    // Moves well past the drag threshold: a distance of 10 px makes this 30 px. If the view starts
    // a drag here, its event loop can hold this call until the drop, which is why the timer is set
    // beforehand.
    QTest::mouseMove(view->viewport(), start + QPoint(0, 3 * QApplication::startDragDistance()));
    // Leaves time for the timer and the drop to be worked off; the release after it ends the press
    // on the view.
    QTest::qWait(200);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start);
}

bool ScenarioClient::pictureMoves(QWidget *widget, int timeoutMs)
{
    // Each later picture is compared with this first one, not with the one before. The waits run
    // the event loop, without which nothing new would be painted; 1000 ms allow at most 25
    // comparisons.
    const QImage first = widget->grab().toImage();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTest::qWait(40);
        if (widget->grab().toImage() != first)
            return true;
    }
    return false;
}

QList<PreviewVideoFrame *> ScenarioClient::boundFrames(const LUVideoScreen &screen)
{
    QList<PreviewVideoFrame *> bound;
    for (PreviewVideoFrame *frame : screen.frames())
        if (frame->channel())
            bound << frame;
    return bound;
}

PreviewVideoFrame *ScenarioClient::frameShowing(const LUVideoScreen &screen, const QString &channel)
{
    for (PreviewVideoFrame *frame : screen.frames())
        if (frame->channel() && frame->channel()->Name == channel)
            return frame;
    return nullptr;
}

bool ScenarioClient::channelOnline(Widget_MainView *page, const QStringList &path)
{
    const QModelIndex index = rowAt(page->tree(), path);
    auto *model = qobject_cast<LUGroupsModel *>(page->tree()->model());
    auto *channel = model ? qobject_cast<LUGroupChannel *>(model->itemFromIndex(index)) : nullptr;
    // Every state but Offline counts as online; a row that is no channel counts as offline.
    return channel && channel->previewState() != LUGroupChannel::Offline;
}

bool ScenarioClient::openRemoteConfig(const QString &device, DialogHandler handler)
{
    auto *live = qobject_cast<Widget_MainView *>(page(ViewType::MainView));
    if (!live)
        return false;
    const QModelIndex row = rowAt(live->tree(), {QStringLiteral("Demo"), device});
    if (!row.isValid())
        return false;
    live->tree()->setCurrentIndex(row);
    // The menu is built for the row before its entry is looked at, so that the entry's enabled
    // state is read after that.
    if (!live->tree()->menuFor(row))
        return false;
    QAction *entry = live->tree()->entry(MainViewTree::RemoteConfig);
    if (!entry->isEnabled())
        return false;
    bool answered = false;
    // The handler refers to locals of this call and so counts on the dialog being run inside
    // trigger(), as it is with the hook on. That is also why the flag can be read right
    // afterwards.
    answerNext(QStringLiteral("RemoteSetWidget"), [&](Dialog_Base *dialog) {
        answered = true;
        return handler(dialog);
    });
    entry->trigger();
    return answered;
}

void ScenarioClient::saveShotsIfFailed() const
{
    if (!QTest::currentTestFailed())
        return;
    const QString folder = TestHome::binDir() + QStringLiteral("/../scenario-shots/") +
                           QCoreApplication::applicationName();
    QDir().mkpath(folder);
    // Counts visible windows only, so the pictures of one test function are numbered from 0
    // without gaps for hidden ones.
    int n = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const QString path = QDir(folder).absoluteFilePath(
            QStringLiteral("%1-%2.png")
                .arg(QString::fromLatin1(QTest::currentTestFunction()))
                .arg(n++));
        if (window->grab().save(path))
            std::fprintf(stderr, "scenario screenshot: %s\n", qPrintable(path));
    }
    // The fleet's side of the failure: its log goes with its folder.
    const QStringList log = m_fleet.logText().split(QLatin1Char('\n'));
    constexpr qsizetype LogTail = 40;
    // Prints the last 40 lines: a log of 100 starts at index 60. A log of 10 would give -30, which
    // max raises to 0.
    for (qsizetype i = std::max<qsizetype>(0, log.size() - LogTail); i < log.size(); ++i)
        std::fprintf(stderr, "devsim log: %s\n", qPrintable(log[i]));
}

int runScenario(int argc, char **argv, QObject *(*makeTest)(), bool onXvfb)
{
    // The order of these objects matters. Home and display stand before the application is built,
    // because Qt chooses its platform and display then; destruction runs the other way, so the
    // test goes first, then the application, then the display and the home it used.
    TestHome testHome;
    XvfbDisplay display;
    if (onXvfb) {
        if (!display.start(XvfbTestScreen)) {
            std::fprintf(stderr, "Xvfb: %s\n", qPrintable(display.error()));
            return 1;
        }
        display.useForQt();
    }
    CSingleApp app(argc, argv);
    dropOffscreenPlatformNotices();
    const std::unique_ptr<QObject> test(makeTest());
    return QTest::qExec(test.get(), argc, argv);
}
