/*
 * Drives the toast pop-ups from message to click and checks what each click sets off. Messages go
 * in through Model_MsgHelper, and the resulting widgets are found again among the application's
 * top-level windows. A handler set once at the start records what DesktopOpener is asked to open,
 * so nothing is launched on the desktop. The tests share that record and one temporary folder;
 * cleanup() closes leftover toasts and empties the record after each test row, which is why the
 * counts and indexes below start from zero.
 */
#include "support/testhome.h"

#include "widgets/desktopopener.h"
#include "widgets/model_msghelper.h"
#include "widgets/picture_label.h"
#include "widgets/toastfiles.h"
#include "widgets/widget_popup.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Hidden toasts are left out, so one that has closed but is not yet deleted does not count. The
// order of top-level widgets is not defined, so callers must not take it for the order of showing.
QList<Widget_Popup *> openToasts()
{
    QList<Widget_Popup *> toasts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *toast = qobject_cast<Widget_Popup *>(w); toast && toast->isVisible())
            toasts.append(toast);
    }
    return toasts;
}

// One request as the handler set in initTestCase() received it.
struct Opened
{
    DesktopOpener::Action action;
    QUrl url;
};

// A failing QVERIFY leaves only this helper: the test is marked as failed, but its caller runs on.
void writePicture(const QString &path, const char *format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    QVERIFY(image.save(path, format));
}

// Clicks the first characters of a one-line link, centred in its label.
void clickLink(QLabel *label)
{
    // Six pixels in lands on the first characters of left-aligned text, and half the height on its
    // only line.
    const QPoint at(6, label->height() / 2);
    QTest::mouseClick(label, Qt::LeftButton, {}, at);
}

} // namespace

class TestToasts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initClientValues();
        // Returning true tells DesktopOpener that the request was carried out; openerWebSchemes()
        // relies on that for its result.
        DesktopOpener::setHandler([this](DesktopOpener::Action action, const QUrl &url) {
            m_opened.append({action, url});
            return true;
        });
        QVERIFY(m_dir.isValid());
    }

    void cleanup()
    {
        // Toasts last for seconds, so without this they would still be open in the next row and
        // spoil its count. The loop runs over a list of its own, which the deletions do not
        // change.
        for (Widget_Popup *toast : openToasts())
            delete toast;
        m_opened.clear();
        // The player set in recordPictureStartsClientPlayer() refers to that test's local
        // variables, so it must not outlive the test.
        ToastFiles::setRecordPlayer({});
    }

    // The rows use kind 0 for plain text, 1 for a picture, 2 for a record and 3 for a report. None
    // of the named files is created, so the name and kind alone have to decide whether a toast
    // appears.
    void whatIsShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("pictureArea");
        QTest::newRow("text") << "Saved." << 0 << true << false;
        QTest::newRow("empty text") << "" << 0 << false << false;
        QTest::newRow("empty picture path") << "" << 1 << false << false;
        QTest::newRow("capture, suffix in capitals") << "a.JPG" << 1 << true << true;
        QTest::newRow("not a picture") << "a.mp3" << 1 << false << false;
        QTest::newRow("unknown kind") << "a.jpg" << 7 << false << false;
        QTest::newRow("picture without suffix") << "picture" << 1 << false << false;
        QTest::newRow("record") << "rec.rf" << 2 << true << true;
        QTest::newRow("record without suffix") << "rec" << 2 << false << false;
        QTest::newRow("report") << "report.TXT" << 3 << true << false;
        QTest::newRow("report that is a picture") << "report.png" << 3 << false << false;
    }

    void whatIsShown()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(bool, shown);
        QFETCH(bool, pictureArea);
        // Plain text and empty names go in unchanged. Putting an empty name through filePath()
        // would yield the folder's path and the row would no longer test an empty message.
        const QString text = (kind == 0 || name.isEmpty()) ? name : m_dir.filePath(name);
        Model_MsgHelper helper;
        helper.showMessage(text, kind, 3000);
        const QList<Widget_Popup *> toasts = openToasts();
        QCOMPARE(toasts.size(), shown ? 1 : 0);
        if (!shown)
            return;
        Widget_Popup *toast = toasts.first();
        // isVisibleTo asks about the label's own state relative to the toast, whatever the window
        // system has done so far.
        QCOMPARE(toast->pictureLabel()->isVisibleTo(toast), pictureArea);
        if (kind == 0)
            QCOMPARE(toast->textLabel()->text(), text);
        else
            QVERIFY(toast->textLabel()->text().startsWith(
                QStringLiteral("<a style=\"color:#6fcf6f;\" href = \"")));
    }

    void defaultsAndPlace()
    {
        Model_MsgHelper helper;
        helper.showMessage(QStringLiteral("one"));
        helper.showMessage(QStringLiteral("two"), 10000);
        const QList<Widget_Popup *> toasts = openToasts();
        QCOMPARE(toasts.size(), 2);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // With an available area of 1920 by 1040 at the origin, this gives 1920 - 200 - 1 = 1719
        // and 1040 - 150 = 890. Both toasts are expected at this same point, one over the other.
        const QPoint corner(area.x() + area.width() - 200 - 1, area.y() + area.height() - 150);
        QList<int> intervals;
        for (Widget_Popup *toast : toasts) {
            QCOMPARE(toast->size(), QSize(200, 150));
            QCOMPARE(toast->pos(), corner);
            QVERIFY(toast->windowFlags().testFlag(Qt::ToolTip));
            QVERIFY(toast->timer()->isActive());
            intervals.append(toast->timer()->interval());
        }
        // Sorted because openToasts() gives no fixed order; the default of 3000 then comes before
        // 10000.
        std::sort(intervals.begin(), intervals.end());
        QCOMPARE(intervals, QList<int>({Model_MsgHelper::DefaultDurationMs, 10000}));
        QCOMPARE(Model_MsgHelper::DefaultDurationMs, 3000);
    }

    void pictureLinkOpensThroughOpener()
    {
        const QString path = m_dir.filePath(QStringLiteral("capture 01.JPG"));
        writePicture(path, "JPG");
        Model_MsgHelper helper;
        helper.showMessage(path, 1, 3000);
        QCOMPARE(openToasts().size(), 1);
        Widget_Popup *toast = openToasts().first();
        QCOMPARE(toast->pixmap().size(), QSize(40, 30));

        QTest::mouseClick(toast->pictureLabel(), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].action, DesktopOpener::OpenFile);
        QCOMPARE(m_opened[0].url, QUrl::fromLocalFile(path));

        // The picture opens the file itself, while the text link asks for the folder that holds
        // it.
        clickLink(toast->textLabel());
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened[1].action, DesktopOpener::ShowInFolder);
        QCOMPARE(m_opened[1].url, QUrl::fromLocalFile(m_dir.path()));
        // Neither click closes the toast.
        QVERIFY(toast->isVisible());
    }

    void markupInFileNameStaysText()
    {
        // The name holds an ampersand, quotes and a tag. Unescaped, they would end the href early
        // or turn part of the name into markup; the click at the end proves that the exact folder
        // comes back out of the link.
        const QString folder = m_dir.filePath(QStringLiteral("a&b \"q\" <i>x"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/r.txt");
        Model_MsgHelper helper;
        helper.showMessage(path, 3, 3000);
        QCOMPARE(openToasts().size(), 1);
        clickLink(openToasts().first()->textLabel());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].url, QUrl::fromLocalFile(folder));
    }

    void longPathIsElided()
    {
        const QString path = m_dir.filePath(QString(60, QLatin1Char('n')) + QStringLiteral(".txt"));
        Model_MsgHelper helper;
        helper.showMessage(path, 3, 3000);
        QLabel *label = openToasts().first()->textLabel();
        const QString html = label->text();
        // Only the visible text is shortened. The link target must keep the whole path, or a click
        // would lead nowhere.
        QVERIFY(html.contains(QStringLiteral("href = \"") + path.toHtmlEscaped() +
                              QStringLiteral("\"")));
        QVERIFY(html.contains(QChar(0x2026)));
        // The limit grows with the path because the temporary folder's length differs between
        // machines.
        QVERIFY(html.size() < 2 * path.size() + 60);
    }

    void linkRunsItsActionAndCloses()
    {
        int runs = 0;
        Model_MsgHelper helper;
        // A device's name is no markup: escaped, it adds no link of its own.
        const QString text = QStringLiteral("<a href=\"x\">dvr</a>: changed");
        helper.showMessage(text, QStringLiteral("Trust it..."), [&runs] { ++runs; });
        QCOMPARE(openToasts().size(), 1);
        Widget_Popup *toast = openToasts().first();
        QCOMPARE(toast->path(), text);
        QCOMPARE(toast->timer()->interval(), Model_MsgHelper::LinkDurationMs);
        QLabel *label = toast->textLabel();
        // The tag inside the message is escaped to "&lt;a " and so does not match; the one hit is
        // the toast's own link.
        QCOMPARE(label->text().count(QStringLiteral("<a ")), 1);
        QVERIFY(label->text().contains(text.toHtmlEscaped()));

        // The first line is the text: nothing happens.
        const int line = label->fontMetrics().lineSpacing();
        // The two lines are centred in the label, so half a line above or below the middle hits
        // one of them. With a height of 60 and a spacing of 20 the clicks land at 20 and 40,
        // inside lines that span 10 to 30 and 30 to 50.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(6, label->height() / 2 - line / 2));
        QCOMPARE(runs, 0);
        QVERIFY(toast->isVisible());
        // The second is the link: the action runs once and the toast goes.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(6, label->height() / 2 + line / 2));
        QCOMPARE(runs, 1);
        QVERIFY(openToasts().isEmpty());
        QVERIFY(m_opened.isEmpty());
    }

    void recordPictureStartsClientPlayer()
    {
        const QString record = m_dir.filePath(QStringLiteral("ch1.rf"));
        // The toast is given the record's path only, so the picture has to lie where ToastFiles
        // looks for it. The record itself is not written.
        writePicture(ToastFiles::snapshotPathOfRecord(record), "PNG");
        QStringList played;
        ToastFiles::setRecordPlayer([&](const QString &path, qint64 at) {
            // On a mismatch this leaves the lambda before the path is noted, so the comparison of
            // played fails too.
            QCOMPARE(at, 0);
            played.append(path);
        });
        Model_MsgHelper helper;
        helper.showMessage(record, 2, 3000);
        Widget_Popup *toast = openToasts().first();
        QCOMPARE(toast->pixmap().size(), QSize(40, 30));
        QTest::mouseClick(toast->pictureLabel(), Qt::LeftButton);
        QCOMPARE(played, QStringList({record}));
        QVERIFY(m_opened.isEmpty());
    }

    void closesAfterDurationAndPausesUnderMouse()
    {
        Model_MsgHelper helper;
        helper.showMessage(QStringLiteral("short"), 0, 40);
        // The QPointer turns null when the toast is deleted, which the end of the test waits for.
        // value(0) gives null on an empty list, where first() would not be allowed.
        QPointer<Widget_Popup> toast = openToasts().value(0);
        QVERIFY(toast);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(toast, &enter);
        QVERIFY(!toast->timer()->isActive());
        // Hovered, it stays past its time; nothing marks that but a span.
        QTest::qWait(120);
        QVERIFY(toast);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(toast, &leave);
        QVERIFY(toast->timer()->isActive());
        // After the mouse leaves, the full duration starts again, not just what was left of it.
        QCOMPARE(toast->timer()->interval(), 40);
        QTRY_VERIFY_WITH_TIMEOUT(!toast, 2000);
    }

    void openerWebSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://127.0.0.1:8080/index.html" << true;
        // QUrl turns the scheme into lower case when it parses the address.
        QTest::newRow("https, capitals") << "HTTPS://127.0.0.1/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("other program") << "mailto:someone@127.0.0.1" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        // Without a scheme QUrl reads this as a relative path, so it must be refused as well.
        QTest::newRow("no scheme") << "127.0.0.1/index.html" << false;
    }

    void openerWebSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        QCOMPARE(DesktopOpener::openWebUrl(QUrl(url)), opened);
        // A refused address must not reach the handler at all, so the record stays empty.
        QCOMPARE(m_opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(m_opened[0].action, DesktopOpener::OpenWebUrl);
    }

private:
    // One folder for the whole run, removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QList<Opened> m_opened;
};

OCELLUS_TEST_MAIN(TestToasts)
#include "tst_toasts.moc"
