#include "window_main.h"

#include "pagefactory.h"
#include "tabbar.h"
#include "widget_controlpanel.h"
#include "widget_tabwidget.h"

#include "alarm/model_alarms.h"
#include "core/languagetable.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lulogwriter.h"
#include "data/luusersmodel.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "localplayback/widget_menu_openpicture.h"
#include "localplayback/widget_menu_openvideo.h"
#include "localrecord/lulocaldiskinfo.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lulocalrecordrunninginfomodel.h"
#include "widgets/dialog_base.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QMetaMethod>
#include <QThread>

namespace {

QPointer<Dialog_Base> &localPlayerSlot()
{
    static QPointer<Dialog_Base> dialog;
    return dialog;
}

bool hasSlot(const QObject *object, const char *signature)
{
    return object->metaObject()->indexOfMethod(signature) >= 0;
}

// The close question: the first rule that matches.
int closeQuestion(bool liveView, bool playback, bool localPlayback)
{
    if (liveView && playback)
        return 1300;
    if (liveView)
        return 1298;
    if (playback)
        return 1301;
    if (localPlayback)
        return 1302;
    return 1304;
}

} // namespace

Window_Main::Window_Main(QWidget *parent) : Window_Base(parent)
{
    startWorkers();
    initMainWidgets();
    restoreStatus();
    connectSignals();
    if (!Window_Base::mainWindow())
        Window_Base::setMainWindow(this);
}

Window_Main::~Window_Main()
{
    // Secondary windows have no parent; they and their pages end with the
    // main window that lists the pages.
    QList<QWidget *> secondary;
    for (QWidget *page : pageList()) {
        QWidget *window = page->window();
        if (window != this && !secondary.contains(window))
            secondary << window;
    }
    qDeleteAll(secondary);
    // A window destroyed without a close (tests, a failed start) leaves no
    // thread behind either.
    stopWorkers();
    stopAppUpdate();
}

Dialog_Base *Window_Main::localPlayerDialog()
{
    return localPlayerSlot();
}

// --- Workers ----------------------------------------------------------------

void Window_Main::startWorkers()
{
    m_picture = new Widget_Menu_OpenPicture;
    m_pictureDialog = new Dialog_Base(m_picture, languageText(1317));
    m_pictureDialog->setFixedSize(800, 600);
    m_pictureDialog->hide();
    // One player for the whole run, whichever main window asks for it.
    if (!localPlayerSlot()) {
        auto *player = new Widget_Menu_OpenVideo;
        localPlayerSlot() = new Dialog_Base(player, languageText(1318));
        connect(localPlayerSlot(), &Dialog_Base::sendCloseReq, player,
                &Widget_Menu_OpenVideo::closeRsp);
    }

    // The log writer manages its own thread; the window waits for its last
    // write at close like for the other workers.
    LULogWriter::startThread();
    LULogWriter *writer = LULogWriter::instance();
    connect(this, &Window_Main::quitSig, writer, &LULogWriter::wmQuit,
            Qt::BlockingQueuedConnection);

    LULocalDiskInfo *disks = LULocalDiskInfo::instance();
    connect(disks, &LULocalDiskInfo::showMessageRequest, this, &Window_Main::ShowMessage);
    startWorker(disks, QStringLiteral("disk watcher"), "wmQuit()");

    // The record operator runs and ends its own thread: its stop closes
    // every record file and index entry first.
    LULocalRecordOperator *records = LULocalRecordOperator::instance();
    if (hasSlot(records, "addLocalRecordSavepath()"))
        connect(records, SIGNAL(addLocalRecordSavepath()), this, SLOT(addLocalRecordSavepathRes()));
    // The running info hears every report from the first tick on, not
    // only once its page is opened.
    LULocalRecordRunningInfoModel::instance();
    m_recordThread = records->startWorker();
}

// The worker runs its doWork() when its thread starts and its quit slot
// when quitSig() is emitted, waited for by the GUI thread. When its thread
// has ended the worker comes back to the GUI thread, so the next start (or
// a call after the close) finds it where it can be moved again.
void Window_Main::startWorker(QObject *worker, const QString &name, const char *quitSlot)
{
    auto *thread = new QThread;
    thread->setObjectName(name);
    if (hasSlot(worker, "doWork()"))
        connect(thread, &QThread::started, worker, [worker] {
            QMetaObject::invokeMethod(worker, "doWork", Qt::DirectConnection);
        });
    connect(thread, &QThread::finished, worker,
            [worker] {
                // A worker whose quit slot brought it back already is left alone.
                if (worker->thread() == QThread::currentThread())
                    worker->moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::DirectConnection);
    const QByteArray quit = QByteArray(quitSlot).left(QByteArray(quitSlot).indexOf('('));
    if (hasSlot(worker, quitSlot))
        connect(this, &Window_Main::quitSig, worker,
                [worker, quit] { QMetaObject::invokeMethod(worker, quit.constData(),
                                                           Qt::DirectConnection); },
                Qt::BlockingQueuedConnection);
    worker->moveToThread(thread);
    thread->start(QThread::InheritPriority);
    m_workers.append({worker, thread});
}

void Window_Main::stopWorkers()
{
    if (m_workers.isEmpty() && !m_recordThread && !LULogWriter::isThreadRunning())
        return;
    if (m_recordThread) {
        LULocalRecordOperator::instance()->stopWorker();
        m_recordThread = nullptr;
    }
    emit quitSig();
    disconnect(this, &Window_Main::quitSig, nullptr, nullptr);
    for (const Worker &worker : std::as_const(m_workers)) {
        worker.thread->quit();
        worker.thread->wait();
        delete worker.thread;
    }
    m_workers.clear();
    LULogWriter::stopThread();
}

QList<QThread *> Window_Main::workerThreads() const
{
    QList<QThread *> threads;
    for (const Worker &worker : m_workers)
        threads << worker.thread;
    if (m_recordThread)
        threads << m_recordThread;
    return threads;
}

// --- Widgets ----------------------------------------------------------------

void Window_Main::initMainWidgets()
{
    createMenuBar();
    auto *panel = new Widget_ControlPanel(this);
    panel->setObjectName(PageName::ControlPanel);
    for (int t = 0; t < Widget_ControlPanel::TileCount; ++t) {
        const auto tile = Widget_ControlPanel::Tile(t);
        if (const std::optional<ViewType> kind = Widget_ControlPanel::pageKind(tile))
            panel->setTileEnabled(tile, PageFactory::isBuilt(*kind));
    }
    panel->describeRights(Service::getCurUserRight());
    if (LUUsersModel *users = Service::getUsersModel())
        connect(users, &LUUsersModel::curUserChangeSingal, panel,
                [panel] { panel->describeRights(Service::getCurUserRight()); });
    m_controlPanel = panel;
    createStatusBar();
}

// --- Pages ------------------------------------------------------------------

bool Window_Main::inPageList(const QWidget *page) const
{
    return page && pageList().contains(const_cast<QWidget *>(page));
}

Window_Base *Window_Main::hostOf(QWidget *page) const
{
    TabPage *tabPage = tabPageOf(page);
    return tabPage ? qobject_cast<Window_Base *>(tabPage->hostWindow()) : nullptr;
}

QWidget *Window_Main::createPage(ViewType kind)
{
    QWidget *page = PageFactory::create(kind, this);
    if (page)
        addToPageList(page);
    return page;
}

void Window_Main::showControlPanel()
{
    addPage(m_controlPanel, PageFactory::icon(ViewType::ControlPanel),
            PageFactory::title(ViewType::ControlPanel));
}

// An open page is found wherever it is and shown by its own window; the
// kind's pointer is trusted only while the page is in the page list.
void Window_Main::openSinglePage(ViewType kind)
{
    QWidget *page = m_kindPages.value(int(kind));
    if (!inPageList(page)) {
        page = createPage(kind);
        if (!page)
            return;
        m_kindPages.insert(int(kind), page);
    }
    if (Window_Base *host = hostOf(page))
        host->addPage(page, PageFactory::icon(kind), PageFactory::title(kind));
}

void Window_Main::mainviewResponse()
{
    QList<QWidget *> liveViews;
    bool inMain = false;
    for (QWidget *page : pageList()) {
        TabPage *tabPage = tabPageOf(page);
        if (!tabPage || tabPage->viewType() != ViewType::MainView)
            continue;
        liveViews << page;
        if (tabPage->hostWindow() == this) {
            addPage(page, PageFactory::icon(ViewType::MainView),
                    PageFactory::title(ViewType::MainView));
            inMain = true;
        }
    }
    if (inMain)
        return;
    if (liveViews.size() < 4) {
        if (QWidget *page = createPage(ViewType::MainView))
            addPage(page, PageFactory::icon(ViewType::MainView),
                    PageFactory::title(ViewType::MainView));
        return;
    }
    if (Window_Base *host = hostOf(liveViews.first()))
        host->addPage(liveViews.first(), PageFactory::icon(ViewType::MainView),
                      PageFactory::title(ViewType::MainView));
}

// Each window may hold its own map page; the main window's is found or made.
void Window_Main::eMapResponse()
{
    for (QWidget *page : pageList()) {
        TabPage *tabPage = tabPageOf(page);
        if (tabPage && tabPage->viewType() == ViewType::EMap && tabPage->hostWindow() == this) {
            addPage(page, PageFactory::icon(ViewType::EMap), PageFactory::title(ViewType::EMap));
            return;
        }
    }
    if (QWidget *page = createPage(ViewType::EMap))
        addPage(page, PageFactory::icon(ViewType::EMap), PageFactory::title(ViewType::EMap));
}

void Window_Main::playbackResponse() { openSinglePage(ViewType::Playback); }
void Window_Main::importResponse() { openSinglePage(ViewType::Import); }
void Window_Main::logResponse() { openSinglePage(ViewType::Log); }
void Window_Main::accountResponse() { openSinglePage(ViewType::Account); }
void Window_Main::deviceResponse() { openSinglePage(ViewType::Device); }
void Window_Main::fileResponse() { openSinglePage(ViewType::File); }
void Window_Main::localplayBackResponse() { openSinglePage(ViewType::LocalPlayback); }
void Window_Main::localRecordSchedule() { openSinglePage(ViewType::LocalRecordSchedule); }
void Window_Main::AlarmConfigResponse() { openSinglePage(ViewType::AlarmConfig); }
void Window_Main::DevInfoResponse() { openSinglePage(ViewType::DeviceInfo); }

// --- Close ------------------------------------------------------------------

void Window_Main::closeResponse()
{
    close();
}

void Window_Main::closeEvent(QCloseEvent *event)
{
    QList<TabPage *> busyLiveViews;
    TabPage *playback = nullptr;
    TabPage *localPlayback = nullptr;
    for (QWidget *page : pageList()) {
        TabPage *tabPage = tabPageOf(page);
        if (!tabPage)
            continue;
        switch (tabPage->viewType()) {
        case ViewType::MainView:
            if (tabPage->isBusy())
                busyLiveViews << tabPage;
            break;
        case ViewType::Playback:
            playback = tabPage;
            break;
        case ViewType::LocalPlayback:
            localPlayback = tabPage;
            break;
        default:
            break;
        }
        tabPage->closePopups();
    }
    const bool playbackPlays = playback && playback->isBusy();
    const bool localPlays = localPlayback && localPlayback->isBusy();
    if (m_confirmClose &&
        !UserPrompt::ask(closeQuestion(!busyLiveViews.isEmpty(), playbackPlays, localPlays))) {
        event->ignore();
        return;
    }

    // The client ends: no live window shows a picture from here on, and the
    // live players' threads end together now, so each player stopped below
    // finds its thread ended or idle.
    const LivePicturesHeld picturesHeld;
    DevEndLivePreviews();
    saveStatus();
    for (TabPage *liveView : std::as_const(busyLiveViews))
        liveView->stop();
    if (playback && playback->isBusy())
        playback->stop();
    if (localPlayback && localPlayback->isBusy())
        localPlayback->stop();

    emit recordStop();
    LULocalRecordOperator::instance()->stopAllRecords();
    if (Model_Alarms *alarms = Service::getAlarmsModel())
        alarms->stopAllAlarmProcesses();
    if (LUDevicesModel *devices = Service::getDevicesModel()) {
        const QList<LUDevice *> all = devices->devices();
        for (LUDevice *device : all)
            device->logout(false);
    }
    stopWorkers();
    Window_Base::closeEvent(event);
}
