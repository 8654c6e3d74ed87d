// The disk page and its window against what no emulator sends: a device
// played by the test answering with short and oversized heads and more
// disks than the page reads, dropping the session during a Save, and a
// device whose information cannot be read. Each ends in the status line,
// never in a crash.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/device/hddpage.h"
#include "remoteconfig/device/devicepages.h"
#include "support/dodiv/dodivfixture.h"
#include "support/testhome.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

using namespace RemoteConfigTest;
using namespace dodiv::wire;

namespace {

// What the played device answers to a parameter request; an empty frame
// ends the session instead.
using Answer = std::function<std::string(const Message &)>;

// A device played by the test on its own thread: it takes one login, then
// answers every request until the session ends.
class PlayedDevice
{
public:
    explicit PlayedDevice(Answer answer) : m_answer(std::move(answer))
    {
        m_thread = std::thread([this] { run(); });
        while (!m_port.load())
            std::this_thread::yield();
    }
    ~PlayedDevice()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port.load(); }

private:
    void run()
    {
        FakeDevice device;
        m_port = device.port();
        if (!device.acceptLogin())
            return;
        while (!m_stop) {
            // A short wait: nothing within it only means the stop flag
            // is looked at again.
            const auto request = device.readRequest(1000);
            if (!request)
                continue;
            if (request->kind != ParamQuery && request->kind != ParamSet) {
                device.send(Writer(Result, request->seq).u32(TStatus, Ok).finish());
                continue;
            }
            const std::string reply = m_answer(*request);
            if (reply.empty()) {
                device.close();
                return;
            }
            device.send(reply);
        }
    }

    Answer m_answer;
    std::thread m_thread;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
};

std::string diskHead(size_t size, quint8 overwrite)
{
    std::string head(size, '\0');
    if (size >= 4)
        writeU32(head.data(), uint32_t(size));
    if (size > 4)
        head[4] = char(overwrite);
    return head;
}

std::string disks(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        DODivHddDisk d;
        std::memset(&d, 0, sizeof d);
        d.disk_mask = 1u << (i % 32);
        d.state = 1;
        d.size_b = quint64(i + 1) << 20;
        out.append(reinterpret_cast<const char *>(&d), sizeof d);
    }
    return out;
}

std::string paramReply(const Message &request, const std::string &head, const std::string &elements)
{
    return Writer(ParamReply, request.seq)
        .u32(TStatus, Ok)
        .bytes(THead, head)
        .bytes(TElements, elements)
        .finish();
}

// A window over a facade session, as the dialog fills it, on a recorder
// that accepts writes.
struct Window
{
    explicit Window(QLUFactory *session)
    {
        RemoteDeviceInfo *info = window.deviceInfo();
        info->session = session;
        info->block[DevInfo::Ability] = 1;
        info->block[DevInfo::ChannelCount] = 4;
        window.buildMenu();
        window.openPage(17);
    }
    HDDPage *page() { return qobject_cast<HDDPage *>(window.page(17)); }
    QString status() { return window.statusLabel()->text(); }

    RemoteSetWidget window;
};

} // namespace

class TestDiskPageHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void replies_data();
    void replies();
    void dropDuringSave();
    void unreadableInformation();
};

void TestDiskPageHostile::initTestCase()
{
    initClient();
    DevicePages::registerAll();
    QCOMPARE(startDeviceLibraries(0), QString());
    // The played device speaks plain sessions only.
    QCOMPARE(DevSetEncryption(0, 0), 0);
}

void TestDiskPageHostile::cleanupTestCase()
{
    DevCleanup();
}

void TestDiskPageHostile::replies_data()
{
    QTest::addColumn<int>("headSize");
    QTest::addColumn<int>("diskCount");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("overwrite");
    QTest::newRow("whole head, two disks") << 528 << 2 << true << 2 << 3;
    QTest::newRow("short head: zeros after it") << 5 << 1 << true << 1 << 3;
    QTest::newRow("head of its size word only") << 4 << 1 << true << 1 << 0;
    QTest::newRow("oversized head: refused") << 600 << 1 << false << 0 << -1;
    QTest::newRow("more disks than the page reads") << 528 << 40 << true << 16 << 3;
}

void TestDiskPageHostile::replies()
{
    QFETCH(int, headSize);
    QFETCH(int, diskCount);
    QFETCH(bool, ok);
    QFETCH(int, rows);
    QFETCH(int, overwrite);
    PlayedDevice device([=](const Message &request) {
        return paramReply(request, diskHead(size_t(headSize), 3), disks(diskCount));
    });
    FacadeLogin login(device.port());
    QVERIFY(login.online());
    Window w(login.session);
    HDDPage *page = w.page();
    QVERIFY(page);
    const QString button = w.window.pageButton(17)->text();
    QCOMPARE(w.status(), queried(button, ok));
    QCOMPARE(page->isEnabled(), ok);
    QCOMPARE(page->diskTable()->rowCount(), rows);
    if (ok)
        QCOMPARE(page->overwriteBox()->currentIndex(), overwrite);
    QCOMPARE(w.window.pageNeedsQuery(17), !ok);
}

void TestDiskPageHostile::dropDuringSave()
{
    std::atomic<int> writes{0};
    PlayedDevice device([&](const Message &request) -> std::string {
        if (request.kind == ParamSet) {
            ++writes;
            return {};
        }
        return paramReply(request, diskHead(528, 1), disks(1));
    });
    FacadeLogin login(device.port());
    QVERIFY(login.online());
    Window w(login.session);
    QVERIFY(w.page());
    emit w.page()->overwriteBox()->activated(2);
    QTRY_VERIFY(w.window.saveButton()->isEnabled());
    QTest::mouseClick(w.window.saveButton(), Qt::LeftButton);
    QCOMPARE(writes.load(), 1);
    // The session broke before an answer came: the save may or may not
    // have been applied, and the line says so.
    QCOMPARE(w.status(), text(94011).arg(text(613)));
    QVERIFY(w.window.saveButton()->isEnabled());
    QVERIFY(w.window.editState().modified(17));
}

void TestDiskPageHostile::unreadableInformation()
{
    // Never logged in: the information block cannot be read.
    LUDevice device;
    device.Name = QStringLiteral("gone");
    RemoteConfigDialogBase dialog(&device);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QCOMPARE(window->statusLabel()->text(), text(648) + " " + text(636) + " " + text(650));
    QCOMPARE(window->shownIndex(), -1);
    QCOMPARE(window->deviceInfo()->block, QByteArray(DevInfo::Size, '\0'));
    // A device without capabilities refuses writes.
    window->openPage(17);
    QCOMPARE(window->shownIndex(), 17);
    QCOMPARE(window->statusLabel()->text(), queried(window->pageButton(17)->text(), false));
}

OCELLUS_TEST_MAIN(TestDiskPageHostile)
#include "tst_diskpagehostile.moc"
