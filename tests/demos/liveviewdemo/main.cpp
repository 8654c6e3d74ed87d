// A live view of four windows: two channels of an emulated recorder play,
// the second zoomed into its centre, the first with status marks and an
// analytics overlay. --shot FILE saves the window once both show video and
// quits; --quit-after MS quits after that time.

#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/videoscreen.h"
#include "liveview/paneharness.h"
#include "mediaui/luvideoscreenlayout.h"

#include "data/dataservices.h"
#include "data/luuser.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QTimer>

namespace {

// The returned object belongs to parent, so the caller must not delete it.
LUInAnalysis *demoRules(QObject *parent)
{
    auto *rules = new LUInAnalysis(parent);
    // In the 704 x 576 picture of the rules: a crossing line with its
    // direction mark, a fenced area and one object box.
    const PeaLine line{120, 420, 560, 380, 340, 400, 350, 340, -1, 0};
    PeaArea area{};
    // Eight corners as x, y pairs, from (80, 80) round to (70, 120). The direction mark of the
    // line above starts at (340, 400), the middle between its ends (120, 420) and (560, 380).
    const qint16 points[16] = {80, 80, 300, 60, 320, 160, 300, 260, 180, 280, 90, 250, 60, 180, 70, 120};
    std::copy(points, points + 16, area.values);
    rules->setPeaData({line}, {area});
    rules->setOscData({OscArea{{420, 100, 600, 260}}});
    return rules;
}

// Plays a left-button drag on the widget. sendEvent() delivers each event before it returns, so
// the whole drag has been handled when this function ends, and the events can live on the stack.
void drag(QWidget *surface, QPoint from, QPoint to)
{
    auto send = [surface](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, surface->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(surface, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // The buttons of a release event are those still held afterwards, hence none.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

int main(int argc, char **argv)
{
    // The demo's database and settings live in a home of its own.
    TestHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotAt = args.indexOf(QStringLiteral("--shot"));
    // Index 0 is the program name and -1 means not found, so only a positive index counts. If
    // --shot is the last argument, value() gives an empty string and no picture is taken.
    const QString shot = shotAt > 0 ? args.value(shotAt + 1) : QString();
    const int quitAt = args.indexOf(QStringLiteral("--quit-after"));
    if (quitAt > 0)
        QTimer::singleShot(args.value(quitAt + 1).toInt(), &app, &QApplication::quit);

    ClientDb::setUp();
    auto *user = new LUUser;
    user->Type = LUUser::SuperUser;
    Service::setCurUser(user);
    DevsimFixture devsim;
    // startFleet() reports failure through its text; an empty one means that the emulator runs.
    if (const QString error = startFleet(&devsim); !error.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    TestSessions sessions;
    // Installs a pointer to a local object, so it has to be taken out again before main() returns.
    PaneSessions::install(&sessions);
    TreeDevice dvr(&sessions, devsim.port(QStringLiteral("dvr")), 1, 4);
    if (!dvr.online()) {
        qWarning("the emulated recorder did not log in");
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("live view"));
    window.setStyleSheet(QStringLiteral("PreviewVideoFrame { background: #202428; }"));
    auto *grid = new QGridLayout(&window);
    grid->setSpacing(2);
    grid->setContentsMargins(2, 2, 2, 2);
    const LUVideoScreenLayout *layout = LUVideoScreenLayoutManager::instance()->layoutAt(1);
    quint8 rows = 0, cols = 0;
    layout->getSize(rows, cols);
    QList<PreviewVideoFrame *> frames;
    // A cell holding n starts a pane of n by n cells, and a 0 starts none. The frames are
    // collected row by row, and the code below needs at least two of them.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (const int n = layout->cellAt(r, c)) {
                auto *frame = new PreviewVideoFrame(&window);
                grid->addWidget(frame, r, c, n, n);
                frames << frame;
            }
    window.resize(760, 620);
    window.show();

    LUInAnalysis *rules = demoRules(&window);
    frames[0]->pane()->setOverlayRules(rules);
    frames[0]->setChannel(dvr.channel(0));
    frames[1]->setChannel(dvr.channel(1));

    QTimer poll;
    bool dressed = false;
    // Capturing by reference works because the timer fires only inside app.exec(), while these
    // locals are alive.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool playing = frames[0]->pane()->surface()->paintedFrames() > 0
                             && frames[1]->pane()->surface()->paintedFrames() > 0;
        if (!playing)
            return;
        // Runs once, on the first tick that finds both panes painted. The picture waits for a
        // later tick, so that the marks and the zoom can show in it.
        if (!dressed) {
            dressed = true;
            frames[0]->setOsdMark(212, true, 1, 0);
            frames[0]->setOsdMark(191, true, 3, 1);
            frames[0]->setOsdMark(192, true, 2, 0);
            frames[0]->setOsdMark(213, true, 0, 0);
            frames[0]->setOsdMark(194, true, 4, 0);
            frames[1]->pane()->zoom();
            QWidget *surface = frames[1]->pane()->surface();
            // Drags from a quarter to three quarters of the surface: on 400 x 300 from (100, 75)
            // to (300, 225), the middle half in each direction. zoom() comes first so that the
            // drag picks the area to enlarge.
            drag(surface, QPoint(surface->width() / 4, surface->height() / 4),
                 QPoint(surface->width() * 3 / 4, surface->height() * 3 / 4));
            return;
        }
        if (!shot.isEmpty()) {
            // Stopped first, or each further tick in the 800 ms would schedule another picture.
            poll.stop();
            QTimer::singleShot(800, &app, [&] {
                window.grab().save(shot);
                app.quit();
            });
        }
    });
    poll.start(100);
    const int result = app.exec();
    // The previews stop while the sessions are still installed and before DevCleanup().
    for (PreviewVideoFrame *frame : frames)
        frame->stopPreview();
    PaneSessions::install(nullptr);
    DevCleanup();
    return result;
}
