// The single-file player: playlist, positions and time text, speeds,
// digital zoom and captures, on files written by our recorder.

#include "localplayfixture.h"

#include "device/devicecustomevents.h"
#include "localplayback/widget_menu_openvideo.h"
#include "localplayback/zoomarea.h"
#include "core/languagetable.h"
#include "localrecord/filesearch.h"
#include "support/testhome.h"

#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

// Exercises the single-file player against two short recordings that are written once before the
// tests and shared by them. The playback tests each build their own player widget, open a file in
// it, work it through its methods, buttons or events, and read back its playlist, time text and
// toasts. Time formatting, file families and zoom arithmetic are checked from data rows without a
// widget. Toasts outlive a single player, so they are emptied after each test.
Q_DECLARE_METATYPE(ZoomRect)

class TstLocalFilePlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;  // named after the grammar, 6 seconds
    QString m_other; // off the grammar, 3 seconds
    // Both recordings start at this moment, and start positions are given as absolute times
    // counted from it, not as offsets into the file.
    const QDateTime m_start{QDate(2024, 3, 10), QTime(10, 0), Qt::UTC};

private slots:
    // A QVERIFY that fails here makes Qt Test skip the tests, so none runs without its recordings.
    void initTestCase()
    {
        LocalPlayFixture::setUp(this);
        // The name has to agree with the record below: 7 is the device, 71 the channel and
        // 20240310100000 is m_start. captures() relies on these fields.
        m_clip = m_dir.filePath(QStringLiteral("cam_CH1_1_7_71_20240310100000.rf"));
        m_other = m_dir.filePath(QStringLiteral("other.mp4"));
        QVERIFY(LocalPlayFixture::addRecord(7, 71, m_clip, m_start, 6));
        QVERIFY(LocalPlayFixture::addRecord(7, 72, m_other, m_start, 3));
    }

    // Several tests compare the exact list of toasts, so one left over from an earlier test would
    // make them fail.
    void cleanup() { LocalPlayFixture::takeToasts(); }

    void timeText_data()
    {
        QTest::addColumn<qint64>("elapsedS");
        QTest::addColumn<qint64>("durationS");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << qint64(0) << "00:00:00/00:00:00";
        QTest::newRow("minutes and seconds") << qint64(61) << qint64(3599) << "00:01:01/00:59:59";
        QTest::newRow("hours go past 24") << qint64(25 * 3600) << qint64(100 * 3600 + 1)
                                         << "25:00:00/100:00:01";
    }

    // 999999 microseconds are added to the elapsed time to prove that it is cut to whole seconds,
    // not rounded: 61 s becomes 61,999,999 us and must still read 00:01:01.
    void timeText()
    {
        QFETCH(qint64, elapsedS);
        QFETCH(qint64, durationS);
        QFETCH(QString, text);
        QCOMPARE(Widget_Menu_OpenVideo::formatTimes(elapsedS * 1000000 + 999999,
                                                    durationS * 1000000),
                 text);
    }

    void family_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("family");
        QTest::newRow("ours") << "/v/a_CH1_1_2_3_20240310100000.rf" << 0;
        QTest::newRow("ours in mp4") << "/v/a.mp4" << 0;
        QTest::newRow("second family avi") << "/v/a.rm.avi.mp4" << 1;
        QTest::newRow("second family rf") << "/v/a.rm.rf.mp4" << 1;
        QTest::newRow("second family 264") << "/v/a.rm.264.mp4" << 1;
        // The second family needs the whole ending, .rm. plus the inner extension plus .mp4; this
        // name lacks the final .mp4.
        QTest::newRow(".rm. alone stays ours") << "/v/a.rm.rf" << 0;
        QTest::newRow("case counts") << "/v/a.RM.AVI.MP4" << 0;
    }

    void family()
    {
        QFETCH(QString, path);
        QFETCH(int, family);
        QCOMPARE(Widget_Menu_OpenVideo::familyOfFile(path), family);
    }

    void zoomRelease_data()
    {
        QTest::addColumn<ZoomRect>("view");
        QTest::addColumn<ZoomRect>("selection");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<ZoomRect>("newView");
        QTest::addColumn<QList<int>>("handed"); // x1, y1, x2, y2, width, height
        // As a view this means the whole picture, as a selection that no usable rectangle was
        // drawn. Only the moved flag then tells a short drag from a click.
        const ZoomRect idle;
        QTest::newRow("click on the whole picture")
            << idle << idle << false << idle << QList<int>{-1, -1, 0, 0, 0, 0};
        QTest::newRow("short drag on the whole picture")
            << idle << idle << true << idle << QList<int>{-1, -1, 0, 0, 0, 0};
        QTest::newRow("drag on the whole picture, corners reversed")
            << idle << ZoomRect{300, 200, 100, 50} << true << ZoomRect{100, 50, 300, 200}
            << QList<int>{100, 50, 300, 200, 700, 400};
        // The view covers about half of the 700 x 400 area each way, so the selection's far corner
        // is halved too: 349 becomes 174 and 199 becomes 99.
        QTest::newRow("nested drag maps into the zoomed part")
            << ZoomRect{0, 0, 349, 199} << ZoomRect{0, 0, 349, 199} << true
            << ZoomRect{0, 0, 174, 99} << QList<int>{0, 0, 174, 99, 700, 400};
        QTest::newRow("nested drag up and left maps like down and right")
            << ZoomRect{0, 0, 349, 199} << ZoomRect{349, 199, 0, 0} << true
            << ZoomRect{0, 0, 174, 99} << QList<int>{0, 0, 174, 99, 700, 400};
        // 18 pixels across the 700 wide area cover only about 9 of the zoomed part, under the
        // limit of 10, so the old view is handed on although the height would do.
        QTest::newRow("nested drag narrower than 10 keeps the zoom")
            << ZoomRect{0, 0, 349, 199} << ZoomRect{0, 0, 18, 199} << true
            << ZoomRect{0, 0, 349, 199} << QList<int>{0, 0, 349, 199, 700, 400};
        QTest::newRow("short drag while zoomed keeps the zoom")
            << ZoomRect{10, 10, 349, 199} << idle << true << ZoomRect{10, 10, 349, 199}
            << QList<int>{10, 10, 349, 199, 700, 400};
        // Same idle selection as in the row before, but without movement: the view is reset and
        // the handed reference size drops to 0 x 0.
        QTest::newRow("click while zoomed shows the whole picture")
            << ZoomRect{10, 10, 349, 199} << idle << false << idle
            << QList<int>{-1, -1, 0, 0, 0, 0};
    }

    void zoomRelease()
    {
        QFETCH(ZoomRect, view);
        QFETCH(ZoomRect, selection);
        QFETCH(bool, moved);
        QFETCH(ZoomRect, newView);
        QFETCH(QList<int>, handed);
        const ZoomRelease r = releaseZoom(view, selection, moved, 700, 400);
        QCOMPARE(r.viewArea, newView);
        // The outer parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE((QList<int>{r.handed.x1, r.handed.y1, r.handed.x2, r.handed.y2,
                             r.referenceWidth, r.referenceHeight}),
                 handed);
    }

    // Opening a file twice selects it; a start position is where it plays.
    void playlistAndPosition()
    {
        Widget_Menu_OpenVideo player;
        player.openFile(m_clip, 0);
        QVERIFY(player.isOpen());
        QCOMPARE(player.durationUs() / 1000000, qint64(6));
        player.openFile(m_other, 0);
        // This second opening must reuse row 0 and seek: the position is 10:00:04 in microseconds,
        // four seconds into the clip.
        player.openFile(m_clip, qint64(dateTimeToMicroseconds(m_start.addSecs(4))));
        QCOMPARE(player.playlist(), (QStringList{m_clip, m_other}));
        QCOMPARE(player.currentFile(), m_clip);
        QCOMPARE(player.listWidget()->currentRow(), 0);
        QVERIFY(LocalPlayFixture::waitFor(
            [&] {
                // The time text is refreshed by calling the timer's handler directly on each try.
                player.OnTimer();
                return player.timeText().startsWith(QStringLiteral("00:00:04"));
            },
            3000));
        // Four of six seconds are 66.7 per cent, hence 66 as the lower bound.
        QVERIFY(player.sliderValue() >= 66);
        player.stop();
        QCOMPARE(player.timeText(), QStringLiteral("00:00:00/00:00:00"));
        QVERIFY(!player.button(QStringLiteral("stopBtn"))->isEnabled());
        QVERIFY(player.button(QStringLiteral("playBtn"))->isEnabled());
    }

    // The page's own speed test takes the same rows, so changing a row affects both.
    void speeds_data() { LocalPlayFixture::addSpeedRows(); }

    void speeds()
    {
        QFETCH(QString, presses);
        QFETCH(QStringList, labels);
        Widget_Menu_OpenVideo player;
        player.openFile(m_clip, 0);
        QVERIFY(player.isOpen());
        auto *speed = player.findChild<QLabel *>(QStringLiteral("Speed"));
        QStringList got;
        // One letter is one click: f fast, s slow, p pause, anything else a single step. The label
        // is read after each click, so got has one entry per press.
        for (QChar c : presses) {
            const QString name = c == 'f' ? "fastBtn" : c == 's' ? "slowBtn" : c == 'p' ? "pauseBtn"
                                                                                      : "single_stepBtn";
            player.button(name)->click();
            got << speed->text();
        }
        QCOMPARE(got, labels);
    }

    // Deleting the item being played stops it; deleting another one does not.
    void deletingItems()
    {
        Widget_Menu_OpenVideo player;
        player.openFile(m_other, 0);
        player.openFile(m_clip, 0);
        // The clip was opened last and is playing in row 1; row 0 holds the other file, and
        // selecting it does not switch playback.
        player.listWidget()->setCurrentRow(0);
        player.deleteOneItem();
        QVERIFY(player.isOpen());
        QCOMPARE(player.playlist(), QStringList{m_clip});
        // With the other file gone, the playing clip has moved up to row 0.
        player.listWidget()->setCurrentRow(0);
        player.deleteOneItem();
        QVERIFY(!player.isOpen());
        QVERIFY(player.playlist().isEmpty());
    }

    void missingFileLeavesTheList()
    {
        Widget_Menu_OpenVideo player;
        const QString gone = m_dir.filePath(QStringLiteral("gone.rf"));
        // Creates an empty file; the temporary QFile closes it again at the end of the statement.
        QFile(gone).open(QIODevice::WriteOnly);
        player.openFile(gone, 0);
        QVERIFY(!player.isOpen()); // a file the player cannot read
        QCOMPARE(player.playlist(), QStringList{gone});
        QFile::remove(gone);
        // An unreadable file stays listed, but one that no longer exists is dropped with a toast
        // when played.
        player.play();
        QVERIFY(player.playlist().isEmpty());
        QCOMPARE(LocalPlayFixture::takeToasts(), QStringList{languageText(1082)});
    }

    void endOfFileStops()
    {
        Widget_Menu_OpenVideo player;
        player.openFile(m_clip, 0);
        QVERIFY(player.isOpen());
        // sendEvent delivers before it returns and does not take ownership, so the event can live
        // on the stack and the state be checked at once. Status 5 must leave the file open; status
        // 11 closes it.
        QConnectEvent other(PlayStatusEventType, 5, 0);
        QApplication::sendEvent(&player, &other);
        QVERIFY(player.isOpen());
        QConnectEvent end(PlayStatusEventType, 11, 0);
        QApplication::sendEvent(&player, &end);
        QVERIFY(!player.isOpen());
        QCOMPARE(player.playMode(), 2);
    }

    // A capture of a file named after the grammar is a player capture of
    // the same device and channel; a file off the grammar has no name for
    // one.
    void captures()
    {
        Widget_Menu_OpenVideo player;
        player.openFile(m_clip, 0);
        // The first picture may take a moment to be decoded.
        QStringList toasts;
        QVERIFY(LocalPlayFixture::waitFor(
            [&] {
                player.capture();
                // Taking the toasts on every try discards those of failed captures, so exactly one
                // remains after the loop.
                toasts = LocalPlayFixture::takeToasts();
                return !toasts.isEmpty() && toasts.first() != languageText(1083);
            },
            3000));
        QCOMPARE(toasts.size(), 1);
        // Device 7 and channel 71 come from the clip's name, while the field before them changes
        // from 1 to 512.
        QVERIFY2(toasts.first().contains(QStringLiteral("cam_CH1_512_7_71_")),
                 qPrintable(toasts.first()));
        player.openFile(m_other, 0);
        player.capture();
        QCOMPARE(LocalPlayFixture::takeToasts(), QStringList{languageText(1083)});
    }
};

OCELLUS_TEST_MAIN(TstLocalFilePlayer)
#include "tst_localfileplayer.moc"
