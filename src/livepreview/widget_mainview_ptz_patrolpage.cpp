// The patrol page of the PTZ panel: a local editor of points, never sent.

#include "livepreview/widget_mainview_ptz.h"
#include "livepreview/widget_mainview_ptz_patrol.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"

#include <QRegularExpression>
#include <QTableWidget>

namespace {

constexpr int RowHeight = 25;

// The leading or trailing number of a cell's text, whatever the language
// texts around it look like; fallback when there is none.
int numberIn(const QString &text, bool trailing, int fallback)
{
    // Both patterns are static, so they are built once. A preset cell ending in "12" yields 12
    // with trailing set, and an interval cell starting with "5" yields 5 without it, so translated
    // words need no parsing.
    static const QRegularExpression tail(QStringLiteral("(\\d+)\\s*$"));
    static const QRegularExpression head(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = (trailing ? tail : head).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : fallback;
}

} // namespace

int Widget_MainView_PTZ::patrolPointCount() const
{
    // The last row holds the add icon and is no point, so it is left out; qMax keeps a table
    // without rows at 0 instead of -1.
    return qMax(0, m_patrolTable->rowCount() - 1);
}

void Widget_MainView_PTZ::setDeleteIcon(int row, bool on)
{
    // setItem deletes the item it replaces, so a plain new item is enough to remove the icon.
    m_patrolTable->setItem(row, 0,
                           on ? new QTableWidgetItem(QIcon(iconPath(QStringLiteral("delete"))),
                                                     QString())
                              : new QTableWidgetItem);
}

void Widget_MainView_PTZ::focusLastPoint()
{
    // With no points left this selects row 0, the add row.
    m_patrolTable->setCurrentCell(qMax(0, patrolPointCount() - 1), 2);
}

void Widget_MainView_PTZ::writePatrolRow(int row, const QString &preset, const QString &interval,
                                         const QString &speed)
{
    // Removing and reinserting the row drops its old cells and keeps the row count. When adding,
    // this consumes the add row, so the caller must append a new one.
    m_patrolTable->removeRow(row);
    m_patrolTable->insertRow(row);
    m_patrolTable->setRowHeight(row, RowHeight);
    setDeleteIcon(row, true);
    m_patrolTable->setItem(row, 1, new QTableWidgetItem(QString::number(row + 1)));
    m_patrolTable->setItem(row, 2, new QTableWidgetItem(preset));
    m_patrolTable->setItem(row, 3, new QTableWidgetItem(interval + languageText(1058)));
    m_patrolTable->setItem(row, 4, new QTableWidgetItem(speed));
}

void Widget_MainView_PTZ::addPatrolPoint(int row)
{
    auto *point = new Widget_MainView_PTZ_Patrol(this);
    Dialog_Base dialog(point, languageText(1056));
    if (dialog.exec() != RESULT_ACCEPTED)
        return;
    // With two points, row is 2: it becomes point 3, row 3 becomes the new add row, and row 1
    // loses its delete icon so that only the last point can be removed.
    writePatrolRow(row, point->presetString(), point->intervalString(), point->speedString());
    m_patrolTable->insertRow(row + 1);
    m_patrolTable->setRowHeight(row + 1, RowHeight);
    m_patrolTable->setItem(row + 1, 0,
                           new QTableWidgetItem(QIcon(iconPath(QStringLiteral("add"))), QString()));
    if (row > 0)
        setDeleteIcon(row - 1, false);
    focusLastPoint();
}

void Widget_MainView_PTZ::editPatrolPoint(int row)
{
    // Rejects the add row, and also the -1 that currentRow gives when no cell is current.
    if (row < 0 || row >= patrolPointCount())
        return;
    auto *point = new Widget_MainView_PTZ_Patrol(this);
    Dialog_Base dialog(point, languageText(1057));
    auto text = [this, row](int column) {
        const QTableWidgetItem *item = m_patrolTable->item(row, column);
        return item ? item->text() : QString();
    };
    // The preset number becomes a combo index: 12 selects index 11, and a cell without a number
    // falls back to 1, hence index 0.
    point->setValues(numberIn(text(2), true, 1) - 1, numberIn(text(3), false, 1), text(4));
    if (dialog.exec() != RESULT_ACCEPTED)
        return;
    writePatrolRow(row, point->presetString(), point->intervalString(), point->speedString());
    // writePatrolRow sets the delete icon on whichever row it writes, so it is taken off again
    // unless this is the last point.
    setDeleteIcon(row, row == patrolPointCount() - 1);
    focusLastPoint();
}

void Widget_MainView_PTZ::clearPatrolPoints()
{
    // Starts just above the add row, which stays, and runs upwards so that a removal does not
    // shift rows still to be visited.
    for (int row = m_patrolTable->rowCount() - 2; row >= 0; --row)
        m_patrolTable->removeRow(row);
}

void Widget_MainView_PTZ::patrolitemopen(int row, int column)
{
    if (column != 0)
        return;
    const int points = patrolPointCount();
    if (row == points) {
        addPatrolPoint(row);
        return;
    }
    // Only the last point may be deleted, which keeps the numbers in column 1 consecutive without
    // renumbering.
    if (row != points - 1)
        return;
    m_patrolTable->removeRow(row);
    if (row > 0)
        setDeleteIcon(row - 1, true);
    // After the removal the point count is the index of the add row, which has moved up by one.
    m_patrolTable->setRowHeight(patrolPointCount(), RowHeight);
    focusLastPoint();
}

void Widget_MainView_PTZ::patroleditrow()
{
    editPatrolPoint(m_patrolTable->currentRow());
}

// The table holds a single list of points, so a change of the box empties it whichever index is
// chosen.
void Widget_MainView_PTZ::patrolboxchanged(int index)
{
    Q_UNUSED(index)
    clearPatrolPoints();
}
