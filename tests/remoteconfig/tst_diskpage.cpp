// The disk page end to end against emulated devices: the rows of three
// disks (both numberings, sizes in G and M, states), a choice made in the
// real combo saved to the device and read back by Refresh and by a new
// dialog, the device's defaults shown without a write, and a camera's SD
// card.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "remoteconfig/framework/listtreewidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/device/hddpage.h"
#include "support/testhome.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace RemoteConfigTest;

namespace {

// The disk page, opened by its button when the window opened on another.
HDDPage *diskPage(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    if (window->shownIndex() != 17 && window->pageButton(17))
        window->openPage(17);
    return qobject_cast<HDDPage *>(window->page(17));
}

QStringList column(QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return out;
}

QString statusOf(RemoteConfigDialogBase &dialog)
{
    return dialog.remoteSetWidget()->statusLabel()->text();
}

} // namespace

class TestDiskPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void showsTheDisks_data();
    void showsTheDisks();
    void saveAndReadBack();
    void defaultsWriteNothingUntilSave();
    void cameraSdCard();

private:
    int deviceOverwrite(const QString &device);

    DevsimFixture m_devsim;
};

// Without their mobile access and RTSP pages (information bytes 223 and
// 228) the recorders' first built page is the disk page.
static const QJsonObject DiskFirst{{"223", 1}, {"228", 0}};

void TestDiskPage::initTestCase()
{
    initClient();
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr", {{"disks", 3}, {"infoBytes", DiskFirst}}),
                    fleetDevice("rows", "dvr",
                                {{"disks", 3}, {"diskNumberByRow", true}, {"infoBytes", DiskFirst}}),
                    fleetDevice("cam", "camera")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDiskPage::cleanupTestCase()
{
    DevCleanup();
}

void TestDiskPage::cleanup()
{
    Settings::instance()->clearEditionFlags();
}

int TestDiskPage::deviceOverwrite(const QString &device)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", 503}});
    const QByteArray head = QByteArray::fromBase64(reply.value("head").toString().toLatin1());
    return head.size() > 4 ? quint8(head.at(4)) : -1;
}

void TestDiskPage::showsTheDisks_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("numbered by disk mask") << "dvr" << QStringList{"1", "2", "4"};
    QTest::newRow("numbered by row") << "rows" << QStringList{"1", "2", "3"};
}

void TestDiskPage::showsTheDisks()
{
    QFETCH(QString, device);
    QFETCH(QStringList, numbers);
    auto dvr = loggedIn(m_devsim, device);
    QVERIFY(dvr);
    RemoteConfigDialogBase dialog(dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // The recorder's opening page, its live display, opens with its
    // category; the disk page is a press away.
    QCOMPARE(window->shownIndex(), 0);
    QVERIFY(window->categoryList()->categoryButton(0)->isChecked());
    HDDPage *page = diskPage(dialog);
    QVERIFY(window->pageButton(17)->isChecked());
    QVERIFY(page);
    QCOMPARE(statusOf(dialog), queried(window->pageButton(17)->text(), true));
    QTableWidget *table = page->diskTable();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(column(table, 0), numbers);
    QCOMPARE(column(table, 1), (QStringList{text(170), text(1495), text(1793)}));
    QCOMPARE(column(table, 2), (QStringList{"1000G", "2000G", "3000G"}));
    QCOMPARE(column(table, 3), (QStringList{"400G", "500G", "512M"}));
    QCOMPARE(column(table, 4), (QStringList{"30" + text(171), "25" + text(171), "20" + text(171)}));
    QCOMPARE(page->overwriteBox()->count(), 8);
    QCOMPARE(page->overwriteBox()->currentIndex(), 1);
    QCOMPARE(page->choiceLabel(), text(161));
    QVERIFY(!window->saveButton()->isEnabled());
}

void TestDiskPage::saveAndReadBack()
{
    auto dvr = loggedIn(m_devsim, "dvr");
    QVERIFY(dvr);
    int chosen = -1;
    {
        RemoteConfigDialogBase dialog(dvr.get());
        RemoteSetWidget *window = dialog.remoteSetWidget();
        HDDPage *page = diskPage(dialog);
        QVERIFY(page);
        dialog.show();
        // The user steps to the next entry in the combo itself.
        ComboBox *combo = page->overwriteBox();
        chosen = combo->currentIndex() + 1;
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), chosen);
        QTRY_VERIFY(window->saveButton()->isEnabled());
        QVERIFY(window->saveAllButton()->isEnabled());
        QVERIFY(window->editState().modified(17));

        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QCOMPARE(statusOf(dialog), saveSent(text(160)));
        QVERIFY(!window->saveButton()->isEnabled());
        QCOMPARE(deviceOverwrite("dvr"), chosen);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(dialog), text(613) + " " + text(649), 10000);
        QVERIFY(!window->editState().modified(17));
        QVERIFY(!window->saveAllButton()->isEnabled());

        // Refresh reads it back.
        combo->setCurrentIndex(0);
        QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
        QCOMPARE(combo->currentIndex(), chosen);
        QCOMPARE(statusOf(dialog), text(612) + " " + text(160) + " " + text(649));
    }
    RemoteConfigDialogBase again(dvr.get());
    QCOMPARE(diskPage(again)->overwriteBox()->currentIndex(), chosen);
    QVERIFY(!again.remoteSetWidget()->editState().anyModified());
}

void TestDiskPage::defaultsWriteNothingUntilSave()
{
    Settings::instance()->setEditionFlag(18, true);
    auto dvr = loggedIn(m_devsim, "dvr");
    QVERIFY(dvr);
    RemoteConfigDialogBase dialog(dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    HDDPage *page = diskPage(dialog);
    QVERIFY(page);
    QVERIFY(!window->defaultContainer()->isHidden());
    // A value other than the factory's on the device.
    ComboBox *combo = page->overwriteBox();
    combo->setCurrentIndex(5);
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(deviceOverwrite("dvr"), 5);
    window->brush();
    QCOMPARE(combo->currentIndex(), 5);

    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    QCOMPARE(combo->currentIndex(), 1); // the device's factory value
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QVERIFY(window->editState().modified(17));
    QCOMPARE(deviceOverwrite("dvr"), 5);
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(deviceOverwrite("dvr"), 1);
}

void TestDiskPage::cameraSdCard()
{
    auto cam = loggedIn(m_devsim, "cam");
    QVERIFY(cam);
    QTRY_COMPARE_WITH_TIMEOUT(cam->sdCardPage, 1, 10000);
    RemoteConfigDialogBase dialog(cam.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // A camera opens on its live display page; the disk page is a press away.
    QCOMPARE(window->shownIndex(), 0);
    window->openPage(17);
    QCOMPARE(window->shownIndex(), 17);
    HDDPage *page = diskPage(dialog);
    QVERIFY(page);
    QCOMPARE(page->choiceLabel(), QStringLiteral("SD Card Overwrite"));
    QCOMPARE(page->overwriteBox()->count(), 2);
    QCOMPARE(page->overwriteBox()->itemText(0), text(1497));
    QCOMPARE(page->diskTable()->rowCount(), 1);
    QCOMPARE(column(page->diskTable(), 2), QStringList{"32G"});
    page->overwriteBox()->setCurrentIndex(0);
    emit page->overwriteBox()->activated(0);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    window->paramSetSlot();
    QCOMPARE(deviceOverwrite("cam"), 0);
}

OCELLUS_TEST_MAIN(TestDiskPage)
#include "tst_diskpage.moc"
