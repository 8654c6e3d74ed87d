// Every page of the composed client at the main window's default size, as a
// first-time operator walks them: no label, button, tab, header or cell
// shows its text cut, and no widget reaches past the one that holds it.
// Pages with tabs are looked at on each tab.
#include "support/scenario/scenarioclient.h"
#include "support/scenario/textroom.h"

#include "mainwindow/widget_controlpanel.h"
#include "mainwindow/window_main.h"
#include "widgets/tabpage.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTest>

namespace {

// What the walk found on the page, on each tab of its tab widgets in turn.
QStringList faultsOnEveryTab(QWidget *window, QWidget *page)
{
    QStringList found = TextRoom::faults(window);
    for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            for (const QString &fault : TextRoom::faults(window))
                found << QStringLiteral("[tab %1] %2").arg(tabs->tabText(i), fault);
        }
        tabs->setCurrentIndex(shown);
        QApplication::processEvents();
    }
    found.removeDuplicates();
    return found;
}

// With OCELLUS_WALK_SHOTS naming a folder: a picture of the window for a
// reader's eye there, client-PAGE.png, and a line "file<TAB>what it shows"
// in the folder's index.tsv.
void savePicture(QWidget *window, const QString &page)
{
    const QString folder = qEnvironmentVariable("OCELLUS_WALK_SHOTS");
    if (folder.isEmpty())
        return;
    const QString file = QStringLiteral("client-%1.png").arg(QString(page).replace(u' ', u'-'));
    window->grab().save(folder + u'/' + file);
    QFile index(folder + QStringLiteral("/index.tsv"));
    if (index.open(QIODevice::Append | QIODevice::Text))
        index.write((file + QStringLiteral("\tClient / ") + page + u'\n').toUtf8());
}

} // namespace

class TestScenarioPageWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void controlPanel();
    void pages_data();
    void pages();

private:
    ScenarioClient m_client;
};

void TestScenarioPageWalk::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QCOMPARE(m_client.mainWindow()->size(), QSize(1024, 768));
}

void TestScenarioPageWalk::controlPanel()
{
    Widget_ControlPanel *panel = m_client.controlPanel();
    QVERIFY(panel && panel->isVisible());
    const QStringList faults = TextRoom::faults(m_client.mainWindow());
    savePicture(m_client.mainWindow(), QStringLiteral("control panel"));
    // Every fault on its own line: the failure message is cut short.
    for (const QString &fault : std::as_const(faults))
        qWarning("cut: %s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
}

void TestScenarioPageWalk::pages_data()
{
    QTest::addColumn<Widget_ControlPanel::Tile>("tile");
    using Tile = Widget_ControlPanel::Tile;
    QTest::newRow("live view") << Tile::MainView;
    QTest::newRow("playback") << Tile::Playback;
    QTest::newRow("log") << Tile::Log;
    QTest::newRow("account") << Tile::Account;
    QTest::newRow("device") << Tile::Device;
    QTest::newRow("device import") << Tile::Import;
    QTest::newRow("file management") << Tile::File;
    QTest::newRow("e-map") << Tile::EMap;
    QTest::newRow("local playback") << Tile::LocalPlayback;
    QTest::newRow("local record schedule") << Tile::LocalRecordSchedule;
    QTest::newRow("alarm configuration") << Tile::AlarmConfig;
    QTest::newRow("device information") << Tile::DeviceInfo;
}

void TestScenarioPageWalk::pages()
{
    QFETCH(Widget_ControlPanel::Tile, tile);
    const ViewType kind = *Widget_ControlPanel::pageKind(tile);
    QVERIFY(m_client.clickTile(tile));
    QTRY_VERIFY(m_client.page(kind) && m_client.page(kind)->isVisible());
    QApplication::processEvents();
    const QStringList faults = faultsOnEveryTab(m_client.mainWindow(), m_client.page(kind));
    // A picture of each page for a reader's eye, where one asks for it.
    savePicture(m_client.mainWindow(), QString::fromLatin1(QTest::currentDataTag()));
    // Every fault on its own line: the failure message is cut short.
    for (const QString &fault : std::as_const(faults))
        qWarning("cut: %s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
}

OCELLUS_SCENARIO_MAIN(TestScenarioPageWalk)

#include "tst_scenario_pagewalk.moc"
