// The private folders (settings, backup): one made here is 0700, one the
// user owns loses the rights of group and others, another user's is left as
// it is; and the settings folder an older build left open is closed at the
// next start, with its settings file already there.
#include "app/startup.h"
#include "core/privatefolder.h"
#include "core/settings.h"

#include "support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder's mode bits, -1 when it is no folder.
int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

class TestPrivateFolder : public QObject
{
    Q_OBJECT
private slots:
    void modeAfterwards_data();
    void modeAfterwards();
    void settingsFolderClosedAtTheNextStart();
};

void TestPrivateFolder::modeAfterwards_data()
{
    QTest::addColumn<int>("before"); // -1: not there
    QTest::addColumn<bool>("othersOwn");
    QTest::addColumn<int>("after");
    QTest::newRow("made here") << -1 << false << 0700;
    QTest::newRow("left 0755 by an older build") << 0755 << false << 0700;
    QTest::newRow("open to the group only") << 0750 << false << 0700;
    QTest::newRow("already private") << 0700 << false << 0700;
    QTest::newRow("owner rights kept as they are") << 0555 << false << 0500;
    QTest::newRow("another user's folder") << 0755 << true << 0755;
}

void TestPrivateFolder::modeAfterwards()
{
    QFETCH(int, before);
    QFETCH(bool, othersOwn);
    QFETCH(int, after);
    if (othersOwn && ::geteuid() != 0)
        QSKIP("only root can hand a folder to another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("above/settings"));
    if (before >= 0) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(before)), 0);
        if (othersOwn)
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }
    QVERIFY(makePrivateFolder(folder));
    QCOMPARE(QString::number(modeOf(folder), 8), QString::number(after, 8));
}

void TestPrivateFolder::settingsFolderClosedAtTheNextStart()
{
    initClientValues();
    QString failure = installClientFiles();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString settings = appSettingsFileName();
    QVERIFY(QFileInfo::exists(settings));
    const QString folder = QFileInfo(settings).absolutePath();
    QCOMPARE(QString::number(modeOf(folder), 8), QStringLiteral("700"));

    // Only the settings folder: the one above it is not the client's alone.
    const QString above = QFileInfo(folder).absolutePath();
    for (const QString &path : {folder, above})
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    failure = installClientFiles();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(QString::number(modeOf(folder), 8), QStringLiteral("700"));
    QCOMPARE(QString::number(modeOf(above), 8), QStringLiteral("755"));
}

OCELLUS_TEST_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
