// The copy dialog of the file page on real files: copies on its worker
// thread, cancel between files, refused destinations, and the player's
// conversion of a record file into another container.

#include "core/languagetable.h"
#include "localplayback/progressdialog.h"
#include "support/recordfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// True only when the file opened and took every byte. The QFile closes in its destructor, so the
// content is flushed by the time a dialog is given the path. An existing file is truncated.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Gives an empty array both for an empty file and for one that cannot be opened; a test that must
// tell the two apart asks QFile::exists.
QByteArray read(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Runs the dialog's work to its end; false when it did not end in time.
bool runToEnd(ProgressDialog &dialog, QSignalSpy &done)
{
    dialog.start();
    // The spy's wait() only counts signals that arrive after it is called, so an end already
    // reported inside start() is looked for first. The wait also runs the event loop, which brings
    // the worker thread's signals to the dialog.
    return done.size() > 0 || done.wait(30000);
}
} // namespace

// Every test that copies or converts builds its own dialog, spies on doneRequest, and then judges
// the run by the files on disk and the toasts the prompt was told. The folder and the prompt are
// shared, so each test uses file names of its own.
class TstFileCopy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedPrompt m_prompt;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Three seconds of video starting now; milliseconds times 1000 give the microseconds that
    // writeRecord takes. An empty string means that the player refused, and callers verify that
    // before they go on.
    QString record(const QString &name)
    {
        const QString file = path(name);
        return RecordFixture::writeRecord(file, QDateTime::currentMSecsSinceEpoch() * 1000, 3)
                   ? file
                   : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        initClientValues();
        QVERIFY(loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml")));
        // The expected toasts are built from this text, so a table without it would leave the
        // refusal test comparing against nothing.
        QVERIFY(!languageText(92000).isEmpty());
        // The spy keeps the argument of doneRequest as a QVariant, which needs the type registered
        // under the name used in the signal.
        qRegisterMetaType<ResultType>("ResultType");
    }

    // Drops toasts left by the test before, so that takeTold() shows only those of the current
    // one.
    void init() { m_prompt.takeTold(); }

    // None of these paths exists: the choice is made from the names alone. It takes a single .rf
    // source and a target with another video suffix to make a conversion; a .264 source stays a
    // copy even under an .avi name.
    void conversionOrCopy_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("conversion");
        QTest::newRow("rf as mp4 converts") << QStringList{"/a/x.rf"} << "/b/y.mp4" << true;
        QTest::newRow("rf as avi converts") << QStringList{"/a/x.rf"} << "/b/y.avi" << true;
        QTest::newRow("rf as rf copies") << QStringList{"/a/x.rf"} << "/b/y.rf" << false;
        QTest::newRow("264 copies whatever the name") << QStringList{"/a/x.264"} << "/b/y.avi" << false;
        QTest::newRow("a picture copies") << QStringList{"/a/x.png"} << "/b/y.bmp" << false;
        QTest::newRow("several files copy") << QStringList{"/a/x.rf", "/a/z.rf"} << "/b" << false;
    }

    void conversionOrCopy()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, target);
        QFETCH(bool, conversion);
        QCOMPARE(ProgressDialog::isConversion(files, target), conversion);
    }

    void copiesOneFileToItsName()
    {
        const QString source = path(QStringLiteral("raw.264"));
        // The length is given because the bytes begin with zeros: four bytes of prefix and the
        // five of "gBODY" make 9. Without it the array would end at the first zero and be empty.
        QVERIFY(write(source, QByteArray("\0\0\0\1gBODY", 9)));
        const QString target = path(QStringLiteral("copied.avi"));
        ProgressDialog dialog({source}, target);
        QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
        QVERIFY(runToEnd(dialog, done));
        // A copy that went through also ends with RESULT_CANCEL, so the result code does not tell
        // success; the equal bytes and the missing toast do.
        QCOMPARE(done.first().at(0).value<ResultType>(), RESULT_CANCEL);
        QCOMPARE(read(target), read(source));
        QVERIFY(m_prompt.takeTold().isEmpty());
    }

    // The click falls while the second file is announced. That file is still copied whole, and the
    // third is never begun.
    void cancelDuringTheSecondOfThree()
    {
        const QString folder = path(QStringLiteral("three"));
        QVERIFY(QDir().mkpath(folder));
        QStringList sources;
        for (int i = 1; i <= 3; ++i) {
            sources << path(QStringLiteral("f%1.png").arg(i));
            // Sizes of 1000, 2000 and 3000 bytes, filled with b, c and d, make a mixed-up or
            // cut-off copy show in the comparison.
            QVERIFY(write(sources.last(), QByteArray(1000 * i, char('a' + i))));
        }
        ProgressDialog dialog(sources, folder);
        QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
        QStringList labels;
        QList<int> bars;
        // With the dialog as context the lambda runs in the dialog's thread, where it may read the
        // label and the bar and click the button.
        connect(&dialog, &ProgressDialog::addCopyFile, &dialog, [&](const QString &source) {
            labels << dialog.label()->text();
            bars << dialog.progressBar()->value();
            if (source == sources.at(1))
                QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        });
        QVERIFY(runToEnd(dialog, done));
        QCOMPARE(labels, (QStringList{languageText(429).arg(1).arg(3) + "f1.png",
                                      languageText(429).arg(2).arg(3) + "f2.png"}));
        // In a copy the bar counts finished files: 0 when the first is announced, 1 when the
        // second is.
        QCOMPARE(bars, (QList<int>{0, 1}));
        QCOMPARE(read(folder + "/f1.png"), read(sources.at(0)));
        QCOMPARE(read(folder + "/f2.png"), read(sources.at(1)));
        QVERIFY(!QFile::exists(folder + "/f3.png"));
        QCOMPARE(dialog.label()->text(), languageText(430));
        QVERIFY(!dialog.cancelButton()->isEnabled());
    }

    // A destination that cannot take the files: one toast for all of them,
    // the sources stay, no partial file appears.
    void refusedDestinations()
    {
        const QString source = path(QStringLiteral("keep.png"));
        QVERIFY(write(source, QByteArray(4096, 'k')));
        const QString existing = path(QStringLiteral("existing.png"));
        QVERIFY(write(existing, QByteArray("old")));
        const QString vanished = path(QStringLiteral("vanished/folder"));
        ProgressDialog dialog({source, existing}, vanished);
        QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
        QVERIFY(runToEnd(dialog, done));
        QCOMPARE(m_prompt.takeTold(), QStringList{languageText(92000).arg(2).arg(2)});
        // The dialog does not make a missing destination folder.
        QVERIFY(!QFileInfo::exists(vanished));
        QCOMPARE(read(source), QByteArray(4096, 'k'));

        // An existing target is not overwritten.
        ProgressDialog again({source}, existing);
        QSignalSpy doneAgain(&again, &Widget_DialogBase::doneRequest);
        QVERIFY(runToEnd(again, doneAgain));
        QCOMPARE(read(existing), QByteArray("old"));
        QCOMPARE(m_prompt.takeTold(), QStringList{languageText(92000).arg(1).arg(1)});
    }

    void convertsARecordToMp4()
    {
        const QString source = record(QStringLiteral("clip.rf"));
        QVERIFY(!source.isEmpty());
        const QString target = path(QStringLiteral("clip.mp4"));
        ProgressDialog dialog({source}, target);
        QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
        QVERIFY(runToEnd(dialog, done));
        QVERIFY(m_prompt.takeTold().isEmpty());
        // A conversion reports percent, unlike a copy, whose bar counts files.
        QCOMPARE(dialog.progressBar()->value(), 100);
        QProcess probe;
        // Asks for nothing but the codec name of the first video stream, so the output is a single
        // word. ffprobe must be on the PATH; if it cannot be started, waitForFinished returns
        // false and the test fails.
        probe.start(QStringLiteral("ffprobe"),
                    {"-v", "error", "-select_streams", "v:0", "-show_entries",
                     "stream=codec_name", "-of", "csv=p=0", target});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), QStringLiteral("h264"));
    }

    // A conversion refused at its start must still emit doneRequest, or the dialog would stay open
    // for good; here runToEnd would give up after 30 seconds.
    void conversionThatCannotStartEnds()
    {
        // Not a record: the library refuses at once.
        const QString source = path(QStringLiteral("bogus.rf"));
        QVERIFY(write(source, QByteArray("not a record")));
        const QString target = path(QStringLiteral("bogus.mp4"));
        ProgressDialog dialog({source}, target);
        QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
        QVERIFY(runToEnd(dialog, done));
        QCOMPARE(m_prompt.takeTold(), QStringList{languageText(92001)});
        QVERIFY(!QFile::exists(target));
    }

    void cancelStopsAConversion()
    {
        const QString source = record(QStringLiteral("long.rf"));
        QVERIFY(!source.isEmpty());
        const QString target = path(QStringLiteral("long.avi"));
        ProgressDialog dialog({source}, target);
        QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
        // Started directly rather than through runToEnd, because the click has to come before the
        // test waits for the end.
        dialog.start();
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(done.size() == 1 || done.wait(testsupport::TryHangGuardMs));
        // A cancelled conversion leaves no partial target behind, and the source stays readable.
        QVERIFY(!QFile::exists(target));
        QCOMPARE(read(source).isEmpty(), false);
    }
};

OCELLUS_TEST_MAIN(TstFileCopy)

#include "tst_filecopy.moc"
