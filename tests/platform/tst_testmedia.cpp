// The picture loops kept on disk between processes: a stored loop comes
// back frame for frame, and a stored file that is cut or foreign is never
// replayed; the loop is encoded again and the file written anew.
#include "support/testhome.h"
#include "testmedia/testmedia.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testmedia::Resolution;
using testmedia::VideoLoop;

namespace {

// Builds the same VideoLoop twice over one cache folder and edits the stored file in between, so
// that the second loop shows whether it came from the file or from the encoder. init() points
// OCELLUS_MEDIA_CACHE at m_dir before a test constructs a loop, and cleanup() unsets it. The
// damage test replaces the variable with a folder of its own, which keeps m_dir down to the one
// file that storedLoopComesBack() counts.
bool sameFrames(const VideoLoop &a, const VideoLoop &b)
{
    if (a.frames().size() != b.frames().size())
        return false;
    for (size_t i = 0; i < a.frames().size(); ++i)
        if (a.frames()[i].data != b.frames()[i].data || a.frames()[i].key != b.frames()[i].key)
            return false;
    return true;
}

} // namespace

class TestTestMedia : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        qputenv("OCELLUS_MEDIA_CACHE", m_dir.path().toLocal8Bit());
    }
    void cleanup() { qunsetenv("OCELLUS_MEDIA_CACHE"); }

    void storedLoopComesBack()
    {
        const VideoLoop encoded(Resolution::CIF, 3, 25, 10, 5, true);
        const QStringList files = QDir(m_dir.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // A mark in the last frame's last byte, the file otherwise whole:
        // a loop read from the file carries it, an encoded one would not.
        QFile file(m_dir.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // XOR with a non-zero value changes the byte whatever it was, for example 0x00 to 0x5a,
        // and the file keeps its length.
        bytes[bytes.size() - 1] = char(bytes.back() ^ 0x5a);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closing flushes the buffered bytes, which the next loop has to find on disk.
        file.close();

        // The arguments repeat those of the first loop, so both ask for the same stored picture
        // loop.
        const VideoLoop stored(Resolution::CIF, 3, 25, 10, 5, true);
        QCOMPARE(stored.frames().size(), encoded.frames().size());
        QCOMPARE(stored.width(), 352);
        QVERIFY(stored.frames().front().key);
        QCOMPARE(stored.frames().back().data.back(),
                 uint8_t(encoded.frames().back().data.back() ^ 0x5a));
        // Leaves out the last frame, whose marked byte was checked above. Adding 1 to i, not
        // subtracting 1 from the unsigned size, avoids a wrap at zero frames.
        for (size_t i = 0; i + 1 < encoded.frames().size(); ++i)
            QVERIFY(stored.frames()[i].data == encoded.frames()[i].data);
    }

    void damagedFileIsEncodedAgain_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("cut in a frame") << 0;
        QTest::newRow("foreign head") << 1;
        QTest::newRow("empty") << 2;
        QTest::newRow("bytes beyond the last frame") << 3;
    }

    void damagedFileIsEncodedAgain()
    {
        QFETCH(int, damage);
        QTemporaryDir own;
        // A new folder for each row, so that entry 0 of its listing is the file just written.
        qputenv("OCELLUS_MEDIA_CACHE", own.path().toLocal8Bit());
        const VideoLoop first(Resolution::CIF, 5, 25, 10, 5, false);
        const QString path = own.filePath(QDir(own.path()).entryList(QDir::Files).value(0));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const QByteArray whole = bytes;
        switch (damage) {
        case 0:
            // Drops the last third: of 900 bytes, 600 stay.
            bytes.chop(bytes.size() / 3);
            break;
        case 1:
            bytes[0] = 'X';
            break;
        case 2:
            bytes.clear();
            break;
        default:
            bytes.append("tail");
            break;
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        const VideoLoop again(Resolution::CIF, 5, 25, 10, 5, false);
        QVERIFY(sameFrames(first, again));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Holds only if encoding the same arguments again gives the same bytes, so the encoder's
        // output must not vary from run to run.
        QCOMPARE(file.readAll(), whole);
    }

private:
    QTemporaryDir m_dir;
};

OCELLUS_TEST_MAIN_CORE(TestTestMedia)

#include "tst_testmedia.moc"
