// Device import in the composed client: on the import page the operator
// deletes the seeded demo devices one by one, searches the LAN (devsim's
// fleet on loopback, at the search target demoseed wrote), adds every
// device the search found with the fleet's login, and each of them logs in
// and shows on the page again. One of them is renamed through its form;
// all of them go into the group "Demo", the list is exported to the device
// list file, every device deleted, and
// the file imported: the same devices come back and log in. Then the demo
// DVR's password is changed on the device until the client gives it up,
// put back, and Modify on the page with nothing changed logs it in again,
// without a restart, its "Modify Device" entry naming its group and node.
#include "support/formfield.h"
#include "support/scenario/scenarioclient.h"

#include "accounts/widget_log.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luonlinedevicesmodel.h"
#include "device/ludevice.h"
#include "devices/groupview.h"
#include "devices/widget_device_add.h"
#include "devices/widget_device_item.h"
#include "devices/widget_device_item_titlebar.h"
#include "devices/widget_device_items.h"
#include "devices/widget_device_online.h"
#include "devices/widget_wizard_importgroup.h"
#include "data/lulogsmodel.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/lutableview.h"
#include "widgets/tabpage.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <functional>

namespace {

constexpr int SearchTimeoutMs = 15000;
constexpr int LoginTimeoutMs = 30000;
// The edition flag that lists the second family's answers.
constexpr int SecondFamilyFlag = 43;
// "Add Selected" and "Refresh" of the search dialog.
constexpr int AddSelectedText = 995;
constexpr int RefreshText = 993;
constexpr int SearchRounds = 3;
// The default edition hides the device list file's export and import; the
// edition that sorts the device list offers them.
constexpr int ListFileEditionFlag = 34;
// "Import All" of the import page.
constexpr int ImportAllText = 1204;

// The button of the widget that reads the text; the style sheet renames
// some of them.
QPushButton *buttonWithText(QWidget *widget, const QString &text)
{
    for (QPushButton *button : widget->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

int foundRows(Widget_Device_Online *search)
{
    auto *table = search->findChild<LuTableView *>(QStringLiteral("OnlineTableView"));
    return table && table->model() ? table->model()->rowCount() : 0;
}

// Once the search ended with the devices expected (a busy machine may
// answer after the search's end: the operator then searches again), every
// row chosen, then "Add Selected".
int chooseEveryFound(Dialog_Base *dialog, int expected)
{
    auto *search = qobject_cast<Widget_Device_Online *>(dialog->contentWidget());
    const auto ended = [search] {
        return QTest::qWaitFor([search] { return !search->isSearching(); }, SearchTimeoutMs);
    };
    if (!search || !ended())
        return RESULT_CANCEL;
    QPushButton *again = buttonWithText(search, languageText(RefreshText));
    for (int round = 1; round < SearchRounds && again && foundRows(search) < expected; ++round) {
        QTest::mouseClick(again, Qt::LeftButton);
        if (!ended())
            return RESULT_CANCEL;
    }
    auto *table = search->findChild<LuTableView *>(QStringLiteral("OnlineTableView"));
    if (!table || !table->model())
        return RESULT_CANCEL;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex index = table->model()->index(row, 2);
        table->selectionModel()->select(index,
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        emit table->clicked(index);
    }
    if (QPushButton *add = buttonWithText(search, languageText(AddSelectedText)))
        QTest::mouseClick(add, Qt::LeftButton);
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

// What tells the stored devices apart for the operator, sorted.
QStringList storedIdentities()
{
    QStringList identities;
    for (const LUDevice *device : storedDevices())
        identities << QStringLiteral("%1 %2:%3 %4")
                          .arg(device->Name, device->Address)
                          .arg(device->Port)
                          .arg(device->User);
    identities.sort();
    return identities;
}

// Stored devices that are in a group.
int groupedDevices()
{
    QSet<const LUDevice *> grouped;
    LUGroupsModel *groups = Service::getGroupsModel();
    for (const LUGroup *group : groups ? groups->groups() : QList<LUGroup *>())
        for (const LUGroupDevice *node : group->groupDevices())
            if (node->device())
                grouped.insert(node->device());
    return int(grouped.size());
}

LUDevice *storedAtPort(int port)
{
    for (LUDevice *device : storedDevices())
        if (device->Port == port)
            return device;
    return nullptr;
}

// The group that shows the device, empty when none does.
QString groupOf(const LUDevice *device)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    for (const LUGroup *group : groups ? groups->groups() : QList<LUGroup *>())
        for (const LUGroupDevice *node : group->groupDevices())
            if (node->device() == device)
                return group->Name;
    return {};
}

bool everyStoredOnline()
{
    const QList<LUDevice *> devices = storedDevices();
    return !devices.isEmpty() &&
           std::all_of(devices.cbegin(), devices.cend(), [](const LUDevice *device) {
               return device->getLoginState() == LUDevice::Online;
           });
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
    void deviceRenamedThroughItsForm();
    void listFileExportedDeletedAndImported();
    void givenUpDeviceBackAfterModify();

private:
    Widget_Wizard_ImportGroup *page() const
    {
        return qobject_cast<Widget_Wizard_ImportGroup *>(m_client.page(ViewType::Import));
    }
    // The media ports of the fleet's devices the search lists.
    QSet<int> searchablePorts() const;
    // Every device of the page deleted through its title bar, each question
    // naming the device answered yes.
    void deleteEveryDevice();
    // Every stored device put into the group "Demo" ("Import All" with the
    // group chosen).
    void groupEveryDevice();
    // The device's Modify pressed on the page; its form, in modify mode,
    // changed by edit (false: cancelled) and accepted.
    void modifyThroughForm(Widget_Device_Item *item,
                           const std::function<bool(Widget_Device_Add *)> &edit);
    QPushButton *pageButton(const char *name) const
    {
        return page()->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    ScenarioClient m_client;
};

void TestScenarioDeviceImport::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    Service::getSettings()->setEditionFlag(ListFileEditionFlag, true);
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
    QTRY_VERIFY(!page()->deviceList()->m_DeviceItems.isEmpty());
    deleteEveryDevice();
}

void TestScenarioDeviceImport::deleteEveryDevice()
{
    Widget_Device_Items *list = page()->deviceList();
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
    m_client.answerNext(QStringLiteral("Widget_Device_Online"),
                        [&expected](Dialog_Base *dialog) {
                            return chooseEveryFound(dialog, int(expected.size()));
                        });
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

void TestScenarioDeviceImport::modifyThroughForm(
    Widget_Device_Item *item, const std::function<bool(Widget_Device_Add *)> &edit)
{
    bool asked = false;
    m_client.answerNext(QStringLiteral("Widget_Device_Add"), [&](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_Device_Add *>(dialog->contentWidget());
        if (!form || !form->isModifyMode() || !edit(form))
            return int(RESULT_CANCEL);
        asked = true;
        QObject *before = dialog->resultObject();
        form->addDevice();
        return dialog->resultObject() && dialog->resultObject() != before ? int(RESULT_ACCEPTED)
                                                                          : int(RESULT_CANCEL);
    });
    // The title bar shows its buttons while the pointer is over it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), item->titleBar()->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(item->titleBar(), &enter);
    QTRY_VERIFY(item->titleBar()->modifyButton()->isVisible());
    QTest::mouseClick(item->titleBar()->modifyButton(), Qt::LeftButton);
    QVERIFY2(asked, qPrintable(m_client.dialogsSeen().join(u',')));
}

void TestScenarioDeviceImport::deviceRenamedThroughItsForm()
{
    Widget_Device_Items *list = page()->deviceList();
    QVERIFY(!list->m_DeviceItems.isEmpty());
    Widget_Device_Item *item = list->m_DeviceItems.first();
    const QString newName = item->device()->Name + QStringLiteral(" Lobby");
    modifyThroughForm(item, [&newName](Widget_Device_Add *form) {
        QLineEdit *name = formFieldByLabel(form, QStringLiteral("label"));
        if (!name)
            return false;
        name->selectAll();
        QTest::keyClicks(name, newName);
        return true;
    });
    if (QTest::currentTestFailed())
        return;

    // The page shows the new name and the device logs in under it.
    const auto shownItem = [list, &newName]() -> Widget_Device_Item * {
        for (Widget_Device_Item *shown : list->m_DeviceItems)
            if (shown->titleBar()->nameLabel()->text().startsWith(newName))
                return shown;
        return nullptr;
    };
    QTRY_VERIFY(shownItem());
    QTRY_VERIFY_WITH_TIMEOUT(shownItem()->device()->getLoginState() == LUDevice::Online,
                             LoginTimeoutMs);
}

void TestScenarioDeviceImport::groupEveryDevice()
{
    const int stored = int(storedDevices().size());
    GroupView *groups = page()->groupTree();
    const QModelIndex demo = ScenarioClient::rowAt(groups, {QStringLiteral("Demo")});
    QVERIFY(demo.isValid());
    QTest::mouseClick(groups->viewport(), Qt::LeftButton, Qt::NoModifier,
                      groups->visualRect(demo).center());
    QCOMPARE(groups->currentIndex(), demo);
    QPushButton *importAll = buttonWithText(page(), languageText(ImportAllText));
    QVERIFY(importAll);
    QTest::mouseClick(importAll, Qt::LeftButton);
    QTRY_COMPARE(groupedDevices(), stored);
    // The page lists its devices again after the move into the group.
    QTRY_COMPARE(int(page()->deviceList()->m_DeviceItems.size()), stored);
}

void TestScenarioDeviceImport::listFileExportedDeletedAndImported()
{
    QPushButton *exportButton = pageButton("m_pExportDevice");
    QPushButton *importButton = pageButton("m_pImportDevice");
    QVERIFY(exportButton && importButton);
    QVERIFY(exportButton->isVisible() && importButton->isVisible());
    const QStringList before = storedIdentities();
    QVERIFY(!before.isEmpty());

    // The file lists the devices of the groups: every device goes into the
    // group "Demo" first.
    groupEveryDevice();

    const QString file = QDir::homePath() + QStringLiteral("/Device.xml");
    QFile::remove(file);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    const auto fileText = [&file] {
        QFile exported(file);
        return exported.open(QIODevice::ReadOnly) ? QString::fromUtf8(exported.readAll())
                                                   : QString();
    };
    // One entry a device.
    QVERIFY2(fileText().count(QStringLiteral("<NO ")) == before.size(), qPrintable(fileText()));

    deleteEveryDevice();
    QVERIFY(storedDevices().isEmpty());

    // The file chooser is answered with the exported file.
    m_client.answerNext(QStringLiteral("QFileDialog"), [&file](Dialog_Base *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog->contentWidget());
        if (!chooser)
            return int(RESULT_CANCEL);
        chooser->selectFile(file);
        return 1;
    });
    QTest::mouseClick(importButton, Qt::LeftButton);
    QVERIFY2(m_client.dialogsSeen().contains(QStringLiteral("QFileDialog")),
             qPrintable(m_client.dialogsSeen().join(u',')));
    QTRY_COMPARE(storedIdentities(), before);
    QTRY_COMPARE(page()->deviceList()->m_DeviceItems.size(), before.size());
    QTRY_VERIFY_WITH_TIMEOUT(everyStoredOnline(), LoginTimeoutMs);
}

void TestScenarioDeviceImport::givenUpDeviceBackAfterModify()
{
    const QString fleetName = QStringLiteral("Demo DVR");
    LUDevice *device = storedAtPort(m_client.fleet().port(fleetName));
    QVERIFY(device);
    QTRY_VERIFY_WITH_TIMEOUT(device->getLoginState() == LUDevice::Online, LoginTimeoutMs);
    if (groupOf(device).isEmpty())
        groupEveryDevice();
    const QString group = groupOf(device);
    QVERIFY2(!group.isEmpty(), qPrintable(device->Name));
    const auto setPassword = [this, &fleetName](const QString &password) {
        return m_client.fleet().ok({{"cmd", "password"}, {"device", fleetName},
                                    {"user", "admin"}, {"password", password}});
    };

    // Changed on the device: the client is refused until it gives up.
    QVERIFY(setPassword(QStringLiteral("changed9")));
    QVERIFY(m_client.fleet().ok({{"cmd", "drop"}, {"device", fleetName}}));
    QTRY_VERIFY_WITH_TIMEOUT(device->getLoginState() != LUDevice::Online && !device->getSession(),
                             LoginTimeoutMs);
    QCOMPARE(device->lastError, languageText(439));
    QVERIFY(setPassword(ScenarioClient::DevicePassword));

    // Modify on the page, the form left as it is.
    Widget_Device_Item *item = nullptr;
    for (Widget_Device_Item *shown : page()->deviceList()->m_DeviceItems)
        if (shown->device() == device)
            item = shown;
    QVERIFY(item);
    modifyThroughForm(item, [](Widget_Device_Add *) { return true; });
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(device->getLoginState() == LUDevice::Online, LoginTimeoutMs);

    // The operation log's newest "Modify Device" entry names where the
    // device sits in the tree.
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::Log));
    QTRY_VERIFY(m_client.page(ViewType::Log));
    auto *log = qobject_cast<Widget_Log *>(m_client.page(ViewType::Log));
    QVERIFY(log);
    log->logTypeCombo()->setCurrentIndex(1);
    QSignalSpy searched(log, &Widget_Log::searched);
    QTest::mouseClick(log->searchButton(), Qt::LeftButton);
    QTRY_VERIFY(searched.count() > 0);
    const LULogsModel *rows = log->model();
    QString entry;
    for (int row = 0; row < rows->rowCount() && entry.isEmpty(); ++row) {
        if (rows->index(row, 2).data().toString() == languageText(1723))
            entry = rows->index(row, 4).data().toString() + u'|' +
                    rows->index(row, 5).data().toString();
    }
    QCOMPARE(entry, group + u'|' + device->Name);
}

OCELLUS_SCENARIO_MAIN(TestScenarioDeviceImport)
#include "tst_scenario_deviceimport.moc"
