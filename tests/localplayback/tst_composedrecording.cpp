// The client as main() composes it (runClient, in a child process of this
// test) records three emulated channels on a schedule and an operator's
// "Start Record": the local playback tree lists them with their files by
// day, a search of that day plays them in step, and the file management
// search finds them, also with the scheduled-record kind. A restart shows
// the same files, read from the index. The child reports what it saw on
// its standard output, one "key=value" line each.
#include "support/devsim/devsimfixture.h"
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include "app/startup.h"
#include "core/appglobals.h"
#include "core/passwordhash.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luclock.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/devicefacade.h"
#include "localplayback/filesearchwidget.h"
#include "localplayback/lupictureview.h"
#include "localrecord/lutreemodel.h"
#include "localplayback/widget_local_playback.h"
#include "localplayback/widget_local_playback_video.h"
#include "localrecord/filesearch.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordrunninginfomodel.h"
#include "localrecord/lusavepathlist.h"
#include "mainwindow/window_main.h"
#include "widgets/dialog_base.h"
#include "widgets/lucalendar.h"
#include "widgets/ludatetimeedit.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const char StepVariable[] = "OCELLUS_COMPOSED_STEP";
const QString Password = QStringLiteral("adm1n");
const QStringList Channels{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
constexpr int SwitchMinutes = 5;
// Only a hung client runs this long. The recording run streams three
// channels and then decodes them in real time, which takes its share of
// every second however slowly the rest moves: at half a core shared with a
// dozen busy loops and seven other tests it was still playing back at
// 240 s.
constexpr int ClientHangMs = 480000;

// --- the client side -------------------------------------------------------

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The PC clock, stepped by the scenario to end a switch period at once.
class SteppedClock : public LUClock
{
public:
    QDateTime now() const override
    {
        QMutexLocker locker(&m_lock);
        return QDateTime::currentDateTime().addSecs(m_offset);
    }
    void step(int seconds)
    {
        QMutexLocker locker(&m_lock);
        m_offset += seconds;
    }

private:
    mutable QMutex m_lock;
    qint64 m_offset = 0;
};

SteppedClock &clock()
{
    static SteppedClock s_clock;
    return s_clock;
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("mainwindow") && w->isVisible())
            return w;
    }
    return nullptr;
}

QList<LUGroupChannel *> recordedChannels()
{
    QList<LUGroupChannel *> found;
    for (LUGroup *root : LUTreeModel::instance()->roots())
        for (LUGroupDevice *device : root->groupDevices())
            for (LUGroupChannel *channel : device->channels())
                found << channel;
    return found;
}

// Each channel in the tree has at least n files, and the newest holds a
// second and a bit, so that its switch keeps a key frame in it.
bool filesReady(int n)
{
    const QList<LUGroupChannel *> channels = recordedChannels();
    if (channels.size() != Channels.size())
        return false;
    for (LUGroupChannel *channel : channels) {
        const QList<LocalRecordFileEntry> files =
            LUTreeModel::instance()->filesOfChannel(channel->ID);
        if (files.size() < n)
            return false;
        qint64 firstUs = 0;
        qint64 lastUs = 0;
        if (!LULocalRecordFileInfosMng::spanOfFile(files.last().filePath, &firstUs, &lastUs) ||
            lastUs - firstUs < 1200000)
            return false;
    }
    return true;
}

void reportTree()
{
    for (LUGroup *root : LUTreeModel::instance()->roots()) {
        for (LUGroupDevice *device : root->groupDevices()) {
            for (LUGroupChannel *channel : device->channels()) {
                const QList<LocalRecordFileEntry> files =
                    LUTreeModel::instance()->filesOfChannel(channel->ID);
                report(QStringLiteral("tree=%1/%2/%3 files=%4")
                           .arg(root->Name, device->Name, channel->Name)
                           .arg(files.size()));
                for (const LocalRecordFileEntry &file : files)
                    report(QStringLiteral("file=%1").arg(file.filePath));
            }
        }
    }
}

qint64 playedUs(const Widget_local_Playback_Video *w)
{
    return w->session() ? DevGetCurPlayedTime(w->session(), w->playHandle(), 256, 0) : 0;
}

// One step of the scenario at a time, each waiting for its state.
class Scenario : public QObject
{
public:
    explicit Scenario(bool record) : m_record(record)
    {
        m_steps = record ? QList<std::function<bool()>>{[this] { return start(); },
                                                       [] { return switchWhenReady(1); },
                                                       [] { return switchWhenReady(2); },
                                                       [] { return filesReady(3); },
                                                       [this] { return play(); },
                                                       [this] { return watchPlaying(); },
                                                       [this] { return search(); }}
                         : QList<std::function<bool()>>{[] { return mainWindow() != nullptr; }};
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Scenario::next);
        timer->start(100);
        m_since.start();
    }

private:
    void next()
    {
        if (QThread::currentThread()->loopLevel() != 1)
            return;
        if (m_since.elapsed() > ClientHangMs) {
            report(QStringLiteral("timeout=%1").arg(m_done));
            finish();
            return;
        }
        if (m_done < m_steps.size() && m_steps[m_done]())
            ++m_done;
        if (m_done == m_steps.size()) {
            if (!m_record) {
                report(QStringLiteral("restarted"));
                reportTree();
            }
            finish();
        }
    }

    void finish()
    {
        m_steps.clear();
        m_done = 0;
        // The window may be hidden by then (the stepped clock can lock the
        // client): it is closed whatever it shows.
        Window_Main *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!w)
                w = qobject_cast<Window_Main *>(top);
        }
        if (w) {
            w->setConfirmClose(false);
            w->close();
        } else {
            QCoreApplication::exit(3);
        }
    }

    // "Start Record" for the ticked rows.
    bool start()
    {
        if (!mainWindow())
            return false;
        report(QStringLiteral("started=%1").arg(
            LULocalRecordRunningInfoModel::instance()->startCheckedRecords() ? 1 : 0));
        return true;
    }

    static bool switchWhenReady(int files)
    {
        if (!filesReady(files))
            return false;
        clock().step(SwitchMinutes * 60 + 1);
        return true;
    }

    bool play()
    {
        reportTree();
        QMetaObject::invokeMethod(mainWindow(), "localplayBackResponse");
        m_page = mainWindow()->findChild<widget_local_playback *>();
        if (!m_page)
            m_page = qobject_cast<widget_local_playback *>(
                [] {
                    for (QWidget *w : QApplication::allWidgets())
                        if (qobject_cast<widget_local_playback *>(w))
                            return w;
                    return static_cast<QWidget *>(nullptr);
                }());
        if (!m_page) {
            report(QStringLiteral("page=none"));
            return true;
        }
        m_page->calendar()->setSelectedDate(QDate::currentDate());
        LUTreeModel *tree = LUTreeModel::instance();
        for (LUGroupChannel *channel : recordedChannels())
            tree->setData(tree->channelIndex(channel), Qt::Checked, LUTreeModel::CheckRole);
        m_page->searchRecFilesByDay();
        m_page->syncBox()->setChecked(true);
        m_page->play();
        return true;
    }

    bool watchPlaying()
    {
        if (!m_page)
            return true;
        const QVector<Widget_local_Playback_Video *> windows = m_page->windows().mid(0, 3);
        if (m_startUs.isEmpty()) {
            for (Widget_local_Playback_Video *w : windows) {
                if (playedUs(w) == 0)
                    return false;
            }
            for (Widget_local_Playback_Video *w : windows) {
                m_startUs << playedUs(w);
                m_pictures << w->grab().toImage();
            }
            return false;
        }
        if (m_markUs == 0) {
            for (int i = 0; i < windows.size(); ++i) {
                if (playedUs(windows[i]) < m_startUs[i] + 1000000)
                    return false;
            }
            // Pictures moving: each window shows another picture than at
            // the start, once it got to paint it.
            int changed = 0;
            for (int i = 0; i < windows.size(); ++i)
                changed += windows[i]->grab().toImage() != m_pictures[i] ? 1 : 0;
            if (changed < windows.size())
                return false;
            // In step: each window's time is that of the last picture it
            // took, which the master's clock had reached; read before the
            // clock, none is ahead of it.
            int ahead = 0;
            for (Widget_local_Playback_Video *w : windows) {
                const qint64 shown = playedUs(w);
                ahead += shown > masterUs(windows) ? 1 : 0;
            }
            m_markUs = masterUs(windows);
            report(QStringLiteral("played=%1 changed=%2 ahead=%3")
                       .arg(windows.size())
                       .arg(changed)
                       .arg(ahead));
            return false;
        }
        // And each comes up to a time the clock showed, however slowly a
        // loaded machine decodes: its last picture at most one frame (40 ms
        // of the records' own times) before it.
        for (Widget_local_Playback_Video *w : windows) {
            if (playedUs(w) < m_markUs - 40000)
                return false;
        }
        report(QStringLiteral("caughtUp=%1").arg(windows.size()));
        return true;
    }

    // The time of the page's master clock, read through a window's player
    // library; 0 without a master.
    qint64 masterUs(const QVector<Widget_local_Playback_Video *> &windows) const
    {
        const PlayHandle *master = m_page->syncMaster();
        return master && windows.first()->session()
                   ? DevGetCurPlayedTime(windows.first()->session(), master->playerInstance, 256,
                                         0)
                   : 0;
    }

    bool search()
    {
        VideoSearchWidget videos;
        LUGroupsModel *groups = Service::getGroupsModel();
        const QModelIndex device =
            GroupsFixture::indexOf({QStringLiteral("G"), QStringLiteral("DVR")});
        videos.doTreeItemClicked(device);
        videos.searchFiles();
        int scheduled = 0;
        for (const QString &path : videos.view()->files()) {
            FileSearch::NameFields fields;
            if (FileSearch::parseName(QFileInfo(path).fileName(), &fields) && fields.scheduled)
                ++scheduled;
        }
        QStringList kept;
        auto *node = static_cast<LUGroupDevice *>(groups->itemFromIndex(device));
        FileSearch::searchFilesByKind(kept, node, nullptr, FileSearch::ScheduledRecord & ~1,
                                      LUSavePathList::instance()->savePathInfos().isEmpty()
                                          ? QStringList()
                                          : QStringList{LUSavePathList::instance()
                                                            ->savePathInfos()
                                                            .first()
                                                            .path},
                                      videos.startEdit()->dateTime(), videos.endEdit()->dateTime(),
                                      {QStringLiteral("*.rf")});
        report(QStringLiteral("found=%1 kind=%2").arg(scheduled).arg(kept.size()));
        return true;
    }

    const bool m_record;
    QList<std::function<bool()>> m_steps;
    int m_done = 0;
    QElapsedTimer m_since;
    widget_local_playback *m_page = nullptr;
    QList<qint64> m_startUs;
    qint64 m_markUs = 0;
    QList<QImage> m_pictures;
};

int answerDialog(Dialog_Base *dialog)
{
    // The first-run wizard of the super user's first login: not now.
    return dialog->result();
}

void startScenario()
{
    new Scenario(qEnvironmentVariable(StepVariable) == QLatin1String("record"));
}

int runClientSide(char *program)
{
    LUClock::setInstance(&clock());
    Dialog_Base::setExecHook(answerDialog);
    qAddPreRoutine(startScenario);
    char *argv[] = {program, nullptr};
    const int rc = runClient(1, argv);
    report(QStringLiteral("exit=%1").arg(rc));
    return rc;
}

// --- the test side ---------------------------------------------------------

struct Run
{
    int exitCode = -1;
    QStringList lines;
    QString errors;

    QStringList valuesOf(const QString &key) const
    {
        QStringList values;
        for (const QString &line : lines) {
            if (line.startsWith(key + QLatin1Char('=')))
                values << line.mid(key.size() + 1);
        }
        return values;
    }
};

} // namespace

class TstComposedRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsAndPlaysThroughTheClient();

private:
    Run runClientChild(const QString &step);
    QString recordRoot() const { return m_records.path() + QStringLiteral("/localRecordFile/"); }

    DevsimFixture m_devsim;
    QTemporaryDir m_records;
};

void TstComposedRecording::initTestCase()
{
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", Password}}};
    QVERIFY2(m_devsim.start(QJsonObject{
                 {"devices", QJsonArray{DevsimFixture::device(
                                 "dvr", "dvr", {}, {}, {{"users", users}, {"channels", 4}})}}}),
             qPrintable(m_devsim.error()));

    // The files the child's runClient() uses: named after this program.
    initApplicationValues(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    const QString failure = installClientFiles();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    GroupsFixture::setUp();

    QSettings *settings = appSettings();
    settings->setValue(QStringLiteral("function-customize/auto_create_super"), true);
    settings->setValue(PasswordHash::iterationsKey(), 1000);
    settings->setValue(QStringLiteral("device/reconnectMs"), 100);
    settings->setValue(QStringLiteral("device/connectTimeoutMs"), 3000);
    settings->setValue(QStringLiteral("device/searchPort"), m_devsim.searchPort());
    settings->setValue(QStringLiteral("localRecord/reserveMB"), 0);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/Filepath"), recordRoot());
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/flag"), 1);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 1);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/curSavePathInfoIndex"), 0);
    settings->sync();

    // The Demo DVR's first three channels on a strategy "every day 0-24",
    // their rows ticked, not started.
    const qint64 device =
        GroupsFixture::insert(QStringLiteral("INSERT INTO TDevice(Name, Address, DeviceID, IDType, "
                                             "Port, User, Password, ChannelNum, IsVirtualDevice, "
                                             "FactoryType) VALUES('DVR', '127.0.0.1', '', 0, ?, "
                                             "'admin', ?, 4, 0, 0)"),
                              {m_devsim.port(QStringLiteral("dvr")), Password});
    const qint64 group = GroupsFixture::addGroup(QStringLiteral("G"), 0);
    const qint64 node = GroupsFixture::addGroupDevice(group, device, QStringLiteral("DVR"), 0);
    const qint64 strategy = GroupsFixture::insert(
        QStringLiteral("INSERT INTO TLocalRecordStrategy(Name, LocalRecordStreamType, "
                       "SwitchFileTime) VALUES('every day', 0, ?)"),
        {SwitchMinutes});
    GroupsFixture::insert(QStringLiteral("INSERT INTO TLocalRecordStrategyTime(weekDay, "
                                         "NomalRecord, MotionRecord, AlarmRecord, StrategyID) "
                                         "VALUES(0, ?, '0', '0', ?)"),
                          {QString::number((quint64(1) << 48) - 1), strategy});
    for (int no = 0; no < Channels.size(); ++no) {
        const qint64 channel = GroupsFixture::addChannel(node, Channels[no], no, no);
        GroupsFixture::insert(QStringLiteral("INSERT INTO TLocalRecordSchedule(ChannelID, "
                                             "StrategyID, IsChecked, IsStart) VALUES(?, ?, 1, 0)"),
                              {channel, strategy});
    }
}

Run TstComposedRecording::runClientChild(const QString &step)
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(StepVariable), step);
    client.setProcessEnvironment(env);
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client")});
    Run run;
    // The client ends itself at its own hang guard; this one is for a
    // client that cannot even do that.
    if (!client.waitForFinished(ClientHangMs + ChildHangMs)) {
        client.kill();
        client.waitForFinished();
    }
    run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -2;
    for (const QByteArray &line : client.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            run.lines << QString::fromUtf8(line);
    }
    run.errors = QString::fromUtf8(client.readAllStandardError().right(3000));
    return run;
}

void TstComposedRecording::recordsAndPlaysThroughTheClient()
{
    const Run first = runClientChild(QStringLiteral("record"));
    QVERIFY2(first.valuesOf(QStringLiteral("timeout")).isEmpty(),
             qPrintable(first.lines.join('\n') + '\n' + first.errors));
    QCOMPARE(first.valuesOf(QStringLiteral("started")), QStringList{QStringLiteral("1")});
    if (first.valuesOf(QStringLiteral("exit")) != QStringList{QStringLiteral("0")})
        qWarning().noquote() << first.lines.join('\n') << '\n' << first.errors;
    QCOMPARE(first.valuesOf(QStringLiteral("exit")), QStringList{QStringLiteral("0")});

    // Three channels, each with the file it began and the two it switched
    // to, all in today's folder of the configured root.
    // (The tree lists a device's channels in the order their first files
    // came.)
    QStringList tree = first.valuesOf(QStringLiteral("tree"));
    tree.sort();
    QCOMPARE(tree.size(), 3);
    for (int i = 0; i < Channels.size(); ++i) {
        QVERIFY2(tree[i].startsWith(QStringLiteral("G/DVR/%1 files=").arg(Channels[i])),
                 qPrintable(tree[i]));
        QVERIFY2(tree[i].section(QLatin1Char('='), 1).toInt() >= 3, qPrintable(tree[i]));
    }
    const QStringList files = first.valuesOf(QStringLiteral("file"));
    QVERIFY(files.size() >= 9);
    const QString today = recordRoot() + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    for (const QString &file : files)
        QVERIFY2(QFileInfo(file).absolutePath() == today, qPrintable(file));

    // Played in step on the master's clock, pictures moving.
    QCOMPARE(first.valuesOf(QStringLiteral("played")),
             QStringList{QStringLiteral("3 changed=3 ahead=0")});
    QCOMPARE(first.valuesOf(QStringLiteral("caughtUp")), QStringList{QStringLiteral("3")});

    // File management finds every one of them, also by their kind.
    const QStringList found = first.valuesOf(QStringLiteral("found"));
    QCOMPARE(found.size(), 1);
    const int inSearch = found.first().section(QLatin1Char(' '), 0, 0).toInt();
    const int byKind = found.first().section(QLatin1Char('='), 1).toInt();
    QVERIFY2(inSearch >= files.size() && byKind >= files.size(), qPrintable(found.first()));

    // A restart shows the same files, from the index. (The user is
    // remembered, so that the restart skips the login dialog.)
    appSettings()->setValue(QStringLiteral("autoLogin/username"), QStringLiteral("admin"));
    appSettings()->sync();
    const Run second = runClientChild(QStringLiteral("restart"));
    QCOMPARE(second.valuesOf(QStringLiteral("exit")), QStringList{QStringLiteral("0")});
    const QStringList again = second.valuesOf(QStringLiteral("file"));
    for (const QString &file : files)
        QVERIFY2(again.contains(file), qPrintable(file + '\n' + second.lines.join('\n')));
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--client") == 0)
        return runClientSide(argv[0]);
    TestHome testHome;
    QApplication app(argc, argv);
    TstComposedRecording tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_composedrecording.moc"
