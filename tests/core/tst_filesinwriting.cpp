// The files the client is writing, as the file page asks for them: one file
// reached by differently spelled paths, a file held twice, and a writer that
// moves on to its next file or goes away in the middle of a record.

#include "core/filesinwriting.h"

#include "support/testhome.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TstFilesInWriting : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString file(const QString &name) const { return m_dir.filePath(name); }
    static bool held(const QString &path) { return FilesInWriting::instance()->contains(path); }

private slots:
    void oneFileByAnySpelling_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::newRow("same path") << QStringLiteral("day/a.rf");
        QTest::newRow("dot segment") << QStringLiteral("day/./a.rf");
        QTest::newRow("up and back") << QStringLiteral("day/../day/a.rf");
        QTest::newRow("doubled separator") << QStringLiteral("day//a.rf");
    }

    void oneFileByAnySpelling()
    {
        QFETCH(QString, asked);
        FilesInWriting::Hold writer;
        writer.hold(file(QStringLiteral("day/a.rf")));
        QVERIFY(held(file(asked)));
        QVERIFY(!held(file(QStringLiteral("day/b.rf"))));
        QVERIFY(!held(QString()));
    }

    void relativePathIsTheWorkingFolders()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        FilesInWriting::Hold writer;
        writer.hold(QStringLiteral("rel.avi"));
        QVERIFY(held(file(QStringLiteral("rel.avi"))));
        QVERIFY(QDir::setCurrent(previous));
    }

    void heldTwiceNeedsTwoDrops()
    {
        const QString path = file(QStringLiteral("twice.rf"));
        FilesInWriting *files = FilesInWriting::instance();
        files->add(path);
        files->add(path);
        files->drop(path);
        QVERIFY(held(path));
        files->drop(path);
        QVERIFY(!held(path));
        // A drop of what is not held changes nothing (and no count goes below zero).
        files->drop(path);
        files->add(path);
        QVERIFY(held(path));
        files->drop(path);
        QVERIFY(!held(path));
    }

    void writerMovesOnAndGoesAway()
    {
        const QString first = file(QStringLiteral("first.rf"));
        const QString second = file(QStringLiteral("second.rf"));
        {
            FilesInWriting::Hold writer;
            writer.hold(first);
            // A switch: the finished file may go, the new one not.
            writer.hold(second);
            QVERIFY(!held(first));
            QVERIFY(held(second));
            // The same file again stays held throughout.
            writer.hold(second);
            QVERIFY(held(second));
            // Downloads hold several files at once.
            writer.hold(QStringList{first, second});
            QVERIFY(held(first));
            QVERIFY(held(second));
        }
        QVERIFY(!held(first));
        QVERIFY(!held(second));
    }
};

OCELLUS_TEST_MAIN_CORE(TstFilesInWriting)
#include "tst_filesinwriting.moc"
