// The two small widgets of the live-view page's control bar: the layout
// popup (each button's place, text, picture and the index it emits, the
// popup staying open on a choice and closing on a click outside) and the date label (texts of a date, the
// change of day within a second).

#include "liveview/widget_mainview_date.h"
#include "liveview/widget_mainview_layoutmenu.h"
#include "mediaui/luvideoscreenlayout.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "data/luclock.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Stands at a set time; a second of its timers passes in 10 ms.
class SetClock : public LUClock
{
public:
    QDateTime now() const override { return m_time; }
    // Divides by 100, so 1000 ms become 10 ms; an interval under 100 ms becomes 0.
    int timerInterval(qint64 wallMs) const override { return int(wallMs / 100); }
    // Tells nobody: a widget learns of the new time when it next asks, for instance on its own
    // timer.
    void set(const QDateTime &time) { m_time = time; }

private:
    // Invalid until the first set(), so a test that reads the time has to set it before making its
    // widget.
    QDateTime m_time;
};

} // namespace

class TestLayoutMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void entries_data();
    void entries();
    void choiceOrClickOutsideClosesThePopup();
    void date_data();
    void date();
    void dayChangesWithinASecond();

private:
    SetClock m_clock;
};

void TestLayoutMenu::initTestCase()
{
    ClientDb::setUp();
    // Installed before any widget is made, so that each one takes its time and timer intervals
    // from this clock.
    LUClock::setInstance(&m_clock);
}

void TestLayoutMenu::cleanupTestCase()
{
    // The clock is a member of the test object and must not stay installed after that object is
    // gone.
    LUClock::setInstance(nullptr);
}

void TestLayoutMenu::entries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    const struct
    {
        const char *row;
        // An ID of 0 means that the button has no entry in the language table and the literal text
        // below is expected.
        int textId;
        const char *text;
        const char *icon;
    } rows[] = {
        {"1 window", 1602, "", "mainview-fullscreen_2"},
        {"4 windows", 1603, "", "mainview-layout4_2"},
        {"6 windows", 1604, "", "mainview-layout6"},
        {"8 windows", 1605, "", "mainview-layout8"},
        {"9 windows", 1606, "", "mainview-layout9"},
        {"10 windows", 1607, "", "mainview-layout10"},
        {"10 windows, second shape keeps its form text", 0, "10", "mainview-layout10-1"},
        {"13 windows", 1608, "", "mainview-layout13"},
        {"13 windows, second shape keeps its form text", 0, "13", "mainview-layout13-1"},
        {"14 windows", 1609, "", "mainview-layout14"},
        {"16 windows", 1610, "", "mainview-layout16"},
        {"17 windows", 1611, "", "mainview-layout17"},
        {"19 windows", 1612, "", "mainview-layout19"},
        {"22 windows", 1613, "", "mainview-layout22"},
        {"25 windows", 1614, "", "mainview-layout25"},
        {"32 windows", 1615, "", "mainview-layout32"},
        {"64 windows", 1616, "", "mainview-layout64"},
        {"128 windows", 1617, "", "mainview-layout128"},
    };
    // The index is the position in the table, so the order of the rows is part of the test: a row
    // put in the middle shifts all those after it. "13 windows" is entry 7 and is expected at row
    // 1, column 1, since 7 / 6 = 1 and 7 % 6 = 1.
    int index = 0;
    for (const auto &row : rows) {
        const QString text = row.textId ? languageText(row.textId) : QLatin1String(row.text);
        QTest::newRow(row.row) << index++ << text << QString::fromLatin1(row.icon);
    }
}

// Button i sits at row i / 6, column i % 6, names the window count of
// layout i of the catalogue, shows its picture and emits i.
void TestLayoutMenu::entries()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    Widget_MainView_LayoutMenu menu;
    QToolButton *button = menu.button(index);
    QVERIFY(button);

    auto *grid = qobject_cast<QGridLayout *>(menu.layout());
    QVERIFY(grid);
    // Starts at -1 because getItemPosition() leaves the values alone for a button that is not in
    // the grid, and the comparisons then fail.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(row, index / Widget_MainView_LayoutMenu::Columns);
    QCOMPARE(column, index % Widget_MainView_LayoutMenu::Columns);

    QCOMPARE(button->text(), text);
    // Ties the popup's order to the catalogue's. The text must be a bare number: toInt() gives 0
    // for anything else, which matches no layout.
    QCOMPARE(text.toInt(),
             LUVideoScreenLayoutManager::instance()->layoutAt(index)->windowCount());
    // Checked apart from the icon below, so that a missing picture is reported with its path and
    // not just as an empty icon.
    QVERIFY2(QFile::exists(iconPath(icon)), qPrintable(iconPath(icon)));
    QVERIFY(!button->icon().pixmap(QSize(24, 24)).isNull());
    QCOMPARE(button->objectName(), QStringLiteral("toolbutton"));

    QSignalSpy chosen(&menu, &Widget_MainView_LayoutMenu::currentIndexChanged);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), index);
}

void TestLayoutMenu::choiceOrClickOutsideClosesThePopup()
{
    QWidget page;
    auto *menu = new Widget_MainView_LayoutMenu(&page);
    // It has a parent, which deletes it, and must still be a window of its own to open as a popup.
    QVERIFY(menu->isWindow());
    menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QSignalSpy chosen(menu, &Widget_MainView_LayoutMenu::currentIndexChanged);
    QTest::mouseClick(menu->button(8), Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 8);
    // A choice closes the popup, as a menu's does.
    QTRY_VERIFY(!menu->isVisible());
    // Valid indexes run from 0 to LayoutCount - 1; the one on either side gives null.
    QVERIFY(!menu->button(-1));
    QVERIFY(!menu->button(Widget_MainView_LayoutMenu::LayoutCount));
    // While the popup is open every press reaches it; one outside closes it
    // without a choice.
    menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // The point is 20 px left of the popup at half its height. The event is still sent to the
    // popup, as a press outside an open popup is.
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-20, menu->height() / 2));
    QTRY_VERIFY(!menu->isVisible());
    // Still the one choice made above: the spy was not cleared.
    QCOMPARE(chosen.size(), 1);
}

// The month texts run from 1553 for January to 1564 for December, which is 1552 plus the month.
// The weekday texts follow 1532 + dayOfWeek() % 7: Qt counts Sunday as 7, giving 1532, and
// Saturday as 6, giving 1538.
void TestLayoutMenu::date_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("monthText");
    QTest::addColumn<QString>("dayText");
    QTest::addColumn<int>("weekdayText");
    QTest::addColumn<QString>("year");
    QTest::newRow("Sunday is 1532, before Monday's 1533")
        << QDate(2026, 12, 13) << 1564 << "13" << 1532 << "2026";
    QTest::newRow("Monday, January, day without a leading zero")
        << QDate(2029, 1, 1) << 1553 << "1" << 1533 << "2029";
    QTest::newRow("Saturday is 1538") << QDate(2026, 12, 12) << 1564 << "12" << 1538 << "2026";
    QTest::newRow("leap day, Tuesday") << QDate(2028, 2, 29) << 1554 << "29" << 1534 << "2028";
    QTest::newRow("a year before 2000 keeps four digits")
        << QDate(1999, 7, 8) << 1559 << "8" << 1536 << "1999";
}

void TestLayoutMenu::date()
{
    QFETCH(QDate, day);
    QFETCH(int, monthText);
    QFETCH(QString, dayText);
    QFETCH(int, weekdayText);
    QFETCH(QString, year);
    // Set before the label is made, because its texts are compared without waiting for a timer.
    m_clock.set(QDateTime(day, QTime(12, 0)));
    Widget_MainView_Date label;
    QCOMPARE(label.monthLabel()->text(), languageText(monthText));
    QCOMPARE(label.dayLabel()->text(), dayText);
    QCOMPARE(label.weekdayLabel()->text(), languageText(weekdayText));
    QCOMPARE(label.yearLabel()->text(), year);
    // If the language table lacked the entry, both sides of the comparison above could be empty
    // and still agree.
    QVERIFY(!label.weekdayLabel()->text().isEmpty());
}

void TestLayoutMenu::dayChangesWithinASecond()
{
    // The last second of a year, so that a single step changes day, month, weekday and year
    // together.
    m_clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    Widget_MainView_Date label;
    QCOMPARE(label.yearLabel()->text(), QStringLiteral("2026"));
    // Only the clock moves here; the label has to notice by itself on its timer.
    m_clock.set(QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
    // One of the clock's seconds is 10 ms; the wait is long only for a
    // busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(label.yearLabel()->text(), QStringLiteral("2027"), 2000);
    // Compared without waiting: the label has to change its other texts in the same update as the
    // year.
    QCOMPARE(label.dayLabel()->text(), QStringLiteral("1"));
    QCOMPARE(label.monthLabel()->text(), languageText(1553));
    QCOMPARE(label.weekdayLabel()->text(), languageText(1537));
}

OCELLUS_TEST_MAIN(TestLayoutMenu)
#include "tst_layoutmenu.moc"
