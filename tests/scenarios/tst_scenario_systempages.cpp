// The system pages in the composed client against the demo fleet: the
// NVR's information page shows devsim's model and firmware, and its clock
// follows the PC after Sync (the status line says saved, Refresh reads it
// back); the DVR's camera-form log lists today's logins with their details
// as tool tips and writes its report file.
#include "scenariopages.h"
#include "support/hangguard.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/device/cameralogpage.h"
#include "remoteconfig/system/generalpage.h"
#include "remoteconfig/system/infopage.h"
#include "widgets/dialog_base.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ScenarioPages;

namespace {

constexpr int GeneralIndex = 22;
constexpr int InfoIndex = 24;
constexpr int CameraLogIndex = 39;
constexpr int InfoRows = 15;

// Opens a page as an operator does, by clicking its button. The result is null when the button is
// missing or unavailable, when another page is shown after the click, or when the page is not of
// class Page. The window must not be null, as it is used without a check.
template <typename Page> Page *openPage(RemoteSetWidget *window, int index)
{
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? qobject_cast<Page *>(window->page(index)) : nullptr;
}

// Built from the language table on each call, so the table has to be loaded first. The wait for
// the save and the final comparison use the same text.
QString savedLine()
{
    return languageText(613) + u' ' + languageText(649);
}

} // namespace

class TestScenarioSystemPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void nvrInformationAndClock();
    void dvrLoginsInTheCameraLog();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }

    ScenarioClient m_client;
    QTemporaryDir m_reports;
};

void TestScenarioSystemPages::initTestCase()
{
    QVERIFY(m_reports.isValid());
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    // A path inside the temporary directory, so the reports go away with the test object. The
    // folder is named here but not created.
    Settings::instance()->reportFolder.setValue(m_reports.filePath(QStringLiteral("report")));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

void TestScenarioSystemPages::nvrInformationAndClock()
{
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo NVR"), OnlineTimeoutMs);
    // The callback below must return an int, while a failed QVERIFY returns without a value and so
    // cannot be used inside it. The callback fills these locals instead, and they are checked once
    // the dialog has ended.
    QStringList shown;
    QString status;
    QDate before;
    QDate after;
    QVERIFY(m_client.openRemoteConfig("Demo NVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *info = window ? openPage<InFoPage>(window, InfoIndex) : nullptr;
        if (!info)
            return int(RESULT_CANCEL);
        for (int row = 1; row <= InfoRows; ++row) {
            if (info->rowShown(row))
                shown << info->value(row)->text();
        }
        auto *general = openPage<GeneralPage>(window, GeneralIndex);
        if (!general)
            return int(RESULT_CANCEL);
        before = general->deviceDate()->date();
        QTest::mouseClick(general->syncButton(), Qt::LeftButton);
        // The label must equal the complete line. If that does not happen within ChildHangMs the
        // callback gives up with `status` still empty, which cannot match the saved line further
        // down.
        if (!QTest::qWaitFor([&] { return window->statusLabel()->text() == savedLine(); },
                             ChildHangMs))
            return int(RESULT_CANCEL);
        // Kept before Refresh is clicked, so nothing that writes to the label afterwards can
        // change it.
        status = window->statusLabel()->text();
        QTest::mouseClick(window->refreshButton(), Qt::LeftButton);
        after = general->deviceDate()->date();
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY2(shown.contains(QStringLiteral("NVR-SIM")), qPrintable(shown.join(u'|')));
    QVERIFY2(shown.contains(QStringLiteral("V2.1.0 build 240101")), qPrintable(shown.join(u'|')));
    QVERIFY(before.isValid());
    QCOMPARE(status, savedLine());
    // The PC's date, within a day for a run across midnight.
    QVERIFY2(qAbs(after.daysTo(QDate::currentDate())) <= 1, qPrintable(after.toString()));
}

void TestScenarioSystemPages::dvrLoginsInTheCameraLog()
{
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo DVR"), OnlineTimeoutMs);
    // Stays -1 when the callback leaves before it reaches the table, so the check for more than 0
    // rows fails for a page that did not open as well as for an empty log.
    int rows = -1;
    QString loginTip;
    QString report;
    QVERIFY(m_client.openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        if (!window)
            return int(RESULT_CANCEL);
        window->openPage(CameraLogIndex);
        auto *page = qobject_cast<NewIPCDevLog *>(window->page(CameraLogIndex));
        if (!page)
            return int(RESULT_CANCEL);
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        // Rows alone are not enough: the page must also be enabled again before the table is read.
        // The limit is 15 seconds.
        if (!QTest::qWaitFor([&] { return page->table()->rowCount() > 0 && page->isEnabled(); },
                             15000))
            return int(RESULT_CANCEL);
        QTableWidget *table = page->table();
        rows = table->rowCount();
        // Stops at the first login row that has a tool tip. A login row without a label, or with
        // an empty tip, leaves loginTip empty and the search goes on to the next row.
        for (int row = 0; row < rows && loginTip.isEmpty(); ++row) {
            if (table->item(row, 2) && table->item(row, 2)->text() == languageText(2067)) {
                auto *label = table->cellWidget(row, 3) ? table->cellWidget(row, 3)->findChild<QLabel *>()
                                                        : nullptr;
                loginTip = label ? label->toolTip() : QString();
            }
        }
        report = page->lastReportPath();
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(rows > 0);
    // Section 0 to 0 is the text before the first line break, so the further lines of the tip may
    // hold anything.
    QCOMPARE(loginTip.section(u'\n', 0, 0), languageText(717) + QStringLiteral(":Login"));
    // QFileInfo gives size 0 for a file that does not exist, so this one check covers a missing
    // report and an empty one.
    QVERIFY2(QFileInfo(report).size() > 0, qPrintable(report));
}

OCELLUS_SCENARIO_MAIN(TestScenarioSystemPages)

#include "tst_scenario_systempages.moc"
