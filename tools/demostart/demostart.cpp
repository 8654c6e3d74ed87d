/*
 * Brings an application to the state a demo scene needs, in two steps. The constructor parses the
 * command line and sets the style and application values; installClient() then readies the
 * database file, the texts and the style sheet. The parser is kept as a member, so the scene, the
 * other options and the quit time are read from it later.
 */
#include "demostart.h"

#include "app/luproxystyle.h"
#include "core/appglobals.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dbconnection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

DemoStart::DemoStart(QApplication &app, const QString &sceneHelp, const QString &defaultScene,
                     const QList<QCommandLineOption> &extra)
    : m_app(app), m_scene(QStringLiteral("scene"), sceneHelp, QStringLiteral("name"), defaultScene),
      m_quitAfter(QStringLiteral("quit-after"), QStringLiteral("Quit after this many ms."),
                  QStringLiteral("ms"))
{
    QApplication::setStyle(new LuProxyStyle);
    // Both option sets must be added before process(), which ends the program on an option it does
    // not know.
    m_parser.addOptions({m_scene, m_quitAfter});
    m_parser.addOptions(extra);
    m_parser.process(app);
    initApplicationValues(QStringLiteral("ocellus"));
    Service::getSettings();
}

DemoStart::~DemoStart()
{
    freeLanguageTable();
}

QString DemoStart::scene() const
{
    return m_parser.value(m_scene);
}

QString DemoStart::value(const QString &option) const
{
    return m_parser.value(option);
}

void DemoStart::installClient()
{
    const QString path = DbConnection::databaseFileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Copied only when missing, so an existing database keeps its rows. The folder is made first
    // because QFile::copy() creates none.
    if (!QFileInfo::exists(path))
        QFile::copy(appDirPath() + QStringLiteral("default.db"), path);
    // The copy takes over the mode of default.db; if that is read-only, rows could not be written
    // without this.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    loadLanguageTable(appDirPath() + QStringLiteral("Language/ENU.xml"));
    m_app.setStyleSheet(clientStyleSheet());
}

void DemoStart::armQuit() const
{
    // A missing option or text that is no number reads as 0, and no timer is set.
    if (const int ms = m_parser.value(m_quitAfter).toInt(); ms > 0)
        QTimer::singleShot(ms, &m_app, [] { QCoreApplication::exit(0); });
}
