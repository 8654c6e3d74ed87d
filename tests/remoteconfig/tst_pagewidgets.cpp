// The widgets the configuration pages share: the copy popup's boxes,
// sizes and masks; the numbered toggle box's captions, masks, clicks,
// drags and four-selection limit; both under the client's style sheet;
// the zone overlay's cells, drag rectangles and area modes.
#include "remoteconfigfixture.h"
#include "support/clientlook.h"
#include "support/testhome.h"

#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/rubberwidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace RemoteConfigTest;

namespace {

// Where a widget sits in its grid layout: row, column, or -1, -1.
QPoint gridCell(QGridLayout *grid, QWidget *w)
{
    const int index = grid->indexOf(w);
    // A layout answers -1 for a widget it doesn't hold, and getItemPosition would then leave the
    // zeros below untouched, which would read as the top left cell.
    if (index < 0)
        return {-1, -1};
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // Column goes into x and row into y, so callers compare with QPoint(i % columns, i / columns).
    return {column, row};
}

// Delivers a left-button event straight to the target, with the point in the target's own
// coordinates. Qt's search for the widget under the mouse is skipped, so a point outside the
// target or over one of its children still arrives there.
void send(QWidget *target, QEvent::Type type, const QPointF &point)
{
    // The held buttons describe the state after the event: a release leaves none down, while a
    // press or a move has the left one down.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                        : Qt::LeftButton;
    QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}


// The centre of button i in the box's coordinates, ready for send() to the box. It depends on the
// layout having placed the buttons, so the tests show the box and wait for it first.
QPoint centreOf(RecScheduleBox &box, int i)
{
    QWidget *b = box.button(i);
    return b->mapTo(&box, b->rect().center());
}

// Indexes come out ascending whatever order the buttons were checked in, so expected lists must be
// ascending too.
QList<int> checkedButtons(const RecScheduleBox &box)
{
    QList<int> out;
    for (int i = 0; i < box.buttonCount(); ++i) {
        if (box.button(i)->isChecked())
            out << i;
    }
    return out;
}

// Goes through the cells of the grid the widget has now, row by row: 12 x 15 gives cells 0 to 179.
// After a change of grid the same cell number may lie elsewhere.
QList<int> zoneCells(const RubberWidget &w)
{
    QList<int> out;
    for (int cell = 0; cell < w.rows() * w.columns(); ++cell) {
        if (w.zone(cell))
            out << cell;
    }
    return out;
}

// Both corners are included, and cells are numbered row by row: top left (0, 0) to bottom right
// (1, 1) with 15 columns gives 0, 1, 15 and 16. The ascending order matches what zoneCells()
// returns.
QList<int> rectangleCells(int top, int left, int bottom, int right, int columns)
{
    QList<int> out;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c)
            out << r * columns + c;
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot of the same name ending
// in _data, if there is one. The tests build their own widgets, so none depends on what another
// left behind.
class TestPageWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initClient(); }
    void copyWidgetChannels_data();
    void copyWidgetChannels();
    void copyWidgetWeekDays();
    void copyWidgetCaptionsShowWhole_data();
    void copyWidgetCaptionsShowWhole();
    void toggleStripKeepsItsSizes();
    void toggleBoxCaptions_data();
    void toggleBoxCaptions();
    void toggleBoxMasks();
    void toggleBoxClicksAndDrags_data();
    void toggleBoxClicksAndDrags();
    void toggleBoxLimit();
    void toggleBoxAllButton();
    void zoneCellAt_data();
    void zoneCellAt();
    void zoneDrags_data();
    void zoneDrags();
    void zoneAreaModesIgnoreTheMouse();
    void zoneMaskCopy();
};

// In low, bit i stands for the box with index i: 0xffff enables the first sixteen of 32. A value
// of -1 sets every bit.
void TestPageWidgets::copyWidgetChannels_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("numberOnly");
    QTest::addColumn<int>("enabled"); // boxes that may be chosen
    QTest::addColumn<bool>("startsChecked");
    QTest::newRow("16 channels") << 16 << -1 << -1 << QSize(300, 160) << 4 << false << 16 << false;
    QTest::newRow("32, half enabled") << 32 << 0xffff << 0 << QSize(280, 160) << 8 << true << 16
                                      << false;
    QTest::newRow("40 channels") << 40 << -1 << -1 << QSize(280, 320) << 8 << true << 40 << false;
    QTest::newRow("64 channels") << 64 << -1 << -1 << QSize(280, 320) << 8 << true << 64 << false;
    QTest::newRow("9 channels") << 9 << -1 << -1 << QSize(300, 160) << 3 << false << 9 << false;
    QTest::newRow("10 channels") << 10 << -1 << -1 << QSize(300, 160) << 5 << false << 10 << false;
    QTest::newRow("unlisted 6: rows of eight")
        << 6 << -1 << -1 << QSize(300, 160) << 8 << false << 6 << false;
    // The mask 4 has just bit 2 set. The check-all box starts checked here, so the click in the
    // test unchecks it and the expected count is 0 whatever the enabled column holds.
    QTest::newRow("one channel enabled") << 4 << 4 << 0 << QSize(300, 160) << 2 << false << 4
                                         << true;
    QTest::newRow("over 64 offers 64") << 70 << -1 << -1 << QSize(280, 320) << 8 << true << 64
                                       << false;
}

void TestPageWidgets::copyWidgetChannels()
{
    QFETCH(int, count);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(QSize, size);
    QFETCH(int, columns);
    QFETCH(bool, numberOnly);
    QFETCH(int, enabled);
    QFETCH(bool, startsChecked);
    CopyWidget w(nullptr, count, CopyWidget::Channels, low, high);
    QCOMPARE(w.objectName(), "copyWidget");
    // Captions wider than their cells grow the popup, never shrink it.
    QCOMPARE(w.size(), size.expandedTo(w.minimumSizeHint()));
    QCOMPARE(w.checkAll->isChecked(), startsChecked);
    // A count above the limit is cut to it, so 70 channels are expected to give 64 boxes.
    const int shown = qMin(count, CopyWidget::MaxChannels);
    auto *grid = qobject_cast<QGridLayout *>(w.groupBox->layout());
    QVERIFY(grid);
    for (int i = 0; i < CopyWidget::MaxChannels; ++i) {
        QCheckBox *box = w.channelBoxes[size_t(i)];
        // The whole array is checked, so that slots past the last shown channel are known to be
        // null and not just unused.
        QCOMPARE(box != nullptr, i < shown);
        if (!box)
            continue;
        // Captions count from 1 while the boxes count from 0. The larger popups drop the word in
        // front and keep the bare number.
        QCOMPARE(box->text(), (numberOnly ? QString() : text(1487)) + QString::number(i + 1));
        // Boxes fill the grid row by row: with four columns, box 5 sits in column 1 of row 1.
        QCOMPARE(gridCell(grid, box), QPoint(i % columns, i / columns));
    }
    // The popup is never shown in this test, so isVisible() would be false for every box;
    // isHidden() tells whether the day box itself was hidden.
    for (QCheckBox *day : w.weekBoxes)
        QVERIFY(day->isHidden());
    // The page's current channel cannot be chosen.
    w.channelBoxes[0]->setCheckable(false);
    // The click flips the check-all box and must carry its new state to the boxes that can take
    // it.
    w.checkAll->click();
    int checked = 0;
    for (int i = 0; i < shown; ++i)
        checked += w.channelBoxes[size_t(i)]->isChecked();
    // Box 0 was made uncheckable above, so if its bit was set the total is one short: 16 enabled
    // boxes give 15 checked. A popup that started checked ends with none.
    const bool firstEnabled = (quint32(low) & 1) != 0;
    QCOMPARE(checked, startsChecked ? 0 : enabled - (firstEnabled ? 1 : 0));
    // With the mask 0xffff, bit 15 is the last one set and bit 16 the first one clear, so these
    // two boxes stand on either side of the border.
    if (count == 32) {
        QVERIFY(!w.channelBoxes[16]->isEnabled());
        QVERIFY(w.channelBoxes[15]->isEnabled());
    }
}

void TestPageWidgets::copyWidgetWeekDays()
{
    CopyWidget w(nullptr, 0, CopyWidget::WeekDays, -1, -1);
    QCOMPARE(w.size(), QSize(300, 160));
    auto *grid = qobject_cast<QGridLayout *>(w.groupBox->layout());
    for (int d = 0; d < 7; ++d) {
        // The day captions are seven texts with consecutive numbers, starting at 1532.
        QCOMPARE(w.weekBoxes[size_t(d)]->text(), text(1532 + d));
        // Four days to a row: day 5 sits in column 1 of row 1.
        QCOMPARE(gridCell(grid, w.weekBoxes[size_t(d)]), QPoint(d % 4, d / 4));
    }
    w.checkAll->click();
    for (QCheckBox *day : w.weekBoxes)
        QVERIFY(day->isChecked());
    // Bits are put into the mask by hand so that Cancel has something to clear, in the first word
    // and in a later one.
    w.selectionMask[0] = 0x9;
    w.selectionMask[7] = 1;
    // Without this the popup would be invisible anyway, and the check after Cancel would prove
    // nothing.
    w.show();
    w.cancelButton->click();
    QVERIFY(std::all_of(w.selectionMask.cbegin(), w.selectionMask.cend(),
                        [](quint32 word) { return word == 0; }));
    QVERIFY(!w.isVisible());

    // Channel mode without channels: nothing to choose, nothing wired.
    CopyWidget empty(nullptr, 0, CopyWidget::Channels, -1, -1);
    // The group box still has its layout, only with no items in it.
    QCOMPARE(empty.groupBox->layout()->count(), 0);
    for (QCheckBox *day : empty.weekBoxes)
        QVERIFY(day->isHidden());
    // Nothing is compared afterwards: the click just has to get through with no channel box to
    // set.
    empty.checkAll->click();
}

void TestPageWidgets::copyWidgetCaptionsShowWhole_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("mode");
    QTest::newRow("8 channels, four columns") << 8 << int(CopyWidget::Channels);
    QTest::newRow("16 channels, two-digit numbers") << 16 << int(CopyWidget::Channels);
    QTest::newRow("64 numbers") << 64 << int(CopyWidget::Channels);
    QTest::newRow("week days") << 0 << int(CopyWidget::WeekDays);
}

void TestPageWidgets::copyWidgetCaptionsShowWhole()
{
    QFETCH(int, count);
    QFETCH(int, mode);
    // Declared before the popup, so it is destroyed after it and lasts for as long as the popup is
    // measured.
    ClientLook look;
    CopyWidget w(nullptr, count, mode, -1, -1);
    w.show();
    // Sizes and positions count only once the window is up and its layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // These are lower bounds, since wide captions may grow the popup. From 24 channels on the base
    // width is 280, below that 300; the week days pass a count of 0 and so fall under 300.
    QVERIFY(w.width() >= (count >= 24 ? 280 : 300));
    QVERIFY(w.height() >= 160);
    QList<QCheckBox *> boxes;
    for (int i = 0; i < count; ++i)
        boxes << w.channelBoxes[size_t(i)];
    // The count is 0 in this mode, so the loop above added nothing and the day boxes make up the
    // list.
    if (mode == CopyWidget::WeekDays)
        boxes = {w.weekBoxes.cbegin(), w.weekBoxes.cend()};
    for (QCheckBox *box : std::as_const(boxes)) {
        QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
        // A box's own position is relative to its parent, the group box, so it is mapped to the
        // popup before the two rectangles are compared.
        const QRect inPopup(box->mapTo(&w, QPoint(0, 0)), box->size());
        QVERIFY2(w.rect().contains(inPopup), qPrintable(box->text()));
    }
}

void TestPageWidgets::toggleStripKeepsItsSizes()
{
    // A channel strip as the cloud page builds it: eight toggles of 24 x 23
    // behind a select-all button of 28.
    ClientLook look;
    QWidget holder;
    auto *layout = new QHBoxLayout(&holder);
    auto *box = new RecScheduleBox(&holder, 1, true);
    box->setAllButtonText(QStringLiteral("All"));
    box->setAllButtonWidth(28);
    box->setButtonSize(24, 23);
    box->setButtonStyleSheet(QStringLiteral(":checked {background-color: green;}"));
    box->setButtonCount(8);
    layout->addWidget(box);
    // The stretch takes up the spare part of the 400 pixels, so the strip is not widened to fill
    // the holder.
    layout->addStretch();
    holder.resize(400, 60);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    // The width the page gave is the whole button, its border included: a
    // border added on top of it pushed a strip of 24 hours a pixel past
    // its page.
    QCOMPARE(box->allButton()->width(), 28);
    for (int i = 0; i < box->buttonCount(); ++i) {
        DragPushButton *b = box->button(i);
        QCOMPARE(b->width(), 24);
        // The caption may take at most 22 of the 24 pixels.
        QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 2);
        const QRect inBox(b->mapTo(box, QPoint(0, 0)), b->size());
        QVERIFY2(box->rect().contains(inBox), qPrintable(b->text()));
    }
    // The strip may add no spacing or margin of its own: 28 + 8 * 24 = 220 is the most it may
    // take.
    QVERIFY(box->width() <= 28 + 8 * 24);
}

// The rows with 16 and 17 buttons mark the border: above sixteen buttons the captions turn
// left-aligned.
void TestPageWidgets::toggleBoxCaptions_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("leftAligned");
    QTest::newRow("24 hours") << 24 << 0 << true;
    QTest::newRow("16 channels") << 16 << 1 << false;
    QTest::newRow("17 channels") << 17 << 1 << true;
}

void TestPageWidgets::toggleBoxCaptions()
{
    QFETCH(int, count);
    QFETCH(int, first);
    QFETCH(bool, leftAligned);
    RecScheduleBox box(nullptr, 1, false);
    const QString style = QStringLiteral("QPushButton {color:red;}");
    box.setButtonStyleSheet(style);
    box.setButtonSize(22, 18);
    // Sets only the number shown: with 0, 24 buttons read 0 to 23; with 1, 16 buttons read 1 to
    // 16. Button indexes start at 0 either way.
    box.setFirstNumber(first);
    box.setButtonCount(count);
    QCOMPARE(box.buttonCount(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(box.button(i)->text(), QString::number(first + i));
        QCOMPARE(box.button(i)->size(), QSize(22, 18));
        // The alignment rule is appended to the caller's style sheet and does not replace it.
        QCOMPARE(box.button(i)->styleSheet(),
                 leftAligned ? style + "QPushButton {text-align:left;}" : style);
        QVERIFY(!box.button(i)->isChecked());
    }
    // A box emptied keeps the size and look for its next buttons.
    box.setButtonCount(0);
    box.setButtonCount(3);
    QCOMPARE(box.button(2)->size(), QSize(22, 18));
    // Three buttons are few enough to go without the alignment rule, even if the box held more
    // before.
    QCOMPARE(box.button(2)->styleSheet(), style);
    // A negative count is ignored, and the three buttons stay.
    box.setButtonCount(-1);
    QCOMPARE(box.buttonCount(), 3);
}

void TestPageWidgets::toggleBoxMasks()
{
    RecScheduleBox box(nullptr, 1, true);
    // Forty buttons need more than one 32-bit word of the mask. Buttons 0 and 31 are the ends of
    // word 0, giving 0x80000001, and button 32 is bit 0 of word 1.
    box.setButtonCount(40);
    box.button(0)->setChecked(true);
    box.button(31)->setChecked(true);
    box.button(32)->setChecked(true);
    RecScheduleBox::Mask expected{};
    expected[0] = 0x80000001u;
    expected[1] = 1;
    QCOMPARE(box.checkedMask(), expected);
    RecScheduleBox::Mask bits{};
    // Bit 7 of word 1 is 32 + 7 = 39, the last of the forty buttons.
    bits[1] = 0x80; // button 39
    // The bits replace the whole selection, so the three buttons checked before are cleared.
    box.setCheckedBits(bits);
    QCOMPARE(checkedButtons(box), QList<int>{39});
    QVERIFY(!box.allButton()->isChecked());

    RecScheduleBox big(nullptr, 1, false);
    // The single-integer mask has 32 bits. With 33 buttons the call checks nothing at all, not
    // even the buttons its bits could reach; with 32 it works.
    big.setButtonCount(33);
    big.setCheckedMask(0x5);
    QCOMPARE(checkedButtons(big), QList<int>{});
    big.setButtonCount(32);
    // All 32 bits are set, so every button is checked and the select-all button follows.
    big.setCheckedMask(-1);
    QCOMPARE(big.checkedCount(), 32);
    QVERIFY(big.allButton()->isChecked());
}

void TestPageWidgets::toggleBoxClicksAndDrags_data()
{
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("path"); // pressed, then entered, released at the end
    QTest::addColumn<QList<int>>("checked");
    QTest::newRow("click") << false << 8 << QList<int>{2} << QList<int>{2};
    QTest::newRow("drag 3 to 6") << false << 8 << QList<int>{3, 4, 5, 6} << QList<int>{3, 4, 5, 6};
    // Each button entered is toggled, so the second visit to 5 unchecks it again and leaves 3, 4
    // and 6.
    QTest::newRow("drag back over 5") << false << 8 << QList<int>{3, 4, 5, 6, 5}
                                      << QList<int>{3, 4, 6};
    // The grid has eight buttons to a row: 8 starts the second row, and 1, 9 and 17 lie below one
    // another.
    QTest::newRow("grid: second row") << true << 32 << QList<int>{8} << QList<int>{8};
    QTest::newRow("grid: down a column") << true << 32 << QList<int>{1, 9, 17}
                                         << QList<int>{1, 9, 17};
}

void TestPageWidgets::toggleBoxClicksAndDrags()
{
    QFETCH(bool, grid);
    QFETCH(int, count);
    QFETCH(QList<int>, path);
    QFETCH(QList<int>, checked);
    RecScheduleBox box(nullptr, 1, grid);
    box.setButtonCount(count);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The press reaches the box through the button it lands on.
    QTest::mousePress(box.button(path.first()), Qt::LeftButton);
    // Moves go to the box itself, in its coordinates, and it has to work out which button lies
    // under each point.
    for (qsizetype i = 1; i < path.size(); ++i)
        send(&box, QEvent::MouseMove, centreOf(box, path.at(i)));
    // The release goes to the button that was pressed, wherever the path ended, because Qt sends
    // it to the widget that took the press.
    QTest::mouseRelease(box.button(path.first()), Qt::LeftButton);
    QCOMPARE(checkedButtons(box), checked);
    // Points off the buttons are none.
    QCOMPARE(box.buttonAt(QPoint(-1, 1)), -1);
    // The x here is the first one past the select-all button and the button area together; the
    // next check uses the first y below the area.
    QCOMPARE(box.buttonAt(QPoint(box.allButton()->width() + box.buttonArea()->width(), 1)), -1);
    QCOMPARE(box.buttonAt(QPoint(box.allButton()->width() + 1, box.buttonArea()->height())), -1);
}

void TestPageWidgets::toggleBoxLimit()
{
    RecScheduleBox box(nullptr, 1, false);
    box.setSelectionLimited(true);
    box.setButtonCount(8);
    // Eight buttons are more than the four that may be chosen, so selecting all is not offered.
    QVERIFY(!box.allButton()->isEnabled());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Each press toggles its button at once, with no release in between; the one release comes
    // after the fourth.
    for (int i : {0, 1, 2, 3})
        send(&box, QEvent::MouseButtonPress, centreOf(box, i));
    send(&box, QEvent::MouseButtonRelease, centreOf(box, 3));
    QCOMPARE(box.checkedCount(), 4);
    for (int i = 4; i < 8; ++i)
        QVERIFY(!box.button(i)->isEnabled());
    // A press on a fifth changes nothing; unchecking one frees the rest.
    send(&box, QEvent::MouseButtonPress, centreOf(box, 5));
    send(&box, QEvent::MouseButtonRelease, centreOf(box, 5));
    QCOMPARE(box.checkedCount(), 4);
    // No release follows yet: button 3 is unchecked by the press alone, and the moves below
    // continue this same drag.
    send(&box, QEvent::MouseButtonPress, centreOf(box, 3));
    QCOMPARE(checkedButtons(box), (QList<int>{0, 1, 2}));
    for (int i = 3; i < 8; ++i)
        QVERIFY(box.button(i)->isEnabled());
    // The drag goes on under the same rule: 4 is the fourth, 5 is refused.
    send(&box, QEvent::MouseMove, centreOf(box, 4));
    send(&box, QEvent::MouseMove, centreOf(box, 5));
    send(&box, QEvent::MouseButtonRelease, centreOf(box, 5));
    QCOMPARE(checkedButtons(box), (QList<int>{0, 1, 2, 4}));
    for (int i : {3, 5, 6, 7})
        QVERIFY(!box.button(i)->isEnabled());

    // Called with 0 this clears the selection; called with 1 below, it keeps the four checked
    // buttons and disables the others.
    box.limitSelection(0);
    QCOMPARE(box.checkedCount(), 0);
    box.setCheckedMask(0xf);
    box.limitSelection(1);
    QVERIFY(!box.button(7)->isEnabled());

    // With just four buttons, selecting all stays within the limit, so the select-all button
    // remains enabled, also after the limit is applied again.
    RecScheduleBox four(nullptr, 1, false);
    four.setSelectionLimited(true);
    four.setButtonCount(4);
    QVERIFY(four.allButton()->isEnabled());
    four.applySelectionLimit();
    QVERIFY(four.allButton()->isEnabled());
    // Once the limit is lifted and applied again, the eight-button box offers select-all once
    // more.
    box.setSelectionLimited(false);
    box.applySelectionLimit();
    QVERIFY(box.allButton()->isEnabled());
}

void TestPageWidgets::toggleBoxAllButton()
{
    RecScheduleBox box(nullptr, 1, false);
    box.setButtonCount(6);
    box.allButton()->click();
    QCOMPARE(box.checkedCount(), 6);
    box.allButton()->click();
    QCOMPARE(box.checkedCount(), 0);
    for (int i = 0; i < 6; ++i)
        box.button(i)->setChecked(true);
    // The spy starts after the buttons were checked one by one, so it counts only what
    // syncAllButton() causes. The state must change without a toggled signal, while all six
    // buttons stay checked.
    QSignalSpy toggled(box.allButton(), &QAbstractButton::toggled);
    box.syncAllButton();
    QVERIFY(box.allButton()->isChecked());
    QCOMPARE(toggled.size(), 0);
    QCOMPARE(box.checkedCount(), 6);
}

// At 375 x 300, twelve rows of fifteen columns make cells of 25 x 25. A cell owns its right and
// bottom edges, so (25, 25) is still cell 0 and (25.5, 25.5) is row 1, column 1, cell 16. The
// lines x = 0 and y = 0 belong to no cell, and (375, 300) is 11 * 15 + 14 = 179.
void TestPageWidgets::zoneCellAt_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("cell");
    QTest::newRow("row 0, column 1") << QPointF(30, 10) << 1;
    QTest::newRow("left edge line") << QPointF(0, 10) << -1;
    QTest::newRow("top edge line") << QPointF(10, 0) << -1;
    QTest::newRow("cell 0's far corner") << QPointF(25, 25) << 0;
    QTest::newRow("just past it") << QPointF(25.5, 25.5) << 16;
    QTest::newRow("last cell") << QPointF(375, 300) << 179;
    QTest::newRow("right of the grid") << QPointF(376, 10) << -1;
    QTest::newRow("below the grid") << QPointF(10, 301) << -1;
}

void TestPageWidgets::zoneCellAt()
{
    QFETCH(QPointF, point);
    QFETCH(int, cell);
    RubberWidget w(nullptr, 12, 15);
    w.setFixedSize(375, 300);
    QCOMPARE(w.cellAt(point), cell);
    // A press and release without a move selects the same cell that cellAt() names, and nothing
    // where it answers -1.
    send(&w, QEvent::MouseButtonPress, point);
    send(&w, QEvent::MouseButtonRelease, point);
    QCOMPARE(zoneCells(w), cell < 0 ? QList<int>{} : QList<int>{cell});
}

// Points are given in pixels with cells of 25 x 25: (87, 62) lies in column 3 of row 2, and (162,
// 112) in column 6 of row 4. The moves column is the number of DragMouseMove signals over all the
// drags of a row.
void TestPageWidgets::zoneDrags_data()
{
    QTest::addColumn<QList<QList<QPoint>>>("drags"); // press, moves; released after each
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<int>("moves");
    const QPoint cell0(12, 12);
    const QPoint row2col3(87, 62);
    const QPoint row1col1(37, 37);
    QTest::newRow("rectangle") << QList<QList<QPoint>>{{cell0, row2col3}}
                               << rectangleCells(0, 0, 2, 3, 15) << 1;
    // The rectangle always runs from the pressed cell to the current one, so cells left behind by
    // a shrinking drag are not kept.
    QTest::newRow("shrinks back") << QList<QList<QPoint>>{{cell0, row2col3, row1col1}}
                                  << rectangleCells(0, 0, 1, 1, 15) << 2;
    QTest::newRow("upwards") << QList<QList<QPoint>>{{row2col3, cell0}}
                             << rectangleCells(0, 0, 2, 3, 15) << 1;
    QTest::newRow("turns over the press")
        << QList<QList<QPoint>>{{row2col3, cell0, QPoint(162, 112)}}
        << rectangleCells(2, 3, 4, 6, 15) << 2;
    // Moves outside the widget still count as moves, four in all, but only the cell at the release
    // decides the result.
    QTest::newRow("leaves the widget and comes back")
        << QList<QList<QPoint>>{{cell0, row2col3, QPoint(500, 62), QPoint(37, 400), row1col1}}
        << rectangleCells(0, 0, 1, 1, 15) << 4;
    // Each finished drag flips its cells, so the same rectangle drawn twice leaves none selected.
    QTest::newRow("second drag toggles back")
        << QList<QList<QPoint>>{{cell0, row2col3}, {cell0, row2col3}} << QList<int>{} << 2;
    // The press hits no cell, so nothing is selected, yet the move is still signalled.
    QTest::newRow("from the edge line") << QList<QList<QPoint>>{{QPoint(0, 12), row2col3}}
                                        << QList<int>{} << 1;
}

void TestPageWidgets::zoneDrags()
{
    QFETCH(QList<QList<QPoint>>, drags);
    QFETCH(QList<int>, cells);
    QFETCH(int, moves);
    RubberWidget w(nullptr, 12, 15);
    w.setFixedSize(375, 300);
    QSignalSpy moved(&w, &RubberWidget::DragMouseMove);
    for (const QList<QPoint> &drag : drags) {
        send(&w, QEvent::MouseButtonPress, drag.first());
        for (qsizetype i = 1; i < drag.size(); ++i)
            send(&w, QEvent::MouseMove, drag.at(i));
        send(&w, QEvent::MouseButtonRelease, drag.last());
        // After every release the drag is over and its temporary mask empty, so the next drag
        // starts from nothing.
        QVERIFY(!w.dragging());
        QVERIFY(std::all_of(w.dragMask.cbegin(), w.dragMask.cend(), [](quint8 b) { return !b; }));
    }
    QList<int> got = zoneCells(w);
    QCOMPARE(got, cells);
    QCOMPARE(moved.size(), moves);
}

void TestPageWidgets::zoneAreaModesIgnoreTheMouse()
{
    // The values 200 and 201, given as both rows and columns, switch to an area mode and are not
    // grid sizes.
    for (int n : {200, 201}) {
        RubberWidget w(nullptr, 12, 15);
        w.setFixedSize(375, 300);
        const RubberWidget::Mask before = w.zoneMask;
        // A null mask changes the mode and leaves the stored zones as they were, which the
        // comparison with before relies on.
        w.setZoneMask(nullptr, n, n);
        QVERIFY(w.areaMode());
        QSignalSpy moved(&w, &RubberWidget::DragMouseMove);
        send(&w, QEvent::MouseButtonPress, QPointF(12, 12));
        send(&w, QEvent::MouseMove, QPointF(80, 80));
        send(&w, QEvent::MouseButtonRelease, QPointF(80, 80));
        QCOMPARE(w.zoneMask, before);
        QCOMPARE(moved.size(), 0);
        // A real grid switches the mouse on again.
        w.setZoneMask(nullptr, 12, 15);
        send(&w, QEvent::MouseButtonPress, QPointF(12, 12));
        send(&w, QEvent::MouseButtonRelease, QPointF(12, 12));
        QCOMPARE(zoneCells(w), QList<int>{0});
    }
}

void TestPageWidgets::zoneMaskCopy()
{
    RubberWidget w(nullptr, 12, 15);
    const QByteArray source(RubberWidget::MaskBytes, char(0xff));
    // 18 x 22 is 396 cells, or 49.5 bytes at one bit each, rounded up to 50. Byte 49 is therefore
    // the last one copied and byte 50 stays 0.
    w.setZoneMask(source.constData(), 18, 22);
    QCOMPARE(std::count(w.zoneMask.cbegin(), w.zoneMask.cend(), quint8(0xff)), 50);
    QCOMPARE(w.zoneMask[49], quint8(0xff));
    QCOMPARE(w.zoneMask[50], quint8(0));
    // The largest grid copies the whole mask, never more.
    w.setZoneMask(source.constData(), 40, 40);
    QCOMPARE(std::count(w.zoneMask.cbegin(), w.zoneMask.cend(), quint8(0xff)), 200);
    w.clearZones();
    QCOMPARE(zoneCells(w), QList<int>{});
    w.selectAllZones();
    QCOMPARE(zoneCells(w).size(), 40 * 40);
}

OCELLUS_TEST_MAIN(TestPageWidgets)
#include "tst_pagewidgets.moc"
