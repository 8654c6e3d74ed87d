// The picture and log viewers on real files: how a picture is scaled into
// its box, which suffixes count as pictures, and how a log's bytes are
// shown.

#include "core/settings.h"
#include "localplayback/widget_menu_openlog.h"
#include "localplayback/widget_menu_openpicture.h"
#include "support/testhome.h"
#include "widgets/lufilecombobox.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>

// Runs both viewers on files written for the purpose: picture() and file() put them into one
// temporary directory and return the path, and the test hands that path to a viewer of its own and
// compares what the viewer reports.
class TstViewers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Writes a one-colour image; an empty path tells the caller that saving failed. The format is
    // passed explicitly because Qt would otherwise derive it from the suffix, and names such as
    // "picture" must hold readable PNG content too.
    QString picture(const QString &name, const QSize &size, const char *format = "PNG")
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_dir.filePath(name);
        if (!image.save(path, format))
            return {};
        return path;
    }

    // Writes the bytes unchanged and truncates a file of the same name, so data rows can share one
    // name. The file closes as `out` goes out of scope, before a viewer opens it.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void scaling_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        // The box is 800 by 550 and the smaller ratio decides: 800/1600 = 0.5 against 550/900 =
        // 0.61, so the height becomes 450.
        QTest::newRow("wide: as wide as the box") << QSize(1600, 900) << QSize(800, 450);
        QTest::newRow("tall: as high as the box") << QSize(600, 1200) << QSize(275, 550);
        // Filling the width would take a factor of 2 and a height of 600, more than the box has.
        // The height's factor 550/300 gives a width of 733.3, shown as 733.
        QTest::newRow("small: enlarged to the box's height") << QSize(400, 300) << QSize(733, 550);
        QTest::newRow("exactly the box") << QSize(800, 550) << QSize(800, 550);
    }

    void scaling()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        // QFETCH has declared a local variable named picture that hides the method, hence the
        // this->.
        const QString path = this->picture(QStringLiteral("scaled.png"), picture);
        QVERIFY(!path.isEmpty());
        Widget_Menu_OpenPicture viewer;
        viewer.setPictureFile(path);
        QCOMPARE(viewer.shownPicture().size(), shown);
    }

    void suffixes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("upper-case JPG") << QStringLiteral("PIC.JPG") << true;
        QTest::newRow("png") << QStringLiteral("a.png") << true;
        QTest::newRow("bmp") << QStringLiteral("a.bmp") << true;
        QTest::newRow("tiff") << QStringLiteral("a.tiff") << true;
        QTest::newRow("jpeg is not one") << QStringLiteral("a.jpeg") << false;
        QTest::newRow("tif is not one") << QStringLiteral("a.tif") << false;
        QTest::newRow("no suffix") << QStringLiteral("picture") << false;
    }

    void suffixes()
    {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        // The content decodes whatever the name says; only the name decides.
        const QString path = picture(name, QSize(160, 110), "PNG");
        QVERIFY(!path.isEmpty());
        Widget_Menu_OpenPicture viewer;
        viewer.setPictureFile(path);
        QCOMPARE(!viewer.shownPicture().isNull(), shown);
        // A refused name must stay out of the chooser as well.
        QCOMPARE(viewer.chooser()->count(), shown ? 1 : 0);
    }

    void handedPathsReplaceTheOldest()
    {
        const QString first = picture(QStringLiteral("first.png"), QSize(100, 100));
        const QString second = picture(QStringLiteral("second.png"), QSize(200, 100));
        Widget_Menu_OpenPicture viewer;
        viewer.setPictureFile(first);
        viewer.setPictureFile(second);
        QCOMPARE(viewer.chooser()->count(), 1);
        QCOMPARE(viewer.pictureFile(), second);
        // The width limits here: 800/200 = 4 gives 800 by 400, while the height's 5.5 would need a
        // width of 1100.
        QCOMPARE(viewer.shownPicture().size(), QSize(800, 400));

        // A file that does not decode keeps the last good picture.
        const QString broken = file(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\nnot"));
        viewer.setPictureFile(broken);
        QCOMPARE(viewer.shownPicture().size(), QSize(800, 400));
        // So does one removed before it was opened.
        viewer.setPictureFile(m_dir.filePath(QStringLiteral("gone.png")));
        QCOMPARE(viewer.shownPicture().size(), QSize(800, 400));
    }

    void logText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("upper case is lowered")
            << QByteArray("Device LOGIN Failed\n") << QStringLiteral("device login failed\n");
        // The bytes c3 84 are one capital letter and come out as its small form, so lowering acts
        // on decoded characters, not just on ASCII bytes.
        QTest::newRow("non-ASCII UTF-8") << QByteArray("K\xc3\x84MERA \xe6\x91\x84\xe5\x83\x8f")
                                         << QStringLiteral("k\u00e4mera \u6444\u50cf");
        // The literal is split because B is a hex digit and would otherwise be read as part of the
        // \xfe escape. The two bad bytes yield one replacement character each.
        QTest::newRow("invalid bytes become replacement characters")
            << QByteArray("A\xff\xfe" "B") << QStringLiteral("a\ufffd\ufffdb");
        QTest::newRow("empty file") << QByteArray() << QString();
    }

    void logText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString path = file(QStringLiteral("client.log"), bytes);
        QVERIFY(!path.isEmpty());
        Widget_Menu_OpenLog viewer;
        viewer.openLogFile(path);
        QCOMPARE(viewer.textEdit()->toPlainText(), shown);
    }

    void readOnlyLogIsShown()
    {
        const QString path = file(QStringLiteral("readonly.log"), QByteArray("KEPT\n"));
        // Without write permission, a viewer that opened the log for reading and writing would
        // show nothing.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        Widget_Menu_OpenLog viewer;
        viewer.openLogFile(path);
        QCOMPARE(viewer.textEdit()->toPlainText(), QStringLiteral("kept\n"));
        // KEPT and its newline are five bytes; showing the log must not change the file's length.
        QCOMPARE(QFile(path).size(), qint64(5));

        // A file that does not open leaves the text shown.
        viewer.openLogFile(m_dir.filePath(QStringLiteral("missing.log")));
        QCOMPARE(viewer.textEdit()->toPlainText(), QStringLiteral("kept\n"));
        // Makes the file writable again, since some platforms refuse to delete a read-only file
        // and the temporary directory has to be removed.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

OCELLUS_TEST_MAIN(TstViewers)

#include "tst_viewers.moc"
