// A wall that heals itself in the composed client: the Demo NVR dragged
// onto the grid fills sixteen windows; when the recorder reboots they go,
// and play again by themselves once it is back. While every media message
// of the recorder comes torn, its windows keep trying without filling the
// terminal, and play again once its media are sound. When it comes back with a
// new certificate it is refused with a toast that says what to do; trusted
// from its menu or from the toast's link, with both fingerprints shown, it
// keeps its place in its group and its windows play again; while it is
// refused its windows name the certificate and the menu entry that trusts
// it. Deleting and adding it again brings its video back as well. A device
// of either family whose stored password no longer works says so in the
// tree's tip, also once its login is given up, and the windows of one
// given up name the refusal. None of the wall's own reopenings is an entry
// of the operation log; the operator's start and stop are. A device that
// closes every session right behind its login is logged in again until it
// keeps one, with pauses that keep growing and one line to the terminal,
// and its wall plays again then.
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/lulog.h"
#include "data/lulogwriter.h"
#include "device/deviceoptions.h"
#include "device/ludevice.h"
#include "support/ludevicetestaccess.h"
#include "device/qlufactory.h"
#include "dodiv/connection.h"
#include "dodiv/library.h"
#include "dodiv/log.h"
#include "livepreview/previewvideoframe.h"
#include "liveview/luvideoscreen.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "mediaui/certificatetrust.h"
#include "support/stderrcapture.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int PlayTimeoutMs = 30000;
const QString Nvr = QStringLiteral("Demo NVR");

LUDevice *deviceNamed(const QString &name)
{
    for (LUDevice *device : Service::getDevicesModel()->devices())
        if (device->Name == name)
            return device;
    return nullptr;
}

QString labelText(QWidget *content, const QString &name)
{
    auto *label = content->findChild<QLabel *>(name);
    return label ? label->text().remove(QLatin1Char(' ')).remove(QLatin1Char('\n')) : QString();
}

// What the windows of the grid that say something say.
QStringList windowTexts(const LUVideoScreen &screen)
{
    QStringList texts;
    for (const PreviewVideoFrame *frame : screen.frames())
        if (frame && !frame->stateText().isEmpty())
            texts << frame->stateText();
    return texts;
}

// Counts, by window of the grid, the streams the windows lose from now on.
class WindowLosses
{
public:
    explicit WindowLosses(const LUVideoScreen &screen)
    {
        const QVector<PreviewVideoFrame *> &frames = screen.frames();
        for (int n = 0; n < frames.size(); ++n)
            QObject::connect(frames[n], &PreviewVideoFrame::streamLost, &m_counting,
                             [this, n] { ++m_losses[n]; });
    }
    // At least that many windows lost their stream, each at least so often.
    bool everyWindowLost(int windows, int times) const
    {
        if (m_losses.size() < windows)
            return false;
        for (const int lost : m_losses)
            if (lost < times)
                return false;
        return true;
    }

private:
    QHash<int, int> m_losses;
    QObject m_counting;
};

// The operation log's rows that start (or stop) a live view, once what
// the client logged so far is stored.
qint64 liveViewRows(bool start)
{
    QSignalSpy stored(LULogWriter::instance(), &LULogWriter::wrLogComplete);
    logLogQuery();
    // The writer's thread may have told before a wait for its signal began.
    if (!QTest::qWaitFor([&stored] { return !stored.isEmpty(); }, PlayTimeoutMs)) {
        qWarning("the log writer stored nothing");
        return -1;
    }
    constexpr int LiveViewType = 3;
    DbConnection db;
    db.query.prepare(
        QStringLiteral("SELECT COUNT(*) FROM TOperationLog WHERE LogType = ? AND Content = ?"));
    db.query.addBindValue(LiveViewType);
    db.query.addBindValue(start ? QStringLiteral("3") : QStringLiteral("4"));
    return db.query.exec() && db.query.next() ? db.query.value(0).toLongLong() : -1;
}

} // namespace

class TestScenarioRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void wallPlaysAgainAfterAReboot();
    void tornMediaAreToldOnceAndTheWallComesBack();
    void closedLoginsArePacedAndTheWallComesBack();
    void tornMediaAddNoOperationRows();
    void refusedPasswordIsNamedOnTheWindows();
    void newCertificateIsTrustedFromTheDeviceMenu();
    void newCertificateIsTrustedFromTheToast();
    void newCertificateIsTrustedByDeletingAndAdding();
    void wrongStoredPasswordIsNamedInTheTip_data();
    void wrongStoredPasswordIsNamedInTheTip();
    void sessionsClosedAtLoginAreRetriedUntilTheyHold_data();
    void sessionsClosedAtLoginAreRetriedUntilTheyHold();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    // The names of the channels the grid shows, once every one of them
    // shows moving pictures.
    QStringList wallPlays();
    // The same once the recorder is online and its fifteen windows are
    // bound; empty when that does not come.
    QStringList playingWallOf(const LUDevice *device);
    // Answers the next trust question with its trust button, keeping the
    // fingerprints it showed.
    void trustNextQuestion(QString *pinned, QString *presented);

    ScenarioClient m_client;
};

void TestScenarioRecovery::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

QStringList TestScenarioRecovery::wallPlays()
{
    QStringList names;
    // Names taken first: the list is the wall's at one moment.
    const QList<PreviewVideoFrame *> frames = ScenarioClient::boundFrames(*livePage()->screen());
    for (PreviewVideoFrame *frame : frames)
        names << frame->channel()->Name;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (!ScenarioClient::pictureMoves(frames[i], PlayTimeoutMs)) {
            qWarning("the window of %s shows no moving picture", qPrintable(names[i]));
            return {};
        }
    }
    return names;
}

QStringList TestScenarioRecovery::playingWallOf(const LUDevice *device)
{
    const bool bound = QTest::qWaitFor(
        [&] {
            return device->getLoginState() == LUDevice::Online
                   && ScenarioClient::boundFrames(*livePage()->screen()).size() == 15;
        },
        3 * PlayTimeoutMs);
    return bound ? wallPlays() : QStringList();
}

void TestScenarioRecovery::wallPlaysAgainAfterAReboot()
{
    Widget_MainView *page = livePage();
    // The channels come online with the login and the fleet's offline one
    // goes offline with the device's first state report: dragged before
    // it, the recorder would fill all sixteen windows.
    QTRY_VERIFY_WITH_TIMEOUT(ScenarioClient::channelOnline(page, {"Demo", Nvr, "Channel 1"}) &&
                                 !ScenarioClient::channelOnline(page, {"Demo", Nvr, "Channel 16"}),
                             PlayTimeoutMs);
    ScenarioClient::dragRow(page->tree(), ScenarioClient::rowAt(page->tree(), {"Demo", Nvr}),
                            page->screen());
    // Sixteen windows, one channel of them offline in the demo fleet.
    QTRY_COMPARE_WITH_TIMEOUT(ScenarioClient::boundFrames(*page->screen()).size(), 15,
                              PlayTimeoutMs);
    const QStringList before = wallPlays();
    QCOMPARE(before.size(), 15);

    // Powered off until the wall has let it go, then on again: a reboot of
    // a few seconds could be over before a loaded client noticed it.
    QVERIFY(m_client.fleet().ok({{"cmd", "stop"}, {"device", Nvr}}));
    // No window keeps a picture of the recorder while it is away.
    QTRY_VERIFY_WITH_TIMEOUT(page->screen()->isAllFree(), PlayTimeoutMs);
    const QJsonObject started = m_client.fleet().command({{"cmd", "start"}, {"device", Nvr}});
    QVERIFY2(started.value("ok").toBool(), qPrintable(started.value("error").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(ScenarioClient::boundFrames(*page->screen()).size(), 15,
                              2 * PlayTimeoutMs);
    QCOMPARE(wallPlays(), before);
}

// A recorder whose every media message comes torn (as behind a proxy that
// rewrites them) breaks each stream as soon as it opens. The windows keep
// trying, less and less often, and the terminal hears of each stream once,
// not at each attempt; once the media are sound the wall plays again.
void TestScenarioRecovery::tornMediaAreToldOnceAndTheWallComesBack()
{
    Widget_MainView *page = livePage();
    LUDevice *device = deviceNamed(Nvr);
    QVERIFY(device);
    const QStringList before = playingWallOf(device);
    QCOMPARE(before.size(), 15);
    const WindowLosses losses(*page->screen());

    StderrCapture terminal(StderrCapture::WithWarnings);
    QVERIFY(m_client.fleet().ok(
        {{"cmd", "mediaFault"}, {"device", Nvr}, {"kind", "live"}, {"malformed", true}}));
    // Each window opened its stream again and saw it break, three times.
    QTRY_VERIFY_WITH_TIMEOUT(losses.everyWindowLost(15, 3), 4 * PlayTimeoutMs);
    // A line for a window's stream the first time it broke, none for the
    // times after: at most one a stream, where each broke three times. A
    // starved machine may add a line or two of the recorder's connection.
    const QStringList told = terminal.lines();
    const QStringList torn = told.filter(QStringLiteral("malformed media message"));
    QVERIFY2(!torn.isEmpty() && torn.size() <= 15, qPrintable(told.join('\n')));
    QCOMPARE(QSet<QString>(torn.cbegin(), torn.cend()).size(), torn.size());
    QVERIFY2(told.size() <= 2 * 15, qPrintable(told.join('\n')));

    QVERIFY(m_client.fleet().ok({{"cmd", "mediaClear"}, {"device", Nvr}}));
    QCOMPARE(playingWallOf(device), before);
    // And one more a stream when it works again.
    const QStringList all = terminal.lines();
    QVERIFY2(all.size() <= 3 * 15, qPrintable(all.join('\n')));
}

// Fifteen windows of the recorder through torn media, until each has
// lost its stream and opened it again at least twice: the wall's own
// reopenings write no row of the operation log. A channel the operator
// opens and closes writes its start and its stop.
void TestScenarioRecovery::tornMediaAddNoOperationRows()
{
    Widget_MainView *page = livePage();
    LUDevice *device = deviceNamed(Nvr);
    QVERIFY(device);
    const QStringList before = playingWallOf(device);
    QCOMPARE(before.size(), 15);
    const qint64 started = liveViewRows(true);
    const qint64 stopped = liveViewRows(false);
    QVERIFY(started >= 0 && stopped >= 0);
    const WindowLosses losses(*page->screen());

    QVERIFY(m_client.fleet().ok(
        {{"cmd", "mediaFault"}, {"device", Nvr}, {"kind", "live"}, {"malformed", true}}));
    // Lost three times: opened again after each of the first two.
    QTRY_VERIFY_WITH_TIMEOUT(losses.everyWindowLost(15, 3), 4 * PlayTimeoutMs);
    QVERIFY(m_client.fleet().ok({{"cmd", "mediaClear"}, {"device", Nvr}}));
    QCOMPARE(playingWallOf(device), before);
    QCOMPARE(liveViewRows(true), started);
    QCOMPARE(liveViewRows(false), stopped);

    // The operator's own: a channel of another device double-clicked into
    // the free window, then closed from the window's menu.
    QTRY_VERIFY_WITH_TIMEOUT(ScenarioClient::channelOnline(page, {"Demo", "Demo DVR", "Channel 1"}),
                             PlayTimeoutMs);
    page->screen()->setSelectedVideo(nullptr);
    QVERIFY(ScenarioClient::doubleClickRow(page->tree(), {"Demo", "Demo DVR", "Channel 1"}));
    const auto dvrWindow = [page]() -> PreviewVideoFrame * {
        for (PreviewVideoFrame *frame : ScenarioClient::boundFrames(*page->screen()))
            if (frame->channel()->groupDevice()->Name == QLatin1String("Demo DVR"))
                return frame;
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(dvrWindow(), PlayTimeoutMs);
    PreviewVideoFrame *opened = dvrWindow();
    QCOMPARE(liveViewRows(true), started + 1);
    page->screen()->setSelectedVideo(opened);
    page->screen()->stopCurPreview();
    QVERIFY(!opened->channel());
    QCOMPARE(liveViewRows(false), stopped + 1);
    QCOMPARE(liveViewRows(true), started + 1);
}

// The recorder's password changes on the device and its login is given
// up: the device answers and nothing reconnects, so its windows name the
// refusal as its tip does, and a double click on one of its channels says
// the same. With the password back and a new login the wall plays again.
void TestScenarioRecovery::refusedPasswordIsNamedOnTheWindows()
{
    Widget_MainView *page = livePage();
    LUDevice *device = deviceNamed(Nvr);
    QVERIFY(device);
    const QStringList before = playingWallOf(device);
    QCOMPARE(before.size(), 15);

    QVERIFY(m_client.fleet().ok(
        {{"cmd", "password"}, {"device", Nvr}, {"user", "admin"}, {"password", "chang3d"}}));
    const QJsonObject back{{"cmd", "password"},
                           {"device", Nvr},
                           {"user", "admin"},
                           {"password", ScenarioClient::DevicePassword}};
    auto restore = qScopeGuard([this, back] { m_client.fleet().ok(back); });
    QVERIFY(m_client.fleet().ok({{"cmd", "drop"}, {"device", Nvr}}));
    QTRY_VERIFY_WITH_TIMEOUT(!device->getSession(), 2 * PlayTimeoutMs);
    const QString tip =
        ScenarioClient::rowAt(page->tree(), {"Demo", Nvr}).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("wrong user name or password")), qPrintable(tip));
    const auto windowsNameIt = [&] {
        const QStringList texts = windowTexts(*page->screen());
        return texts.size() == 15 && texts.count(tip) == 15;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(windowsNameIt(), qPrintable(windowTexts(*page->screen()).join(u'|')),
                              PlayTimeoutMs);

    testsupport::closeToasts();
    QVERIFY(ScenarioClient::doubleClickRow(page->tree(), {"Demo", Nvr, "Channel 1"}));
    QTRY_VERIFY2(testsupport::toasts().contains(tip), qPrintable(testsupport::toasts().join(u'|')));
    QVERIFY(!testsupport::toasts().contains(languageText(578)));

    restore.dismiss();
    QVERIFY(m_client.fleet().ok(back));
    device->login();
    QCOMPARE(playingWallOf(device), before);
}

// A recorder that closes each session right behind its login reply (a
// full device, a proxy whose far side is down) is logged in to less and
// less often, and the terminal hears of it once, not at each attempt;
// once it keeps its sessions again its wall plays again by itself.
void TestScenarioRecovery::closedLoginsArePacedAndTheWallComesBack()
{
    LUDevice *device = deviceNamed(Nvr);
    QVERIFY(device);
    const QStringList before = playingWallOf(device);
    QCOMPARE(before.size(), 15);
    const auto fault = [&](bool on) {
        return m_client.fleet().ok({{"cmd", "closeAfterLogin"}, {"device", Nvr}, {"on", on}});
    };
    const auto logins = [&] {
        return qint64(m_client.fleet()
                          .command({{"cmd", "closeAfterLogin"}, {"device", Nvr}})["logins"]
                          .toDouble(-1));
    };
    // The library's login of the recorder: its attempts since its pauses
    // last started again.
    QVERIFY(device->getSession());
    const auto connection =
        dodiv::Library::instance().find(DODivHandle(device->getSession()->mLoginHandle));
    QVERIFY(connection);
    // A session that held, for the library and for the client (which
    // counts from its handling of the login, and an earlier function may
    // have left the recorder closing its logins): what comes next is a
    // change of state.
    QTRY_COMPARE_WITH_TIMEOUT(connection->pacedAttempts(), 0, PlayTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(LUDeviceTestAccess::sessionHeld(*device), PlayTimeoutMs);

    StderrCapture terminal(StderrCapture::WithWarnings);
    const qint64 first = logins();
    QVERIFY(fault(true));
    const auto clear = qScopeGuard([&] { fault(false); });
    QVERIFY(m_client.fleet().ok({{"cmd", "drop"}, {"device", Nvr}}));
    // The windows have let the recorder go (their streams' lines are
    // written by then), the third login came, and the client has handled
    // a login of the fault (a starved client lags the library by several).
    const QString closedText = languageText(95071);
    QTRY_VERIFY_WITH_TIMEOUT(device->getLoginState() != LUDevice::Online &&
                                 livePage()->screen()->isAllFree() && logins() >= first + 3 &&
                                 device->lastError == closedText,
                             PlayTimeoutMs);
    const QStringList third = terminal.lines();
    // Said once by the library and once by the client.
    QVERIFY2(third.filter(QStringLiteral("of its login; reconnecting")).size() == 1 &&
                 third.filter(Nvr).size() == 1,
             qPrintable(third.join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(logins() >= first + 6, 2 * PlayTimeoutMs);
    // No loss started the pauses again: each one added to the next.
    QVERIFY2(connection->pacedAttempts() >= 6,
             qPrintable(QString::number(connection->pacedAttempts())));
    // The logins after the third told the terminal nothing new.
    const QStringList added = terminal.lines().mid(third.size());
    QVERIFY2(added.isEmpty(), qPrintable(added.join('\n')));

    QVERIFY(fault(false));
    QCOMPARE(playingWallOf(device), before);
}

void TestScenarioRecovery::newCertificateIsTrustedFromTheDeviceMenu()
{
    Widget_MainView *page = livePage();
    LUDevice *device = deviceNamed(Nvr);
    QVERIFY(device);
    const QStringList before = playingWallOf(device);
    QCOMPARE(before.size(), 15);
    const QModelIndex row = ScenarioClient::rowAt(page->tree(), {"Demo", Nvr});
    QVERIFY(row.isValid());
    const QString pinned =
        QString::fromLatin1(DevsimFixture::fingerprintAt(device->Port).toHex());
    QVERIFY(!pinned.isEmpty());
    testsupport::closeToasts();

    QVERIFY(m_client.fleet().ok({{"cmd", "recertify"}, {"device", Nvr}}));
    QVERIFY(m_client.fleet().ok({{"cmd", "drop"}, {"device", Nvr}}));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::toasts().contains(Nvr + languageText(443)),
                             PlayTimeoutMs);
    QVERIFY(device->getLoginState() != LUDevice::Online);
    const QString presented =
        QString::fromLatin1(DevsimFixture::fingerprintAt(device->Port).toHex());
    QVERIFY(!presented.isEmpty() && presented != pinned);

    // The device's menu offers the trust, and the question shows what was
    // trusted so far beside what the device shows now.
    page->tree()->setCurrentIndex(row);
    QVERIFY(page->tree()->menuFor(row));
    QAction *trust = page->tree()->entry(MainViewTree::TrustCertificate);
    QVERIFY(trust->isVisible());
    // Meanwhile every window of the recorder says why it waits and names
    // that entry, as the library's line on stderr does.
    QCOMPARE(trust->text(), QString::fromLatin1(dodiv::TrustActionName));
    const auto windowsNameIt = [page, trust] {
        const QStringList texts = windowTexts(*page->screen());
        if (texts.size() != 15)
            return false;
        for (const QString &text : texts)
            if (!text.contains(QStringLiteral("certificate changed")) ||
                !text.contains(trust->text()))
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(windowsNameIt(), PlayTimeoutMs);
    QString shownPinned, shownPresented;
    trustNextQuestion(&shownPinned, &shownPresented);
    trust->trigger();
    QCOMPARE(shownPinned, pinned);
    QCOMPARE(shownPresented, presented);

    // The same device, in its group, logs in and its windows play again.
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), PlayTimeoutMs);
    QCOMPARE(deviceNamed(Nvr), device);
    QCOMPARE(ScenarioClient::rowAt(page->tree(), {"Demo", Nvr}), row);
    QTRY_COMPARE_WITH_TIMEOUT(ScenarioClient::boundFrames(*page->screen()).size(), 15,
                              2 * PlayTimeoutMs);
    QCOMPARE(wallPlays(), before);
    page->tree()->setCurrentIndex(row);
    QVERIFY(page->tree()->menuFor(row));
    QVERIFY(!trust->isVisible());
}

void TestScenarioRecovery::trustNextQuestion(QString *pinned, QString *presented)
{
    m_client.answerNext(QStringLiteral("CertificateTrustContent"), [=](Dialog_Base *dialog) {
        *pinned = labelText(dialog->contentWidget(), QStringLiteral("pinnedFingerprint"));
        *presented = labelText(dialog->contentWidget(), QStringLiteral("presentedFingerprint"));
        auto *content = qobject_cast<CertificateTrustContent *>(dialog->contentWidget());
        if (!content)
            return int(RESULT_CANCEL);
        content->trustButton()->click();
        return dialog->result();
    });
}

void TestScenarioRecovery::newCertificateIsTrustedFromTheToast()
{
    Widget_MainView *page = livePage();
    LUDevice *device = deviceNamed(Nvr);
    QVERIFY(device);
    const QStringList before = playingWallOf(device);
    QCOMPARE(before.size(), 15);
    const QModelIndex row = ScenarioClient::rowAt(page->tree(), {"Demo", Nvr});
    const QString pinned = QString::fromLatin1(DevsimFixture::fingerprintAt(device->Port).toHex());
    testsupport::closeToasts();

    QVERIFY(m_client.fleet().ok({{"cmd", "recertify"}, {"device", Nvr}}));
    QVERIFY(m_client.fleet().ok({{"cmd", "drop"}, {"device", Nvr}}));
    const QString told = Nvr + languageText(443);
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::toasts().contains(told), PlayTimeoutMs);
    const QString presented =
        QString::fromLatin1(DevsimFixture::fingerprintAt(device->Port).toHex());
    QVERIFY(!presented.isEmpty() && presented != pinned);

    // The toast's link asks the question the device's menu asks.
    QString shownPinned, shownPresented;
    trustNextQuestion(&shownPinned, &shownPresented);
    QVERIFY(testsupport::followToastLink(told));
    QCOMPARE(shownPinned, pinned);
    QCOMPARE(shownPresented, presented);
    QVERIFY(!testsupport::toasts().contains(told));

    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), PlayTimeoutMs);
    QCOMPARE(deviceNamed(Nvr), device);
    QCOMPARE(ScenarioClient::rowAt(page->tree(), {"Demo", Nvr}), row);
    QTRY_COMPARE_WITH_TIMEOUT(ScenarioClient::boundFrames(*page->screen()).size(), 15,
                              2 * PlayTimeoutMs);
    QCOMPARE(wallPlays(), before);
}

void TestScenarioRecovery::newCertificateIsTrustedByDeletingAndAdding()
{
    Widget_MainView *page = livePage();
    LUDevice *old = deviceNamed(Nvr);
    QVERIFY(old);
    QTRY_COMPARE_WITH_TIMEOUT(old->getLoginState(), int(LUDevice::Online), PlayTimeoutMs);
    testsupport::closeToasts();

    QVERIFY(m_client.fleet().ok({{"cmd", "recertify"}, {"device", Nvr}}));
    QVERIFY(m_client.fleet().ok({{"cmd", "drop"}, {"device", Nvr}}));
    const QString told = Nvr + languageText(443);
    QVERIFY(told.contains(DeviceOptions::trustActionText()));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::toasts().contains(told), PlayTimeoutMs);
    QVERIFY(old->getLoginState() != LUDevice::Online);
    QTRY_VERIFY(page->screen()->isAllFree());

    // Deleted and added again, as the device page does, then put back in
    // its group: it logs in with its new certificate and plays.
    LUDevice *again = new LUDevice;
    again->Name = old->Name;
    again->Address = old->Address;
    again->Port = old->Port;
    again->User = old->User;
    again->Password = old->Password;
    again->ChannelNum = old->ChannelNum;
    again->FactoryType = old->FactoryType;
    LUDevicesModel *devices = Service::getDevicesModel();
    devices->deleteDevices({devices->index(int(devices->devices().indexOf(old)), 0)});
    QVERIFY(!deviceNamed(Nvr));
    QCOMPARE(devices->addDevice(again), 0);
    QTRY_COMPARE_WITH_TIMEOUT(again->getLoginState(), int(LUDevice::Online), PlayTimeoutMs);
    auto *groups = qobject_cast<LUGroupsModel *>(page->tree()->model());
    QVERIFY(groups);
    LUGroup *demo = nullptr;
    for (LUGroup *group : groups->groups())
        if (group->Name == QLatin1String("Demo"))
            demo = group;
    QVERIFY(demo);
    QCOMPARE(groups->addDeviceToGroup(again, ScenarioClient::rowAt(page->tree(), {"Demo"}), demo),
             1);
    QTRY_VERIFY_WITH_TIMEOUT(ScenarioClient::channelOnline(page, {"Demo", Nvr, "Channel 1"}),
                             PlayTimeoutMs);
    QVERIFY(ScenarioClient::doubleClickRow(page->tree(), {"Demo", Nvr, "Channel 1"}));
    QTRY_VERIFY_WITH_TIMEOUT(
        ScenarioClient::frameShowing(*page->screen(), QStringLiteral("Channel 1")), PlayTimeoutMs);
    QVERIFY(ScenarioClient::pictureMoves(
        ScenarioClient::frameShowing(*page->screen(), QStringLiteral("Channel 1")), PlayTimeoutMs));
}

void TestScenarioRecovery::wrongStoredPasswordIsNamedInTheTip_data()
{
    QTest::addColumn<QString>("name");
    // Retried by its library, then given up.
    QTest::newRow("first family") << QStringLiteral("Demo HVR");
    // Refused once and for good by its library.
    QTest::newRow("second family") << QStringLiteral("Demo NAPI Recorder");
}

void TestScenarioRecovery::wrongStoredPasswordIsNamedInTheTip()
{
    Widget_MainView *page = livePage();
    QFETCH(QString, name);
    LUDevice *device = deviceNamed(name);
    QVERIFY(device);
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), PlayTimeoutMs);
    const QModelIndex row = ScenarioClient::rowAt(page->tree(), {"Demo", name});
    QVERIFY(row.isValid());

    // The device's password changes behind the client's back; its next
    // logins are refused until the library gives them up.
    QVERIFY(m_client.fleet().ok(
        {{"cmd", "password"}, {"device", name}, {"user", "admin"}, {"password", "chang3d"}}));
    const QJsonObject back{{"cmd", "password"},
                           {"device", name},
                           {"user", "admin"},
                           {"password", ScenarioClient::DevicePassword}};
    auto restore = qScopeGuard([this, back] { m_client.fleet().ok(back); });
    QVERIFY(m_client.fleet().ok({{"cmd", "drop"}, {"device", name}}));
    QTRY_VERIFY_WITH_TIMEOUT(!device->getSession(), 2 * PlayTimeoutMs);
    const QString tip = row.data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(name) && tip.contains(QStringLiteral("wrong user name or password")),
             qPrintable(tip));
    QVERIFY2(!tip.contains(QStringLiteral("cannot be reached")), qPrintable(tip));

    // With the password back, a new login brings it online and the tip
    // names the device alone.
    restore.dismiss();
    QVERIFY(m_client.fleet().ok(back));
    device->login();
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), PlayTimeoutMs);
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), name);
}

void TestScenarioRecovery::sessionsClosedAtLoginAreRetriedUntilTheyHold_data()
{
    wrongStoredPasswordIsNamedInTheTip_data(); // a device of each family
}

// A device that closes every session right behind its login reply is
// logged in again and again, never let go of, and is online once it keeps
// its sessions again.
void TestScenarioRecovery::sessionsClosedAtLoginAreRetriedUntilTheyHold()
{
    QFETCH(QString, name);
    LUDevice *device = deviceNamed(name);
    QVERIFY(device);
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), PlayTimeoutMs);
    const QModelIndex row = ScenarioClient::rowAt(livePage()->tree(), {"Demo", name});
    QVERIFY(row.isValid());

    const QJsonObject closing{{"cmd", "closeAfterLogin"}, {"device", name}, {"on", true}};
    const QJsonObject holding{{"cmd", "closeAfterLogin"}, {"device", name}, {"on", false}};
    const auto logins = [this, &name] {
        return m_client.fleet()
            .command({{"cmd", "closeAfterLogin"}, {"device", name}})
            .value(QStringLiteral("logins"))
            .toInt(-1);
    };
    QVERIFY(m_client.fleet().ok(closing));
    auto restore = qScopeGuard([this, holding] { m_client.fleet().ok(holding); });
    const int before = logins();
    QVERIFY(before > 0);
    QVERIFY(m_client.fleet().ok({{"cmd", "drop"}, {"device", name}}));
    QTRY_VERIFY_WITH_TIMEOUT(logins() >= before + 3, 2 * PlayTimeoutMs);
    QVERIFY(device->getSession());
    QVERIFY(device->getLoginState() != LUDevice::Offline);
    // Away, its tip says why.
    QTRY_VERIFY_WITH_TIMEOUT(device->getLoginState() != LUDevice::Online &&
                                 row.data(Qt::ToolTipRole).toString().size() > name.size(),
                             PlayTimeoutMs);

    restore.dismiss();
    QVERIFY(m_client.fleet().ok(holding));
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), 2 * PlayTimeoutMs);
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), name);
}

OCELLUS_SCENARIO_XVFB_MAIN(TestScenarioRecovery)

#include "tst_scenario_recovery.moc"
