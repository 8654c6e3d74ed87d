// The drive figures the record folders are checked with, against what Qt's
// volume information reports for the same places: every mounted volume, a
// folder, and a folder not made yet (its nearest parent's drive).

#include "core/freediskspace.h"

#include "support/testhome.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

class TstFreeDiskSpace : public QObject
{
    Q_OBJECT

private slots:
    void sameFiguresAsTheVolume_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("volumeOf");
        static QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QTest::newRow("a folder") << dir.path() << dir.path();
        QTest::newRow("a folder not made yet")
            << dir.filePath(QStringLiteral("not/made/yet")) << dir.path();
        for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
            if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
                QTest::newRow(qPrintable(volume.rootPath()))
                    << volume.rootPath() << volume.rootPath();
        }
    }

    void sameFiguresAsTheVolume()
    {
        QFETCH(QString, path);
        QFETCH(QString, volumeOf);
        const QStorageInfo volume(volumeOf);
        QVERIFY(volume.isValid() && volume.isReady());
        qint64 total = -1;
        qint64 free = -1;
        QVERIFY(FreeDiskSpace::instance()->spaceMegabytes(path, &total, &free));
        QCOMPARE(total, volume.bytesTotal() >> 20);
        // Other programs write to the drive meanwhile.
        QVERIFY2(qAbs(free - (volume.bytesAvailable() >> 20)) <= 64,
                 qPrintable(QStringLiteral("%1 MB free against %2")
                                .arg(free)
                                .arg(volume.bytesAvailable() >> 20)));
        if (QFileInfo(path).isDir())
            QCOMPARE(FreeDiskSpace::instance()->readOnly(path),
                     volume.isReadOnly() || !QFileInfo(path).isWritable());
    }
};

OCELLUS_TEST_MAIN_CORE(TstFreeDiskSpace)
#include "tst_freediskspace.moc"
