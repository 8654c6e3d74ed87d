/*
 * Shows a strip or grid of numbered toggle buttons with one button that switches them all, and
 * lets the user sweep over them with the mouse. The toggles pass their mouse events up, so the box
 * alone finds the button under the pointer with buttonAt() and changes it in toggleByUser(), which
 * also enforces the selection limit. The drag flag and the last index carry a sweep from one event
 * to the next. Changes made from code through the masks skip the limit, but like the user's they
 * end in syncAllButton(), which keeps the common button in step.
 */
#include "recschedulebox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr int Columns = 8;
constexpr int DefaultButtonSize = 20;
// From this many buttons in a single row, captions are aligned left.
constexpr int LeftAlignedFrom = 17;
// Added as a suffix to the page's style sheet, so that setButtonCount() can recognise it and cut
// it off again.
const QString LeftAligned = QStringLiteral("QPushButton {text-align:left;}");

} // namespace

DragPushButton::DragPushButton(QWidget *parent) : QPushButton(parent)
{
    setCheckable(true);
    setFixedSize(DefaultButtonSize, DefaultButtonSize);
}

// The base class is not called, so a press never toggles the button by itself. Ignoring the event
// sends it on to the parent widgets, up to the box, which does the toggling.
void DragPushButton::mousePressEvent(QMouseEvent *event)
{
    RemoteConfig::reportEdit(this);
    event->ignore();
}

void DragPushButton::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}

// Has to reach the box too, or its drag would not end.
void DragPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

RecScheduleBox::RecScheduleBox(QWidget *parent, int count, bool gridMode)
    : QWidget(parent), m_area(new QWidget(this)), m_all(new PushButton(this)),
      m_count(qBound(0, count, MaxButtons)), m_grid(gridMode)
{
    // The count was clamped to 0 up to MaxButtons above, so an empty box is possible and later
    // code must not assume a first button.
    for (int i = 0; i < m_count; ++i)
        m_buttons.append(newButton(i, m_area));
    if (m_grid) {
        auto *grid = new QGridLayout(m_area);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        for (int i = 0; i < m_count; ++i)
            grid->addWidget(m_buttons[i], 0, i);
        m_areaLayout = grid;
    } else {
        auto *row = new QHBoxLayout(m_area);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (DragPushButton *b : std::as_const(m_buttons))
            row->addWidget(b);
        m_areaLayout = row;
    }
    m_all->setCheckable(true);
    m_all->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_all->setFixedHeight(m_count ? m_buttons[0]->height() : DefaultButtonSize);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_all);
    row->addWidget(m_area);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row);
    // Any change of the common button's state, from a click or from code, sets all toggles unless
    // its signals are blocked.
    connect(m_all, &QPushButton::toggled, this, &RecScheduleBox::setAllButtonChecked);
    keepSizesUnderStyle();
}

// The client's style sheet gives every push button a text button's minimum
// width and padding, which pushed a strip of toggles past its page and cut
// its last numbers off; the box's own rules keep the sizes its page gave.
// A style sheet's widths leave the border out, so the rules name the border
// too: the page's width is the button's whole width, border included.
void RecScheduleBox::keepSizesUnderStyle()
{
    constexpr int Border = 1;
    const auto rule = [](const char *selector, int width) {
        // A button 20 wide gets an inner width of 18 plus a border of 1 on each side.
        const int inner = qMax(0, width - 2 * Border);
        return QStringLiteral("%1 { min-width: %2px; max-width: %2px; padding: 0px; "
                              "border-width: %3px; }")
            .arg(QLatin1String(selector))
            .arg(inner)
            .arg(Border);
    };
    // An empty box falls back on the width its last buttons had, then on the default.
    const int width = m_count ? m_buttons[0]->width() : (m_width > 0 ? m_width : DefaultButtonSize);
    QString rules = rule("DragPushButton", width);
    if (m_allWidth > 0)
        rules += rule("PushButton", m_allWidth);
    setStyleSheet(rules);
}

RecScheduleBox::~RecScheduleBox() = default;

DragPushButton *RecScheduleBox::newButton(int i, QWidget *parent)
{
    auto *button = new DragPushButton(parent);
    button->setText(QString::number(m_first + i));
    return button;
}

// Builds all buttons anew, so checked states are lost and the caller has to set them again. A
// negative count is ignored and one above MaxButtons is cut to it.
void RecScheduleBox::setButtonCount(int count)
{
    if (count < 0)
        return;
    count = qMin(count, MaxButtons);
    // A box emptied before keeps the size and look its buttons had.
    if (!m_buttons.isEmpty()) {
        // Read before the old buttons are deleted, as the new ones are given the same size and
        // look.
        m_width = m_buttons[0]->width();
        m_height = m_buttons[0]->height();
        m_styleSheet = m_buttons[0]->styleSheet();
        // The look the page gave, not the left-aligned variant of a long
        // row: a shorter row centres its captions again.
        if (m_styleSheet.endsWith(LeftAligned))
            m_styleSheet.chop(LeftAligned.size());
    }
    const QString leftAligned = m_styleSheet + LeftAligned;
    for (DragPushButton *b : std::as_const(m_buttons)) {
        m_areaLayout->removeWidget(b);
        b->setParent(nullptr);
        delete b;
    }
    m_buttons.clear();
    m_count = count;
    // An index from the old set would make a sweep skip the new button at that place.
    m_last = -1;
    const int width = m_width > 0 ? m_width : DefaultButtonSize;
    const int height = m_height > 0 ? m_height : DefaultButtonSize;
    for (int i = 0; i < count; ++i) {
        DragPushButton *b = newButton(i, m_area);
        b->setFixedSize(width, height);
        if (m_grid) {
            // Rows are filled left to right: index 10 goes to row 1, column 2.
            static_cast<QGridLayout *>(m_areaLayout)->addWidget(b, i / Columns, i % Columns);
            b->setStyleSheet(m_styleSheet);
        } else {
            b->setStyleSheet(count >= LeftAlignedFrom ? leftAligned : m_styleSheet);
            m_areaLayout->addWidget(b);
        }
        m_buttons.append(b);
    }
    // Switching all on at once would exceed the limit, so the common button is off when there are
    // more buttons than it allows.
    if (!m_grid)
        m_all->setEnabled(!(m_limited && count > Limit));
}

void RecScheduleBox::setFirstNumber(int first)
{
    // Kept for buttons created later. Only captions change: indexes and mask bits still count from
    // 0.
    m_first = first;
    for (int i = 0; i < m_count; ++i)
        m_buttons[i]->setText(QString::number(first + i));
}

void RecScheduleBox::setButtonSize(int width, int height)
{
    for (DragPushButton *b : std::as_const(m_buttons))
        b->setFixedSize(width, height);
    if (m_count)
        m_all->setFixedHeight(m_buttons[0]->height());
    keepSizesUnderStyle();
}

void RecScheduleBox::setButtonStyleSheet(const QString &styleSheet)
{
    m_all->setStyleSheet(styleSheet);
    for (DragPushButton *b : std::as_const(m_buttons))
        b->setStyleSheet(styleSheet);
}

void RecScheduleBox::setAllButtonText(const QString &text)
{
    m_all->setText(text);
}

void RecScheduleBox::setAllButtonWidth(int width)
{
    m_all->setFixedSize(width, m_count ? m_buttons[0]->height() : m_all->height());
    // Recorded so that the box's style rules hold this width too; until it is set they leave the
    // common button alone.
    m_allWidth = width;
    keepSizesUnderStyle();
}

void RecScheduleBox::hideAllButton()
{
    m_all->hide();
}

// Returns a reference to a member that the next call overwrites, so a caller that needs the old
// value must copy it.
const RecScheduleBox::Mask &RecScheduleBox::checkedMask()
{
    m_mask.fill(0);
    for (int i = 0; i < m_count; ++i) {
        if (m_buttons[i]->isChecked())
            m_mask[size_t(i / 32)] |= 1u << (i % 32);
    }
    return m_mask;
}

void RecScheduleBox::setCheckedBits(const Mask &words)
{
    // The reverse of checkedMask(); bits beyond the last button are ignored.
    for (int i = 0; i < m_count; ++i) {
        m_buttons[i]->setChecked((words[size_t(i / 32)] >> (i % 32)) & 1);
        m_buttons[i]->update();
    }
    syncAllButton();
}

void RecScheduleBox::setCheckedMask(int mask)
{
    // One int describes 32 buttons at most, and a shift by 32 or more would be undefined. A larger
    // box is left unchanged.
    if (m_count > 32)
        return;
    for (int i = 0; i < m_count; ++i) {
        // A mask of 5 checks buttons 0 and 2 and unchecks the others.
        m_buttons[i]->setChecked((quint32(mask) >> i) & 1);
        m_buttons[i]->update();
    }
    syncAllButton();
}

int RecScheduleBox::checkedCount() const
{
    return int(std::count_if(m_buttons.cbegin(), m_buttons.cend(),
                             [](const DragPushButton *b) { return b->isChecked(); }));
}

void RecScheduleBox::syncAllButton()
{
    // Without the blocker, unchecking one button of a full box would turn the common button off,
    // and its signal would then uncheck all the others.
    const QSignalBlocker quiet(m_all);
    m_all->setChecked(checkedCount() == m_count);
}

void RecScheduleBox::setAllButtonChecked(bool checked)
{
    for (DragPushButton *b : std::as_const(m_buttons))
        b->setChecked(checked);
}

void RecScheduleBox::applySelectionLimit()
{
    // With no more buttons than the limit, even all of them together are allowed, so the common
    // button is left as it is.
    if (m_count > Limit)
        m_all->setEnabled(!m_limited);
}

// Checked buttons are passed over, so at the limit the user can still take one back.
void RecScheduleBox::enableUnchecked(bool enabled)
{
    for (DragPushButton *b : std::as_const(m_buttons)) {
        if (!b->isChecked())
            b->setEnabled(enabled);
    }
}

void RecScheduleBox::limitSelection(int state)
{
    // State 0 starts afresh with everything enabled and unchecked. State 1 keeps the selection and
    // only locks the rest if it is already at the limit.
    if (state == 0) {
        for (DragPushButton *b : std::as_const(m_buttons)) {
            b->setEnabled(true);
            b->setChecked(false);
        }
    } else if (state == 1 && checkedCount() == Limit) {
        enableUnchecked(false);
    }
}

int RecScheduleBox::buttonAt(const QPoint &point) const
{
    if (m_count == 0)
        return -1;
    // The area starts right of the common button unless that is hidden. A point over the common
    // button gives a negative x and so no index.
    const int x = point.x() - (m_all->isVisibleTo(this) ? m_all->width() : 0);
    const int y = point.y();
    const int width = m_area->width();
    const int height = m_area->height();
    if (x < 0 || y < 0 || x >= width || y >= height || width <= 0 || height <= 0)
        return -1;
    if (!m_grid)
        return qMin(m_count - 1, x * m_count / width);
    const int columns = qMin(Columns, m_count);
    const int rows = (m_count + Columns - 1) / Columns;
    // The last row may be short. With 20 buttons in an area of 160 x 60, the point (100, 45) is
    // row 2, column 5: index 21, where there is no button.
    const int index = (y * rows / height) * Columns + qMin(columns - 1, x * columns / width);
    return index < m_count ? index : -1;
}

void RecScheduleBox::toggleByUser(int index)
{
    DragPushButton *b = button(index);
    if (!b || !b->isEnabled())
        return;
    // Below the limit a button may go either way, and reaching the limit locks the unchecked ones.
    // At the limit a checked button can only be unchecked, which unlocks the rest.
    if (!m_limited || checkedCount() < Limit) {
        m_last = index;
        b->toggle();
        if (m_limited && checkedCount() == Limit)
            enableUnchecked(false);
    } else if (b->isChecked()) {
        b->setChecked(false);
        if (checkedCount() == Limit - 1)
            enableUnchecked(true);
    }
    syncAllButton();
}

void RecScheduleBox::mousePressEvent(QMouseEvent *event)
{
    m_dragging = true;
    const int index = buttonAt(event->position().toPoint());
    if (index >= 0)
        toggleByUser(index);
    event->accept();
}

void RecScheduleBox::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
    if (!m_dragging)
        return;
    const int index = buttonAt(event->position().toPoint());
    // Many moves arrive within one button, and only the first may toggle it. Leaving the area
    // keeps the last index, so coming back to the same button does not toggle it again.
    if (index < 0 || index == m_last)
        return;
    // Set before the toggle, as toggleByUser() returns early for a disabled button and would
    // otherwise be called again on each move over it.
    m_last = index;
    toggleByUser(index);
}

void RecScheduleBox::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
}
