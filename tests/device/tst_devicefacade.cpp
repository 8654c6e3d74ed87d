// The facade on its own: what every function returns without a usable
// session, the lazy start of the libraries, the LAN search slots and the
// sessions it makes and deletes.
#include "support/devicefixture.h"

#include "core/settings.h"
#include "device/maker/makerlibrary.h"
#include "device/qluosadapter.h"
#include "support/testhome.h"
#include "testmedia/testmedia.h"

#include "rodede/media.h"

#include <QUdpSocket>
#include <QTest>

#include <cstring>
#include <functional>

namespace {

using Call = std::function<qint64(QLUFactory *)>;

// A login block that the library refuses at once: the session it makes has
// login handle 0.
DevLoginBlockEx refusedLogin(QObject *receiver)
{
    DevLoginBlockEx block;
    // Fields that are not set below must read as zero and not as stack contents.
    std::memset(&block, 0, sizeof block);
    block.basic.address = "";
    block.basic.user = "admin";
    block.basic.password = "";
    // The block just points at the receiver, so the tests keep the receiver alive until the
    // session has been logged out.
    block.basic.receiver = receiver;
    block.basic.userValue = 1;
    return block;
}

// Fails the first starts, then starts the real libraries.
class FailingFirst : public MakerLibraries
{
public:
    // With 2 failures, the first and second start return false and the third reaches the real
    // libraries.
    explicit FailingFirst(int failures) : m_failures(failures) {}
    int starts = 0;
    // The attempt is counted before the comparison, so failed starts count too. The && keeps the
    // real start from running until the failures are used up.
    bool start() override { return ++starts > m_failures && MakerLibraries::start(); }

private:
    int m_failures;
};

} // namespace

// Lets a Call travel through addColumn and QFETCH, which store values as meta types. The macro
// specialises a Qt template and so must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestDeviceFacade : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void failureValues_data();
    void failureValues();
    void startIsTriedAgainAfterAFailure();
    void searchSlots();
    void sessionsOfEachFamily_data();
    void sessionsOfEachFamily();
    void playInstanceSessions();
    void refusedDestroyKeepsTheSession();
    void localFileSessions();

private:
    quint16 m_searchPort = 0;
    // A member and not a local, because the login block of m_noLogin points to it for as long as
    // that session exists.
    EventRecorder m_receiver;
    // Session with login handle 0, made once in initTestCase and shared by the failure rows. Slots
    // run in the order they are declared, so those rows are done before
    // startIsTriedAgainAfterAFailure cleans the libraries up.
    QLUFactory *m_noLogin = nullptr;
};

void TestDeviceFacade::initTestCase()
{
    // Nothing answers LAN searches here: each ends after its listening time.
    QUdpSocket probe;
    // Port 0 lets the system choose a free port. Its number is read, and the socket is closed
    // again.
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    m_searchPort = probe.localPort();
    probe.close();
    const QString error = startDeviceLibraries(m_searchPort);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const DevLoginBlockEx block = refusedLogin(&m_receiver);
    m_noLogin = DevLoginEx(0, &block);
    QVERIFY(m_noLogin);
    // The rows that need a login mean something only if this login was really refused.
    QCOMPARE(m_noLogin->mLoginHandle, DevLibHandle(0));
}

void TestDeviceFacade::cleanupTestCase()
{
    // The session goes before the libraries it was made with.
    DevLogout(m_noLogin);
    DevCleanup();
}

void TestDeviceFacade::failureValues_data()
{
    // A row holds the call itself, the value it must return on failure, and whether it must fail
    // in the same way on a session without a login as on a null one.
    QTest::addColumn<Call>("call");
    QTest::addColumn<qint64>("failure");
    QTest::addColumn<bool>("needsLogin");

    // Records the adapter would read; handles it would free if it were
    // reached (a fault the sanitizer or the allocator reports).
    static PreviewRequest preview{};
    // The records are static because the rows run after this function has returned. Plain locals
    // would be gone by then, and lambdas without captures could not name them.
    static PreviewWindow window{};
    static ParamQueryRequest query{};
    static ParamQueryExRequest queryEx{};
    static ParamTemporaryRequest temporary{};
    static ParamSetRequest set{};
    static ParamSetExRequest setEx{};
    static RemoteTestRequest remote{};
    static UpgradeRequest upgrade{};
    static DownloadRequest download{};
    static DownloadTimeRequest downloadTime{};
    static CaptureRequest capture{};
    static RecordFileRequest recordFile{};
    static LocalRecordRequest localRecord{};
    static RecordQueryRequest recordQuery{};
    static RecordPlayRequest recordPlay{};
    static TalkRequest talk{};
    static LogQueryRequest log{};
    static DevRect rect{};
    static OsdMark osd{};
    static qint32 ptz[3] = {};
    static char buffer[1232];
    static qint64 t1, t2;
    static int w, h, bits;
    // Being a constant passed by value, it can be used in the lambdas below without a capture.
    constexpr PlayerInstance instance = 5;

    // Takes the failure as qint64, so status codes, numbers and null handles can share one column
    // and one comparison.
    const auto row = [](const char *name, Call call, qint64 failure, bool needsLogin) {
        QTest::newRow(name) << call << failure << needsLogin;
    };
    // A void function passes when it returns without reaching the adapter.
    const auto none = [](std::function<void(QLUFactory *)> f) {
        // Holds its own copy of f, since the wrapper is called after this function has ended. The
        // 0 is fixed, so such a row fails by crashing or by a memory report, not by its value.
        return Call([f](QLUFactory *s) {
            f(s);
            return qint64(0);
        });
    };
    // Makes a handle that no player knows. The row that asks for one also deletes it, so a facade
    // that passed it on to be freed would cause a double free.
    const auto handle = [] {
        auto *h = new PlayHandle;
        h->playerInstance = 5;
        return h;
    };

    // Two conventions meet in this table: calls that return a status fail with 1, those that
    // return a handle fail with 0 or null.
    row(
        "GetDevInfo", [](QLUFactory *s) { return DevGetDevInfo(s, buffer, sizeof buffer); }, 1,
        true);
    // A returned pointer is reduced to 0 or 1 here, so 0 means that null came back.
    row(
        "StartPreview",
        [](QLUFactory *s) { return qint64(DevStartPreview(s, &preview, &window) != nullptr); }, 0,
        true);
    row("StopPreview", none([handle](QLUFactory *s) {
            PlayHandle *h = handle();
            DevStopPreview(s, h);
            delete h;
        }),
        0, true);
    row(
        "PTZControl", [](QLUFactory *s) { return DevPTZControl(s, 1, ptz); }, 1, true);
    row(
        "QueryParam", [](QLUFactory *s) { return DevQueryParam(s, &query); }, 1, true);
    row(
        "QueryParamEx", [](QLUFactory *s) { return DevQueryParamEx(s, &queryEx); }, 1, true);
    row(
        "QueryDefaultParam", [](QLUFactory *s) { return DevQueryDefaultParam(s, &query); }, 1,
        true);
    row(
        "QueryDefaultParamEx", [](QLUFactory *s) { return DevQueryDefaultParamEx(s, &queryEx); }, 1,
        true);
    row(
        "QueryTemporaryParam", [](QLUFactory *s) { return DevQueryTemporaryParam(s, &temporary); },
        1, true);
    row(
        "SetParam", [](QLUFactory *s) { return DevSetParam(s, &set); }, 1, true);
    row(
        "SetParamEx", [](QLUFactory *s) { return DevSetParamEx(s, &setEx); }, 1, true);
    row(
        "RemoteTest", [](QLUFactory *s) { return DevRemoteTest(s, &remote); }, 1, true);
    row("RemoteTestDetach", none([](QLUFactory *s) { DevRemoteTestDetach(s, 401); }), 0, true);
    // Captures this to reach m_receiver, which outlives the rows.
    row(
        "RemoteTestAttach",
        [this](QLUFactory *s) { return DevRemoteTestAttach(s, 1, &m_receiver, 401); }, 0, true);
    row(
        "StartRemoteUpgrade", [](QLUFactory *s) { return DevStartRemoteUpgrade(s, &upgrade); }, 0,
        true);
    row("StopRemoteUpgrade", none([](QLUFactory *s) { DevStopRemoteUpgrade(s, 0); }), 0, true);
    row(
        "StartDownloadRecord",
        [](QLUFactory *s) { return qint64(DevStartDownloadRecord(s, &download) != nullptr); }, 0,
        true);
    row(
        "StartDownloadRecordEx",
        [](QLUFactory *s) { return qint64(DevStartDownloadRecordEx(s, &downloadTime) != nullptr); },
        0, true);
    // A plain block stands in for the download handle. The row frees it, so it must come back
    // untouched.
    row("StopDownloadRecord", none([](QLUFactory *s) {
            auto *d = new char[16];
            DevStopDownloadRecord(s, d);
            delete[] d;
        }),
        0, true);
    row("AlarmSubscribe", none([](QLUFactory *s) { DevAlarmSubscribe(s, 1); }), 0, false);
    row(
        "Capture by the device", [](QLUFactory *s) { return DevCapture(s, &capture, 0, 0); }, 1,
        true);
    // This mode works on a player instance and not on the login, so it is tried with a null
    // session alone. The modes before and after it must fail without a login too.
    row(
        "Capture by the decoder",
        [](QLUFactory *s) { return DevCapture(s, &capture, 1, instance); }, 1, false);
    row(
        "Capture in another mode",
        [](QLUFactory *s) { return DevCapture(s, &capture, 2, instance); }, 1, true);
    row(
        "StartLocalRecord",
        [](QLUFactory *s) { return DevStartLocalRecord(s, instance, &recordFile); }, 1,
        false);
    row(
        "StartLocalRecordFile",
        [](QLUFactory *s) { return DevStartLocalRecordFile(s, instance, &localRecord); }, 1,
        false);
    row(
        "StopLocalRecord",
        [](QLUFactory *s) { return DevStopLocalRecord(s, instance, &t1, &t2, 0, 0); }, 1,
        false);
    row(
        "SwitchRecordFile",
        [](QLUFactory *s) { return DevSwitchRecordFile(s, instance, &recordFile); }, 1,
        false);
    row(
        "QueryRecord", [](QLUFactory *s) { return DevQueryRecord(s, &recordQuery, 0); }, 1, true);
    row(
        "StartRecordPlay",
        [](QLUFactory *s) {
            return qint64(DevStartRecordPlay(s, &recordPlay, &window) != nullptr);
        },
        0, true);
    row("StopRecordPlay", none([handle](QLUFactory *s) {
            PlayHandle *h = handle();
            DevStopRecordPlay(s, h, 0);
            delete h;
        }),
        0, false);
    // The unique_ptr keeps ownership and the facade gets a bare pointer, so the handle is freed
    // when the row returns.
    row(
        "StartPlay",
        [handle](QLUFactory *s) {
            std::unique_ptr<PlayHandle> h(handle());
            return DevStartPlay(s, h.get(), 1);
        },
        1, false);
    row("StopPlay", none([handle](QLUFactory *s) {
            std::unique_ptr<PlayHandle> h(handle());
            DevStopPlay(s, h.get(), 0);
        }),
        0, false);
    row("RecordPlaySeek", none([handle](QLUFactory *s) {
            std::unique_ptr<PlayHandle> h(handle());
            DevRecordPlaySeek(s, h.get(), 0);
        }),
        0, false);
    row("RecordPlayControl", none([handle](QLUFactory *s) {
            std::unique_ptr<PlayHandle> h(handle());
            DevRecordPlayControl(s, h.get(), 1);
        }),
        0, false);
    row(
        "GetCurPlayedTime",
        [](QLUFactory *s) { return DevGetCurPlayedTime(s, instance, 0, 0); }, 0, false);
    row(
        "SetPlayMode",
        [](QLUFactory *s) { return DevSetPlayMode(s, instance, 1, 0, 0, 0); }, 1, false);
    // The one row that fails with -1, where its neighbours use 0 or 1.
    row(
        "GetPlayMode", [](QLUFactory *s) { return DevGetPlayMode(s, instance, 0, 0); }, -1,
        false);
    row(
        "RePaint", [](QLUFactory *s) { return DevRePaint(s, instance); }, 0, false);
    row(
        "NSynchroRePaint", [](QLUFactory *s) { return DevNSynchroRePaint(s, instance); }, 0,
        false);
    row(
        "RegisterDrawFun",
        [](QLUFactory *s) {
            return DevRegisterDrawFun(s, instance, nullptr, nullptr, nullptr);
        },
        1, false);
    row(
        "StartDualTalk",
        [](QLUFactory *s) { return qint64(DevStartDualTalk(s, &talk) != nullptr); }, 0, true);
    row("StopDualTalk", none([](QLUFactory *s) {
            auto *t = new char[16];
            DevStopDualTalk(s, t);
            delete[] t;
        }),
        0, true);
    row(
        "OpenSound", [](QLUFactory *s) { return DevOpenSound(s, instance, 0, 0); }, 1,
        false);
    row(
        "CloseSound", [](QLUFactory *s) { return DevCloseSound(s, instance, 0, 0); }, 1,
        false);
    row(
        "SetPlayVolume",
        [](QLUFactory *s) { return DevSetPlayVolume(s, instance, 50, 0, 0); }, 1, false);
    // The getters of the sound values answer 0 without a session, while the matching setters
    // answer 1.
    row(
        "GetPlayVolume", [](QLUFactory *s) { return DevGetPlayVolume(s, instance, 0, 0); },
        0, false);
    row(
        "SetMute", [](QLUFactory *s) { return DevSetMute(s, instance, 1, 0, 0); }, 1,
        false);
    row(
        "GetMute", [](QLUFactory *s) { return DevGetMute(s, instance, 0, 0); }, 0, false);
    row(
        "SetMicPlayVolume", [](QLUFactory *s) { return DevSetMicPlayVolume(s, 50); }, 1, false);
    row(
        "GetMicPlayVolume", [](QLUFactory *s) { return DevGetMicPlayVolume(s); }, 0, false);
    row(
        "SetMicMute", [](QLUFactory *s) { return DevSetMicMute(s, 1); }, 1, false);
    row(
        "GetMicMute", [](QLUFactory *s) { return DevGetMicMute(s); }, 0, false);
    row(
        "GetPlayFileTimeRange",
        [](QLUFactory *s) { return DevGetPlayFileTimeRange(s, instance, &t1, &t2); }, 1,
        false);
    row(
        "SetCurPlayedTime",
        [](QLUFactory *s) { return DevSetCurPlayedTime(s, instance, 1, 0); }, 1, false);
    row(
        "SetCurPlayedTimeEx",
        [](QLUFactory *s) { return DevSetCurPlayedTimeEx(s, instance, 1, 0); }, 1, false);
    row(
        "AdjustViewArea",
        [](QLUFactory *s) { return DevAdjustViewArea(s, instance, &rect, 704, 576); }, 1,
        false);
    row(
        "GetPlayPicSize",
        [](QLUFactory *s) { return DevGetPlayPicSize(s, instance, &w, &h, &bits); }, 1,
        false);
    row(
        "GetPosImage",
        [](QLUFactory *s) { return DevGetPosImage(s, instance, 1, 2, 3, 4, 5); }, 1, false);
    row(
        "RenderActualProportion",
        [](QLUFactory *s) { return DevRenderActualProportion(s, instance, 1); }, 1, false);
    row(
        "SetOsdString", [](QLUFactory *s) { return DevSetOsdString(s, instance, 0, &osd); },
        1, false);
    row(
        "RemoveOsdString", [](QLUFactory *s) { return DevRemoveOsdString(s, instance, 0); },
        1, false);
    row(
        "SimpleCmd", [](QLUFactory *s) { return DevSimpleCmd(s, 610, 890, 0, 0); }, 0, true);
    row(
        "QueryLog", [](QLUFactory *s) { return qint64(DevQueryLog(s, &log)); }, 0, true);
    row("ClosePlayFile", none([](QLUFactory *s) { DevClosePlayFile(s); }), 0, false);
    // Ignores the session it is given: the function wants the address of a session pointer, so the
    // row supplies one that is null. Running it again with m_noLogin would test nothing new.
    row(
        "DestroyPlayInstance",
        [handle](QLUFactory *) {
            std::unique_ptr<PlayHandle> h(handle());
            QLUFactory *none = nullptr;
            return DevDestroyPlayInstance(&none, h.get(), 1);
        },
        1, false);
}

void TestDeviceFacade::failureValues()
{
    QFETCH(Call, call);
    QFETCH(qint64, failure);
    QFETCH(bool, needsLogin);
    QCOMPARE(call(nullptr), failure);
    // Rows without this flag act on a player instance or a file, for which a missing login is not
    // a reason to fail.
    if (needsLogin)
        QCOMPARE(call(m_noLogin), failure);
}

void TestDeviceFacade::startIsTriedAgainAfterAFailure()
{
    // initTestCase has already started the libraries. They must be down again, or the calls below
    // would find them running and never ask for a start.
    DevCleanup();
    FailingFirst libraries(2);
    MakerLibraries::install(&libraries);
    // Puts the default back even when a failed check leaves the function early. The guard is
    // declared after libraries and so runs before that object is destroyed.
    const auto restore = qScopeGuard([] { MakerLibraries::install(nullptr); });

    EventRecorder receiver;
    const DevLoginBlockEx block = refusedLogin(&receiver);
    // First start, refused: 1 is not greater than 2.
    QCOMPARE(DevInit(0), 1);
    // Login starts the libraries by itself when they are not running. This is the second refused
    // start, and it gives no session.
    QCOMPARE(DevLoginEx(0, &block), nullptr);
    QCOMPARE(libraries.starts, 2);
    // Third start: 3 is greater than 2, so the real libraries come up.
    QCOMPARE(DevInit(0), 0);
    QCOMPARE(libraries.starts, 3);
    QCOMPARE(DevSetEncryption(0, 1), 0);
    QLUFactory *session = DevLoginEx(0, &block);
    QVERIFY(session);
    DevLogout(session);
    // Once a start has succeeded, neither the encryption call nor the login asks for another.
    QCOMPARE(libraries.starts, 3);
}

void TestDeviceFacade::searchSlots()
{
    // The discovery probes a port where nothing answers.
    for (const char *key : {"device/discoveryPort", "device/discoveryLocalPort"}) {
        QUdpSocket free;
        // The socket closes at the end of each pass, which leaves the port unused when its number
        // is put to work.
        QVERIFY(free.bind(QHostAddress::LocalHost, 0));
        setConfigValue(QLatin1String(key), free.localPort());
    }
    EventRecorder receiver;
    const SearchReceiver target{&receiver, 31};
    QCOMPARE(DevStartSearchDevice(0, &target), 0);
    // The slot of family 0 is taken by the call above, so a second start is refused.
    QCOMPARE(DevStartSearchDevice(0, &target), 1);
    // -1 stands for both families. One busy slot is enough to refuse it; further down, with both
    // slots free, the same call succeeds.
    QCOMPARE(DevStartSearchDevice(-1, &target), 1);
    QCOMPARE(DevStartSearchDevice(0, nullptr), 1);
    // The second family's discovery has a slot of its own.
    QCOMPARE(DevStartSearchDevice(1, &target), 0);
    QCOMPARE(DevStartSearchDevice(1, &target), 1);
    QCOMPARE(DevStopSearchDevice(1), 0);
    QCOMPARE(DevStopSearchDevice(0), 0);
    // The two stops have freed the slots. This search is the one left to run to its end; those
    // before it were stopped first and must stay silent.
    QCOMPARE(DevStartSearchDevice(0, &target), 0);
    // The library's end of the search: one event without data.
    QVERIFY(receiver.waitFor(SearchDeviceEventType, 1, 5000));
    QVERIFY(receiver.events.last().data.isEmpty());
    // Ended, but the slot is the facade's until it stops the search.
    QCOMPARE(DevStartSearchDevice(0, &target), 1);
    // Frees the slot that the ended search still held. The other slot is already empty, and that
    // is not an error.
    QCOMPARE(DevStopSearchDevice(-1), 0);
    QCOMPARE(DevStartSearchDevice(-1, &target), 0);
    QCOMPARE(DevStopSearchDevice(-1), 0);
    // The span of a search (500 ms): a second end event would come in it.
    QTest::qWait(600);
    // Counted over the whole test: of the searches started, only the one that ended by itself
    // posted an event.
    QCOMPARE(receiver.count(SearchDeviceEventType), 1);
}

void TestDeviceFacade::sessionsOfEachFamily_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("withBlock");
    QTest::addColumn<bool>("session");
    QTest::newRow("maker's family") << 0 << true << true;
    QTest::newRow("second family") << 1 << true << true;
    QTest::newRow("no such family") << 2 << true << false;
    // -1 is accepted by the search calls but not here, since a session belongs to a single family.
    QTest::newRow("both families") << -1 << true << false;
    QTest::newRow("no block") << 0 << false << false;
}

void TestDeviceFacade::sessionsOfEachFamily()
{
    QFETCH(int, family);
    QFETCH(bool, withBlock);
    QFETCH(bool, session);
    EventRecorder receiver;
    const DevLoginBlockEx block = refusedLogin(&receiver);
    QLUFactory *s = DevLoginEx(family, withBlock ? &block : nullptr);
    QCOMPARE(s != nullptr, session);
    if (s) {
        // Family 0 must give the first class and family 1 the second. The casts are turned into
        // bool so that both branches have the same type.
        QVERIFY(family == 0 ? bool(dynamic_cast<QLUwinFactory *>(s))
                            : bool(dynamic_cast<QRMwinFactory *>(s)));
        // A login that did not start still gives a session; nothing that
        // needs the login works on it.
        const PreviewRequest preview{};
        const PreviewWindow window{};
        QCOMPARE(DevStartPreview(s, &preview, &window), nullptr);
    }
    // In the refused rows s is null, so logging out must accept that; the next line checks it in
    // the other rows as well.
    DevLogout(s);
    DevLogout(nullptr);
}

void TestDeviceFacade::playInstanceSessions()
{
    EventRecorder receiver;
    const PlayInstanceRequest request{&receiver, 8};

    // A marker that is not null and is not followed. Finding null afterwards proves that the
    // refused call cleared the pointer itself.
    QLUFactory *session = reinterpret_cast<QLUFactory *>(1);
    QCOMPARE(DevCreatePlayInstance(-1, &session, &request, 1), nullptr);
    QCOMPARE(session, nullptr);

    // The session pointer is null again by now, so this call has to make the session as well as
    // the instance.
    PlayHandle *master = DevCreatePlayInstance(0, &session, &request, 1);
    QVERIFY(master);
    QVERIFY(session);
    QVERIFY(master->playerInstance);
    // Mode 0 makes another master on the same session.
    PlayHandle *second = DevCreatePlayInstance(0, &session, &request, 0);
    QVERIFY(second);
    // With 0 as the last argument just the instance goes and the session stays. With 1, as for the
    // master below, the session is deleted too and the caller's pointer set to null, so that call
    // has to come last.
    QCOMPARE(DevDestroyPlayInstance(&session, second, 0), 0);
    QVERIFY(session);
    QCOMPARE(DevDestroyPlayInstance(&session, master, 1), 0);
    QCOMPARE(session, nullptr);
}

void TestDeviceFacade::refusedDestroyKeepsTheSession()
{
    const PlayInstanceRequest request{nullptr, 0};
    QLUFactory *session = nullptr;
    PlayHandle *master = DevCreatePlayInstance(0, &session, &request, 1);
    QVERIFY(master);
    // The player no longer knows the instance: it refuses the destroy, and
    // the session that holds the handle must stay.
    QCOMPARE(RODedeDestroyPlayInstance(master->playerInstance), RODEDE_OK);
    QCOMPARE(DevDestroyPlayInstance(&session, master, 1), 1);
    QVERIFY(session);
    // The refused call freed neither object, so the handle is deleted here and the session logged
    // out after it.
    delete master;
    DevLogout(session);
}

void TestDeviceFacade::localFileSessions()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("clip.rf")));
    {
        // The inner scope ends the recorder before the file is opened for playing.
        auto recorder = rodede::Recorder::create(path.toStdString(), 0);
        QVERIFY(recorder);
        auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        // Times are in microseconds and grow by the length of a frame, so the file covers a span
        // and its end lies after its start.
        int64_t t = 1700000000000000;
        for (const auto &f : loop->frames()) {
            rodede::MediaPacket p;
            p.data = f.data;
            p.key = f.key;
            p.timeUs = t;
            t += loop->frameDurationUs();
            QVERIFY(recorder->write(p));
        }
        QVERIFY(recorder->close());
    }
    EventRecorder receiver;
    PlayFileRequest request;
    // Also supplies the closing zero of the path, because the copy below takes the characters
    // without one.
    std::memset(&request, 0, sizeof request);
    request.receiver = &receiver;
    request.userValue = 4;
    std::memcpy(request.path, path.constData(), size_t(path.size()));
    const PreviewWindow window{nullptr, 0, 0, 0};

    QLUFactory *session = DevOpenPlayFile(0, &window, &request);
    QVERIFY(session);
    QVERIFY(session->mFileHandle);
    // Opening writes the player instance back into the request. The time range call below needs it
    // next to the session.
    QVERIFY(request.playerInstance);
    qint64 start = 0, end = 0;
    QCOMPARE(DevGetPlayFileTimeRange(session, request.playerInstance, &start, &end), 0);
    QVERIFY(end > start);
    DevClosePlayFile(session);
    // Closing the file clears the handle but leaves the session alive, so it can still be read
    // here and must still be logged out.
    QCOMPARE(session->mFileHandle, nullptr);
    DevLogout(session);

    // Deleted with its file still open: the file is closed with it.
    session = DevOpenPlayFile(0, &window, &request);
    QVERIFY(session);
    DevLogout(session);

    // Fills the path to its last byte and leaves no closing zero. Opening must refuse it and not
    // read on past the field in search of the end.
    std::memset(request.path, 'x', sizeof request.path);
    QCOMPARE(DevOpenPlayFile(0, &window, &request), nullptr);
    QCOMPARE(DevOpenPlayFile(-1, &window, &request), nullptr);
}

OCELLUS_TEST_MAIN(TestDeviceFacade)
#include "tst_devicefacade.moc"
