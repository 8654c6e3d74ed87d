// The roots of scheduled records: defaults from the volumes, stored roots,
// flags by free space, the current root and their survival of a restart.

#include "core/languagetable.h"
#include "core/settings.h"
#include "localrecord/lusavepathlist.h"
#include "support/dbfixture.h"
#include "support/recordfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Volume = FreeDiskSpace::Volume;

// The closing slash belongs to the value: the list gives its roots with one, and the tests compare
// the paths as text.
const QString Folder = QStringLiteral("localRecordFile/");

QStringList pathsOf(const QList<SavePathInfo> &infos)
{
    QStringList paths;
    for (const SavePathInfo &info : infos)
        paths << info.path;
    return paths;
}

QList<int> flagsOf(const QList<SavePathInfo> &infos)
{
    QList<int> flags;
    for (const SavePathInfo &info : infos)
        flags << info.flag;
    return flags;
}

// Writes the array keys one by one instead of through beginWriteArray, so that a test can store a
// size that does not match the elements or a value of the wrong type. An invalid size means the
// true count, and an invalid current leaves that key out.
void storeRoots(const QList<QPair<QString, QVariant>> &roots, const QVariant &current,
                const QVariant &size = QVariant())
{
    QSettings *settings = appSettings();
    settings->remove(QStringLiteral("LocalRecordSaveMng"));
    for (int i = 0; i < roots.size(); ++i) {
        // Elements count from 1 in the settings: roots[0] goes under LocalRecordSaveMng/1/.
        const QString element = QStringLiteral("LocalRecordSaveMng/%1/").arg(i + 1);
        settings->setValue(element + QStringLiteral("Filepath"), roots[i].first);
        settings->setValue(element + QStringLiteral("flag"), roots[i].second);
    }
    settings->setValue(QStringLiteral("LocalRecordSaveMng/size"),
                       size.isValid() ? size : QVariant(int(roots.size())));
    if (current.isValid())
        settings->setValue(QStringLiteral("LocalRecordSaveMng/curSavePathInfoIndex"), current);
}
} // namespace

// Most tests prepare the settings and the fake disk and then build a list of their own, because
// the list reads both when it is built. A second list over the same settings therefore plays the
// program after a restart. Messages to the user are collected by the scripted prompt and have to
// be taken out to be compared. The temporary volumes are shared by all tests, so folders made in
// one are still there in the next.
class TstSavePathList : public QObject
{
    Q_OBJECT

private:
    // Its free space can be changed while a list is alive, which is how the tests let a root run
    // full.
    FakeDiskSpace m_disk;
    QTemporaryDir m_volumes;
    ScriptedPrompt m_prompt;

    // Only builds the path, with a closing slash; whether a folder is there depends on
    // initTestCase, which makes usb and second.
    QString volume(const char *name) const { return m_volumes.filePath(QLatin1String(name)) + '/'; }
    QString dataRoot() const { return Service::getSettings()->dataFolder() + '/' + Folder; }

private slots:
    void initTestCase()
    {
        ClientDb::setUp();
        // damagedStoredList waits for debug lines of this category, and a category that is
        // switched off would print none.
        QLoggingCategory::setFilterRules(QStringLiteral("ocellus.record.debug=true"));
        for (const char *name : {"usb", "second"})
            QDir().mkpath(volume(name));
        // A file where a folder should be: no one can make folders in it.
        QFile(m_volumes.filePath(QStringLiteral("locked"))).open(QIODevice::WriteOnly);
    }

    void init()
    {
        appSettings()->remove(QStringLiteral("LocalRecordSaveMng"));
        // Without this key the default reserve applies, which is 3000 MB by the cases of
        // reserve_data.
        appSettings()->remove(QStringLiteral("localRecord/reserveMB"));
        // Far above the default reserve, so a root is usable unless a test lowers the value.
        m_disk.freeMb = 50000;
        m_disk.clearRoots();
        m_disk.mounted.clear();
        m_prompt.takeTold();
    }

    // Which volumes get a root when nothing is stored.
    void defaultRoots_data()
    {
        QTest::addColumn<QList<Volume>>("volumes");
        QTest::addColumn<QStringList>("extra");

        const QString home = QDir::homePath();
        // The members are mount point, file system type, device and whether the volume is
        // read-only.
        const Volume system{QStringLiteral("/"), "ext4", "/dev/sda1", false};
        const Volume homeVolume{home, "ext4", "/dev/sda2", false};
        // No volume is mounted at the home folder here, so the data folder lies on the system
        // volume and that gets no second root. The tmpfs one is refused.
        QTest::newRow("only the data folder's volume")
            << QList<Volume>{system, {QStringLiteral("/run"), "tmpfs", "tmpfs", false}}
            << QStringList{};
        QTest::newRow("a second disk")
            << QList<Volume>{homeVolume, {QStringLiteral("/media/usb"), "vfat", "/dev/sdb1", false}}
            << QStringList{QStringLiteral("/media/usb/") + Folder};
        // Home is a volume of its own and holds the data folder, which makes the system volume
        // another one with a root at /localRecordFile/.
        QTest::newRow("system root of another volume")
            << QList<Volume>{system, {home, "btrfs", "/dev/sda2", false}}
            << QStringList{QStringLiteral("/") + Folder};
        // Only /data2 is left of the seven volumes besides home. The one at /cd has ext4, a type
        // accepted in the rows above, so its type is not what refuses it.
        QTest::newRow("memory, images, overlays, network and read-only are refused")
            << QList<Volume>{homeVolume,
                             {QStringLiteral("/run"), "tmpfs", "tmpfs", false},
                             {QStringLiteral("/snap/x"), "squashfs", "/dev/loop3", false},
                             {QStringLiteral("/merged"), "overlay", "overlay", false},
                             {QStringLiteral("/net"), "nfs4", "server:/export", false},
                             {QStringLiteral("/smb"), "cifs", "//server/share", false},
                             {QStringLiteral("/cd"), "ext4", "/dev/sr0", true},
                             {QStringLiteral("/data2"), "xfs", "/dev/nvme0n1p3", false}}
            << QStringList{QStringLiteral("/data2/") + Folder};
    }

    void defaultRoots()
    {
        QFETCH(QList<Volume>, volumes);
        QFETCH(QStringList, extra);
        const QString data = QDir::homePath() + QStringLiteral("/ocellus");
        // The function is static and gets the volumes as an argument, so mount points such as
        // /snap/x need not exist. The data folder's root always comes first.
        QCOMPARE(LUSavePathList::defaultRoots(data, volumes),
                 QStringList{data + '/' + Folder} + extra);
    }

    // Nothing stored: the data folder's root and that of each other volume
    // where the folder can be made, all usable even when nearly full.
    void firstStart_data()
    {
        QTest::addColumn<QStringList>("mounted");
        QTest::addColumn<int>("extraRoots");
        QTest::newRow("one volume") << QStringList{} << 0;
        QTest::newRow("two volumes") << QStringList{"usb"} << 1;
        // Two volumes are mounted but one extra root is expected: locked is a file, so no folder
        // can be made in it.
        QTest::newRow("an unwritable volume is left out silently")
            << QStringList{"usb", "locked"} << 1;
    }

    void firstStart()
    {
        QFETCH(QStringList, mounted);
        QFETCH(int, extraRoots);
        for (const QString &name : mounted)
            m_disk.mounted.append({m_volumes.filePath(name), "ext4", "/dev/sdz", false});
        m_disk.freeMb = 100; // nearly full: still usable at first
        LUSavePathList list;
        const QList<SavePathInfo> infos = list.savePathInfos();
        QCOMPARE(infos.size(), 1 + extraRoots);
        QCOMPARE(infos.first().path, dataRoot());
        if (extraRoots)
            QCOMPARE(infos.at(1).path, volume("usb") + Folder);
        // With 100 MB free the roots are far below the reserve of 3000 MB and still usable,
        // because the reserve is not applied when the default roots are set up.
        QCOMPARE(flagsOf(infos), QList<int>(infos.size(), SavePathInfo::Usable));
        QVERIFY(QFileInfo(dataRoot()).isDir());
        // The data folder's root is made at once, while the one on another volume is only listed.
        // The check also needs that no earlier test has made this folder.
        QVERIFY(!QFileInfo::exists(volume("usb") + Folder));
        QCOMPARE(list.currentSavePathIndex(), 0);
        QCOMPARE(list.currentSavePath(), dataRoot());
        // A default root that cannot be made is dropped without a word; a stored one is reported,
        // as storedRootThatCannotBeMadeIsReported shows.
        QVERIFY(m_prompt.takeTold().isEmpty());
    }

    void flagsAndCurrentSurviveARestart()
    {
        m_disk.mounted.append({m_volumes.filePath("usb"), "ext4", "/dev/sdz", false});
        m_disk.mounted.append({m_volumes.filePath("second"), "ext4", "/dev/sdy", false});
        {
            // The block ends the first list before the second one reads the settings, as a restart
            // would.
            LUSavePathList list;
            list.setSavePathChecked(0, Qt::Unchecked);
            // Root 0 was the current one, so excluding it moves the current root on to the next
            // usable one.
            QCOMPARE(list.currentSavePathIndex(), 1);
            list.saveSavePaths();
        }
        LUSavePathList restarted;
        QCOMPARE(pathsOf(restarted.savePathInfos()),
                 QStringList({dataRoot(), volume("usb") + Folder, volume("second") + Folder}));
        // The excluded root is stored with its flag and comes back excluded, not dropped and not
        // reset to usable.
        QCOMPARE(flagsOf(restarted.savePathInfos()),
                 QList<int>({SavePathInfo::Excluded, SavePathInfo::Usable, SavePathInfo::Usable}));
        QCOMPARE(restarted.currentSavePathIndex(), 1);
        QCOMPARE(appSettings()->value(QStringLiteral("LocalRecordSaveMng/1/Filepath")).toString(),
                 dataRoot());
    }

    // The reserve: more than it is needed at refresh and at the check box.
    void reserve_data()
    {
        // A reserve of -1 leaves the setting out, so the default holds. What is usable is the free
        // space less the reserve: 3001 - 3000 = 1, and 3000 - 500 = 2500. At exactly 3000 nothing
        // is left and the root counts as full.
        QTest::addColumn<int>("reserve");
        QTest::addColumn<qint64>("freeMb");
        QTest::addColumn<int>("flag");
        QTest::addColumn<qint64>("usable");
        QTest::newRow("exactly 3000 MB")
            << -1 << qint64(3000) << int(SavePathInfo::Full) << qint64(0);
        QTest::newRow("3001 MB") << -1 << qint64(3001) << int(SavePathInfo::Usable) << qint64(1);
        QTest::newRow("a reserve of 500")
            << 500 << qint64(3000) << int(SavePathInfo::Usable) << qint64(2500);
    }

    void reserve()
    {
        QFETCH(int, reserve);
        QFETCH(qint64, freeMb);
        QFETCH(int, flag);
        QFETCH(qint64, usable);
        if (reserve >= 0)
            appSettings()->setValue(QStringLiteral("localRecord/reserveMB"), reserve);
        // Built while 50000 MB are still free, so the result checked below comes from the refresh
        // and not from loading.
        LUSavePathList list;
        m_disk.freeMb = freeMb;
        list.refreshSavePaths();
        QCOMPARE(list.savePathInfos().first().flag, flag);
        QCOMPARE(list.savePathInfos().first().usable, usable);
        // There is a single root, so the whole list is full exactly when that root is.
        QCOMPARE(list.allSavePathsFull(), flag == SavePathInfo::Full);

        // Ticking the box again must apply the same reserve: a root without room comes back as
        // full, not as usable.
        list.setSavePathChecked(0, Qt::Unchecked);
        list.setSavePathChecked(0, Qt::Checked);
        QCOMPARE(list.savePathInfos().first().flag, flag);
    }

    void refreshKeepsExclusion()
    {
        LUSavePathList list;
        list.setSavePathChecked(0, Qt::Unchecked);
        // 10 MB would turn a usable root into a full one, but the refresh must not overwrite the
        // person's exclusion.
        m_disk.freeMb = 10;
        list.refreshSavePaths();
        QCOMPARE(list.savePathInfos().first().flag, int(SavePathInfo::Excluded));
        // An excluded root offers no room either, so the list counts as full although the flag
        // says excluded.
        QVERIFY(list.allSavePathsFull());
        QVERIFY(list.currentSavePath().isEmpty());
    }

    void excludingTheCurrentRootAsksForAnother()
    {
        m_disk.mounted.append({m_volumes.filePath("usb"), "ext4", "/dev/sdz", false});
        LUSavePathList list;
        QCOMPARE(list.currentSavePathIndex(), 0);
        QSignalSpy changes(&list, &LUSavePathList::curSavePathChangeReq);
        // Root 1 is not the current one, so excluding it asks for nothing.
        list.setSavePathChecked(1, Qt::Unchecked);
        QCOMPARE(changes.size(), 0);
        // Now the current root goes, and with root 1 already excluded there is none to take its
        // place.
        list.setSavePathChecked(0, Qt::Unchecked);
        QCOMPARE(changes.size(), 1);
        // Ticking a full root while none is current asks for one again.
        QCOMPARE(list.currentSavePathIndex(), -1);
        // Exactly the reserve, so the ticked root becomes full and cannot be recorded to; the
        // signal must still come a second time.
        m_disk.freeMb = 3000;
        list.setSavePathChecked(0, Qt::Checked);
        QCOMPARE(changes.size(), 2);
    }

    void emptyDayFoldersLeave()
    {
        LUSavePathList list;
        // Four cases: an empty day, a day that will hold a file, eight digits that are no date
        // (month 13, day 99) and a plain name. Only the first may be removed.
        for (const char *folder : {"20240310", "20240311", "20241399", "mine"})
            QVERIFY(QDir().mkpath(dataRoot() + QLatin1String(folder)));
        QVERIFY(RecordFixture::touch(dataRoot() + QStringLiteral("20240311/CH1-1_2_3_x.rf")));
        list.removeEmptyDayFolders();
        QStringList left = QDir(dataRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The listing is sorted by name, so the order of the expected folders is fixed.
        QCOMPARE(left, QStringList({"20240311", "20241399", "mine"}));
    }

    void storedRootThatCannotBeMadeIsReported_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::newRow("a file in its parent's place") << QStringLiteral("locked");
        // A disk not mounted today: nothing is made below its mount point.
        QTest::newRow("its parent gone") << QStringLiteral("unmounted");
    }

    void storedRootThatCannotBeMadeIsReported()
    {
        QFETCH(QString, parent);
        const QString locked = volume(qPrintable(parent)) + QStringLiteral("records/");
        // The first root is good, so the test shows that one bad root does not take the others
        // with it.
        storeRoots({{volume("usb") + Folder, 1}, {locked, 1}}, 0);
        LUSavePathList list;
        QCOMPARE(pathsOf(list.savePathInfos()), QStringList{volume("usb") + Folder});
        // The message has the full path between two texts, and it comes once for the one root that
        // failed.
        QCOMPARE(m_prompt.takeTold(), QStringList{languageText(535) + locked + languageText(536)});
        if (parent == QLatin1String("unmounted"))
            QVERIFY(!QFileInfo::exists(volume("unmounted")));
    }

    // Roots are stored, none can be used: no default root takes their
    // place, so nothing is recorded where the person never chose.
    void noStoredRootUsableLeavesTheListEmpty()
    {
        storeRoots({{volume("locked") + QStringLiteral("records/"), 1}}, 0);
        LUSavePathList list;
        QVERIFY(list.savePathInfos().isEmpty());
        // An empty list counts as full, so a caller that asks for room gets the same answer as
        // with full disks.
        QVERIFY(list.allSavePathsFull());
        QCOMPARE(list.currentSavePath(), QString());
        m_prompt.takeTold();
    }

    // Damaged stored lists load, say what was skipped and lose nothing.
    void damagedStoredList_data()
    {
        // badPath adds a third root: FILE stands for an ordinary file, OK for a folder that can be
        // made, other text is stored as it is, and an empty one adds none. An expectedCurrent of
        // -1 means that the stored index cannot be kept and 0 is used.
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QString>("badPath");
        QTest::addColumn<QVariant>("badFlag");
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<int>("expectedCurrent");
        QTest::addColumn<QString>("debugLine");

        // The elements are found despite the size: both roots load and index 1 is kept.
        QTest::newRow("negative size") << QVariant(-4) << QString() << QVariant() << QVariant(1)
                                       << 1 << QStringLiteral("size -4 but 2 elements");
        // The largest int as size must not make the list read that many elements.
        QTest::newRow("huge size") << QVariant(2147483647) << QString() << QVariant() << QVariant(1)
                                   << 1 << QStringLiteral("size 2147483647 but 2 elements");
        QTest::newRow("relative path")
            << QVariant() << QStringLiteral("records/here") << QVariant(1) << QVariant(0) << 0
            << QStringLiteral("skipped the relative path");
        // The stored index 2 points at the root that is skipped, so the current root falls back to
        // 0.
        QTest::newRow("a file for a folder") << QVariant() << QStringLiteral("FILE") << QVariant(1)
                                             << QVariant(2) << -1 << QStringLiteral("cannot make");
        QTest::newRow("index beyond the list")
            << QVariant() << QString() << QVariant() << QVariant(7) << -1
            << QStringLiteral("is off the list");
        // Despite the row's name, the text that is no number goes into the current index here, not
        // into a flag.
        QTest::newRow("flag not a number")
            << QVariant() << QString() << QVariant() << QVariant(QStringLiteral("x")) << -1
            << QStringLiteral("is off the list");
        // The folder is good and only its flag cannot be read, so the root stays and counts as
        // usable.
        QTest::newRow("mask of flags")
            << QVariant() << QStringLiteral("OK") << QVariant(QStringLiteral("full")) << QVariant(0)
            << 0 << QStringLiteral("read as usable");
    }

    void damagedStoredList()
    {
        QFETCH(QVariant, size);
        QFETCH(QString, badPath);
        QFETCH(QVariant, badFlag);
        QFETCH(QVariant, current);
        QFETCH(int, expectedCurrent);
        QFETCH(QString, debugLine);

        const QString file = m_volumes.filePath(QStringLiteral("a-file"));
        QFile(file).open(QIODevice::WriteOnly);
        // Flag 0 is loaded as full, so the two good roots differ and a mix-up of their flags would
        // be seen.
        QList<QPair<QString, QVariant>> roots{{volume("usb") + Folder, 1},
                                              {volume("second") + Folder, 0}};
        if (badPath == QLatin1String("FILE"))
            roots.append({file, 1});
        else if (badPath == QLatin1String("OK"))
            roots.append({volume("usb") + QStringLiteral("other/"), badFlag});
        else if (!badPath.isEmpty())
            roots.append({badPath, badFlag});
        storeRoots(roots, current, size);
        // Has to stand before the list is built, since the line is printed while loading. QTest
        // fails the test if the message does not come.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QRegularExpression::escape(debugLine)));

        LUSavePathList list;
        // Checks that at least two roots were loaded; a third one may be there, depending on the
        // row.
        QCOMPARE(list.savePathInfos().mid(0, 2).size(), 2);
        QCOMPARE(list.savePathInfos().at(1).flag, int(SavePathInfo::Full));
        const int chosen = list.currentSavePathIndex();
        // In the rows with index 1 the root is full and still stays the current one, since loading
        // keeps a valid stored index.
        QCOMPARE(chosen, expectedCurrent == -1 ? 0 : expectedCurrent);

        // Written back, every stored root is still there.
        list.saveSavePaths();
        QSettings *settings = appSettings();
        QStringList stored;
        const int count = settings->beginReadArray(QStringLiteral("LocalRecordSaveMng"));
        for (int i = 0; i < count; ++i) {
            settings->setArrayIndex(i);
            stored << settings->value(QStringLiteral("Filepath")).toString();
        }
        // Leaves the array's prefix again, because these settings are shared and later keys would
        // otherwise be looked up inside it.
        settings->endArray();
        // Roots that were skipped on loading count too: saving must not drop them from the
        // settings.
        QCOMPARE(stored.size(), roots.size());
        // A root may be written back with a closing slash it did not have before, so both forms
        // are accepted.
        for (const auto &root : roots)
            QVERIFY2(stored.contains(root.first) || stored.contains(root.first + '/'),
                     qPrintable(root.first));
    }
};

OCELLUS_TEST_MAIN_CORE(TstSavePathList)
#include "tst_savepathlist.moc"
