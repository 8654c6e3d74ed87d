// The first-run wizard: buttons, step bar and step information per step,
// Previous from the completion page, every way out closing with -1 while
// what was imported stays, the edition's own texts, and the welcome text's
// program name.
#include "devicepagesfixture.h"

#include "core/appglobals.h"
#include "core/iconpath.h"
#include "core/settings.h"
#include "devices/groupview.h"
#include "devices/widget_device_item.h"
#include "devices/widget_device_items.h"
#include "devices/widget_wizard.h"
#include "devices/widget_wizard_1234.h"
#include "devices/widget_wizard_first.h"
#include "devices/widget_wizard_importgroup.h"
#include "devices/widget_wizard_info.h"
#include "devices/widget_wizard_step.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace DevicePages;
using namespace GroupsFixture;

namespace {

// What a person sees of the wizard, as one line.
QString looks(const Widget_Wizard &wizard)
{
    // Two stacks nest here: the outer one holds the welcome page at index 0, and the inner one
    // tells import from completion. The inner index means something only once the outer one has
    // left 0, so the outer is asked first.
    const Widget_Wizard_1234 *steps = wizard.steps();
    QString page;
    if (wizard.mainContent()->currentIndex() == 0)
        page = QStringLiteral("welcome");
    else
        page = steps->pages()->currentIndex() == 0 ? QStringLiteral("import")
                                                   : QStringLiteral("completed");
    const Widget_Wizard_Step *bar = steps->stepBar();
    QStringList buttons;
    // isHidden() tells whether the button itself was hidden, whatever the state of its window;
    // isVisible() would also be false in a wizard not yet shown.
    if (!wizard.previousButton()->isHidden())
        buttons << QStringLiteral("previous");
    if (!wizard.nextButton()->isHidden())
        buttons << QStringLiteral("next");
    // Added without a visibility check and by its caption, so the change from Cancel to Finish
    // shows in the line.
    buttons << wizard.cancelButton()->text();
    return QStringLiteral("%1 | %2 %3 %4 | %5 | %6")
        .arg(page, Widget_Wizard_Step::pictureName(bar->numberLabel(0)),
             Widget_Wizard_Step::pictureName(bar->arrowLabel()),
             Widget_Wizard_Step::pictureName(bar->numberLabel(1)), steps->info()->iconName(),
             buttons.join(QLatin1Char(',')));
}

// The client's style sheet for as long as it lives: its paddings and
// minimum widths decide what fits.
struct ClientLook
{
    ClientLook()
    {
        // The sheet applies to the whole application, so the destructor must empty it, or widgets
        // of later tests would be measured with these paddings.
        qApp->setStyleSheet(clientStyleSheet());
    }
    ~ClientLook() { qApp->setStyleSheet(QString()); }
    // Guards against a sheet that came back empty: the width checks could then pass without the
    // client's paddings.
    bool loaded() const { return !qApp->styleSheet().isEmpty(); }
};

// The form's own buttons and labels of the page whose text does not show
// whole, or that leave the page; icon-only buttons wider than 25 pixels.
QStringList cutShort(const QWidget *page)
{
    QStringList cut;
    const QRect inside = page->rect();
    // Direct children only, because geometry() is relative to the parent: a nested widget's
    // rectangle could not be compared with the page's own rect().
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        auto *b = qobject_cast<QPushButton *>(w);
        auto *l = qobject_cast<QLabel *>(w);
        // On a page that is not shown every child is skipped and the result is empty, which looks
        // like success; callers have to show the page first.
        if ((!b && !l) || !w->isVisible())
            continue;
        const QString name = w->property("formName").toString().isEmpty()
                                 ? w->objectName()
                                 : w->property("formName").toString();
        const bool iconOnly = b && b->text().isEmpty();
        // A text button 60 wide with a hint of 72 is reported as "name 60 of 72". An icon-only
        // button 30 wide is reported too, since it is held to the limit of 25 and not to its hint.
        // A widget found here is not checked for leaving the page as well.
        if (iconOnly ? w->width() > 25 : w->width() < w->sizeHint().width())
            cut << QStringLiteral("%1 %2 of %3")
                       .arg(name)
                       .arg(w->width())
                       .arg(w->sizeHint().width());
        else if (!inside.contains(w->geometry()))
            cut << name + QStringLiteral(" outside");
    }
    return cut;
}

} // namespace

// Qt Test calls each _data slot once, before init(), and then runs init(), the test and cleanup()
// for every row. Rows therefore share no groups, devices or edition flags, and a _data slot can
// rely only on what initTestCase() set up.
class TestWizard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void steps_data();
    void steps();
    void stepInformation_data();
    void stepInformation();
    void everyWayOutEndsWithCancel_data();
    void everyWayOutEndsWithCancel();
    void importsSurviveCancel();
    void programName_data();
    void programName();
    void editionWelcome();
    void importStepShowsEveryText_data();
    void importStepShowsEveryText();
};

void TestWizard::initTestCase()
{
    qRegisterMetaType<ResultType>("ResultType");
    setUp();
}

void TestWizard::init()
{
    reset();
    // Tests set edition flags in the shared settings and do not take them back; without this, flag
    // 18 from one row would change the texts the next one expects.
    Service::getSettings()->clearEditionFlags();
    login(LUUser::SuperUser);
    // importsSurviveCancel() spells out this group and the device's two channels in its expected
    // tree, so a change here has to be made there too.
    addGroup(QStringLiteral("Yard"), 0);
    addDevice(QStringLiteral("dvr"), QStringLiteral("127.0.0.1"), 1, 2);
    startModels();
}

void TestWizard::cleanup()
{
    // Runs also after a failed check, which leaves the test function early, so no hook reaches the
    // next test.
    Dialog_Base::setExecHook({});
    reset();
}

// Clicks from a new wizard, then what it shows.
void TestWizard::steps_data()
{
    const QString cancel = languageText(1496);
    const QString finish = languageText(1196);
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("step");
    QTest::newRow("welcome") << QStringList{}
                             << "welcome | 1-w arrow-b 2-b | importgroup | next," + cancel << 0;
    QTest::newRow("import") << QStringList{"next"}
                            << "import | 1-w arrow-b 2-b | importgroup | next," + cancel << 1;
    QTest::newRow("completed") << QStringList{"next", "next"}
                               << "completed | 1-w arrow-w 2-w | device | previous," + finish << 2;
    // Has to give the same line as the "import" row: going back restores the arrow, the second
    // number, the icon and the Cancel caption.
    QTest::newRow("previous from completed")
        << QStringList{"next", "next", "previous"}
        << "import | 1-w arrow-b 2-b | importgroup | next," + cancel << 1;
    QTest::newRow("there and back twice")
        << QStringList{"next", "next", "previous", "next"}
        << "completed | 1-w arrow-w 2-w | device | previous," + finish << 2;
}

void TestWizard::steps()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, shown);
    QFETCH(int, step);
    Widget_Wizard wizard;
    wizard.show();
    // Anything other than "next" counts as Previous. click() also works on a hidden button, so it
    // is looks() that proves which buttons are offered.
    for (const QString &click : clicks)
        (click == QLatin1String("next") ? wizard.nextButton() : wizard.previousButton())->click();
    QCOMPARE(looks(wizard), shown);
    QCOMPARE(wizard.currentStep(), step);
}

void TestWizard::stepInformation_data()
{
    QTest::addColumn<bool>("ownEdition");
    // Counts the panel's own steps, 0 for import and 1 for completion, one less than currentStep()
    // of the wizard.
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("info");
    QTest::newRow("import") << false << 0 << languageText(1216)
                            << languageText(1218) + languageText(1219);
    QTest::newRow("completion") << false << 1 << languageText(1217) << languageText(1220);
    QTest::newRow("flag 18: import") << true << 0 << languageText(1216) + " Device"
                                     << "Step 1 - Select <b>Add Device</b>";
    QTest::newRow("flag 18: completion") << true << 1 << languageText(1217) << languageText(1220);
}

void TestWizard::stepInformation()
{
    QFETCH(bool, ownEdition);
    QFETCH(int, step);
    QFETCH(QString, title);
    QFETCH(QString, info);
    // Set before the panel is built, so the test holds whether the panel reads the flag on
    // construction or on a step change.
    Service::getSettings()->setEditionFlag(18, ownEdition);
    Widget_Wizard_Info panel;
    panel.setCurrentIndex(step);
    // A step the panel does not know leaves it as it is.
    panel.setCurrentIndex(2);
    QCOMPARE(panel.titleLabel()->text(), title);
    QVERIFY2(panel.infoLabel()->text().startsWith(info) || panel.infoLabel()->text().contains(info),
             qPrintable(panel.infoLabel()->text()));
    if (ownEdition && step == 0)
        QVERIFY(panel.infoLabel()->text().contains("<b>Import All</b> then <b>Next</b>"));
}

void TestWizard::everyWayOutEndsWithCancel_data()
{
    QTest::addColumn<int>("nexts");
    QTest::newRow("Cancel on the welcome page") << 0;
    QTest::newRow("Cancel on the import page") << 1;
    // After two Next clicks the same cancelButton() carries the Finish caption, so one test body
    // serves all three rows.
    QTest::newRow("Finish on the completion page") << 2;
}

void TestWizard::everyWayOutEndsWithCancel()
{
    QFETCH(int, nexts);
    auto *wizard = new Widget_Wizard;
    Dialog_Base host(wizard, languageText(1345));
    // show() and not exec(), which would block in its own event loop before the clicks below.
    host.show();
    for (int i = 0; i < nexts; ++i)
        wizard->nextButton()->click();
    // Created after the Next clicks, so the count of one belongs to the last click alone.
    QSignalSpy finished(&host, &QDialog::finished);
    wizard->cancelButton()->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(RESULT_CANCEL));
}

void TestWizard::importsSurviveCancel()
{
    auto *wizard = new Widget_Wizard;
    {
        // The inner scope destroys the dialog before the tree and the database are read, so the
        // checks see only what outlives it.
        Dialog_Base host(wizard, languageText(1345));
        host.show();
        wizard->nextButton()->click();
        Widget_Wizard_ImportGroup *page = wizard->steps()->importPage();
        // The target group is selected before the import; the expected tree has the device under
        // Yard.
        page->groupTree()->setCurrentIndex(indexOf({QStringLiteral("Yard")}));
        page->importAll();
        wizard->cancelButton()->click();
    }
    QCOMPARE(treeText(), QStringLiteral("Yard[dvr(Channel 1,Channel 2)]"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TGroupChannel")).toInt(), 2);
}

void TestWizard::programName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("installed") << "/opt/ocellus/bin/ocellus"
                               << "ocellus";
    QTest::newRow(".exe removed") << "/x/client.exe"
                                  << "client";
    QTest::newRow("capital .EXE kept") << "/x/Client.EXE"
                                       << "Client.EXE";
    // Without its folder the path is "a.exe.b.exe"; taking out both ".exe" leaves "a.b", where
    // cutting only the ending would leave "a.exe.b".
    QTest::newRow("every .exe, wherever it stands") << "/x/a.exe.b.exe"
                                                    << "a.b";
    QTest::newRow("no folder") << "client"
                               << "client";
}

void TestWizard::programName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(Widget_Wizard_First::baseNameOf(path), name);
}

void TestWizard::editionWelcome()
{
    {
        Widget_Wizard_First page;
        // The expected name comes from the running test program's own path, so the check does not
        // depend on what the binary is called.
        QVERIFY(page.welcomeLabel()->text().contains(productNameOf(
            Widget_Wizard_First::baseNameOf(QCoreApplication::applicationFilePath()))));
        QVERIFY(page.explanationLabel()->text().contains(languageText(1198)));
    }
    Service::getSettings()->setEditionFlag(18, true);
    // A second page is built because the flag was set after the first one had its texts.
    Widget_Wizard_First page;
    QVERIFY(page.explanationLabel()->text().contains("Please select <b>Next</b>"));
    QVERIFY(!page.welcomeLabel()->text().contains(languageText(1198)));
}

// The edition decides which buttons the import step shows beside each
// other; at the wizard's fixed width every one keeps its whole text.
void TestWizard::importStepShowsEveryText_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::newRow("default edition") << QList<int>{};
    QTest::newRow("virtual devices") << QList<int>{10};
    QTest::newRow("list file and report") << QList<int>{31};
    QTest::newRow("list file and sorting") << QList<int>{34};
}

void TestWizard::importStepShowsEveryText()
{
    QFETCH(QList<int>, flags);
    for (int flag : flags)
        Service::getSettings()->setEditionFlag(flag, true);
    // In place before the wizard exists and until the test ends, so every width below is measured
    // with the client's paddings.
    ClientLook look;
    QVERIFY(look.loaded());
    Widget_Wizard wizard;
    wizard.show();
    wizard.nextButton()->click();
    // Sizes are final only once the window is exposed and pending layout events have run;
    // measuring earlier could report wrong widths.
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QCoreApplication::processEvents();
    const Widget_Wizard_ImportGroup *page = wizard.steps()->importPage();
    QVERIFY(page->isVisible());
    QCOMPARE(cutShort(page), QStringList{});
    // The navigation buttons have a parent of their own and cutShort() does not descend, so their
    // row needs a separate call.
    QCOMPARE(cutShort(wizard.nextButton()->parentWidget()), QStringList{});
}

OCELLUS_TEST_MAIN(TestWizard)
#include "tst_wizard.moc"
