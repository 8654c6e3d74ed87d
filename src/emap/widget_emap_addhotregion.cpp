/*
 * Runs a table of map rows whose cells are edited through widgets laid over them on demand. A
 * click on a name or colour cell opens a line edit or combo box there; changes go into the table's
 * current item while it is open, and moving to another cell copies the last value back and removes
 * the editor. Combo box positions and EmapColours indexes are different numberings, and ComboOrder
 * turns the first into the second. Results stay in the table for tickedRows() and colourNameAt(),
 * so rows must keep the order of m_maps.
 */
#include "widget_emap_addhotregion.h"

#include "emapcolours.h"
#include "luemap.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "widgets/lucombobox.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The combo box's entries, as indexes into EmapColours.
constexpr int ComboOrder[EmapColours::Count] = {1, 6, 0, 4, 2, 5, 3};
// An EmapColours index, not a combo position. It equals ComboOrder[0], so a new row's colour is
// the one its editor opens with.
constexpr int Green = 1;
// Holds the colour's canonical name beside the cell's text, which may be in the user's language
// once an editor has been used.
constexpr int CanonicalRole = Qt::UserRole;

QIcon colourIcon(int index)
{
    return QIcon(iconPath(QLatin1String(EmapColours::entry(index).icon)));
}
} // namespace

Widget_emap_addHotRegion::Widget_emap_addHotRegion(LUPicLable *current, const QList<LUEmap *> &maps,
                                                   QWidget *parent)
    : Widget_DialogBase(parent), m_current(current), m_maps(maps)
{
    setObjectName(QStringLiteral("Widget_emap_addHotRegion"));
    resize(480, 300);
    setMinimumWidth(480);
    setMaximumWidth(480);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("m_pMapsList"));
    vertical->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addStretch();
    m_yes = new QPushButton(this);
    m_yes->setObjectName(QStringLiteral("m_pYes"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("m_pCancel"));
    buttons->addWidget(m_yes);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    vertical->addLayout(buttons);

    // setItemDelegate() does not take ownership, so the table is made the parent to have the
    // delegate deleted with it.
    m_table->setItemDelegate(new QStyledItemDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->show();
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    // The view's own editing is off; names and colours change only through the widgets
    // clickItemResponse() puts over the cells.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setColumnCount(3);
    const int headers[3] = {1223, 1224, 1225};
    for (int column = 0; column < 3; ++column) {
        auto *header = new QTableWidgetItem(languageText(headers[column]));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setBackground(QColor(QStringLiteral("#DEDEDE")));
        if (column == TickColumn)
            header->setCheckState(Qt::Unchecked);
        m_table->setHorizontalHeaderItem(column, header);
    }
    m_table->setRowCount(int(m_maps.size()));
    // A null map still gets its row, with an empty name, so row n stays m_maps[n].
    for (int row = 0; row < m_maps.size(); ++row) {
        const QString name = m_maps.at(row) ? m_maps.at(row)->Name : QString();
        auto *tick = new QTableWidgetItem(name);
        tick->setCheckState(Qt::Unchecked);
        auto *regionName = new QTableWidgetItem(name);
        auto *colour = new QTableWidgetItem(colourIcon(Green), QStringLiteral("Green"));
        colour->setData(CanonicalRole, QLatin1String(EmapColours::entry(Green).canonical));
        for (QTableWidgetItem *item : {tick, regionName, colour})
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_table->setItem(row, TickColumn, tick);
        m_table->setItem(row, NameColumn, regionName);
        m_table->setItem(row, ColourColumn, colour);
    }
    m_table->setColumnWidth(0, 150);
    m_table->setColumnWidth(1, 150);
    m_table->setColumnWidth(2, 159);

    connect(m_yes, &QPushButton::clicked, this, &Widget_emap_addHotRegion::yes);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_emap_addHotRegion::cancel);
    connect(m_table, &QTableWidget::itemClicked, this,
            &Widget_emap_addHotRegion::clickItemResponse);
    // The current cell changes on the mouse press and itemClicked follows on release, so the old
    // editor is folded away before a new one opens.
    connect(m_table, &QTableWidget::currentItemChanged, this,
            &Widget_emap_addHotRegion::currentItemChangedResponse);
    m_yes->setText(languageText(1498));
    m_cancel->setText(languageText(1496));
}

// Looks in three places in turn: an open combo box, the canonical name stored in the cell, then
// the cell's text. A row without a colour item gives an empty string.
QString Widget_emap_addHotRegion::colourNameAt(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, ColourColumn);
    if (!item)
        return {};
    // An editor still open holds the latest choice.
    if (auto *box = qobject_cast<QComboBox *>(m_table->cellWidget(row, ColourColumn))) {
        // The position has to pass through ComboOrder: position 3 means entry 4, not entry 3.
        const int index = box->currentIndex();
        if (index >= 0 && index < EmapColours::Count)
            return QLatin1String(EmapColours::entry(ComboOrder[index]).canonical);
    }
    const QString canonical = item->data(CanonicalRole).toString();
    if (!canonical.isEmpty())
        return canonical;
    // With no canonical name stored, the visible text is looked up instead; a text EmapColours
    // does not know gives an empty string.
    const int index = EmapColours::indexOf(item->text());
    return index >= 0 ? QLatin1String(EmapColours::entry(index).canonical) : QString();
}

// Rows come out ascending, so ticks on the first and third maps give 0 and 2, which index maps()
// directly.
QList<int> Widget_emap_addHotRegion::tickedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (m_table->item(row, TickColumn) &&
            m_table->item(row, TickColumn)->checkState() == Qt::Checked)
            rows.append(row);
    return rows;
}

// Open editors need no closing first: typed names are already in the cell, and colourNameAt()
// reads an open combo box itself.
void Widget_emap_addHotRegion::yes()
{
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

void Widget_emap_addHotRegion::cancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

// Opens the editor for a name or colour cell. A click in the tick column opens nothing, as the
// view toggles the check box itself.
void Widget_emap_addHotRegion::clickItemResponse(QTableWidgetItem *item)
{
    if (!item)
        return;
    if (item->column() == NameColumn) {
        // Made without a parent because setCellWidget() hands the widget to the table, which
        // deletes it on removal or replacement.
        auto *editor = new QLineEdit(item->text());
        connect(editor, &QLineEdit::textEdited, this, &Widget_emap_addHotRegion::getHotRegionName);
        m_table->setCellWidget(item->row(), NameColumn, editor);
    } else if (item->column() == ColourColumn) {
        auto *box = new LuComboBox;
        for (int index : ComboOrder)
            box->addItem(colourIcon(index), languageText(EmapColours::entry(index).languageId));
        m_table->setCellWidget(item->row(), ColourColumn, box);
        // The change handler is connected only further down, so the cell's text and canonical name
        // are set by hand here to match position 0, which is entry 1.
        box->setCurrentIndex(0);
        item->setText(box->currentText());
        item->setData(CanonicalRole, QLatin1String(EmapColours::entry(ComboOrder[0]).canonical));
        // Keeps the canonical name in step with the text: choosing position 1 stores the name of
        // entry 6. The column test keeps that role off name and tick cells, and position -1,
        // meaning no choice, stores nothing.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box](int index) {
            if (index >= 0 && index < EmapColours::Count)
                if (QTableWidgetItem *current = m_table->currentItem())
                    if (current->column() == ColourColumn)
                        current->setData(
                            CanonicalRole,
                            QLatin1String(EmapColours::entry(ComboOrder[index]).canonical));
            getHotRegionColor(box->currentText());
        });
    }
}

void Widget_emap_addHotRegion::getHotRegionColor(const QString &text)
{
    if (QTableWidgetItem *current = m_table->currentItem())
        current->setText(text);
}

// Runs on each keystroke. The signal carries only the text, so the target is the table's current
// item, the cell whose click opened the editor.
void Widget_emap_addHotRegion::getHotRegionName(const QString &text)
{
    if (QTableWidgetItem *current = m_table->currentItem())
        current->setText(text);
}

// Closes the editor of the cell just left, after copying its value into the item. The first
// selection has no previous item and is skipped.
void Widget_emap_addHotRegion::currentItemChangedResponse(QTableWidgetItem *current,
                                                          QTableWidgetItem *previous)
{
    if (!previous || previous == current)
        return;
    QWidget *editor = m_table->cellWidget(previous->row(), previous->column());
    // A cell that was never opened has no widget and keeps its item as it is.
    if (!editor || !editor->isVisible())
        return;
    if (previous->column() == NameColumn) {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            previous->setText(line->text());
        m_table->removeCellWidget(previous->row(), NameColumn);
    } else if (previous->column() == ColourColumn) {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            const int index = box->currentIndex();
            if (index >= 0 && index < EmapColours::Count) {
                // The icon is brought up to date only now, as the combo box covered the cell while
                // it was open. Position 4, for instance, shows the icon of entry 2.
                previous->setIcon(colourIcon(ComboOrder[index]));
                previous->setData(CanonicalRole,
                                  QLatin1String(EmapColours::entry(ComboOrder[index]).canonical));
            }
            previous->setText(box->currentText());
        }
        // Must come after the reads above, since the table disposes of the combo box here.
        m_table->removeCellWidget(previous->row(), ColourColumn);
    }
}
