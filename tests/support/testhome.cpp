#include "testhome.h"

#include "core/appglobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>

TestHome::TestHome() : m_dir(QDir::tempPath() + QStringLiteral("/ocellus-test-XXXXXX"))
{
    const QByteArray base = m_dir.path().toLocal8Bit();
    QDir(m_dir.path()).mkpath(QStringLiteral(".config"));
    QDir(m_dir.path()).mkpath(QStringLiteral(".local/share"));
    QDir(m_dir.path()).mkpath(QStringLiteral(".cache"));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", base.constData(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TestHome::~TestHome() = default;

QString TestHome::binDir()
{
    return QCoreApplication::applicationDirPath();
}

QString TestHome::sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("OCELLUS_SOURCE_DIR"));
}

void initClientValues()
{
    if (appBaseName().isEmpty())
        initApplicationValues(QStringLiteral("ocellus"));
}
