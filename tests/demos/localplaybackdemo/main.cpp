// The local playback page with a day of files of our recorder: N windows
// playing with the time line, independently or in step; or a window's
// control bar with its overflow; or the single-file player. --shot FILE
// saves the screen once it plays.

#include "localplayback/localplayfixture.h"

#include "localplayback/widget_local_playback.h"
#include "localplayback/widget_local_playback_video.h"
#include "localplayback/widget_localvideo_controlbar.h"
#include "localplayback/widget_menu_openvideo.h"
#include "localrecord/filesearch.h"
#include "localrecord/lutreemodel.h"
#include "support/testhome.h"
#include "widgets/lucalendar.h"

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QTimer>
#include <QToolButton>

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto valueOf = [&](const char *name, const QString &fallback) {
        const int at = int(args.indexOf(QLatin1String(name)));
        return at > 0 ? args.value(at + 1, fallback) : fallback;
    };
    const int windows = valueOf("--windows", "4").toInt();
    const int quitAfter = valueOf("--quit-after", "0").toInt();
    // --shot FILE: the screen 3 s after playing started, then quit.
    const QString shot = valueOf("--shot", QString());
    auto shootLater = [&app, shot] {
        if (shot.isEmpty())
            return;
        QTimer::singleShot(3000, &app, [&app, shot] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
            app.quit();
        });
    };
    QObject owner;
    LocalPlayFixture::setUp(&owner);

    const QDate day(2024, 3, 10);
    const QString folder = home.path() + QStringLiteral("/records");
    QDir().mkpath(folder);
    QList<qint64> channels;
    for (int c = 1; c <= std::max(windows, 1); ++c) {
        // Staggered starts and lengths, so the rows differ.
        const QDateTime start(day, QTime(9, 0).addSecs(c * 97), Qt::UTC);
        const QString path = folder + QStringLiteral("/cam_CH%1_1_3_%2_%3.rf")
                                          .arg(c)
                                          .arg(c)
                                          .arg(start.toString(QStringLiteral("yyyyMMddhhmmss")));
        // Short files: writing 32 of them on a loaded machine must stay well
        // inside the recorder's wait for each. A few seconds is all the
        // shot needs, and on a day's scale any length is a thin mark.
        if (!LocalPlayFixture::addRecord(3, c, path, start, 5 + c % 3))
            return 1;
        // A second file later in the day for every other channel.
        if (c % 2) {
            const QDateTime later = start.addSecs(3 * 3600);
            const QString second = folder + QStringLiteral("/cam_CH%1_1_3_%2_%3.rf")
                                                .arg(c)
                                                .arg(c)
                                                .arg(later.toString(QStringLiteral("yyyyMMddhhmmss")));
            if (!LocalPlayFixture::addRecord(3, c, second, later, 5))
                return 1;
        }
        channels << c;
    }
    LUTreeModel::instance()->reload();

    if (args.contains(QStringLiteral("--player"))) {
        Widget_Menu_OpenVideo player;
        player.resize(960, 560);
        player.show();
        player.hideListWidget();
        player.openFile(LUTreeModel::instance()->filesOfChannel(1).first().filePath, 0);
        player.openFile(LUTreeModel::instance()->filesOfChannel(2).first().filePath, 0);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &player, &Widget_Menu_OpenVideo::OnTimer);
        timer.start(200);
        shootLater();
        if (quitAfter > 0)
            QTimer::singleShot(quitAfter, &app, &QApplication::quit);
        return app.exec();
    }

    widget_local_playback page;
    // The whole screen, as the main window gives the page.
    page.resize(QGuiApplication::primaryScreen()->availableSize());
    page.show();
    page.calendar()->setSelectedDate(day);
    LocalPlayFixture::choose(channels);
    page.searchRecFilesByDay();
    const int layout = windows <= 1 ? 0 : windows <= 4 ? 1 : windows <= 16 ? 7 : 11;
    page.switchVideoLayout(layout);
    page.syncBox()->setChecked(args.contains(QStringLiteral("--sync")));
    page.play();
    page.windows()[0]->setSelected(true);
    if (args.contains(QStringLiteral("--bar"))) {
        // A narrow window shows its control bar with the overflow open.
        QTimer::singleShot(600, &page, [&page] {
            Widget_local_Playback_Video *w = page.windows()[1];
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QApplication::sendEvent(w, &enter);
            w->controlBar()->resize(214, 30);
            w->controlBar()->showMenu();
        });
    }
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &page, [&page] {
        for (Widget_local_Playback_Video *w : page.windows())
            w->SetTitelTime();
        page.changeSysPointerTimer();
    });
    tick.start(250);
    shootLater();
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    const int result = app.exec();
    page.stop();
    return result;
}
