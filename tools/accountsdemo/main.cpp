// Puts the account dialogs on screen the way start-up and the main window
// show them, so that they can be looked at (and captured by scripts/screenshot.sh).
//
//   accountsdemo --scene login|login-refused|addsuper|addsuper-refused|lock|
//                        users|editor|log [--quit-after ms]
//
// It runs on a database of its own in the current HOME: start it with a
// throw-away HOME.

#include "accounts/lurightlistwidget.h"
#include "accounts/widget_account_add.h"
#include "accounts/widget_account_addsupper.h"
#include "accounts/widget_account_lock.h"
#include "accounts/widget_account_login.h"
#include "accounts/widget_accountmanagement.h"
#include "accounts/widget_log.h"
#include "app/luproxystyle.h"
#include "app/model_servicelocator.h"
#include "core/appglobals.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/passwordhash.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

namespace {

// An existing database is kept, so a second run in the same HOME starts with the users and devices
// of the first.
void installDatabase()
{
    const QString path = DbConnection::databaseFileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path))
        QFile::copy(appDirPath() + QStringLiteral("default.db"), path);
    // QFile::copy takes over the permissions of its source. If default.db is installed read-only,
    // the copy would be too, and the seeding below could not write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A super user with an administrator and an operator below him, the
// administrator logged in.
void seedUsers(LUUsersModel *users)
{
    // The parent ID ties the users into a tree, so a parent has to be stored before the users
    // below it.
    auto add = [users](const QString &name, int type, qint64 parent) {
        auto *user = new LUUser;
        user->Name = name;
        user->setPassword(QStringLiteral("demo-password"));
        user->Type = quint8(type);
        user->ParentUserID = parent;
        users->addUser(user);
    };
    add(QStringLiteral("admin"), LUUser::SuperUser, -1);
    // The login makes admin the current user, and this is how the ID that the store gave him is
    // found. It has to succeed before the next line, which uses the current user unchecked.
    users->login(QStringLiteral("admin"), QStringLiteral("demo-password"));
    const qint64 admin = Service::getCurUser()->ID;
    add(QStringLiteral("supervisor"), LUUser::Administrator, admin);
    add(QStringLiteral("night shift"), LUUser::Operator, admin);
}

// A group "Demo" with a recorder of four channels and one of two; nothing
// answers at their loopback port.
void seedDevices()
{
    DbConnection db;
    QSqlQuery q(db);
    // Values are bound by position, so they must follow the order of the question marks. The
    // returned row ID links the tables: the group's ID goes into the device node, and the node's
    // ID into its channels.
    auto insert = [&q](const QString &sql, const QVariantList &values) {
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.exec();
        return q.lastInsertId().toLongLong();
    };
    const qint64 group =
        insert(QStringLiteral("INSERT INTO TGroup(Name, OrderNum) VALUES(?, 0)"), {"Demo"});
    const struct
    {
        const char *name;
        int channels;
    } devices[] = {{"Demo DVR", 4}, {"Demo NVR", 2}};
    // Each device takes one row in TDevice, one in TGroupDevice that places it in the group, and
    // one in TGroupChannel per channel. The two devices together give six channels.
    for (const auto &d : devices) {
        const qint64 device = insert(
            QStringLiteral("INSERT INTO TDevice(Name, Address, Port, User, Password, ChannelNum, "
                           "IsVirtualDevice, FactoryType) VALUES(?, '127.0.0.1', 9, 'admin', '', "
                           "?, 0, 0)"),
            {QString::fromLatin1(d.name), d.channels});
        const qint64 node = insert(QStringLiteral("INSERT INTO TGroupDevice(Name, DeviceID, "
                                                  "GroupID, OrderNum) VALUES(?, ?, ?, 0)"),
                                   {QString::fromLatin1(d.name), device, group});
        // The channel number and order count from 0 but the name from 1, so "Demo DVR 1" is stored
        // with NO 0.
        for (int c = 0; c < d.channels; ++c)
            insert(QStringLiteral("INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, StreamType, "
                                  "StreamContent, StreamProtocol, OrderNum, VirtualChID) "
                                  "VALUES(?, ?, ?, 2, 1, 1, ?, 0)"),
                   {QStringLiteral("%1 %2").arg(QString::fromLatin1(d.name)).arg(c + 1), node, c,
                    c});
    }
}

// A tab page shown on its own.
void showPage(QWidget *page)
{
    page->resize(900, 520);
    page->move(40, 40);
    page->show();
}

// The title is looked up by its ID, so the language table must be loaded before this is called.
// The dialog deletes itself when closed, so the returned pointer holds only until then.
Dialog_Base *host(Widget_DialogBase *content, int titleId)
{
    auto *dialog = new Dialog_Base(content, languageText(titleId));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDialogWindowFlags(true);
    dialog->move(80, 60);
    dialog->show();
    // Brought to the front here because the callers set the focus inside the form right
    // afterwards.
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new LuProxyStyle);
    QCommandLineParser parser;
    QCommandLineOption sceneOption(QStringLiteral("scene"), QStringLiteral("Dialog to show."),
                                   QStringLiteral("name"), QStringLiteral("login"));
    QCommandLineOption quitOption(QStringLiteral("quit-after"),
                                  QStringLiteral("Quit after this many ms."), QStringLiteral("ms"));
    parser.addOptions({sceneOption, quitOption});
    // Ends the program itself on --help or an unknown option, before anything is written to the
    // HOME folder.
    parser.process(app);

    initApplicationValues(QStringLiteral("ocellus"));
    Service::getSettings();
    // A demo needs no costly hashes.
    setConfigValue(PasswordHash::iterationsKey(), 1000);
    // The file has to be in place before the services and the seed functions below open the
    // database.
    installDatabase();
    loadLanguageTable(appDirPath() + QStringLiteral("Language/ENU.xml"));
    app.setStyleSheet(clientStyleSheet());

    Model_ServiceLocator locator;
    locator.createCoreServices();
    const QString scene = parser.value(sceneOption);
    // Matches both addsuper and addsuper-refused; the suffix is looked at only after the form is
    // up.
    if (scene.startsWith(QLatin1String("addsuper"))) {
        auto *form = new Widget_Account_AddSupper;
        host(form, 885);
        form->setUserNameFocus();
        if (scene.endsWith(QLatin1String("refused"))) {
            form->userNameEdit()->setText(QStringLiteral("admin"));
            form->passwordEdit()->setText(QStringLiteral("12345"));
            form->confirmEdit()->setText(QStringLiteral("12345"));
            // Runs the form's own answer to the button once the dialog has been on screen for a
            // moment. With the form as context object, the call is dropped if the form is gone by
            // then.
            QTimer::singleShot(600, form, &Widget_Account_AddSupper::registerResponse);
        }
    } else if (scene == QLatin1String("users")) {
        seedUsers(Service::getUsersModel());
        showPage(new Widget_AccountManagement);
    } else if (scene == QLatin1String("editor")) {
        // Devices and users are written before createModels(), so whatever the models read when
        // they are created includes them.
        seedDevices();
        seedUsers(Service::getUsersModel());
        locator.createModels();
        auto *editor = new Widget_Account_Add(nullptr);
        host(editor, 770);
        editor->setInitialFocus();
        editor->rightList()->setCurrentRow(1);
    } else if (scene == QLatin1String("log")) {
        seedDevices();
        seedUsers(Service::getUsersModel());
        locator.createModels();
        // Started in this scene only; the end of main() asks whether it runs before stopping it.
        LULogWriter::startThread();
        auto *page = new Widget_Log;
        showPage(page);
        page->logTypeCombo()->setCurrentIndex(1);
        page->logTypeCurrentIndexChangedRes(1);
        // Delayed until the event loop runs, so the page is up before the search starts.
        QTimer::singleShot(300, page, &Widget_Log::searchBtnOnClicked);
    } else if (scene == QLatin1String("lock")) {
        seedUsers(Service::getUsersModel());
        auto *form = new Widget_Account_Lock;
        Dialog_Base *dialog = host(form, 1303);
        // The lock and the hidden button go together: the dialog refuses to close and offers no
        // button that would be refused.
        dialog->closeLocked = true;
        dialog->setCloseButtonVisible(false);
        form->setPasswordFocus();
    } else {
        // As at start-up: users exist, nobody is logged in.
        seedUsers(Service::getUsersModel());
        // seedUsers() leaves admin logged in, which has to be undone before the login form is
        // shown. This branch also takes any scene name not matched above, so a misspelt one shows
        // the login dialog.
        Service::setCurUser(nullptr);
        Service::getUsersModel()->reload();
        auto *form = new Widget_Account_Login;
        host(form, 884);
        form->setUserNameFocus();
        if (scene.endsWith(QLatin1String("refused"))) {
            // The user exists but was seeded with another password, so this login is turned down.
            form->userNameBox()->setEditText(QStringLiteral("supervisor"));
            form->passwordEdit()->setText(QStringLiteral("wrong-password"));
            QTimer::singleShot(600, form, &Widget_Account_Login::loginResponse);
        }
    }

    // toInt gives 0 for a missing or non-numeric value, and then no timer is set and the demo runs
    // until it is closed.
    if (const int ms = parser.value(quitOption).toInt(); ms > 0)
        // exit, not quit: a closing-locked dialog refuses the close that quit asks.
        QTimer::singleShot(ms, &app, [] { QCoreApplication::exit(0); });
    const int rc = app.exec();
    // The writer thread is ended while the application object still exists, and the language table
    // is released only after the event loop has finished.
    if (LULogWriter::isThreadRunning())
        LULogWriter::stopThread();
    freeLanguageTable();
    return rc;
}
