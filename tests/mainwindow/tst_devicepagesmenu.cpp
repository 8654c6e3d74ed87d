// The device pages and the first-run wizard as the main window reaches
// them: the import entry and tile open the import page once, a saved
// window status brings the device page back, and the wizard's entry runs
// the wizard modally or, in the edition that wants it, beside the window.
#include "support/groupsfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "devices/widget_devicemanagement.h"
#include "devices/widget_wizard.h"
#include "devices/widget_wizard_importgroup.h"
#include "mainwindow/pagefactory.h"
#include "mainwindow/widget_controlpanel.h"
#include "mainwindow/window_main.h"
#include "mainwindow/windowstatus.h"
#include "widgets/dialog_base.h"
#include "widgets/dialog_titlebar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// Collects the pages of one type in the order of pageList(). qobject_cast gives null for other
// types, and Page needs Q_OBJECT for it to tell them apart.
template <typename Page> QList<Page *> pagesOf(const Window_Main &main)
{
    QList<Page *> found;
    for (QWidget *page : main.pageList()) {
        if (auto *p = qobject_cast<Page *>(page))
            found << p;
    }
    return found;
}

// The wizard is the content of a dialog and no top-level window itself, so the dialogs are
// searched for it. Hidden top-level widgets are listed too, so a result does not yet mean that the
// dialog is on screen.
Dialog_Base *openWizardDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<Dialog_Base *>(top);
        if (dialog && qobject_cast<Widget_Wizard *>(dialog->contentWidget()))
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestDevicePagesMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importEntryAndTile();
    void devicePageFromTheWindowStatus();
    void wizardEntry_data();
    void wizardEntry();
};

void TestDevicePagesMenu::initTestCase()
{
    qRegisterMetaType<ResultType>("ResultType");
    GroupsFixture::setUp();
}

void TestDevicePagesMenu::init()
{
    GroupsFixture::reset();
    GroupsFixture::login(LUUser::SuperUser);
    GroupsFixture::startModels();
    // A status file left by an earlier case would make the next main window reopen its pages and
    // upset the page counts.
    QFile::remove(windowStatusFilePath());
    Service::getSettings()->clearEditionFlags();
    PageFactory::resetKinds();
}

void TestDevicePagesMenu::cleanup()
{
    // The hook set in wizardEntry() refers to a local list of that function, so it must not
    // outlive the case.
    Dialog_Base::setExecHook({});
    GroupsFixture::stopModels();
    // Objects given to deleteLater() wait for an event loop, which does not run between cases;
    // this deletes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDevicePagesMenu::importEntryAndTile()
{
    auto main = std::make_unique<Window_Main>();
    // trigger() does nothing on a disabled action, so this check tells a disabled entry apart from
    // one that opens no page.
    QVERIFY(main->menuAction(1337)->isEnabled());
    main->menuAction(1337)->trigger();
    QCOMPARE(pagesOf<Widget_Wizard_ImportGroup>(*main).size(), 1);
    Widget_Wizard_ImportGroup *page = pagesOf<Widget_Wizard_ImportGroup>(*main).first();
    QCOMPARE(page->objectName(), PageName::of(ViewType::Import));
    QCOMPARE(page->hostWindow(), main.get());
    // The tile's request arrives while the page is already open; the count below must stay at 1,
    // so the existing page is used again.
    emit static_cast<Widget_ControlPanel *>(main->controlPanel())->importRequest();
    QCOMPARE(pagesOf<Widget_Wizard_ImportGroup>(*main).size(), 1);
}

void TestDevicePagesMenu::devicePageFromTheWindowStatus()
{
    ViewStatus device;
    device.viewType = int(ViewType::Device);
    device.order = 0;
    device.isCurView = true;
    WindowStatus window;
    window.isMainWindow = true;
    window.windowGeometry = QRect(40, 30, 1024, 768);
    window.views = {device};
    window.maxTabIndex = 0;
    // Has to be saved before the main window is built, because the window restores its pages
    // during construction and the page is checked right after it.
    saveWindowStatus({window});
    auto main = std::make_unique<Window_Main>();
    QCOMPARE(pagesOf<Widget_DeviceManagement>(*main).size(), 1);
    QCOMPARE(pagesOf<Widget_DeviceManagement>(*main).first()->hostWindow(), main.get());
}

void TestDevicePagesMenu::wizardEntry_data()
{
    QTest::addColumn<bool>("ownEdition");
    QTest::newRow("modal") << false;
    QTest::newRow("flag 18: beside the window, freed when closed") << true;
}

void TestDevicePagesMenu::wizardEntry()
{
    QFETCH(bool, ownEdition);
    // Set before the main window is built, so the window sees the row's edition from the start.
    Service::getSettings()->setEditionFlag(18, ownEdition);
    QStringList ran;
    // Takes the place of the modal loop, which would otherwise wait for a user. It notes the title
    // if the dialog holds the wizard and answers with cancel at once.
    Dialog_Base::setExecHook([&ran](Dialog_Base *d) {
        if (qobject_cast<Widget_Wizard *>(d->contentWidget()))
            ran << d->titleBar()->title();
        return int(RESULT_CANCEL);
    });
    auto main = std::make_unique<Window_Main>();
    QVERIFY(main->menuAction(1338)->isEnabled());
    main->startWizard();
    if (!ownEdition) {
        // Exactly one modal run with the wizard's title, and no wizard dialog left behind
        // afterwards.
        QCOMPARE(ran, QStringList{languageText(1345)});
        QVERIFY(!openWizardDialog());
        return;
    }
    // In this edition the hook must not have been called: the dialog is shown without a modal
    // loop, and startWizard() returns while it is still open.
    QVERIFY(ran.isEmpty());
    // QPointer turns null when the dialog is destroyed, which is what the last check relies on; a
    // plain pointer would dangle.
    QPointer<Dialog_Base> dialog = openWizardDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    qobject_cast<Widget_Wizard *>(dialog->contentWidget())->cancel();
    // Closing deletes the dialog by way of a deferred delete, so that event has to be delivered by
    // hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

OCELLUS_TEST_MAIN(TestDevicePagesMenu)
#include "tst_devicepagesmenu.moc"
