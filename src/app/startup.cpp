#include "startup.h"

#include "core/appglobals.h"
#include "core/editionflags.h"
#include "core/iconpath.h"
#include "core/languagechoice.h"
#include "core/languagetable.h"
#include "core/privatefolder.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "csingleapp.h"
#include "data/dataservices.h"
#include "data/dbcheck.h"
#include "device/devicefacade.h"
#include "device/loginslots.h"
#include "luproxystyle.h"
#include "lusplashscreen.h"
#include "migration.h"
#include "minidumper.h"
#include "model_servicelocator.h"
#include "platformnotices.h"
#include "terminationwatcher.h"
#include "widgets/widgetuserprompt.h"

#include "accounts/widget_account_addsupper.h"
#include "accounts/widget_account_login.h"
#include "data/devicepasswordcipher.h"
#include "data/ludevicesmodel.h"
#include "data/lulog.h"
#include "data/lulogtimer.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "localrecord/lutreemodel.h"
#include "mainwindow/appupdatecheck.h"
#include "mainwindow/window_main.h"
#include "mediaui/remoteconfigopener.h"
#include "remoteconfig/remoteconfigrun.h"
#include "widgets/desktopopener.h"
#include "widgets/dialog_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QSessionManager>
#include <QSettings>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <memory>

// The editions that make their own super user, each with its password.
constexpr int SuperPasswordFlagA = 29;
constexpr int SuperPasswordFlagB = 33;
// This edition plays back at most 16 windows.
constexpr int SixteenPlaybackWindowsFlag = 5;

namespace {

// Start-up failures end the process with -1 after one line on stderr.
int startupFailure(const QString &why)
{
    std::fprintf(stderr, "ocellus: %s\n", qPrintable(why));
    return -1;
}

// Copies a file shipped beside the executable; the copy is the user's own,
// so it is made writable whatever the shipped file's mode.
bool copyShippedFile(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                  QFile::WriteUser);
    return true;
}

// The database and the password key hold password hashes and device
// passwords: only their owner may read them.
bool copyPrivateFile(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        return false;
    if (!QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner))
        std::fprintf(stderr, "ocellus: cannot restrict the access to %s\n", qPrintable(to));
    return true;
}

bool sameFileContent(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) &&
           first.readAll() == second.readAll();
}

QString backupFolder()
{
    return QDir::homePath() + QLatin1Char('/') + appBaseName() + QStringLiteral("/backup");
}

// The chosen language's texts. Only English ships with every edition: a
// missing or damaged translation shows English, and without a sound English
// table the client would show blank labels, so it does not start.
QString loadLanguage(QTranslator &translator)
{
    const LanguageChoice choice =
        chooseLanguage(Service::getSettings()->languageCurrent.value(), *Service::getSettings());
    const QString dir = QDir(appDirPath()).absolutePath();
    if (!choice.qtTranslation.isEmpty())
        (void)translator.load(dir + choice.qtTranslation);
    QCoreApplication::installTranslator(&translator);
    const QString english = dir + QStringLiteral("/Language/ENU.xml");
    const QString file = dir + choice.file;
    if (file != english && QFileInfo::exists(file)) {
        if (loadLanguageTable(file))
            return QString();
        std::fprintf(stderr, "ocellus: the language file %s is damaged; English is shown instead\n",
                     qPrintable(file));
    }
    if (loadLanguageTable(english))
        return QString();
    return QStringLiteral("the language file %1 is missing or damaged; reinstall the client to "
                          "restore it")
        .arg(english);
}

} // namespace

// The installer is opened only when it still verifies and every file it
// might overwrite is safely copied; otherwise it stays where it is and the
// user is told why.
bool backUpForInstaller(const QByteArray &publicKey)
{
    const QString installer = QUrl(Service::getSettings()->pendingInstallerUrl).toLocalFile();
    if (!AppUpdateCheck::verifySignature(installer, AppUpdateCheck::signaturePathOf(installer),
                                         publicKey)) {
        UserPrompt::tell(languageText(91003).arg(installer));
        return false;
    }
    bool copied = makePrivateFolder(backupFolder());
    // The key file goes along: without it the device passwords in the
    // database copy cannot be read back.
    for (const QString &path :
         {appSettingsFileName(), appDatabaseFileName(), DevicePasswordCipher::keyFilePath()}) {
        if (!copied)
            break;
        if (!QFileInfo::exists(path))
            continue;
        const QString target = backupFolder() + QLatin1Char('/') + QFileInfo(path).fileName();
        QFile::remove(target);
        copied = QFile::copy(path, target);
    }
    if (!copied) {
        UserPrompt::tell(languageText(91005).arg(installer));
        return false;
    }
    return DesktopOpener::openFile(installer);
}

namespace {

// The edition's password for the "admin" that it creates by itself; empty
// for editions that set none.
QString autoCreatedSuperPassword(const Settings &settings)
{
    if (settings.editionFlag(SuperPasswordFlagA))
        return Settings::distValue(QStringLiteral("function-customize/super_password_edition29"))
            .toString();
    if (settings.editionFlag(SuperPasswordFlagB))
        return Settings::distValue(QStringLiteral("function-customize/super_password_edition33"))
            .toString();
    return QString();
}

// Runs a login form in a stay-on-top dialog; true when it was accepted
// (with a result object, when one is required).
template <typename Form> bool runLoginForm(Form *form, int titleId, bool needsResultObject)
{
    Dialog_Base dialog(form, languageText(titleId));
    dialog.raise();
    dialog.activateWindow();
    form->setUserNameFocus();
    dialog.setDialogWindowFlags(true);
    return dialog.exec() == RESULT_ACCEPTED && (!needsResultObject || dialog.resultObject());
}

// A remembered user, the login dialog, or the first super user; false when
// nobody logged in.
bool logIn(Settings &settings)
{
    LUUsersModel *users = Service::getUsersModel();
    const std::unique_ptr<LUUser> superUser(users->superUser());
    if (superUser) {
        // A remembered name that no longer exists falls through to the dialog.
        if (users->autoLogin(settings.autoLoginUserName.value())) {
            logLogin();
            return true;
        }
        return runLoginForm(new Widget_Account_Login, 884, false);
    }
    if (settings.autoCreateSuper.value()) {
        const QString password = autoCreatedSuperPassword(settings);
        auto *admin = new LUUser;
        admin->Name = QStringLiteral("admin");
        admin->Type = LUUser::SuperUser;
        admin->setPassword(password);
        users->addUser(admin);
        if (!users->login(QStringLiteral("admin"), password))
            return false;
        logLogin();
        return true;
    }
    return runLoginForm(new Widget_Account_AddSupper, 885, true);
}

// --- Start-up steps ---------------------------------------------------------
// Each returns an empty text when it succeeded, else the one line that ends
// the start.

QString distIniPath()
{
    return appDirPath() + QStringLiteral("default.ini");
}

// "default.ini" beside the executable names the company, hence the edition.
QString readShippedSettings()
{
    QFile distIni(distIniPath());
    if (!distIni.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(distIniPath(), distIni.errorString());
    distIni.close();
    QSettings defaultIni(distIniPath(), QSettings::IniFormat);
    appCompanyName().append(
        defaultIni
            .value(QStringLiteral("function-customize/company_name"), QStringLiteral("veltrano"))
            .toString());
    Service::getSettings()->setCompanyFlags(
        appCompanyName(),
        defaultIni.value(QStringLiteral("function-customize/version"), QStringLiteral("1.0.0"))
            .toString(),
        defaultIni.value(QStringLiteral("function-customize/AlarmSound"), false).toBool());
    return QString();
}

// A missing settings file is copied from "default.ini" and takes over what a
// backup of an earlier installation holds. The settings folder is private on
// every start, also when an older build made it open to others.
QString installSettingsFile()
{
    const QString settingsPath = appSettingsFileName();
    const QString folder = QFileInfo(settingsPath).absolutePath();
    if (!makePrivateFolder(folder))
        return QStringLiteral("cannot create the settings folder %1").arg(folder);
    if (QFileInfo::exists(settingsPath))
        return QString();
    if (!copyShippedFile(distIniPath(), settingsPath))
        return QStringLiteral("cannot copy %1 to %2").arg(distIniPath(), settingsPath);
    mergeIniFile(settingsPath,
                 backupFolder() + QLatin1Char('/') + QFileInfo(settingsPath).fileName(), true);
    syncAppSettings();
    return QString();
}

// A missing database is copied from "default.db" and takes over the rows of
// a backed-up database, with the password key they were encrypted under.
QString installDatabase()
{
    const QString databasePath = appDatabaseFileName();
    if (QFileInfo::exists(databasePath))
        return QString();
    const QString distDbPath = appDirPath() + QStringLiteral("default.db");
    if (!copyPrivateFile(distDbPath, databasePath))
        return QStringLiteral("cannot copy %1 to %2").arg(distDbPath, databasePath);
    const QString backupDb = backupFolder() + QLatin1Char('/') + QFileInfo(databasePath).fileName();
    const QString keyPath = DevicePasswordCipher::keyFilePath();
    const QString backupKey = backupFolder() + QLatin1Char('/') + QFileInfo(keyPath).fileName();
    // The merged device passwords were encrypted under the backed-up key.
    if (QFileInfo::exists(backupDb) && QFileInfo::exists(backupKey) && !QFileInfo::exists(keyPath))
        copyPrivateFile(backupKey, keyPath);
    const bool merged = mergeDatabase(databasePath, backupDb, true);
    // The backed-up key goes only when the installation now uses it: a key
    // file that was already there leaves it as the only way to the merged
    // passwords.
    if (merged && !QFileInfo::exists(backupDb) && sameFileContent(backupKey, keyPath))
        QFile::remove(backupKey);
    if (merged)
        return QString();
    QFile::remove(databasePath);
    if (!copyPrivateFile(distDbPath, databasePath))
        return QStringLiteral("cannot copy %1 to %2").arg(distDbPath, databasePath);
    std::fprintf(stderr,
                 "ocellus: %s was not taken over and stays there; the database starts empty\n",
                 qPrintable(backupDb));
    return QString();
}

// A database that SQLite cannot read, or that lacks the client's tables,
// would start into the first-user dialog and fail there. The file may hold
// the user's only copy of his devices: it is read, never written.
QString checkDatabase()
{
    const QString path = appDatabaseFileName();
    const QString fault = databaseFault(path);
    if (fault.isEmpty())
        return QString();
    return QStringLiteral("the database %1 cannot be used (%2); it was left as it is. Restore a "
                          "backup over it, or move it away to start with an empty database")
        .arg(path, fault);
}

// The editions that update the client themselves.
bool hasClientUpdate(const Settings &settings)
{
    return settings.editionFlag(EditionFlag::UpdateA) || settings.editionFlag(EditionFlag::UpdateB);
}

// Editions with the client update keep its settings beside the user's own.
QString installUpdateSettings()
{
    const Settings *settings = Service::getSettings();
    if (!hasClientUpdate(*settings))
        return QString();
    const QString updateCfg =
        QFileInfo(appSettingsFileName()).absolutePath() + QStringLiteral("/RUZUpdateCfg.ini");
    if (!QFileInfo::exists(updateCfg) &&
        !copyShippedFile(appDirPath() + QStringLiteral("RUZUpdateCfg.ini"), updateCfg))
        return QStringLiteral("cannot copy RUZUpdateCfg.ini to %1").arg(updateCfg);
    return QString();
}

void applyEditionLimits()
{
    if (Service::getSettings()->editionFlag(SixteenPlaybackWindowsFlag))
        appMaxPlaybackChannels() = 16;
}

void applyStyleSheet(QApplication &app)
{
    app.setStyleSheet(clientStyleSheet());
}

// The splash shows while the main window is built; it is deleted here.
Window_Main *showMainWindow(CSingleApp &app, LuSplashScreen *splash)
{
    splash->setPixmap(QPixmap(iconPath(QStringLiteral("Start"))));
    splash->show();
    auto *mainWindow = new Window_Main;
    app.setMainWindow(mainWindow);
    Service::setMainWindow(mainWindow);
    mainWindow->setObjectName(QStringLiteral("mainwindow"));
    mainWindow->setWindowIcon(QIcon(appWindowIconPath()));
    mainWindow->setWindowTitle(productNameOf(appBaseName()));
    // The local record tree follows saved record folders; it is made on its
    // first use, so the saving that needs it makes it.
    QObject::connect(mainWindow, &Window_Main::recordFilePathSwitchReq, mainWindow,
                     [] { LUTreeModel::instance()->recordVideoFilePathChange(); });
    mainWindow->show();
    splash->finish(mainWindow);
    delete splash;
    return mainWindow;
}

// The devices log in once the main window has painted: each login opens a
// thread in the device library, and a large fleet logging in while the
// models loaded kept the user looking at the splash for seconds. A window
// that does not paint soon (started minimised) lets them go after a while.
class LoginsAfterFirstPaint : public QObject
{
public:
    static constexpr int LatestStartMs = 2000;

    LoginsAfterFirstPaint(QWidget *window, LUDevicesModel *devices)
        : QObject(window), m_devices(devices)
    {
        window->installEventFilter(this);
        QTimer::singleShot(LatestStartMs, this, &LoginsAfterFirstPaint::start);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Queued: the paint itself finishes first.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &LoginsAfterFirstPaint::start);
        return QObject::eventFilter(watched, event);
    }

private:
    void start()
    {
        if (m_devices)
            m_devices->startLogins();
        deleteLater();
    }

    QPointer<LUDevicesModel> m_devices;
};

void closeWithoutQuestion(Window_Main *mainWindow)
{
    mainWindow->setConfirmClose(false);
    mainWindow->close();
}

// After the event loop: the log-out entry (only after a normal end), every
// queued log entry stored, the texts freed, a pending installer opened.
void shutDown(int result)
{
    if (result == 0)
        logLogout();
    LULogWriter::stopThread();
    freeLanguageTable();
    if (!Service::getSettings()->pendingInstallerUrl.isEmpty())
        backUpForInstaller(AppUpdateCheck::updatePublicKey());
}

} // namespace

void setUpApplication(const QString &baseName)
{
    QCoreApplication::addLibraryPath(
        QDir(appDirPath()).absoluteFilePath(QStringLiteral("plugins")));
    // Qt 6 reads and writes UTF-8 throughout; no codec needs to be set.
    QApplication::setStyle(new LuProxyStyle);
    initApplicationValues(baseName);
}

QString installClientFiles()
{
    for (QString (*step)() : {readShippedSettings, installSettingsFile, installDatabase, checkDatabase}) {
        if (const QString failure = step(); !failure.isEmpty())
            return failure;
    }
    return QString();
}

// Declared in the order they are built; they go in the reverse order, so
// the device libraries are released only after the service locator has
// gone with the devices and their sessions, and the person's answers are
// there until then.
struct ClientSession::Parts
{
    explicit Parts(CSingleApp &application) : app(application) {}

    CSingleApp &app;
    QTranslator translator;
    bool translatorInstalled = false;
    bool devicesPrepared = false;
    WidgetUserPrompt prompt;
    bool promptInstalled = false;
    std::unique_ptr<Model_ServiceLocator> serviceLocator;
    std::unique_ptr<TerminationWatcher> termination;
    QPointer<Window_Main> mainWindow;
    bool languageLoaded = false;
    QString failure;
};

ClientSession::ClientSession(CSingleApp &app) : d(std::make_unique<Parts>(app)) {}

ClientSession::~ClientSession()
{
    delete d->mainWindow;
    d->termination.reset();
    d->serviceLocator.reset();
    if (d->promptInstalled) {
        RemoteConfigOpener::install(nullptr);
        UserPrompt::install(nullptr);
    }
    if (d->devicesPrepared)
        DevCleanup();
    if (d->languageLoaded)
        freeLanguageTable();
    if (d->translatorInstalled)
        QCoreApplication::removeTranslator(&d->translator);
}

ClientSession::Start ClientSession::start()
{
    // A request to end while a login form is open ends its dialog: the login
    // is then refused and the client ends with 0. One that comes before the
    // event loop runs ends the client as soon as it would start; between
    // the steps of the start they are asked for, so a request while the
    // files are installed ends the client after the step at hand.
    d->termination = std::make_unique<TerminationWatcher>();
    QObject::connect(d->termination.get(), &TerminationWatcher::terminationRequested, &d->app,
                     [] { QCoreApplication::exit(0); });
    for (QString (*step)() : {installClientFiles, installUpdateSettings}) {
        if (QString failure = step(); !failure.isEmpty()) {
            d->failure = std::move(failure);
            return Start::Failed;
        }
        if (d->termination->requested())
            return Start::NotLoggedIn;
    }
    applyEditionLimits();
    d->translatorInstalled = true;
    if (QString failure = loadLanguage(d->translator); !failure.isEmpty()) {
        d->failure = std::move(failure);
        return Start::Failed;
    }
    d->languageLoaded = true;
    // The device libraries run from here on, with transport encryption.
    DevPrepare();
    DevSetEncryption(0, 1);
    d->devicesPrepared = true;

    UserPrompt::install(&d->prompt);
    // The pages open a device's remote configuration through this seam.
    RemoteConfigOpener::install(&runRemoteConfig);
    d->promptInstalled = true;
    d->serviceLocator = std::make_unique<Model_ServiceLocator>();
    d->serviceLocator->createCoreServices();
    purgeExpiredLogs();
    applyStyleSheet(d->app);

    if (d->termination->requested() || !logIn(*Service::getSettings()))
        return Start::NotLoggedIn;

    auto *splash = new LuSplashScreen;
    LUDevicesModel::setLoginsDeferred(true);
    d->serviceLocator->createModels();
    Window_Main *mainWindow = showMainWindow(d->app, splash);
    d->mainWindow = mainWindow;
    new LoginsAfterFirstPaint(mainWindow, Service::getDevicesModel());
    // A request that came while the models loaded ends the client before
    // the wizard or an update opens.
    if (!endRequested()) {
        if (const LUUser *user = Service::getCurUser();
            user && user->Type == LUUser::SuperUser && user->LoginTimes == 1)
            mainWindow->startWizard();
        mainWindow->enableFirmwareUpgradePopup();
        if (hasClientUpdate(*Service::getSettings()))
            mainWindow->startAppUpdate();
    }

    // From here a request to end closes the main window without a question,
    // so the windows are remembered and the devices logged out as at any
    // close.
    QObject::disconnect(d->termination.get(), nullptr, &d->app, nullptr);
    // A modal dialog open at that time (the lock, a question) runs a loop
    // of its own that the closed window does not end: every loop is left.
    QObject::connect(d->termination.get(), &TerminationWatcher::terminationRequested, mainWindow,
                     [mainWindow] {
                         mainWindow->setConfirmClose(false);
                         closeAndEndEventLoops(mainWindow);
                     });
    // One that came while the window was being built closes it the same way.
    if (endRequested())
        closeWithoutQuestion(mainWindow);
    return Start::Shown;
}

QString ClientSession::failure() const
{
    return d->failure;
}

Window_Main *ClientSession::mainWindow() const
{
    return d->mainWindow;
}

bool ClientSession::endRequested() const
{
    // The signal handler marks a request before an event loop delivers it.
    return d->termination && d->termination->requested();
}

void ClientSession::finish(int result)
{
    delete d->mainWindow;
    shutDown(result);
    // shutDown freed the texts.
    d->languageLoaded = false;
    // What the close wrote (the alarm subscriptions among it) is on disk
    // before anything else can end the process.
    syncAppSettings();
}

int runClient(int argc, char **argv)
{
    MiniDumper dumper(true);
    // Each device login holds descriptors: a fleet of a few thousand needs
    // more than the usual soft limit of 1,024, and the logins are bounded
    // by what the limit then allows.
    LoginSlots::raiseDescriptorLimit();
    CSingleApp app(argc, argv);
    if (app.isRunning())
        return 0;
    dropOffscreenPlatformNotices();
    setUpApplication(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());

    // A desktop session that ends asks the client to save before it may
    // kill it.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [](QSessionManager &) { syncAppSettings(); });
    ClientSession session(app);
    switch (session.start()) {
    case ClientSession::Start::Failed:
        return startupFailure(session.failure());
    case ClientSession::Start::NotLoggedIn:
        return 0;
    case ClientSession::Start::Shown:
        break;
    }
    const int result = session.endRequested() ? 0 : app.exec();
    session.finish(result);
    return result;
}
