// Pictures of every page the window opens for three kinds of device, for a
// pixel-by-pixel comparison of a layout change (scripts/compare-shots.sh).
// Nothing is asserted beyond the pages opening: the pictures are the output,
// written under $OCELLUS_PAGE_SHOTS (the test does nothing without it).
#include "remoteconfigfixture.h"

#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>

using namespace RemoteConfigTest;

class TestPageShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void shots_data();
    void shots();

private:
    DevsimFixture m_devsim;
    // Owns the logged-in devices, keyed by the names the data rows use. shots() only borrows raw
    // pointers from it.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
    QString m_folder;
};

void TestPageShots::initTestCase()
{
    m_folder = qEnvironmentVariable("OCELLUS_PAGE_SHOTS");
    if (m_folder.isEmpty())
        QSKIP("OCELLUS_PAGE_SHOTS names no folder");
    initClient();
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr", {{"infoBytes", QJsonObject{{"229", 0x20}}}}),
                    fleetDevice("cam", "camera"),
                    fleetDevice("nvr", "nvr", {{"channels", 4}, {"infoBytes", QJsonObject{{"416", 8}}}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "cam", "nvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // Login alone is not enough: both values are polled for up to 10 seconds each, so that no
    // picture is taken before they have settled.
    QTRY_COMPARE_WITH_TIMEOUT(m_devices["cam"]->sdCardPage, 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["nvr"]->channelConnectState(0) == LUDevice::ChannelConnected,
                             10000);
    // A dialog run through Dialog_Base gets a cancel result at once. Otherwise it could wait for a
    // user and stall the run.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_CANCEL); });
}

void TestPageShots::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    // The devices are destroyed before DevCleanup().
    m_devices.clear();
    DevCleanup();
}

void TestPageShots::shots_data()
{
    QTest::addColumn<QString>("device");
    for (const char *name : {"dvr", "nvr", "cam"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPageShots::shots()
{
    QFETCH(QString, device);
    // operator[] inserts a null pointer for an unknown name, which the next check turns into a
    // failure.
    LUDevice *dev = m_devices[device].get();
    QVERIFY(dev);
    const QString folder = m_folder + u'/' + device;
    QDir().mkpath(folder);
    RemoteConfigDialogBase dialog(dev);
    // A fixed size, since pictures of different sizes cannot be compared pixel by pixel.
    dialog.resize(1000, 700);
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    for (int index = 0; index < RemoteConfig::PageCount; ++index) {
        QPushButton *button = window->pageButton(index);
        if (!button || !window->buttonAvailable(index))
            continue;
        button->click();
        // A click need not change the page. Without this check the previous page would be saved
        // under the wrong number.
        if (window->shownIndex() != index)
            continue;
        QTest::qWait(50);
        QCoreApplication::processEvents();
        // Two digits with a leading zero, so page 7 becomes page07.png and the files sort in page
        // order.
        dialog.grab().save(folder + QStringLiteral("/page%1.png").arg(index, 2, 10, QLatin1Char('0')));
    }
}

OCELLUS_TEST_MAIN(TestPageShots)
#include "tst_pageshots.moc"
