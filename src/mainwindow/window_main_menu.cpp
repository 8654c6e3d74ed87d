// The main window's menu bar and the commands that answer it, the control
// panel and the workers with a dialog or a toast.

#include "window_main.h"

#include "about.h"
#include "about_vorike.h"
#include "contactus.h"
#include "pagefactory.h"
#include "widget_controlpanel.h"

#include "accounts/widget_account_login.h"
#include "config/widget_config.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/luusertable.h"
#include "devices/widget_wizard.h"
#include "localplayback/widget_menu_openlog.h"
#include "localplayback/widget_menu_openvideo.h"
#include "localrecord/lulocalrecordoperator.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/advanced/ftpupgradedialog.h"
#include "widgets/desktopopener.h"
#include "widgets/dialog_base.h"
#include "widgets/luitemdelegate.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

// The editions with fewer window entries (no extra pages in the view menu).
constexpr int SmallMenuFlagA = 10;
constexpr int SmallMenuFlagB = 11;
constexpr int SmallMenuFlagC = 18;
// The editions whose help menu has the contact entry.
constexpr int ContactUsFlagA = 11;
constexpr int ContactUsFlagB = 9;
// The edition with one more help entry (text 2093).
constexpr int ExtraHelpEntryFlag = 34;
// This edition keeps the wizard open beside the main window.
constexpr int ModelessWizardFlag = 18;
// The edition with its own manual file.
constexpr int OwnManualFlag = 9;
// The edition with its own about box.
constexpr int OwnAboutFlag = 48;

namespace {

// What a menu entry opens, when that is a page kind: the entry is usable
// only while pages of the kind can be made.
ViewType pageKindOf(int textId, bool *isPage)
{
    *isPage = true;
    // The ids here must match rows of Entries. Several ids that open something are absent on
    // purpose of the test, 1319 and 1338 among them: they open no page kind listed here, so their
    // actions stay enabled.
    switch (textId) {
    case 1305:
        return ViewType::MainView;
    case 1307:
        return ViewType::Playback;
    case 1314:
        return ViewType::LocalPlayback;
    case 1315:
        return ViewType::LocalRecordSchedule;
    case 1333:
        return ViewType::AlarmConfig;
    case 1335:
        return ViewType::EMap;
    case 1336:
        return ViewType::Account;
    case 1337:
        return ViewType::Import;
    default:
        *isPage = false;
        // This value carries no meaning of its own: 1319 and 1324 both end here. The caller has to
        // look at isPage before it uses the kind.
        return ViewType::ControlPanel;
    }
}

// Each row becomes one QAction in createMenuBar. The text id does double duty: it picks the label
// from the language table and is the key by which menuAction finds the action again, so an id may
// stand in the table once only.
struct EntrySpec
{
    int textId;
    // Null means no icon is set, as for 2093.
    const char *icon;
};

// The entries in the order they are made.
constexpr EntrySpec Entries[] = {
    {1324, "openpicture"},  {1325, "openvideo"},     {1326, "openlog"},
    {1327, "exit"},         {1328, "lockmenu"},      {1329, "switchuser"},
    {1330, "system"},       {1331, "mainwindow-import-out"},
    {1332, "mainwindow-import-in "},                 {1333, "alarm-config"},
    {1319, "controlpanel"}, {1305, "mainview"},      {1307, "playback"},
    {1314, "local_playback"}, {1315, "local_record_schedule"},
    {1335, "emap-manager"}, {1336, "account"},       {1337, "importgroup"},
    {1338, "openwizard"},   {1339, "openmanual"},    {1340, "about"},
    {2093, nullptr},
};

// Entries that no edition shows; they exist for the commands behind them.
bool neverShown(int textId)
{
    // createMenuBar still puts these four into their menus and then hides them, so menuAction
    // finds them and connectSignals can wire them like the rest.
    return textId == 1326 || textId == 1331 || textId == 1332 || textId == 1333;
}

} // namespace

// Searches the actions by the textId property that createMenuBar sets, so it finds nothing before
// that has run. The callers in this file use the result without a null check; an id passed here
// must therefore have a row in Entries.
QAction *Window_Main::menuAction(int textId) const
{
    for (QAction *action : m_actions) {
        if (action->property("textId").toInt() == textId)
            return action;
    }
    // Reached for an id without a row in Entries.
    return nullptr;
}

// Works in a fixed order: the empty menus, then all actions, then the checked window size, and
// last the placing of actions into menus. The placing looks actions up through menuAction, so
// every action must exist by then.
void Window_Main::createMenuBar()
{
    m_menuBar = new QMenuBar(this);
    // The order of these titles fixes the positions 0 to 4 that the add calls below use as menu
    // numbers. Inserting a title in the middle would send entries to the wrong menu.
    for (int title : {1312, 1320, 1321, 1322, 1323})
        m_menus << m_menuBar->addMenu(languageText(title));

    // An action is made for each row whatever the edition; the edition flags below decide only
    // which ones are put into a menu. That way connectSignals can connect every id without asking
    // for the edition.
    for (const EntrySpec &entry : Entries) {
        auto *action = new QAction(languageText(entry.textId), this);
        action->setProperty("textId", entry.textId);
        if (entry.icon)
            action->setIcon(QIcon(iconPath(QString::fromLatin1(entry.icon))));
        bool isPage = false;
        const ViewType kind = pageKindOf(entry.textId, &isPage);
        // Page entries are greyed out when their kind is not built. Other entries are not touched
        // and keep the enabled state a new QAction has.
        if (isPage)
            action->setEnabled(PageFactory::isBuilt(kind));
        m_actions << action;
    }
    const Settings *settings = Service::getSettings();
    // Full screen wins over the stored size, and only an exact 1280x1024 picks the second entry.
    // With full screen off and a stored size of 1600x900, say, the 1024x768 entry is checked.
    QAction *checked = size1024x768Action();
    if (settings->fullScreen.value())
        checked = fullScreenAction();
    else if (settings->windowSize.value() == QSize(1280, 1024))
        checked = size1280x1024Action();
    checkSizeAction(checked);

    // One of the three flags is enough. Such an edition loses 1315, 1314 and 1335 from the view
    // menu, while their actions and connections remain.
    const bool smallEdition =
        settings->editionFlag(SmallMenuFlagA) || settings->editionFlag(SmallMenuFlagB)
        || settings->editionFlag(SmallMenuFlagC);
    // Takes the position in m_menus and the text id. Hiding happens here, so an id listed in
    // neverShown stays out of sight in whichever menu it is added to.
    const auto add = [this](int menu, int textId) {
        m_menus.at(menu)->addAction(menuAction(textId));
        if (neverShown(textId))
            menuAction(textId)->setVisible(false);
    };
    for (int textId : {1324, 1325, 1326, 1327})
        add(0, textId);
    add(1, 1328);
    add(1, 1329);
    m_menus.at(1)->addSeparator();
    add(1, 1330);
    m_menus.at(1)->addSeparator();
    for (int textId : {1331, 1332, 1333})
        add(1, textId);
    // The three size actions do not come from Entries; they have accessors of their own and cannot
    // be found through a text id here.
    m_menus.at(2)->addActions({size1024x768Action(), size1280x1024Action(), fullScreenAction()});
    m_menus.at(2)->addSeparator();
    for (int textId : {1319, 1305, 1307})
        add(2, textId);
    if (!smallEdition) {
        for (int textId : {1315, 1314, 1335})
            add(2, textId);
    }
    add(3, 1336);
    add(3, 1337);
    add(4, 1338);
    // Either flag shows entry 1339. Flag 9 is also the one openmanualResponse tests when it
    // chooses the file to open.
    if (settings->editionFlag(ContactUsFlagA) || settings->editionFlag(ContactUsFlagB))
        add(4, 1339);
    add(4, 1340);
    if (settings->editionFlag(ExtraHelpEntryFlag))
        add(4, 2093);

    insertTitleBarWidget(m_menuBar);
}

// Needs createMenuBar to have run and m_controlPanel to exist, since it connects to the actions
// and to the panel directly. Menu entries and panel buttons that ask for the same thing end in the
// same slot, so a change to such a slot affects both ways in.
void Window_Main::connectSignals()
{
    connect(this, &Window_Base::closeWindowRequest, this, &Window_Main::closeResponse);
    // Holds the entries answered by a plain slot without arguments. 1326, 1327 and 1328 are
    // connected separately below; together they cover every row of Entries, and a new row needs a
    // connection in one of the two places.
    const QList<QPair<int, void (Window_Main::*)()>> entrySlots = {
        {1324, &Window_Main::openPictureResponse},
        {1325, &Window_Main::openVideoResponse},
        {1329, &Window_Main::switchUserResponse},
        {1330, &Window_Main::systemConfigureationResponse},
        {1331, &Window_Main::importConfigurationResponse},
        {1332, &Window_Main::ExportConfigurationResponse},
        {1319, &Window_Main::controlpanelResponse},
        {1305, &Window_Main::mainviewResponse},
        {1307, &Window_Main::playbackResponse},
        {1314, &Window_Main::localplayBackResponse},
        {1315, &Window_Main::localRecordSchedule},
        {1336, &Window_Main::accountResponse},
        {1335, &Window_Main::eMapResponse},
        {1333, &Window_Main::AlarmConfigResponse},
        {1337, &Window_Main::importResponse},
        {1338, &Window_Main::openwizardResponse},
        {1339, &Window_Main::openmanualResponse},
        {1340, &Window_Main::openaboutResponse},
        {2093, &Window_Main::openContactUsResponse},
    };
    for (const auto &[textId, slot] : entrySlots)
        connect(menuAction(textId), &QAction::triggered, this, slot);
    // The log viewer is made for one modal run each time.
    connect(menuAction(1326), &QAction::triggered, this, [this] {
        // The dialog lives on the stack, so it is gone when exec returns and the next trigger
        // builds a new one with a new viewer.
        Dialog_Base dialog(new Widget_Menu_OpenLog, languageText(1343), this);
        dialog.exec();
    });
    connect(menuAction(1327), &QAction::triggered, this, &Window_Base::CloseButtonClicked);
    connect(menuAction(1328), &QAction::triggered, this, &Window_Base::LockButtonClicked);

    // The cast is not checked at run time: m_controlPanel must really be a Widget_ControlPanel
    // here.
    auto *panel = static_cast<Widget_ControlPanel *>(m_controlPanel);
    connect(panel, &Widget_ControlPanel::mainviewRequest, this, &Window_Main::mainviewResponse);
    connect(panel, &Widget_ControlPanel::playbackRequest, this, &Window_Main::playbackResponse);
    connect(panel, &Widget_ControlPanel::logRequest, this, &Window_Main::logResponse);
    connect(panel, &Widget_ControlPanel::accountRequest, this, &Window_Main::accountResponse);
    connect(panel, &Widget_ControlPanel::deviceRequest, this, &Window_Main::deviceResponse);
    connect(panel, &Widget_ControlPanel::systemRequest, this, &Window_Main::systemResponse);
    connect(panel, &Widget_ControlPanel::importRequest, this, &Window_Main::importResponse);
    connect(panel, &Widget_ControlPanel::fileRequest, this, &Window_Main::fileResponse);
    connect(panel, &Widget_ControlPanel::eMapRequest, this, &Window_Main::eMapResponse);
    connect(panel, &Widget_ControlPanel::localPlayBackRequest, this,
            &Window_Main::localplayBackResponse);
    connect(panel, &Widget_ControlPanel::localRecordScheduleReq, this,
            &Window_Main::localRecordSchedule);
    connect(panel, &Widget_ControlPanel::AlarmConfigReq, this, &Window_Main::AlarmConfigResponse);
    connect(panel, &Widget_ControlPanel::GetDevInfoReq, this, &Window_Main::DevInfoResponse);

    // Queued into the operator's thread.
    LULocalRecordOperator *records = LULocalRecordOperator::instance();
    // The slot is looked up by its text signature, and the connection is made only if the
    // operator's meta-object has it. Renaming quitWork or giving it a parameter would still
    // compile, but recordStop would then no longer reach the operator.
    if (records->metaObject()->indexOfMethod("quitWork()") >= 0)
        connect(this, SIGNAL(recordStop()), records, SLOT(quitWork()));
}

void Window_Main::startWizard()
{
    // Goes through the action instead of calling openwizardResponse, so it takes the same path as
    // a click in the menu. It has an effect only after connectSignals has run.
    menuAction(1338)->activate(QAction::Trigger);
}

void Window_Main::enableFirmwareUpgradePopup()
{
    setFtpUpgradePopupEnabled(true);
}

// Serves two callers: the menu passes an empty name and gets just the dialog, while the alarm
// panel passes a recording and the position to start from, in microseconds.
void Window_Main::openLocalVideoFile(const QString &fileName, qint64 startMicroseconds)
{
    Dialog_Base *dialog = localPlayerDialog();
    if (!dialog)
        return;
    dialog->show();
    // The cast gives null if the dialog holds some other content; the dialog is then shown and no
    // file is opened.
    auto *player = qobject_cast<Widget_Menu_OpenVideo *>(dialog->contentWidget());
    if (!fileName.isEmpty() && player)
        player->openFile(fileName, startMicroseconds);
}

void Window_Main::openPictureResponse()
{
    m_pictureDialog->show();
}

void Window_Main::openVideoResponse()
{
    openLocalVideoFile(QString(), 0);
}

void Window_Main::ShowMessage(QString path)
{
    Q_UNUSED(path)
    UserPrompt::tell(languageText(1341));
}

void Window_Main::addLocalRecordSavepathRes()
{
    UserPrompt::tell(languageText(1342));
}

void Window_Main::DirFullShowMsg()
{
    UserPrompt::tell(languageText(1347));
}

void Window_Main::configChangedResponse(QString key, QVariant value)
{
    // Only switching the setting on is acted on. A change to false leaves the window at its
    // present size.
    if (key == QLatin1String("mainwindow/fullscreen") && value.toBool())
        fullScreenAction()->trigger();
}

// Switching the user stops and reloads nothing: what runs goes on under
// the new user, whose rights each command checks when it acts.
void Window_Main::switchUserResponse()
{
    // With a single user there is nobody to switch to, so a message takes the place of the login
    // dialog; from two users on the dialog opens.
    if (LUUserTable().userCount() <= 1) {
        UserPrompt::tell(languageText(1344));
        return;
    }
    auto *login = new Widget_Account_Login;
    Dialog_Base dialog(login, languageText(1329));
    dialog.raise();
    dialog.activateWindow();
    // Focus and window flags are set before exec, because exec does not return until the dialog is
    // closed.
    login->setUserNameFocus();
    dialog.setDialogWindowFlags(true);
    dialog.exec();
}

// Shared by the menu entry (title 1330) and the control panel's system request (title 1352); only
// the title differs.
void Window_Main::runConfigDialog(int titleId)
{
    auto *config = new Widget_Config;
    // Connected before exec, so that a change of the record path made while the dialog is open is
    // passed on.
    connect(config, &Widget_Config::recordFilePathSwitchReq, this,
            &Window_Main::recordFilePathSwitchReq);
    Dialog_Base dialog(config, languageText(titleId));
    dialog.exec();
}

void Window_Main::systemConfigureationResponse()
{
    runConfigDialog(1330);
}

void Window_Main::systemResponse()
{
    runConfigDialog(1352);
}

// The configuration import and export have no entry in any edition; the
// chosen file is not used.
void Window_Main::runFileDialog(int filterId, int titleId)
{
    auto *files = new QFileDialog;
    // Qt's own dialog is a real widget that can be placed inside Dialog_Base and use the item
    // delegate; the platform's native dialog could do neither.
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setNameFilter(languageText(filterId));
    files->setItemDelegate(new LuItemDelegate(files));
    Dialog_Base dialog(files, languageText(titleId));
    dialog.exec();
}

void Window_Main::importConfigurationResponse()
{
    runFileDialog(1348, 1349);
}

void Window_Main::ExportConfigurationResponse()
{
    runFileDialog(1350, 1351);
}

void Window_Main::openwizardResponse()
{
    auto *dialog = new Dialog_Base(new Widget_Wizard, languageText(1345));
    // This edition keeps the wizard open beside the main window.
    if (Service::getSettings()->editionFlag(ModelessWizardFlag)) {
        // show returns at once and nothing keeps the pointer, so the dialog has to delete itself
        // when it is closed or finished. The modal path below deletes it by hand after exec
        // instead.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
        return;
    }
    dialog->exec();
    delete dialog;
}

void Window_Main::openmanualResponse()
{
    const Settings *settings = Service::getSettings();
    const QString noManual =
        Settings::distValue(QStringLiteral("function-customize/company_without_manual")).toString();
    // An empty setting switches this check off, so a company with an empty name still gets its
    // manual.
    if (!noManual.isEmpty() && settings->companyName == noManual)
        return;
    // With flag 9 the name comes from the distribution settings, with a default if none is set
    // there; otherwise it is USER_MANUAL_EN.pdf. Either is looked for beside the program, not in
    // the working directory.
    const QString name =
        settings->editionFlag(OwnManualFlag)
            ? Settings::distValue(QStringLiteral("function-customize/manual_edition9"),
                                  QStringLiteral("USER_MANUAL_EDITION9.pdf"))
                  .toString()
            : QStringLiteral("USER_MANUAL_EN.pdf");
    const QString folder = QCoreApplication::applicationDirPath();
    // The desktop reports a missing file itself.
    DesktopOpener::openFile(QString(folder + QLatin1Char('/') + name).replace(QLatin1Char('\\'),
                                                                               QLatin1Char('/')));
}

void Window_Main::openaboutResponse()
{
    const bool edition48 = Service::getSettings()->editionFlag(OwnAboutFlag);
    // The casts give both branches the common type QWidget*, which the conditional operator needs
    // for two unrelated pointer types.
    QWidget *about = edition48 ? static_cast<QWidget *>(new About_VORIKE(nullptr))
                               : static_cast<QWidget *>(new About(nullptr));
    Dialog_Base dialog(about, languageText(1340));
    if (edition48)
        dialog.setStyleSheet(QStringLiteral("color:white"));
    dialog.activateWindow();
    dialog.exec();
}

void Window_Main::openContactUsResponse()
{
    Dialog_Base dialog(new ContactUs(nullptr), languageText(2093));
    dialog.activateWindow();
    dialog.exec();
}

void Window_Main::controlpanelResponse()
{
    showControlPanel();
}
