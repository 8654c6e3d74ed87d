#pragma once

#include "support/devsim/devsimfixture.h"
#include "support/testhome.h"

#include "mainwindow/widget_controlpanel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ClientSession;
class Dialog_Base;
class LUVideoScreen;
class PreviewVideoFrame;
class VideoSearchWidget;
class Widget_MainView;
class QAbstractItemView;
class QModelIndex;
class QWidget;
class Window_Main;
enum class ViewType : int;

// The client as main composes it, over devsim's demo fleet put into its
// database the way scripts/run.sh does, for tests that drive it through
// its widgets as an operator does. One a test program: the client's
// session is once a process.
class ScenarioClient
{
public:
    // The super user the first start creates through its dialog.
    static const QString SuperUser;
    static const QString SuperPassword;
    // The demo fleet's administrator password.
    static const QString DevicePassword;

    ScenarioClient();
    ~ScenarioClient();
    ScenarioClient(const ScenarioClient &) = delete;
    ScenarioClient &operator=(const ScenarioClient &) = delete;

    // Starts devsim with the demo fleet on free loopback ports and runs
    // demoseed over the ports it bound; false with error().
    bool startFleet();
    DevsimFixture &fleet() { return m_fleet; }

    // The client's start through the session main runs; the first start's
    // super-user dialog is answered with SuperUser and SuperPassword.
    // False with error() when the main window does not show.
    bool start();
    // The end of a normal close: the main window goes, the session ends.
    void finish();
    QString error() const { return m_error; }

    Window_Main *mainWindow() const;
    Widget_ControlPanel *controlPanel() const;
    // The page of a kind the main window shows, null when none.
    QWidget *page(ViewType kind) const;
    // Clicks a tile of the control panel, as the operator does.
    bool clickTile(Widget_ControlPanel::Tile tile) const;

    // Dialogs run through the dialog hook while the client runs. A handler
    // for the class name of a dialog's content answers the next one and is
    // then dropped; without one the dialog is cancelled. Every dialog's
    // content class is listed in dialogsSeen().
    using DialogHandler = std::function<int(Dialog_Base *)>;
    void answerNext(const QString &contentClass, DialogHandler handler);
    QStringList dialogsSeen() const { return m_seen; }
    // Whether dialogs go through the hook (the default) or run their own
    // modal loops, as they do for the operator.
    void hookDialogs(bool on);

    // Double-clicks the row of the view whose text path (from the top row
    // down, e.g. {"Demo", "Demo DVR", "Channel 1"}) matches, expanding
    // what lies above it; false when a row is missing.
    static bool doubleClickRow(QAbstractItemView *view, const QStringList &path);
    static QModelIndex rowAt(QAbstractItemView *view, const QStringList &path);
    // Presses on the row, moves far enough to start a drag and lets go over
    // the target, as the operator drags a tree row onto the grid.
    static void dragRow(QAbstractItemView *view, const QModelIndex &index, QWidget *target);
    // Whether the picture of the widget changes within the time.
    static bool pictureMoves(QWidget *widget, int timeoutMs);
    // The live view's windows that show a channel.
    static QList<PreviewVideoFrame *> boundFrames(const LUVideoScreen &screen);
    // The live view's window showing a channel of that name, if any.
    static PreviewVideoFrame *frameShowing(const LUVideoScreen &screen, const QString &channel);
    // Whether the channel at the path of the live view's tree is online
    // (its icon says so once its device has logged in).
    static bool channelOnline(Widget_MainView *page, const QStringList &path);

    // File Management opened through its tile on its video search, the row
    // at the path of its tree (e.g. {"Demo", "Demo DVR"}) clicked once laid
    // out; null when the page or the row is missing.
    VideoSearchWidget *videoSearchFor(const QStringList &path) const;

    // The device's row of the live view's tree chosen and its menu's remote
    // configuration entry taken, as the operator does; the dialog is
    // answered by the handler. False when the row, the entry or the dialog
    // is missing. The live view must be open.
    bool openRemoteConfig(const QString &device, DialogHandler handler);

    // Under a failed test: a picture of each top-level window in the build
    // folder's "scenario-shots", the paths printed.
    void saveShotsIfFailed() const;

private:
    int answer(Dialog_Base *dialog);

    DevsimFixture m_fleet;
    std::unique_ptr<ClientSession> m_session;
    QList<QPair<QString, DialogHandler>> m_handlers;
    QStringList m_seen;
    QString m_error;
};

// main() of a scenario: a throw-away home, the client's own application
// object, the tests. OCELLUS_SCENARIO_XVFB runs it on a private X server,
// for what needs a real window manager.
int runScenario(int argc, char **argv, QObject *(*makeTest)(), bool onXvfb);

#define OCELLUS_SCENARIO_MAIN(TestClass)                                                           \
    OCELLUS_TEST_ENTRY(TestClass)                                                                  \
    {                                                                                              \
        return runScenario(                                                                        \
            argc, argv, [] { return static_cast<QObject *>(new TestClass); }, false);              \
    }
#define OCELLUS_SCENARIO_XVFB_MAIN(TestClass)                                                      \
    OCELLUS_TEST_ENTRY(TestClass)                                                                  \
    {                                                                                              \
        return runScenario(                                                                        \
            argc, argv, [] { return static_cast<QObject *>(new TestClass); }, true);               \
    }
