// The day row of the schedule editor driven with the mouse: what a click or
// a drag leaves in the 48 half-hour cells, and what is painted.

#include "localrecord/recscheduleboard.h"
#include "support/testhome.h"

#include <QApplication>
#include <QTest>

namespace {
// 48 cells of 10 pixels plus the closing pixel column; 21 pixels high.
constexpr int BoardWidth = 481;
// The height matters only in that its half, 10, gives cellCentre() a y inside the row; the stroke
// cases take a y far outside it on purpose.
constexpr int BoardHeight = 21;
// The mouse positions in this test are worked out from this width, 48 * 10 + 1 = 481 for the
// board, so init() checks it against the board's own cellWidth() before a test runs.
constexpr int CellPx = 10;

QBitArray cellsOf(const QList<int> &set)
{
    QBitArray cells(RecScheduleBoard::CellCount);
    for (int cell : set)
        cells.setBit(cell);
    return cells;
}

// Lists the set cells in ascending order, so an expected list must be ascending too or the
// comparison fails even for the same cells.
QList<int> setCells(const QBitArray &cells)
{
    QList<int> set;
    for (int i = 0; i < cells.size(); ++i) {
        if (cells.testBit(i))
            set << i;
    }
    return set;
}

// Both ends are included: range(2, 6) gives 2, 3, 4, 5, 6. A first cell above the last gives an
// empty list.
QList<int> range(int from, int to)
{
    QList<int> cells;
    for (int i = from; i <= to; ++i)
        cells << i;
    return cells;
}

// Holds for the unresized board only: cell 5 gives x = 5 * 10 + 5 = 55 and y = 10. After a resize,
// positions have to come from cellRect() or the new width.
QPoint cellCentre(int cell)
{
    return QPoint(cell * CellPx + CellPx / 2, BoardHeight / 2);
}
} // namespace

class TstScheduleBoard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecScheduleBoard> m_board;

    // With equal points no move is sent, so the same helper makes a plain click out of a press and
    // a release in one cell.
    void drag(const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(m_board.get(), button, Qt::NoModifier, from);
        if (to != from)
            QTest::mouseMove(m_board.get(), to);
        QTest::mouseRelease(m_board.get(), button, Qt::NoModifier, to);
    }

    // Renders the board afresh through grab(), so it sees the state of an unfinished drag as well
    // as stored cells. The cell's place comes from cellRect(), which keeps it right after a
    // resize.
    QColor pixelOfCell(int cell)
    {
        const QImage image = m_board->grab().toImage();
        return image.pixelColor(m_board->cellRect(cell).center() + QPoint(1, 1));
    }

private slots:
    void init()
    {
        m_board = std::make_unique<RecScheduleBoard>();
        m_board->resize(BoardWidth, BoardHeight);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board.get()));
        // A frame or minimum size that changed the cell width would shift the hard-coded positions
        // into other cells; this stops the test before such a misleading failure.
        QCOMPARE(m_board->cellWidth(), double(CellPx));
    }

    void cleanup() { m_board.reset(); }

    // The state of the cell under the press decides the whole stroke: pressing a clear cell sets
    // the span, pressing a set cell clears it. Both ends of the span are included, in either
    // direction.
    void strokes_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<int>>("after");

        QTest::newRow("click on a clear cell sets it")
            << QList<int>{} << cellCentre(5) << cellCentre(5) << QList<int>{5};
        QTest::newRow("click on a set cell clears only it")
            << QList<int>{5, 6} << cellCentre(5) << cellCentre(5) << QList<int>{6};
        QTest::newRow("drag from a clear cell sets the span")
            << QList<int>{} << cellCentre(2) << cellCentre(6) << range(2, 6);
        QTest::newRow("drag leftwards covers the same span")
            << QList<int>{} << cellCentre(8) << cellCentre(5) << range(5, 8);
        // Cell 4 is set, so the stroke clears 4 to 12. That takes 4, 5 and 10 away, leaves the
        // clear cells between them clear, and keeps 3, which lies outside the span.
        QTest::newRow("drag from a set cell clears set and clear cells alike")
            << QList<int>{3, 4, 5, 10} << cellCentre(4) << cellCentre(12) << QList<int>{3};
        QTest::newRow("drag from a clear cell sets cells that were set")
            << QList<int>{5} << cellCentre(3) << cellCentre(7) << range(3, 7);
        QTest::newRow("past the right end stops at cell 47")
            << QList<int>{} << cellCentre(45) << QPoint(BoardWidth + 60, BoardHeight / 2)
            << range(45, 47);
        QTest::newRow("past the left end stops at cell 0")
            << QList<int>{} << cellCentre(2) << QPoint(-35, BoardHeight / 2) << range(0, 2);
        // The release is at x = 12 * 10 + 5 = 125, which is cell 12; the y of -40 must not end or
        // shorten the stroke.
        QTest::newRow("above the board still covers the one row")
            << QList<int>{} << cellCentre(10) << QPoint(12 * CellPx + 5, -40) << range(10, 12);
        QTest::newRow("below the board still covers the one row")
            << QList<int>{} << cellCentre(10) << QPoint(12 * CellPx + 5, 90) << range(10, 12);
        // x = 480 divided by 10 would be cell 48, one past the last index, so the board has to
        // count the closing column to cell 47.
        QTest::newRow("the last pixel column is cell 47")
            << QList<int>{} << QPoint(BoardWidth - 1, 5) << QPoint(BoardWidth - 1, 5)
            << QList<int>{47};
        QTest::newRow("first pixel is cell 0")
            << QList<int>{} << QPoint(0, 5) << QPoint(0, 5) << QList<int>{0};
    }

    void strokes()
    {
        QFETCH(QList<int>, before);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<int>, after);
        m_board->setSlots(cellsOf(before));
        drag(from, to);
        QCOMPARE(setCells(m_board->timeSlots()), after);
    }

    // The cells change at the release only; during the drag the band shows
    // the result: filled when setting, empty when clearing.
    void bandShowsTheResultBeforeTheRelease()
    {
        // Must equal the colour the board paints for a set cell, as the pixels are compared
        // exactly.
        const QColor fill(0, 150, 30);
        m_board->setSlots(cellsOf(range(0, 9)));
        QTest::mousePress(m_board.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(4));
        QTest::mouseMove(m_board.get(), cellCentre(7));
        QCOMPARE(setCells(m_board->timeSlots()), range(0, 9));
        // Cell 6 is still set in the data but lies in the clearing band 4 to 7, so it must already
        // look empty; cell 8 is outside the band and stays filled.
        QVERIFY(pixelOfCell(6) != fill);
        QCOMPARE(pixelOfCell(8), fill);
        QTest::mouseRelease(m_board.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(7));
        QCOMPARE(setCells(m_board->timeSlots()), (QList<int>{0, 1, 2, 3, 8, 9}));
        QVERIFY(pixelOfCell(6) != fill);
        QCOMPARE(pixelOfCell(3), fill);

        // The opposite stroke: cell 20 is clear, so the band is filled at cell 21 while the data
        // still has that cell clear.
        QTest::mousePress(m_board.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(20));
        QTest::mouseMove(m_board.get(), cellCentre(22));
        QCOMPARE(pixelOfCell(21), fill);
        QVERIFY(!m_board->timeSlots().testBit(21));
        QTest::mouseRelease(m_board.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(22));
    }

    void rightButtonDoesNothing()
    {
        drag(cellCentre(1), cellCentre(3));
        QCOMPARE(setCells(m_board->timeSlots()), range(1, 3));
        // Starts on a set cell, where the same stroke with the left button would clear 2 to 9.
        drag(cellCentre(2), cellCentre(9), Qt::RightButton);
        QCOMPARE(setCells(m_board->timeSlots()), range(1, 3));
        m_board->setSlots(cellsOf({30}));
        drag(cellCentre(30), cellCentre(31), Qt::RightButton);
        QCOMPARE(setCells(m_board->timeSlots()), (QList<int>{30}));
    }

    void paintedCellsFollowAResize()
    {
        const QColor fill(0, 150, 30);
        m_board->setSlots(cellsOf({0, 24, 47}));
        // 2 * 481 - 1 = 961, which is 48 cells of 20 pixels plus the single closing column, so the
        // new cell width is a whole number again.
        m_board->resize(2 * BoardWidth - 1, BoardHeight);
        QTRY_COMPARE(m_board->cellWidth(), 2.0 * CellPx);
        for (int cell : {0, 24, 47})
            QCOMPARE(pixelOfCell(cell), fill);
        // The direct neighbours of the set cells show a paint position that is off by one cell.
        for (int cell : {1, 23, 25, 46})
            QVERIFY2(pixelOfCell(cell) != fill, qPrintable(QString::number(cell)));
        // A press after the resize hits the cell under the new width.
        QTest::mouseClick(m_board.get(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(10 * 2 * CellPx + 3, 5));
        QCOMPARE(setCells(m_board->timeSlots()), (QList<int>{0, 10, 24, 47}));
    }

    void dayRowGivesAndTakesCells()
    {
        Widget_RecordSche_time row;
        row.resize(600, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        row.setSlots(cellsOf({7, 8}));
        QCOMPARE(setCells(row.timeSlots()), (QList<int>{7, 8}));
        RecScheduleBoard *board = row.scheduleWidget()->board();
        // Inside the row the layout decides the board's size, so the click position comes from
        // cellRect() and not from CellPx.
        const QRect cell = board->cellRect(9);
        QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(setCells(row.timeSlots()), (QList<int>{7, 8, 9}));

        // A disabled row keeps its cells and takes no input.
        row.setRowDisabled(true);
        QVERIFY(row.isRowDisabled());
        QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, board->cellRect(20).center());
        QCOMPARE(setCells(row.timeSlots()), (QList<int>{7, 8, 9}));
        // Disabling blocks the mouse, not the code: clearSlots() still empties a disabled row.
        row.clearSlots();
        QVERIFY(setCells(row.timeSlots()).isEmpty());
    }
};

OCELLUS_TEST_MAIN(TstScheduleBoard)

#include "tst_scheduleboard.moc"
