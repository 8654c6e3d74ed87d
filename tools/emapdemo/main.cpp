// Puts the map page and the map objects on screen so that they can be looked
// at (and captured by scripts/screenshot.sh). The objects and their dialogs
// show here until the canvas that places them on a map exists.
//
//   emapdemo --scene grid|objects|modify|region [--quit-after ms]
//
// It runs on a database of its own in the current HOME: start it with a
// throw-away HOME.

#include "alarm/model_alarms.h"
#include "app/luproxystyle.h"
#include "app/model_servicelocator.h"
#include "core/appglobals.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/luuser.h"
#include "emap/emappictures.h"
#include "emap/luemap.h"
#include "emap/luemapobject.h"
#include "emap/luemappreview.h"
#include "emap/luemapsmodel.h"
#include "emap/luemaptreeview.h"
#include "emap/widget_emap.h"
#include "emap/widget_emap_addhotregion.h"
#include "emap/widget_emap_modify_object.h"
#include "emap/widget_emap_object.h"
#include "widgets/dialog_base.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QTimer>

namespace {

// Puts default.db in place only when the database file is missing. An existing file is kept, so a
// second run in the same HOME has seed() insert into the rows of the first run.
void installDatabase()
{
    const QString path = DbConnection::databaseFileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path))
        QFile::copy(appDirPath() + QStringLiteral("default.db"), path);
    // QFile::copy carries the source's permissions over. If default.db is installed read-only, the
    // copy would be too, and the inserts in seed() could not write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Binds the values to the ? marks strictly by position, so their order must follow the statement.
// The returned row id is what seed() uses to link child rows to their parent.
qint64 insert(const QString &sql, const QVariantList &values)
{
    // Declared before the query so that it is destroyed after it; a query must not outlive its
    // connection.
    DbConnection db;
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    q.exec();
    return q.lastInsertId().toLongLong();
}

// A floor plan: rooms drawn on a light ground.
QImage floorPlan(int seed)
{
    QImage image(800, 600, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the ground has to be filled before anything is
    // drawn.
    image.fill(QColor(236, 236, 228));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(60, 60, 70), 8));
    painter.drawRect(20, 20, 760, 560);
    // The seed shifts the four walls so that the plans can be told apart: seed 0 puts them at x =
    // 170, 320, 470 and 620, seed 2 at 210, 360, 510 and 660. With seeds 0 to 2 they stay inside
    // the outer frame, which ends at 780.
    for (int i = 0; i < 4; ++i)
        painter.drawLine(20 + (i + 1) * 150 + seed * 20, 20, 20 + (i + 1) * 150 + seed * 20, 300);
    painter.drawLine(20, 300, 780, 300);
    painter.setPen(QPen(QColor(120, 160, 200), 3));
    painter.drawEllipse(QPoint(400, 450), 90 + seed * 10, 60);
    return image;
}

// A group "Demo" with a recorder of four channels; three maps, one channel
// on two of them.
void seed()
{
    // Parents are inserted before children, because each later statement binds the id returned by
    // an earlier one: group and device, then the node joining them, then the channels.
    const qint64 group =
        insert(QStringLiteral("INSERT INTO TGroup(Name, OrderNum) VALUES(?, 0)"), {"Demo"});
    const qint64 device =
        insert(QStringLiteral("INSERT INTO TDevice(Name, Address, Port, User, Password, "
                              "ChannelNum, IsVirtualDevice, FactoryType) VALUES('Demo DVR', "
                              "'127.0.0.1', 9, 'admin', '', 4, 0, 0)"),
               {});
    const qint64 node = insert(QStringLiteral("INSERT INTO TGroupDevice(Name, DeviceID, GroupID, "
                                              "OrderNum) VALUES('Demo DVR', ?, ?, 0)"),
                               {device, group});
    // Keeps the id of the first channel, the one both map objects refer to.
    qint64 first = 0;
    for (int c = 0; c < 4; ++c) {
        // Channels hang on the group's node, not on the device row. NO and OrderNum count from 0
        // while the name counts from 1, so c = 0 is stored as "Channel 1" with NO 0.
        const qint64 channel =
            insert(QStringLiteral("INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, StreamType, "
                                  "StreamContent, StreamProtocol, OrderNum, VirtualChID) "
                                  "VALUES(?, ?, ?, 2, 1, 1, ?, 0)"),
                   {QStringLiteral("Channel %1").arg(c + 1), node, c, c});
        if (c == 0)
            first = channel;
    }
    // QImage::save creates no directories, so the folder must exist before the first plan is
    // written.
    EmapPictures::makeFolder();
    const char *const names[] = {"Ground floor", "First floor", "Car park"};
    for (int m = 0; m < 3; ++m) {
        const QString path = EmapPictures::folder() + QStringLiteral("plan%1.png").arg(m);
        floorPlan(m).save(path);
        const qint64 map = insert(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES(?, ?)"),
                                  {QString::fromLatin1(names[m]), path});
        // Maps 0 and 1 get the object; the car park stays without one.
        if (m < 2)
            insert(QStringLiteral("INSERT INTO TEmapObject(CoordinateX, CoordinateY, Type, "
                                  "EmapID, ChannelID, Name, ColorName) VALUES(40, 40, 0, ?, ?, "
                                  "'Channel 1', 'red')"),
                   {map, first});
    }
}

// Shows the content in a dialog titled from the language table, which must be loaded by then. The
// dialog deletes itself on close, so the returned pointer must not be used after that.
Dialog_Base *host(Widget_DialogBase *content, int titleId)
{
    auto *dialog = new Dialog_Base(content, languageText(titleId));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDialogWindowFlags(true);
    dialog->move(80, 60);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// Objects as a map shows them: hot spots and regions in their colours, one
// selected, two with alarm marks.
QWidget *objects()
{
    auto *canvas = new QWidget;
    canvas->setWindowTitle(QStringLiteral("Map objects"));
    canvas->resize(560, 220);
    canvas->setStyleSheet(QStringLiteral("background: rgb(236,236,228);"));
    const struct
    {
        quint8 type;
        const char *name;
        const char *colour;
    } rows[] = {{0, "Entrance", "red"}, {0, "Loading bay 2", "blue"}, {1, "First floor", "green"},
                {0, "Stairs", "black"}, {1, "Car park", "yellow"},    {0, "Lift", "gray"}};
    int x = 20;
    int n = 0;
    for (const auto &row : rows) {
        // The fields are filled in before the widget is built on the object, so the widget finds
        // them set whenever it reads them.
        auto *object = new LUEmapObject(canvas);
        object->Type = row.type;
        object->Name = QString::fromLatin1(row.name);
        object->ColorName = QString::fromLatin1(row.colour);
        auto *widget = new Widget_emap_Object(object, canvas);
        // Staggers the objects in two rows so that long names have room: n = 3 lands at x = 275, y
        // = 120.
        widget->move(x, 30 + (n % 2) * 90);
        if (n == 3)
            widget->select();
        if (n == 0 || n == 1) {
            // The alarms live on the stack, so the pointers passed to showAlarm() are good only
            // during the call. The second object gets two alarms that differ in their third
            // argument.
            const Model_Alarm alarm(nullptr, 0, n == 0 ? 0 : 2, 1);
            widget->showAlarm(&alarm);
            if (n == 1) {
                const Model_Alarm io(nullptr, 0, 1, 1);
                widget->showAlarm(&io);
            }
        }
        x += 85;
        ++n;
    }
    canvas->move(40, 40);
    canvas->show();
    return canvas;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new LuProxyStyle);
    QCommandLineParser parser;
    QCommandLineOption sceneOption(QStringLiteral("scene"), QStringLiteral("What to show."),
                                   QStringLiteral("name"), QStringLiteral("grid"));
    QCommandLineOption quitOption(QStringLiteral("quit-after"),
                                  QStringLiteral("Quit after this many ms."), QStringLiteral("ms"));
    parser.addOptions({sceneOption, quitOption});
    parser.process(app);

    initApplicationValues(QStringLiteral("ocellus"));
    Service::getSettings();
    installDatabase();
    loadLanguageTable(appDirPath() + QStringLiteral("Language/ENU.xml"));
    app.setStyleSheet(clientStyleSheet());
    // The rows go in before the services and models are created, so a model that loads on creation
    // finds them.
    seed();

    Model_ServiceLocator locator;
    locator.createCoreServices();
    auto *super = new LUUser;
    super->Name = QStringLiteral("admin");
    super->Type = LUUser::SuperUser;
    // The current user is set before createModels(), so the models are created with a user in
    // place.
    Service::setCurUser(super);
    locator.createModels();

    const QString scene = parser.value(sceneOption);
    // Handed to the modify dialog by address. As a local of main() it outlives the event loop, and
    // with it any use the dialog makes of it while running.
    LUEmapObject region;
    region.Type = LUEmapObject::HotRegion;
    region.Name = QStringLiteral("First floor");
    region.ColorName = QStringLiteral("blue");
    if (scene == QLatin1String("objects")) {
        objects();
    } else if (scene == QLatin1String("modify")) {
        host(new Widget_emap_modify_object(&region), 459);
    } else if (scene == QLatin1String("region")) {
        host(new Widget_emap_addHotRegion(nullptr, Service::getEMapsModel()->maps()), 461);
    } else {
        // Also reached by an unknown scene name, not only by "grid".
        auto *page = new widget_Emap;
        page->resize(1100, 640);
        page->move(20, 20);
        page->show();
        page->treeView()->expandAll();
        // value(1) picks the second thumbnail and yields a default value instead of failing when
        // there are fewer than two.
        page->preview()->setSelected(page->preview()->thumbnails().value(1));
    }

    // A missing or non-numeric option converts to 0, which leaves the demo running until it is
    // closed.
    if (const int ms = parser.value(quitOption).toInt(); ms > 0)
        QTimer::singleShot(ms, &app, [] { QCoreApplication::exit(0); });
    const int rc = app.exec();
    // Freed only after the event loop has ended, since widgets may look up texts while it runs.
    freeLanguageTable();
    return rc;
}
