// Device import in the composed client: on the import page the operator
// deletes the seeded demo devices one by one, searches the LAN (devsim's
// fleet on loopback, at the search target demoseed wrote), adds every
// device the search found with the fleet's login, and each of them logs in
// and shows on the page again.
#include "support/formfield.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/luonlinedevicesmodel.h"
#include "device/ludevice.h"
#include "devices/widget_device_add.h"
#include "devices/widget_device_item.h"
#include "devices/widget_device_item_titlebar.h"
#include "devices/widget_device_items.h"
#include "devices/widget_device_online.h"
#include "devices/widget_wizard_importgroup.h"
#include "widgets/dialog_base.h"
#include "widgets/lutableview.h"
#include "widgets/tabpage.h"

#include <QItemSelectionModel>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace {

constexpr int SearchTimeoutMs = 15000;
constexpr int LoginTimeoutMs = 30000;
// The edition flag that lists the second family's answers.
constexpr int SecondFamilyFlag = 43;
// "Add Selected" of the search dialog.
constexpr int AddSelectedText = 995;

// Once the search ended: every row chosen, then "Add Selected".
int chooseEveryFound(Dialog_Base *dialog)
{
    auto *search = qobject_cast<Widget_Device_Online *>(dialog->contentWidget());
    if (!search ||
        !QTest::qWaitFor([search] { return !search->isSearching(); }, SearchTimeoutMs))
        return RESULT_CANCEL;
    auto *table = search->findChild<LuTableView *>(QStringLiteral("OnlineTableView"));
    if (!table || !table->model())
        return RESULT_CANCEL;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex index = table->model()->index(row, 2);
        table->selectionModel()->select(index,
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        emit table->clicked(index);
    }
    for (QPushButton *button : search->findChildren<QPushButton *>()) {
        if (button->text() == languageText(AddSelectedText)) {
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
    }
    return dialog->result() == RESULT_ACCEPTED || !search->chosenDevices().isEmpty()
               ? RESULT_ACCEPTED
               : RESULT_CANCEL;
}

// The batch form asks for the login the found devices share.
int typeFleetLogin(Dialog_Base *dialog)
{
    auto *form = qobject_cast<Widget_Device_Add *>(dialog->contentWidget());
    QLineEdit *user = form ? formFieldByLabel(form, QStringLiteral("label_5")) : nullptr;
    QLineEdit *password = form ? formFieldByLabel(form, QStringLiteral("label_8")) : nullptr;
    if (!user || !password)
        return RESULT_CANCEL;
    user->clear();
    QTest::keyClicks(user, QStringLiteral("admin"));
    password->clear();
    QTest::keyClicks(password, ScenarioClient::DevicePassword);
    QObject *before = dialog->resultObject();
    form->addDevice();
    return dialog->resultObject() && dialog->resultObject() != before ? RESULT_ACCEPTED
                                                                      : RESULT_CANCEL;
}

QList<LUDevice *> storedDevices()
{
    LUDevicesModel *devices = Service::getDevicesModel();
    return devices ? devices->devices() : QList<LUDevice *>();
}

} // namespace

class TestScenarioDeviceImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void seededDevicesDeleted();
    void foundDevicesAddedAndLoggedIn();

private:
    Widget_Wizard_ImportGroup *page() const
    {
        return qobject_cast<Widget_Wizard_ImportGroup *>(m_client.page(ViewType::Import));
    }
    // The media ports of the fleet's devices the search lists.
    QSet<int> searchablePorts() const;

    ScenarioClient m_client;
};

void TestScenarioDeviceImport::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::Import));
    QTRY_VERIFY(page() && page()->isVisible());
}

QSet<int> TestScenarioDeviceImport::searchablePorts() const
{
    const bool secondFamily = Service::getSettings()->editionFlag(SecondFamilyFlag);
    QSet<int> ports;
    for (const QJsonValue &entry :
         const_cast<ScenarioClient &>(m_client).fleet().bound().value("devices").toArray()) {
        const QJsonObject device = entry.toObject();
        if (device.value("family").toString() != QLatin1String("second") || secondFamily)
            ports << device.value("port").toInt();
    }
    return ports;
}

void TestScenarioDeviceImport::seededDevicesDeleted()
{
    Widget_Device_Items *list = page()->deviceList();
    QTRY_VERIFY(!list->m_DeviceItems.isEmpty());
    while (!list->m_DeviceItems.isEmpty()) {
        Widget_Device_Item *item = list->m_DeviceItems.first();
        const QString name = item->device()->Name;
        QString question;
        m_client.answerNext(QStringLiteral("Widget_ConfirmBox"), [&question](Dialog_Base *d) {
            for (QLabel *label : d->contentWidget()->findChildren<QLabel *>())
                question += label->text();
            return int(RESULT_YES);
        });
        item->titleBar()->deleteButton()->click();
        // The question names the device.
        QVERIFY2(question.contains(name), qPrintable(question));
        QTRY_VERIFY(!list->m_DeviceItems.contains(item));
    }
    QVERIFY(storedDevices().isEmpty());
}

void TestScenarioDeviceImport::foundDevicesAddedAndLoggedIn()
{
    const QSet<int> expected = searchablePorts();
    m_client.answerNext(QStringLiteral("Widget_Device_Online"), chooseEveryFound);
    m_client.answerNext(QStringLiteral("Widget_Device_Add"), typeFleetLogin);
    auto *search = page()->findChild<QPushButton *>(QStringLiteral("m_pShowOnlineDev"));
    QVERIFY(search);
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY2(m_client.dialogsSeen().contains(QStringLiteral("Widget_Device_Add")),
             qPrintable(m_client.dialogsSeen().join(u',')));

    QSet<int> stored;
    for (const LUDevice *device : storedDevices())
        stored << device->Port;
    QCOMPARE(stored, expected);
    QTRY_COMPARE(page()->deviceList()->m_DeviceItems.size(), expected.size());
    for (LUDevice *device : storedDevices())
        QTRY_VERIFY2_WITH_TIMEOUT(device->getLoginState() == LUDevice::Online,
                                  qPrintable(device->Name), LoginTimeoutMs);
}

OCELLUS_SCENARIO_MAIN(TestScenarioDeviceImport)
#include "tst_scenario_deviceimport.moc"
