/*
 * Checks the calendar, the pop-up that adds a time to it and the date-time edit that opens the
 * pop-up. Tests address days by cell: the grid has 42 cells in rows of seven from Sunday, and day
 * d of the shown month sits at firstWeekday() + d - 1. Choices travel upwards: a clicked cell sets
 * the calendar's date, the pop-up's OK button sends date and time together, and the edit takes
 * them over. The tests build their own widgets, but the edition flag is shared, so cleanup() takes
 * it back after each test.
 */
#include "support/testhome.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "widgets/lucalendar.h"
#include "widgets/lucalendarbutton.h"
#include "widgets/ludatetimeedit.h"
#include "widgets/ludatetimeeditpopup.h"
#include "widgets/persiandate.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

class TestCalendar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initClientValues();
        loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    }

    void cleanup() { Settings::instance()->setEditionFlag(14, false); }

    void februaryBeginningOnSunday()
    {
        LuCalendar calendar(QDate(2015, 2, 10));
        const QList<LuCalendarButton *> &cells = calendar.buttons();
        QCOMPARE(cells.size(), 42);
        QCOMPARE(calendar.shownMonth(), QDate(2015, 2, 1));
        // February 2015 begins on a Sunday, yet the value is 7 and not 0: a full row of January
        // comes first. The 1st is at cell 7, the 10th at 7 + 10 - 1 = 16 and the 28th at 34.
        QCOMPARE(calendar.firstWeekday(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(cells[i]->date(), QDate(2015, 1, 25 + i));
            QCOMPARE(cells[i]->styleState(), int(LuCalendarButton::StyleOther));
        }
        QCOMPARE(cells[7]->date(), QDate(2015, 2, 1));
        QCOMPARE(cells[7]->text(), QStringLiteral("1"));
        QCOMPARE(cells[7]->styleState(), int(LuCalendarButton::StyleWeekend));
        QCOMPARE(cells[8]->styleState(), int(LuCalendarButton::StyleDay));
        QCOMPARE(cells[16]->date(), QDate(2015, 2, 10));
        QCOMPARE(cells[16]->styleState(), int(LuCalendarButton::StyleSelected));
        QCOMPARE(cells[34]->date(), QDate(2015, 2, 28));
        for (int i = 35; i < 42; ++i)
            QCOMPARE(cells[i]->date(), QDate(2015, 3, i - 34));
        QCOMPARE(calendar.monthLabel()->text(), languageText(1554));
        QCOMPARE(calendar.yearLabel()->text(), QStringLiteral("2015"));

        // Six rows of seven, Sunday in the first column.
        calendar.show();
        // Positions exist only once the layout has run, hence show() first. Equal positions fall
        // together in a set, so the sizes are the numbers of rows and columns.
        QSet<int> rows, columns;
        for (LuCalendarButton *cell : cells) {
            rows.insert(cell->y());
            columns.insert(cell->x());
            QVERIFY(cell->height() >= 20);
        }
        QCOMPARE(rows.size(), 6);
        QCOMPARE(columns.size(), 7);
        QCOMPARE(cells[7]->x(), cells[0]->x());
        QVERIFY(cells[7]->y() > cells[0]->y());
    }

    void monthBeginningOnSaturday()
    {
        LuCalendar calendar(QDate(2016, 10, 3)); // October 2016: 31 days from a Saturday
        const QList<LuCalendarButton *> &cells = calendar.buttons();
        // Only six days of September come first, so the 31st is at 6 + 31 - 1 = 36 and five cells
        // are left for November.
        QCOMPARE(cells[6]->date(), QDate(2016, 10, 1));
        QCOMPARE(cells[36]->date(), QDate(2016, 10, 31));
        for (int i = 37; i < 42; ++i)
            QCOMPARE(cells[i]->date(), QDate(2016, 11, i - 36));
        QCOMPARE(cells[5]->date(), QDate(2016, 9, 30));
    }

    void selectedDayOutsideShownMonth_data()
    {
        QTest::addColumn<QDate>("selected");
        // Cell 0 is January 25, so the 27th is cell 2; March begins at cell 35, so the 4th is cell
        // 38.
        QTest::addColumn<int>("cell");
        // Shown month is February 2015 after navigating from the selection.
        QTest::newRow("trailing days of January") << QDate(2015, 1, 27) << 2;
        QTest::newRow("leading days of March") << QDate(2015, 3, 4) << 38;
    }

    void selectedDayOutsideShownMonth()
    {
        QFETCH(QDate, selected);
        QFETCH(int, cell);
        LuCalendar calendar(selected);
        // One step from either month leads to February; only the shown month moves, the selection
        // stays.
        if (selected.month() == 1)
            calendar.forwordToMonth();
        else
            calendar.backTOLastMonth();
        QCOMPARE(calendar.shownMonth(), QDate(2015, 2, 1));
        QCOMPARE(calendar.selectedDate(), selected);
        const QList<LuCalendarButton *> &cells = calendar.buttons();
        QCOMPARE(cells[cell]->date(), selected);
        QCOMPARE(cells[cell]->styleState(), int(LuCalendarButton::StyleSelected));
        int selectedCells = 0;
        for (LuCalendarButton *c : cells)
            selectedCells += c->styleState() == LuCalendarButton::StyleSelected;
        QCOMPARE(selectedCells, 1);
    }

    void clickOnNextMonthDay()
    {
        LuCalendar calendar(QDate(2015, 2, 10));
        QSignalSpy changed(&calendar, &LuCalendar::dateChanged);
        // Cell 41 is March 7. Clicking a day of the next month selects it and turns the page, with
        // one signal for both.
        calendar.buttons()[41]->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(calendar.selectedDate(), QDate(2015, 3, 7));
        QCOMPARE(calendar.shownMonth(), QDate(2015, 3, 1));
        // March 2015 begins on a Sunday too: the 7th is in the second row.
        QCOMPARE(calendar.buttons()[13]->date(), QDate(2015, 3, 7));
        QCOMPARE(calendar.buttons()[13]->styleState(), int(LuCalendarButton::StyleSelected));
        // Cell 16 held the old selection, February 10; it is now March 10 and must have lost the
        // style.
        QCOMPARE(calendar.buttons()[16]->styleState(), int(LuCalendarButton::StyleDay));
    }

    void navigationLimits()
    {
        LuCalendar calendar(QDate(2000, 1, 15));
        QSignalSpy changed(&calendar, &LuCalendar::dateChanged);
        // January 2000 is the first month that can be shown: a step back by month or year does
        // nothing and sends no signal.
        calendar.backTOLastMonth();
        calendar.backTolastyear();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(calendar.shownMonth(), QDate(2000, 1, 1));

        calendar.setSelectedDate(QDate(2001, 3, 9));
        calendar.backTolastyear();
        QCOMPARE(calendar.shownMonth(), QDate(2000, 3, 1));
        QCOMPARE(calendar.selectedDate(), QDate(2001, 3, 9));

        calendar.setSelectedDate(QDate(2036, 12, 1));
        // December 2036 is the other end. The count starts anew, so it covers only the two refused
        // steps.
        changed.clear();
        calendar.forwordToMonth();
        calendar.forwordToyear();
        QCOMPARE(changed.count(), 0);
        calendar.backTOLastMonth();
        QCOMPARE(calendar.shownMonth(), QDate(2036, 11, 1));
    }

    void recordMarks()
    {
        LuCalendar calendar(QDate(2015, 2, 10));
        calendar.setRecordMark(QDate(2015, 3, 2)); // a trailing cell
        calendar.setRecordMark(QDate(2015, 2, 10));
        calendar.setRecordMark(QDate(2015, 5, 1)); // not on the grid
        QList<int> marked;
        for (LuCalendarButton *cell : calendar.buttons())
            if (cell->isMarked())
                marked.append(cell->index());
        // February 10 is cell 16 and March 2 is cell 36; May 1 has no cell, so its mark shows
        // nowhere.
        QCOMPARE(marked, QList<int>({16, 36}));

        // A new display keeps only the selected cell's mark.
        calendar.setSelectedDate(QDate(2015, 2, 10));
        marked.clear();
        for (LuCalendarButton *cell : calendar.buttons())
            if (cell->isMarked())
                marked.append(cell->index());
        QCOMPARE(marked, QList<int>({16}));
        calendar.clearRecordMarks();
        QVERIFY(!calendar.buttons()[16]->isMarked());
    }

    void markIsPainted()
    {
        LuCalendar calendar(QDate(2015, 2, 10));
        // Cell 20 is February 14, not the selected day, so its style stays the same and the mark
        // is the only difference between the pictures.
        LuCalendarButton *cell = calendar.buttons()[20];
        calendar.show();
        const QImage before = cell->grab().toImage();
        calendar.setRecordMark(cell->date());
        const QImage after = cell->grab().toImage();
        const QPoint corner(cell->width() - 3, cell->height() - 3);
        QCOMPARE(after.pixelColor(corner), QColor(255, 85, 0));
        QVERIFY(before.pixelColor(corner) != QColor(255, 85, 0));
        QCOMPARE(after.pixelColor(3, 3), before.pixelColor(3, 3));
    }

    void persianDate_data()
    {
        // Persian months 1 to 6 have 31 days, 7 to 11 have 30, and month 12 has 29, or 30 in a
        // leap year. January 1, 2024 is 286 days after March 21, 2023: 286 - 186 = 100 leaves
        // three months of 30 and 10 days, so 1402-10-11.
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<QString>("persian");
        QTest::newRow("new year 1403") << QDate(2024, 3, 20) << "1403-1-1";
        QTest::newRow("before new year") << QDate(2024, 1, 1) << "1402-10-11";
        QTest::newRow("last day of 1401") << QDate(2023, 3, 20) << "1401-12-29";
        QTest::newRow("leap day of 1403") << QDate(2025, 3, 20) << "1403-12-30";
        QTest::newRow("first half, day 31") << QDate(2023, 4, 20) << "1402-1-31";
        QTest::newRow("second half") << QDate(2023, 9, 23) << "1402-7-1";
        QTest::newRow("end of year") << QDate(2024, 12, 31) << "1403-10-11";
        QTest::newRow("new year 1402") << QDate(2023, 3, 21) << "1402-1-1";
        // One day more than on January 1, 2024, because 1403 began on March 20 and not on the
        // 21st.
        QTest::newRow("after a leap year") << QDate(2025, 1, 1) << "1403-10-12";
        QTest::newRow("last day of the 31-day months") << QDate(2024, 9, 21) << "1403-6-31";
        QTest::newRow("first day of the 30-day months") << QDate(2024, 9, 22) << "1403-7-1";
        QTest::newRow("day 30 before new year") << QDate(2024, 2, 19) << "1402-11-30";
    }

    void persianDate()
    {
        QFETCH(QDate, gregorian);
        QFETCH(QString, persian);
        QCOMPARE(persianDateText(gregorian), persian);
    }

    void persianLineUnderEditionFlag()
    {
        {
            LuCalendar calendar(QDate(2024, 3, 20));
            // isHidden() and not isVisible(), because the calendar itself is never shown and a
            // child of it would count as invisible either way.
            QVERIFY(calendar.persianLabel()->isHidden());
        }
        Settings::instance()->setEditionFlag(14, true);
        LuCalendar calendar(QDate(2024, 3, 20));
        QVERIFY(!calendar.persianLabel()->isHidden());
        QCOMPARE(calendar.persianLabel()->text(), QStringLiteral("1403-1-1"));
        // The 1st is at firstWeekday(). 1402-12-29 is March 19, so March 1, 18 days earlier, is
        // 1402-12-11.
        calendar.buttons()[calendar.firstWeekday()]->click(); // March 1
        QCOMPARE(calendar.persianLabel()->text(), QStringLiteral("1402-12-11"));
    }

    void popupTimeAndOk()
    {
        LuDateTimeEditPopup popup;
        QCOMPARE(popup.size(), QSize(323, 238));
        QCOMPARE(popup.timeList()->count(), 48);
        QCOMPARE(popup.timeList()->item(47)->text(), QStringLiteral("23:30"));
        popup.setDateTime(QDateTime(QDate(2015, 2, 10), QTime(10, 15, 42)));
        // Rows are half hours, so row 15 is 7:30 and row 47 is 23:30. The list sets hours and
        // minutes only; the seconds, 42, stay.
        popup.timeList()->setCurrentRow(15);
        QCOMPARE(popup.timeEdit()->time(), QTime(7, 30, 42));
        popup.calendar()->buttons()[20]->click();
        QSignalSpy chosen(&popup, &LuDateTimeEditPopup::currentDateTimeChanged);
        popup.show();
        popup.okButton()->click();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen[0][0].toDateTime(), QDateTime(QDate(2015, 2, 14), QTime(7, 30, 42)));
        QVERIFY(!popup.isVisible());
        QVERIFY(popup.hideTime().isValid());
    }

    void editOpensPopupFromDropDownArea()
    {
        LuDateTimeEdit edit;
        edit.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit.resize(180, 24);
        edit.setDateTime(QDateTime(QDate(2015, 2, 10), QTime(8, 0, 5)));
        edit.show();
        // At a width of 180, x = 100 lies in the text and x = 175 in the drop-down area at the
        // right edge.
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(100, 12));
        QVERIFY(!edit.popup()->isVisible());

        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(175, 12));
        QVERIFY(edit.popup()->isVisible());
        QCOMPARE(edit.popup()->calendar()->selectedDate(), QDate(2015, 2, 10));
        QCOMPARE(edit.popup()->timeEdit()->time(), QTime(8, 0, 5));
        QCOMPARE(edit.popup()->pos(), edit.mapToGlobal(QPoint(0, edit.height())));

        QSignalSpy changed(&edit, &LuDateTimeEdit::dateChangeEvent);
        edit.popup()->calendar()->buttons()[20]->click();
        edit.popup()->okButton()->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edit.dateTime(), QDateTime(QDate(2015, 2, 14), QTime(8, 0, 5)));

        // The press that closed the pop-up does not open it again.
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(175, 12));
        QVERIFY(!edit.popup()->isVisible());
    }

    void popupStaysOnScreen()
    {
        LuDateTimeEdit edit;
        edit.resize(180, 24);
        const QRect area = edit.screen()->availableGeometry();
        // Leaves about 100 pixels to the right of the edit's corner and 40 below it, less than the
        // pop-up's 323 by 238, so the pop-up must move left and open upwards.
        edit.move(area.right() - 100, area.bottom() - 40);
        edit.show();
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(175, 12));
        QVERIFY(edit.popup()->isVisible());
        const QRect popup = edit.popup()->geometry();
        QVERIFY(area.contains(popup));
        // QRect::bottom() is the last row inside the rectangle, so one less than the edit's top
        // means that the two touch without overlapping.
        QCOMPARE(popup.bottom(), edit.mapToGlobal(QPoint(0, 0)).y() - 1);
        edit.popup()->hide();
    }
};

OCELLUS_TEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
