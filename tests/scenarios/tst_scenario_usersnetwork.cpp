// The device users, network, IP filter and 802.1X pages in the composed
// client: an account of the demo DVR becomes "guest" with preview of
// channels 1-4 and a password; the NVR keeps a new DNS server and refuses
// an address move with the device's failure, the edits kept; the second
// camera lists a new filtered address and installs a certificate.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/configrecords.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/network/ieeepage.h"
#include "remoteconfig/network/ipfilter.h"
#include "remoteconfig/network/networkpage.h"
#include "remoteconfig/system/userspage.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace ScenarioPages;

namespace {

constexpr int NetworkIndex = 6;
constexpr int UsersIndex = 23;
constexpr int IpFilterIndex = 38;
constexpr int IeeeIndex = 54;

// Null stands for a missing or unavailable button, a click that did not bring up the page, or a
// page of another class. Callers must test it before they look for fields on the page.
template <typename Page> Page *openPage(RemoteSetWidget *window, int index)
{
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? qobject_cast<Page *>(window->page(index)) : nullptr;
}

// A picture of the dialog for the operator's look, beside the failure shots.
void shot(QWidget *dialog, const QString &name)
{
    // The application name gives each test program its own folder, and a later run overwrites
    // pictures of the same name.
    const QString folder = TestHome::binDir() + QStringLiteral("/../scenario-shots/") +
                           QCoreApplication::applicationName();
    QDir().mkpath(folder);
    dialog->grab().save(QDir(folder).absoluteFilePath(name + QStringLiteral(".png")));
}

} // namespace

class TestScenarioUsersNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    // The three tests share one running client and fleet but change different devices, so what one
    // of them saves is not in the way of the next.
    void guestAccountOnTheDvr();
    void nvrNetworkDnsKeptAddressRefused();
    void cameraFilterAndCertificate();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }

    ScenarioClient m_client;
    QTemporaryDir m_files;
};

void TestScenarioUsersNetwork::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

void TestScenarioUsersNetwork::guestAccountOnTheDvr()
{
    QTRY_VERIFY_WITH_TIMEOUT(deviceReady(livePage(), "Demo DVR"), OnlineTimeoutMs);
    // The demo recorder ships with a spare account, "user1", without a
    // password.
    bool done = false;
    QVERIFY(m_client.openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? openPage<UsersPage>(window, UsersIndex) : nullptr;
        if (!page)
            return int(RESULT_CANCEL);
        auto *list = page->findChild<QListWidget *>("userList");
        // Exactly two accounts are expected, which makes row 1 the spare one. With any other count
        // the edits could land on the wrong account, so the callback leaves and `done` stays
        // false.
        if (list->count() != 2)
            return int(RESULT_CANCEL);
        list->setCurrentRow(1);
        typeOver(page->findChild<QLineEdit *>("userName"), "guest");
        auto *use = page->findChild<QComboBox *>("usePassword");
        use->setCurrentIndex(1);
        // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the
        // user. It is sent by hand so that code listening for such a choice runs before the
        // password is typed.
        emit use->activated(1);
        typeOver(page->findChild<QLineEdit *>("password"), "gst123");
        typeOver(page->findChild<QLineEdit *>("confirmPassword"), "gst123");
        auto *preview = page->findChild<QCheckBox *>("preview");
        // A click toggles the box, so it is made only when preview is still off.
        if (!preview->isChecked())
            preview->click();
        auto *channels = page->findChild<RecScheduleBox *>("previewChannels");
        // The clicks below toggle too, so all channels are cleared first. From there the four
        // clicks leave exactly channels 1 to 4 chosen, whatever the account had before.
        channels->setAllButtonChecked(false);
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(channels->button(i), Qt::LeftButton);
        shot(dialog, "users-guest");
        done = saved(window);
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(done);

    QString name;
    quint32 mask = 0;
    // The dialog is opened a second time, so the values come from a newly built page and not from
    // the fields typed into above.
    QVERIFY(m_client.openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? openPage<UsersPage>(window, UsersIndex) : nullptr;
        if (!page || page->records().size() < 2)
            return int(RESULT_CANCEL);
        name = page->findChild<QListWidget *>("userList")->item(1)->text();
        DeviceUserRecord r;
        // The record is raw bytes; copying them into a local struct avoids reading through a
        // pointer of the wrong type or alignment. The entry must hold at least sizeof r bytes.
        std::memcpy(&r, page->records().at(1).constData(), sizeof r);
        mask = r.preview_channels;
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(name, QStringLiteral("guest"));
    // Channels 1 to 4 are bits 0 to 3: 1 + 2 + 4 + 8 = 15, or 0x0f. A mask read as 0xffffff0f
    // passes as well, since 0xff drops the higher bits.
    QCOMPARE(mask & 0xffu, 0x0fu); // the eight channels; the bits beyond as read
}

void TestScenarioUsersNetwork::nvrNetworkDnsKeptAddressRefused()
{
    QTRY_VERIFY_WITH_TIMEOUT(deviceReady(livePage(), "Demo NVR"), OnlineTimeoutMs);
    bool dnsSaved = false;
    QString failure;
    QString kept;
    QVERIFY(m_client.openRemoteConfig("Demo NVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? openPage<NetworkPage>(window, NetworkIndex) : nullptr;
        if (!page)
            return int(RESULT_CANCEL);
        typeOver(page->findChild<QLineEdit *>("dns1"), "127.0.0.53");
        // The DNS server is saved on its own before the address is touched, so the refusal that
        // follows cannot take it along.
        dnsSaved = saved(window);
        auto *address = page->findChild<QLineEdit *>("address");
        typeOver(address, "127.0.0.2");
        // If the button is not enabled in time there is no click, and `failure` then holds
        // whatever the label said before, which the comparison with the refusal text catches.
        if (QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        failure = window->statusLabel()->text();
        kept = address->text();
        shot(dialog, "network-refused");
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(dnsSaved);
    // devsim keeps its address: the device does not allow the move.
    QCOMPARE(failure, languageText(94012).arg(languageText(613)));
    QCOMPARE(kept, QStringLiteral("127.0.0.2"));

    QString dns;
    QVERIFY(m_client.openRemoteConfig("Demo NVR", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = window ? openPage<NetworkPage>(window, NetworkIndex) : nullptr;
        // A page that did not open gives an empty string, which fails the comparison below.
        dns = page ? page->findChild<QLineEdit *>("dns1")->text() : QString();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(dns, QStringLiteral("127.0.0.53"));
}

void TestScenarioUsersNetwork::cameraFilterAndCertificate()
{
    QTRY_VERIFY_WITH_TIMEOUT(deviceReady(livePage(), "Demo Camera B"), OnlineTimeoutMs);
    const QString crt = m_files.filePath("device.crt");
    QFile file(crt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    // Closed here so that the content is on disk before the page reads the file.
    file.close();
    // The chooser belongs to the class, not to one page, so it can be set before the dialog
    // exists. It answers with the prepared path in place of a file dialog, and it holds its own
    // copy of that path.
    IEEEPage::setFileChooser([crt](QWidget *, const QString &) { return crt; });

    bool filterSaved = false;
    bool installed = false;
    bool deleteOffered = false;
    QVERIFY(m_client.openRemoteConfig("Demo Camera B", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *filter = window ? openPage<IPFilter>(window, IpFilterIndex) : nullptr;
        if (!filter)
            return int(RESULT_CANCEL);
        filter->findChild<QPushButton *>("add")->click();
        // Counted after the click on add, as the new entry is expected in the last row.
        const int row = filter->rowCount() - 1;
        filter->table()->item(row, 1)->setText(QStringLiteral("127.0.0.5"));
        filter->table()->item(row, 2)->setCheckState(Qt::Checked);
        shot(dialog, "ipfilter-added");
        filterSaved = saved(window);

        auto *ieee = openPage<IEEEPage>(window, IeeeIndex);
        if (!ieee)
            return int(RESULT_CANCEL);
        ieee->findChild<QPushButton *>("caScan")->click();
        ieee->findChild<QPushButton *>("caInstall")->click();
        // Only the start of the line is compared, text 613 followed by the page name, so the page
        // may add more after it. The wait ends after 10 seconds.
        const QString confirmed = languageText(613) + u' ' + ieee->pageName();
        installed = QTest::qWaitFor(
            [&] { return window->statusLabel()->text().startsWith(confirmed); }, 10000);
        // Refreshed first, so that the state of the delete button is taken after the page has been
        // asked to read the device again.
        QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
        deleteOffered = ieee->findChild<QPushButton *>("caDelete")->isEnabled();
        shot(dialog, "ieee-installed");
        return int(RESULT_ACCEPTED);
    }));
    // Put back before the three results are checked, because a failed QVERIFY leaves the function
    // at once and the chooser would stay set for later pages.
    IEEEPage::setFileChooser({});
    QVERIFY(filterSaved);
    QVERIFY(installed);
    QVERIFY(deleteOffered);

    QString listed;
    QVERIFY(m_client.openRemoteConfig("Demo Camera B", [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *filter = window ? openPage<IPFilter>(window, IpFilterIndex) : nullptr;
        // The row count is tested because an empty table would make the last row -1.
        if (filter && filter->rowCount() > 0)
            listed = filter->table()->item(filter->rowCount() - 1, 1)->text();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(listed, QStringLiteral("127.000.000.005"));
}

OCELLUS_SCENARIO_MAIN(TestScenarioUsersNetwork)

#include "tst_scenario_usersnetwork.moc"
