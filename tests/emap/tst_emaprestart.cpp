// The map page across restarts of the client executable: the map a page
// showed when the client ended is shown again by the next start, with the
// zoom it was left at, and remembered again at the next end.
#include "support/clienthome.h"
#include "support/testhome.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <optional>

namespace {
constexpr int MapPage = 8;      // ViewType::EMap
constexpr int ControlPanel = 0; // ViewType::ControlPanel

// One main window with the control panel and a map page showing `mapId`,
// the map page in front, as an ended client leaves the file.
void writeStatus(const QString &file, int mapId)
{
    QSettings status(file, QSettings::IniFormat);
    status.clear();
    status.beginWriteArray(QStringLiteral("window_status"), 1);
    status.setArrayIndex(0);
    status.setValue(QStringLiteral("isMainWindow"), true);
    status.setValue(QStringLiteral("isCurWindow"), true);
    status.beginWriteArray(QStringLiteral("view_status"), 2);
    const int kinds[2] = {ControlPanel, MapPage};
    for (int n = 0; n < 2; ++n) {
        status.setArrayIndex(n);
        status.setValue(QStringLiteral("viewType"), kinds[n]);
        status.setValue(QStringLiteral("order"), n);
        status.setValue(QStringLiteral("isCurView"), kinds[n] == MapPage);
        if (kinds[n] == MapPage) {
            status.beginWriteArray(QStringLiteral("Emap_status"), 1);
            status.setArrayIndex(0);
            status.setValue(QStringLiteral("emapIDIndex"), mapId);
            status.endArray();
        }
    }
    status.endArray();
    status.endArray();
    status.sync();
}

// The maps the map pages of the status file show, in page order.
QList<int> shownMaps(const QString &file)
{
    QSettings status(file, QSettings::IniFormat);
    QList<int> maps;
    const int windows = status.beginReadArray(QStringLiteral("window_status"));
    for (int w = 0; w < windows; ++w) {
        status.setArrayIndex(w);
        const int views = status.beginReadArray(QStringLiteral("view_status"));
        for (int v = 0; v < views; ++v) {
            status.setArrayIndex(v);
            if (status.value(QStringLiteral("viewType")).toInt() != MapPage)
                continue;
            const int entries = status.beginReadArray(QStringLiteral("Emap_status"));
            for (int e = 0; e < entries; ++e) {
                status.setArrayIndex(e);
                maps << status.value(QStringLiteral("emapIDIndex")).toInt();
            }
            status.endArray();
        }
        status.endArray();
    }
    status.endArray();
    return maps;
}
} // namespace

class TestEmapRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void shownMapComesBack();

private:
    // Runs the client until it has logged its user in, then asks it to
    // end; its exit code.
    int runOnce();
    // Runs one statement on a connection of its own: the first column of
    // its first row, or the id of an inserted row; nothing when it failed.
    std::optional<QVariant> run(const QString &sql, const QVariantList &values = {});
    double zoomOf(int mapId);

    ClientHome m_home;
    int m_map = 0;
};

std::optional<QVariant> TestEmapRestart::run(const QString &sql, const QVariantList &values)
{
    std::optional<QVariant> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "restart");
        db.setDatabaseName(m_home.databaseFile());
        QSqlQuery query(db);
        if (db.open() && query.prepare(sql)) {
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (query.exec())
                result = query.next() ? query.value(0) : query.lastInsertId();
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("restart"));
    return result;
}

double TestEmapRestart::zoomOf(int mapId)
{
    const auto zoom = run(QStringLiteral("SELECT ZoomRate FROM TEmap WHERE ID = ?"), {mapId});
    return zoom ? zoom->toDouble() : -1;
}

void TestEmapRestart::initTestCase()
{
    // The first start creates the super user; later ones log it in.
    QVERIFY(m_home.writeSettings(
        {{QStringLiteral("autoLogin/username"), QStringLiteral("admin")}}));
    QVERIFY(m_home.copyDatabase());
    const QString folder = m_home.folder() + QStringLiteral("/E-Map");
    QVERIFY(QDir().mkpath(folder));
    QImage plan(400, 300, QImage::Format_RGB32);
    plan.fill(Qt::darkCyan);
    QVERIFY(plan.save(folder + QStringLiteral("/Floor 1.png")));
    // Never shown yet: it opens in edit mode at the fit zoom, stored at close.
    const auto id = run(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES(?, ?)"),
                        {QStringLiteral("Floor 1"), folder + QStringLiteral("/Floor 1.png")});
    QVERIFY(id);
    m_map = id->toInt();
    QVERIFY(m_map > 0);
}

int TestEmapRestart::runOnce()
{
    // An end asked for once the user is in closes the main window as it is
    // built, remembering its pages.
    const QString logins = QStringLiteral("SELECT COUNT(*) FROM TSystemLog");
    const int before = qMax(m_home.count(logins), 0);
    return m_home.runUntil([&] { return m_home.count(logins) > before; });
}

void TestEmapRestart::shownMapComesBack()
{
    const QString status = m_home.folder() + QStringLiteral("/statusConfig.ini");
    writeStatus(status, m_map);
    QCOMPARE(zoomOf(m_map), 0.0);
    QCOMPARE(runOnce(), 0);
    // The page showed the map: closing it stored a zoom, and the page's
    // status names it again.
    QVERIFY(zoomOf(m_map) > 0);
    QCOMPARE(shownMaps(status), QList<int>{m_map});

    // The next start shows it with its saved zoom, which the close keeps.
    QVERIFY(run(QStringLiteral("UPDATE TEmap SET ZoomRate = 1.5 WHERE ID = ?"), {m_map}));
    QCOMPARE(runOnce(), 0);
    QCOMPARE(zoomOf(m_map), 1.5);
    QCOMPARE(shownMaps(status), QList<int>{m_map});

    // A map deleted meanwhile leaves the grid, remembered as none.
    QVERIFY(run(QStringLiteral("DELETE FROM TEmap WHERE ID = ?"), {m_map}));
    QCOMPARE(runOnce(), 0);
    QCOMPARE(shownMaps(status), QList<int>{-1});
}

OCELLUS_TEST_MAIN_GUI(TestEmapRestart)
#include "tst_emaprestart.moc"
