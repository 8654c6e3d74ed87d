// The paged thumbnail grid and its pager: how files fall into pages, the
// three ways of selecting, thumbnails of videos, and the pager's groups of
// ten.

#include "core/iconpath.h"
#include "localplayback/lupictureview.h"
#include "localplayback/pagebuttonbox.h"
#include "localrecord/filesearch.h"
#include "support/recordfixture.h"
#include "support/testhome.h"

#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Asks for visibility relative to the box, so the answer does not depend on whether the box itself
// is on screen.
QStringList shownNumbers(const PageButtonBox &box)
{
    QStringList numbers;
    for (QPushButton *button : box.pageButtons()) {
        if (button->isVisibleTo(&box))
            numbers << button->text();
    }
    return numbers;
}

// Pages are numbered from 1, so 0 can stand for "no button checked", which happens when the pager
// shows a group without the current page.
int checkedNumber(const PageButtonBox &box)
{
    for (QPushButton *button : box.pageButtons()) {
        if (button->isChecked())
            return button->text().toInt();
    }
    return 0;
}
} // namespace

// The view counts pages from 0, while the pager's labels and its currentPage() count from 1; the
// signals between them carry the index from 0. Many of the paired expectations below differ by one
// for that reason.
class TstPictureView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Thirteen pictures, p00 to p12, so a position in the list equals the number in the name.
    QStringList m_files;

    // The view 600 x 400 (2 rows of 3 cells) wired to a pager as the file
    // page wires them.
    struct Grid
    {
        LUPictureView view;
        PageButtonBox pager;
        // The connections come before any file is added, so the pager hears the first page count.
        // They form a circle: a click on the pager sets the view's page, and the view's change
        // sets the pager's.
        Grid()
        {
            QObject::connect(&pager, &PageButtonBox::pageIndexChanged, &view,
                             &LUPictureView::setCurPage);
            QObject::connect(&view, &LUPictureView::pageCountChanged, &pager,
                             &PageButtonBox::setPageCount);
            QObject::connect(&view, &LUPictureView::curPageChanged, &pager,
                             &PageButtonBox::setCurrentPage);
            view.resize(600, 400);
            view.show();
            pager.show();
        }
    };

    // The position counts from 0 within the page shown, row by row: with three columns, 2 ends the
    // top row and 3 starts the second. The view has to have its final size first.
    QPoint centreOf(const LUPictureView &view, int position) const
    {
        return view.cellRect(position).center();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (int i = 0; i < 13; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            // Hues run from 0 to 300 in steps of 25, below the full circle of 360, so no two
            // pictures share a colour.
            image.fill(QColor::fromHsv(i * 25, 200, 200));
            const QString path = m_dir.filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(image.save(path));
            m_files << path;
        }
    }

    void pagesOfTheGrid()
    {
        Grid grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
        QCOMPARE(grid.view.rows(), 2);
        QCOMPARE(grid.view.columns(), 3);
        // With no files there is no page, which the view reports as -1 rather than 0.
        QCOMPARE(grid.view.currentPage(), -1);
        grid.view.addFiles(m_files);
        // Six cells a page: 13 files make pages of 6, 6 and 1.
        QCOMPARE(grid.view.pageCount(), 3);
        QCOMPARE(grid.view.currentPage(), 0);
        QCOMPARE(shownNumbers(grid.pager), (QStringList{"1", "2", "3"}));
        // Three pages fit into one group of ten, so there is no next group to offer.
        QVERIFY(!grid.pager.nextButton()->isVisibleTo(&grid.pager));
        QCOMPARE(checkedNumber(grid.pager), 1);

        // Button 2 carries the label "3" and leads to page index 2, whose first cell holds file 2
        // * 6 + 0 = 12. The cell after it is empty and gives an empty path.
        QTest::mouseClick(grid.pager.pageButtons()[2], Qt::LeftButton);
        QCOMPARE(grid.view.currentPage(), 2);
        QCOMPARE(grid.view.fileAt(centreOf(grid.view, 0)), m_files.at(12));
        QVERIFY(grid.view.fileAt(centreOf(grid.view, 1)).isEmpty());

        // Emptying the last page moves to the new last page.
        grid.view.removePictures({m_files.at(12)});
        // Twelve files fill exactly two pages; no empty third one may remain.
        QCOMPARE(grid.view.pageCount(), 2);
        QCOMPARE(grid.view.currentPage(), 1);
        QCOMPARE(grid.pager.currentPage(), 2);
        QCOMPARE(shownNumbers(grid.pager), (QStringList{"1", "2"}));

        // A resize that changes the grid keeps the page while it exists.
        grid.view.resize(800, 400); // 4 columns: 12 files on 2 pages
        QCOMPARE(grid.view.columns(), 4);
        // Eight cells a page now split the 12 files into 8 and 4, so index 1 is still a valid
        // page.
        QCOMPARE(grid.view.currentPage(), 1);
        grid.view.clear();
        QCOMPARE(grid.view.pageCount(), 0);
        QCOMPARE(grid.view.currentPage(), -1);
    }

    void selection()
    {
        Grid grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
        grid.view.addFiles(m_files);
        QSignalSpy clicked(&grid.view, &LUPictureView::mouseClicked);
        QTest::mouseClick(&grid.view, Qt::LeftButton, Qt::NoModifier, centreOf(grid.view, 1));
        QCOMPARE(grid.view.selectedFiles(), QStringList{m_files.at(1)});
        QCOMPARE(clicked.takeFirst().at(0).toString(), m_files.at(1));
        // Control toggles one file and leaves the others selected; the same click on cell 4
        // further down takes it out again.
        QTest::mouseClick(&grid.view, Qt::LeftButton, Qt::ControlModifier, centreOf(grid.view, 4));
        QTest::mouseClick(&grid.view, Qt::LeftButton, Qt::ControlModifier, centreOf(grid.view, 5));
        QCOMPARE(grid.view.selectedFiles(), (QStringList{m_files.at(1), m_files.at(4), m_files.at(5)}));
        QTest::mouseClick(&grid.view, Qt::LeftButton, Qt::ControlModifier, centreOf(grid.view, 4));
        QCOMPARE(grid.view.selectedFiles(), (QStringList{m_files.at(1), m_files.at(5)}));
        // A plain click replaces the whole selection, here two files by one.
        QTest::mouseClick(&grid.view, Qt::LeftButton, Qt::NoModifier, centreOf(grid.view, 3));
        QCOMPARE(grid.view.selectedFiles(), QStringList{m_files.at(3)});

        // A band from the empty edge across the three cells of the top row.
        const QPoint from(3, 3);
        // The band ends in the middle of the third cell and only 40 pixels down, so touching a
        // cell is enough to select it, and the second row is not reached.
        const QPoint to(centreOf(grid.view, 2).x(), 40);
        QTest::mousePress(&grid.view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&grid.view, to);
        QTest::mouseRelease(&grid.view, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(grid.view.selectedFiles(), (QStringList{m_files.at(0), m_files.at(1), m_files.at(2)}));

        // With control the band adds to the selection.
        QTest::mouseClick(&grid.view, Qt::LeftButton, Qt::NoModifier, centreOf(grid.view, 5));
        const QPoint low(3, centreOf(grid.view, 3).y());
        // Pressed one pixel above the row the mouse then moves along, so the band has some height
        // instead of being a bare line.
        QTest::mousePress(&grid.view, Qt::LeftButton, Qt::ControlModifier, low - QPoint(0, 1));
        QTest::mouseMove(&grid.view, QPoint(centreOf(grid.view, 4).x(), low.y()));
        QTest::mouseRelease(&grid.view, Qt::LeftButton, Qt::ControlModifier,
                            QPoint(centreOf(grid.view, 4).x(), low.y()));
        // The selection keeps the order of choosing: file 5 was there first, and the band's 3 and
        // 4 follow. The band stops at the centre of cell 4, so it does not touch 5 itself.
        QCOMPARE(grid.view.selectedFiles(), (QStringList{m_files.at(5), m_files.at(3), m_files.at(4)}));

        // Another page starts without a selection.
        grid.view.setCurPage(1);
        QVERIFY(grid.view.selectedFiles().isEmpty());
    }

    // Videos show their snapshot, made when missing; one that cannot be
    // made shows the default record picture.
    void videoThumbnails()
    {
        // Name and content are both dated from the current time, so the stamp in the name fits the
        // frames written below.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        const QString record = m_dir.filePath(QStringLiteral("Cam_CH1_5_5_12_%1.rf").arg(stamp));
        QVERIFY(RecordFixture::writeRecord(record, QDateTime::currentMSecsSinceEpoch() * 1000, 2));
        QCOMPARE(FileSearch::isVideoFile(record), 1);
        const QString snapshot = LUPictureView::thumbnailSource(record);
        QVERIFY(snapshot != iconPath(QStringLiteral("record-default-snap")));
        // A path other than the default picture's is not enough; the snapshot has to load as an
        // image.
        QVERIFY(!QImage(snapshot).isNull());

        // Another name: the snapshot above belongs to the first one.
        const QString empty = m_dir.filePath(QStringLiteral("Cam_CH2_5_5_13_20240310140000.mp4"));
        QVERIFY(RecordFixture::touch(empty));
        QCOMPARE(LUPictureView::thumbnailSource(empty), iconPath(QStringLiteral("record-default-snap")));
        // A picture is its own thumbnail.
        QCOMPARE(LUPictureView::thumbnailSource(m_files.at(0)), m_files.at(0));
    }

    // The pager on its own. Moving between groups of ten is kept apart from choosing a page: the
    // first, next and last buttons change the numbers shown, while a number button or the spin box
    // changes the page and emits the signal.
    void pagerGroups()
    {
        PageButtonBox box;
        box.show();
        QSignalSpy chosen(&box, &PageButtonBox::pageIndexChanged);
        box.setPageCount(25);
        // Index 22 is page 23, which lies in the third group, 21 to 25.
        box.setCurrentPage(22);
        // Signals from setting up are dropped, so that what follows counts the user's actions
        // alone.
        chosen.clear();
        QCOMPARE(box.currentPage(), 23);
        QCOMPARE(shownNumbers(box), (QStringList{"21", "22", "23", "24", "25"}));
        QCOMPARE(checkedNumber(box), 23);
        QCOMPARE(box.spinBox()->value(), 23);
        QVERIFY(!box.nextButton()->isVisibleTo(&box));
        QVERIFY(box.previousButton()->isVisibleTo(&box));

        QTest::mouseClick(box.firstButton(), Qt::LeftButton);
        QCOMPARE(shownNumbers(box).first(), QStringLiteral("1"));
        QCOMPARE(shownNumbers(box).size(), 10);
        // Page 23 is still current but not among 1 to 10, so no button is checked.
        QCOMPARE(checkedNumber(box), 0);
        QVERIFY(!box.previousButton()->isVisibleTo(&box));
        QTest::mouseClick(box.nextButton(), Qt::LeftButton);
        QCOMPARE(shownNumbers(box).first(), QStringLiteral("11"));
        QCOMPARE(box.currentPage(), 23);
        // Two group changes so far, and neither may have announced a page.
        QVERIFY(chosen.isEmpty());
        // The fifth button of the group 11 to 20 is page 15, announced as index 14.
        QTest::mouseClick(box.pageButtons()[4], Qt::LeftButton);
        QCOMPARE(chosen.takeFirst().at(0).toInt(), 14);
        QCOMPARE(box.currentPage(), 15);
        QTest::mouseClick(box.lastButton(), Qt::LeftButton);
        QCOMPARE(shownNumbers(box).first(), QStringLiteral("21"));
        QCOMPARE(checkedNumber(box), 0);

        // Typing a page number chooses it at once: index 6 is announced, and the pager returns
        // from the last group to the one holding page 7.
        box.spinBox()->setValue(7);
        QCOMPARE(chosen.takeFirst().at(0).toInt(), 6);
        QCOMPARE(shownNumbers(box).first(), QStringLiteral("1"));
        QCOMPARE(checkedNumber(box), 7);

        // Seven pages make one short group, so the surplus number buttons and the group buttons
        // disappear.
        box.setPageCount(7);
        QCOMPARE(shownNumbers(box).size(), 7);
        QVERIFY(!box.nextButton()->isVisibleTo(&box));
        QVERIFY(!box.lastButton()->isVisibleTo(&box));
        // Without pages even the count label goes, along with the numbers.
        box.setPageCount(0);
        QVERIFY(!box.countLabel()->isVisibleTo(&box));
        QVERIFY(shownNumbers(box).isEmpty());
    }
};

OCELLUS_TEST_MAIN(TstPictureView)

#include "tst_pictureview.moc"
