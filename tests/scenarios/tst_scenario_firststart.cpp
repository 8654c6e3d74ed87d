// A first start of the composed client over the demo fleet: the
// super-user dialog, the login it makes, the first-run wizard, the
// control panel with the product's name and tiles that say what they open;
// then the locked client ended by a request to end.
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "mainwindow/lutoolbutton.h"
#include "mainwindow/toolbutton.h"
#include "mainwindow/widget_titlebar.h"
#include "mainwindow/window_main.h"
#include "widgets/dialog_base.h"

#include <QFileInfo>
#include <QLabel>
#include <QApplication>
#include <QAction>
#include <QTimer>
#include <QTest>

#include <csignal>

class TestScenarioFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void superUserDialogThenWizardThenControlPanel();
    void lockedClientEndsOnRequest();

private:
    ScenarioClient m_client;
};

void TestScenarioFirstStart::superUserDialogThenWizardThenControlPanel()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    // The dialog made the super user and logged him in; the wizard opened
    // at his first login.
    QCOMPARE(m_client.dialogsSeen().value(0), QStringLiteral("Widget_Account_AddSupper"));
    QVERIFY2(m_client.dialogsSeen().contains(QStringLiteral("Widget_Wizard")),
             qPrintable(m_client.dialogsSeen().join(u',')));
    QVERIFY(Service::getCurUser());
    QCOMPARE(Service::getCurUser()->Name, ScenarioClient::SuperUser);
    // The folder of the database and the key of the device passwords was
    // made for its owner alone.
    const QFileInfo folder(QFileInfo(appSettingsFileName()).absolutePath());
    QVERIFY(folder.isDir());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(folder.permissions() & others, QFile::Permissions());

    // The product's name as people write it, in the window and its title bar.
    QCOMPARE(m_client.mainWindow()->windowTitle(), QStringLiteral("Ocellus"));
    QStringList labels;
    for (QLabel *label : m_client.mainWindow()->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("Ocellus")), qPrintable(labels.join(u'|')));

    Widget_ControlPanel *panel = m_client.controlPanel();
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    using Tile = Widget_ControlPanel::Tile;
    for (Tile tile : {Tile::MainView, Tile::Playback, Tile::Log, Tile::Account, Tile::Import})
        QVERIFY(panel->tile(tile)->isVisible());
    // The settings tile opens the client's own settings, and says so.
    QCOMPARE(panel->tile(Tile::System)->captionLabel()->text(), languageText(1352));
}

void TestScenarioFirstStart::lockedClientEndsOnRequest()
{
    // Locked, the client runs the lock dialog's own modal loop, as it does
    // for the operator; a request to end (SIGTERM) comes while it runs.
    m_client.hookDialogs(false);
    QTimer::singleShot(0, qApp, [] { ::raise(SIGTERM); });
    // Should the request not end the lock, the test ends it itself.
    bool unlockedByTest = false;
    QTimer unlock;
    unlock.setSingleShot(true);
    connect(&unlock, &QTimer::timeout, this, [&unlockedByTest] {
        unlockedByTest = true;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<Dialog_Base *>(window)) {
                dialog->closeLocked = false;
                dialog->done(RESULT_CANCEL);
            }
    });
    unlock.start(20000);
    m_client.mainWindow()->menuAction(1328)->trigger();
    m_client.hookDialogs(true);
    QVERIFY(!unlockedByTest);
    QTRY_VERIFY(!m_client.mainWindow()->isVisible());
}

OCELLUS_SCENARIO_MAIN(TestScenarioFirstStart)

#include "tst_scenario_firststart.moc"
