// The week schedule board on its own, on a real X server: which cells a
// click or a drag of the pointer toggles (drags that leave the board
// included), which bits it leaves alone, and when it tells its page.
// The pointer's events go through the window system's queue, from the
// window's real place on the screen.
#define QTEST_QPA_MOUSE_HANDLING

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/weekscheduleboard.h"

#include "remoteconfigfixture.h"
#include "support/testhome.h"
#include "support/xvfb/xvfbdisplay.h"

#include <QMouseEvent>
#include <QTest>

#include <array>
#include <memory>

using namespace RemoteConfig;

namespace {

// Stands for the page: counts the edits the board reports.
class NoticeCounter : public QWidget
{
public:
    NoticeCounter() { setObjectName(QStringLiteral("pageWidget")); }
    int notices = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == ParamChangedEventType)
            ++notices;
    }
};

using Table = std::array<quint8, WeekSlots::Size>;

// Through the window system, as the pointer does: the board keeps the
// pointer while the button is held, wherever it goes.
void drag(QWidget *w, const QPoint &from, const QPoint &to,
          Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w, button, {}, from);
    if (from != to)
        QTest::mouseMove(w, to);
    QTest::mouseRelease(w, button, {}, to);
}

// Cells of 10 x 30 pixels: the centre of day d, half hour s.
QPoint cell(int day, int slot)
{
    return QPoint(slot * 10 + 5, day * 30 + 15);
}

} // namespace

class TestScheduleBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toggles_data();
    void toggles();
    void withoutTableNothingChanges();
    void bandsFollowTheMask_data();
    void bandsFollowTheMask();
    void noticesPerDragOrPerLoad();

private:
    struct Board
    {
        std::unique_ptr<NoticeCounter> page;
        WeekScheduleBoard *board;
    };
    Board make(bool sixTypes, int mask);

    std::unique_ptr<PageEditState> m_state;
    std::unique_ptr<PageEditState::Scope> m_scope;
};

void TestScheduleBoard::initTestCase()
{
    RemoteConfigTest::initClient();
}

void TestScheduleBoard::init()
{
    m_state = std::make_unique<PageEditState>();
    m_scope = std::make_unique<PageEditState::Scope>(m_state.get());
    m_state->paramPageReady = true;
}

void TestScheduleBoard::cleanup()
{
    m_scope.reset();
    m_state.reset();
}

TestScheduleBoard::Board TestScheduleBoard::make(bool sixTypes, int mask)
{
    Board b;
    b.page = std::make_unique<NoticeCounter>();
    if (sixTypes)
        b.board = new NewNvrScheduleBoard(b.page.get(), mask);
    else
        b.board = new NewDVRScheduleBoard(b.page.get(), mask);
    // 48 cells of 10 pixels and 7 rows of 30, with the closing grid line,
    // inside a window with room around it for drags that leave the board.
    b.board->setGeometry(60, 60, 481, 211);
    b.page->resize(700, 400);
    b.page->show();
    if (!QTest::qWaitForWindowExposed(b.page.get()))
        qWarning("the board's window was not exposed");
    return b;
}

void TestScheduleBoard::toggles_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("preset"); // cell index, value pairs
    QTest::addColumn<QList<int>>("toggled"); // cells whose type bit flips

    auto cells = [](int d0, int s0, int d1, int s1) {
        QList<int> out;
        for (int d = d0; d <= d1; ++d)
            for (int s = s0; s <= s1; ++s)
                out << d * 48 + s;
        return out;
    };
    QTest::newRow("a click toggles the cell under it")
        << cell(1, 16) << cell(1, 16) << 0 << QByteArray() << cells(1, 16, 1, 16);
    QTest::newRow("Monday 08:00 to 12:00")
        << cell(1, 16) << cell(1, 23) << 1 << QByteArray() << cells(1, 16, 1, 23);
    QTest::newRow("reverse drag covers the same cells")
        << cell(3, 23) << cell(1, 16) << 0 << QByteArray() << cells(1, 16, 3, 23);
    QTest::newRow("a drag that leaves the board is clamped")
        << cell(5, 40) << QPoint(600, 300) << 2 << QByteArray() << cells(5, 40, 6, 47);
    QTest::newRow("a drag above and left of the board is clamped")
        << cell(1, 2) << QPoint(-50, -50) << 0 << QByteArray() << cells(0, 0, 1, 2);
    // Cells that have the type lose it, the others gain it; foreign bits
    // (type 1 and undefined bits 6 and 7) stay.
    QTest::newRow("inversion keeps foreign bits")
        << cell(2, 0) << cell(2, 3) << 0 << QByteArray("\x60\x01\x61\xc2", 4)
        << cells(2, 0, 2, 3);
}

void TestScheduleBoard::toggles()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, type);
    QFETCH(QByteArray, preset);
    QFETCH(QList<int>, toggled);
    for (bool six : {false, true}) {
        Board b = make(six, six ? 63 : 7);
        Table table{};
        // The preset's bytes go to the first cells of the drag's first row.
        const int first = toggled.isEmpty() ? 0 : toggled.first();
        for (int i = 0; i < preset.size(); ++i)
            table[size_t(first + i)] = quint8(preset.at(i));
        const Table before = table;
        b.board->setScheduleData(table.data());
        b.board->setRecordType(type);
        drag(b.board, from, to);
        for (int i = 0; i < WeekSlots::Size; ++i) {
            const quint8 expected = toggled.contains(i)
                                        ? quint8(before[size_t(i)] ^ (1 << type))
                                        : before[size_t(i)];
            QVERIFY2(table[size_t(i)] == expected,
                     qPrintable(QStringLiteral("cell %1: %2, expected %3")
                                    .arg(i)
                                    .arg(table[size_t(i)], 0, 16)
                                    .arg(expected, 0, 16)));
        }
        // The same drag again restores the table.
        drag(b.board, from, to);
        QVERIFY(table == before);
    }
}

void TestScheduleBoard::withoutTableNothingChanges()
{
    Board b = make(false, 7);
    drag(b.board, cell(0, 0), cell(6, 47));
    QCoreApplication::processEvents();
    QCOMPARE(b.page->notices, 0);
    // A right button never starts a drag.
    Table table{};
    b.board->setScheduleData(table.data());
    drag(b.board, cell(0, 0), cell(0, 3), Qt::RightButton);
    QVERIFY(table == Table{});
}

void TestScheduleBoard::bandsFollowTheMask_data()
{
    QTest::addColumn<bool>("sixTypes");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("bands");
    QTest::newRow("one type") << false << 1 << 1;
    QTest::newRow("three types") << false << 7 << 3;
    QTest::newRow("two of three") << false << 3 << 2;
    QTest::newRow("three-type board ignores types 3 to 5") << false << 63 << 3;
    QTest::newRow("six types") << true << 63 << 6;
    QTest::newRow("types 0 and 2") << true << 5 << 2;
}

void TestScheduleBoard::bandsFollowTheMask()
{
    QFETCH(bool, sixTypes);
    QFETCH(int, mask);
    QFETCH(int, bands);
    Board b = make(sixTypes, mask);
    QCOMPARE(b.board->bandCount(), bands);
}

void TestScheduleBoard::noticesPerDragOrPerLoad()
{
    Board nvr = make(true, 7);
    Board dvr = make(false, 7);
    Table a{};
    Table c{};
    nvr.board->setScheduleData(a.data());
    dvr.board->setScheduleData(c.data());
    for (int i = 0; i < 3; ++i) {
        drag(nvr.board, cell(i, 0), cell(i, 4));
        drag(dvr.board, cell(i, 0), cell(i, 4));
    }
    // The recorder board reports every drag, the three-type board the
    // first one after its page cleared the flag.
    QTRY_COMPARE(nvr.page->notices, 3);
    QTRY_COMPARE(dvr.page->notices, 1);
    dvr.board->setModified(false);
    drag(dvr.board, cell(4, 0), cell(4, 0));
    QTRY_COMPARE(dvr.page->notices, 2);
    // Nothing is reported while the page loads its values.
    m_state->paramPageReady = false;
    drag(nvr.board, cell(5, 0), cell(5, 1));
    QCoreApplication::processEvents();
    QCOMPARE(nvr.page->notices, 3);
    QCOMPARE(a[5 * 48], quint8(1));
}

OCELLUS_XVFB_TEST_MAIN(TestScheduleBoard)
#include "tst_weekscheduleboard.moc"
