/*
 * Finds text that does not fit where a window shows it. faults goes over the visible widgets below
 * a top widget, checks that each lies inside its parent and hands it to the check for its class. A
 * check measures the text with the widget's font, works out the room the widget or its style
 * leaves for it, and adds a sentence to a shared list when the need is larger. Nothing is painted
 * for this: sizes are read as they stand, so the window has to be shown and laid out before the
 * call.
 */
#include "textroom.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace TextRoom {

namespace {

// A text that already holds this character was shortened before the widget got it. It may well fit
// by measure, so the character itself is the sign.
constexpr QChar Ellipsis(0x2026);
// Cells of one item view looked at: the rows an operator sees first.
constexpr int CellLimit = 400;

// The text as painted: mnemonic markers gone, "&&" one ampersand.
QString shownText(const QString &text)
{
    // A marker is skipped and the character after it copied unseen, which covers both cases:
    // "&File" becomes "File" and "Save && Exit" becomes "Save & Exit". An ampersand at the very
    // end has nothing to mark and stays.
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    // The longest line decides the width, so each is measured by itself; an empty text gives 0.
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The state of one pass: top is where the paths in the messages end, and faults collects what the
// checks find across all widgets, in the order they are visited.
struct Walk
{
    const QWidget *top;
    QStringList faults;

    void tooNarrow(const QWidget *widget, const QString &text, int need, int room)
    {
        faults << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                      .arg(placeOf(widget, top), text)
                      .arg(need)
                      .arg(room);
    }
    void elided(const QWidget *widget, const QString &text)
    {
        faults << QStringLiteral("%1: \"%2\" is elided").arg(placeOf(widget, top), text);
    }

    void label(const QLabel *label);
    void button(const QAbstractButton *button);
    void tabs(const QTabBar *bar);
    void header(const QHeaderView *header);
    void cells(const QAbstractItemView *view);
    void cell(const QAbstractItemView *view, const QModelIndex &index);
    void combo(const QComboBox *combo);
    void lineEdit(const QLineEdit *edit);
    void placement(const QWidget *widget);
};

void Walk::label(const QLabel *label)
{
    QString text = label->text();
    if (text.isEmpty())
        return;
    // Markup takes no room on screen, so it is removed before measuring: "<b>On</b>" is measured
    // as "On". Automatic format is decided by Qt's own guess whether the text looks like rich
    // text.
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    if (text.contains(Ellipsis)) {
        elided(label, text);
        return;
    }
    const QFontMetrics metrics(label->font());
    QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    // A framed label without an indent of its own sets its text in by half
    // an "x".
    const int indent = label->indent() >= 0 ? label->indent()
                       : label->frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2
                                                 : 0;
    // The indent is taken from the width alone: contents 100 px wide with no margin and an indent
    // of 4 leave 96.
    if (indent > 0)
        room.setWidth(room.width() - indent);
    if (label->wordWrap()) {
        // The text is wrapped to the room's width here, so a result still wider than the room
        // means a word that could not be broken.
        const QRect need = metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
        if (need.width() > room.width())
            tooNarrow(label, text, need.width(), room.width());
        else if (need.height() - metrics.descent() > room.height())
            faults << QStringLiteral("%1: \"%2\" needs %3 px of height, has %4")
                          .arg(placeOf(label, top), text)
                          .arg(need.height())
                          .arg(room.height());
        return;
    }
    const int need = widestLine(metrics, text);
    if (need > room.width())
        tooNarrow(label, text, need, room.width());
    const int lines = int(text.count(u'\n')) + 1;
    if (lines > 1) {
        // Leading counts only between lines, and the last descent is let off as above: 3 lines
        // with a spacing of 17, a leading of 1 and a descent of 4 need 51 - 1 - 4 = 46 px.
        const int height = lines * metrics.lineSpacing() - metrics.leading() - metrics.descent();
        if (height > room.height())
            faults << QStringLiteral("%1: \"%2\" needs %3 px of height, has %4")
                          .arg(placeOf(label, top), text)
                          .arg(height)
                          .arg(room.height());
        return;
    }
    // One line: where its glyphs land once the label aligned the line's box,
    // which may be taller than the glyphs and than the label.
    const Qt::Alignment align = label->alignment();
    // Centred unless aligned otherwise, and negative when the box is taller than the room. With a
    // room of 12 px, a font height of 16 and an ascent of 12, the box starts at -2 and the
    // baseline is at 10; a capital 9 px high then covers rows 1 to 9 and fits, although the box
    // does not.
    int boxTop = room.top() + (room.height() - metrics.height()) / 2;
    if (align & Qt::AlignTop)
        boxTop = room.top();
    else if (align & Qt::AlignBottom)
        boxTop = room.bottom() + 1 - metrics.height();
    const QRect glyphs = metrics.tightBoundingRect(text).translated(0, boxTop + metrics.ascent());
    // One pixel over the edge is allowed at the top and at the bottom.
    if (glyphs.top() < room.top() - 1 || glyphs.bottom() > room.bottom() + 1)
        faults << QStringLiteral("%1: \"%2\" needs %3 px of height, has %4")
                      .arg(placeOf(label, top), text)
                      .arg(glyphs.height())
                      .arg(room.height());
}

void Walk::button(const QAbstractButton *button)
{
    const QString text = shownText(button->text());
    if (text.isEmpty())
        return;
    if (text.contains(Ellipsis)) {
        elided(button, text);
        return;
    }
    const QFontMetrics metrics(button->font());
    int need = widestLine(metrics, text);
    QRect room;
    if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        // Such a button paints no text, whatever text it has been given.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        room = tool->contentsRect();
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
            need += tool->iconSize().width() + 4;
    } else {
        // The style works out the room from this option, so it has to describe the button as it is
        // shown. Check boxes and radio buttons ask for their own element, whose rectangle leaves
        // out the indicator; other buttons are treated as push buttons.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox *>(button))
            element = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton *>(button))
            element = QStyle::SE_RadioButtonContents;
        room = button->style()->subElementRect(element, &option, button);
        // The icon shares the room with the text and is added to the need: a text of 60 px and an
        // icon of 16 need 80.
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
    }
    if (need > room.width())
        tooNarrow(button, text, need, room.width());
}

void Walk::tabs(const QTabBar *bar)
{
    const QFontMetrics metrics(bar->font());
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QString text = shownText(bar->tabText(i));
        const QRect rect = bar->tabRect(i);
        // A tab outside the bar is reported for that alone; measuring its text too would report
        // the same tab twice.
        if (!bar->rect().contains(rect)) {
            faults << QStringLiteral(
                          "%1: tab \"%2\" lies past its bar (%3 px wide, tab ends at %4)")
                          .arg(placeOf(bar, top), text)
                          .arg(bar->width())
                          .arg(rect.right() + 1);
            continue;
        }
        QStyleOptionTab option;
        option.initFrom(bar);
        option.rect = rect;
        option.text = bar->tabText(i);
        option.icon = bar->tabIcon(i);
        option.iconSize = bar->iconSize();
        option.shape = bar->shape();
        option.documentMode = bar->documentMode();
        // The style takes from the tab's rectangle what the icon and its own padding use, so the
        // option is filled in completely first.
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        const int need = metrics.horizontalAdvance(text);
        if (need > room.width())
            tooNarrow(bar, text, need, room.width());
    }
}

void Walk::header(const QHeaderView *header)
{
    const QAbstractItemModel *model = header->model();
    if (!model)
        return;
    const QFontMetrics metrics(header->font());
    const QRect shown = header->viewport()->rect();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
            continue;
        const QString text =
            model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // The position takes scrolling and moved sections into account, so sections scrolled out
        // of sight can be left out below.
        const int position = header->sectionViewportPosition(logical);
        const QRect rect = header->orientation() == Qt::Horizontal
                               ? QRect(position, 0, header->sectionSize(logical), header->height())
                               : QRect(0, position, header->width(), header->sectionSize(logical));
        if (!shown.intersects(rect))
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = rect;
        option.text = text;
        option.section = logical;
        option.orientation = header->orientation();
        option.textAlignment = header->defaultAlignment();
        // The arrow takes room from the label. Its direction makes no difference to that, so one
        // value stands for both.
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
            option.sortIndicator = QStyleOptionHeader::SortDown;
        const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const int need = widestLine(metrics, text);
        if (need > room.width())
            tooNarrow(header, text, need, room.width());
    }
}

void Walk::cell(const QAbstractItemView *view, const QModelIndex &index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // A widget set on a cell is a child of the viewport, so the walk reaches it and checks it by
    // its own class.
    if (text.isEmpty() || view->indexWidget(index))
        return;
    const QRect rect = view->visualRect(index);
    if (rect.isEmpty() || !view->viewport()->rect().intersects(rect))
        return;
    if (text.contains(Ellipsis)) {
        elided(view, text);
        return;
    }
    auto *table = qobject_cast<const QTableView *>(view);
    auto *tree = qobject_cast<const QTreeView *>(view);
    // The view does not shorten text in this mode, so there is no elision to look for.
    if (view->textElideMode() == Qt::ElideNone)
        return;
    const bool wraps = (table && table->wordWrap()) || (tree && tree->wordWrap());
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = rect;
    const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view->textElideMode();
    // The delegate's size hint counts the icon and margins as well as the text, so it is compared
    // with the whole width of the cell.
    const int need = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
    if (need <= rect.width())
        return;
    if (!wraps) {
        tooNarrow(view, text, need, rect.width());
        return;
    }
    // A wrapping cell breaks its text at spaces: a word wider than the
    // cell's text room is still elided, and lines past the row's height
    // are cut.
    const QFontMetrics &metrics = option.fontMetrics;
    // What the hint holds besides the text is taken from the cell's width: a hint of 120 for a
    // text of 100 leaves 20 for the rest, so a cell of 80 has room for 60.
    const int room = rect.width() - (need - widestLine(metrics, text));
    // The height is set far beyond any row so that only the width shapes the wrapping; at least 1
    // px of width keeps the rectangle valid in a very narrow column.
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, qMax(room, 1), 1 << 20), Qt::TextWordWrap, text);
    if (wrapped.width() > room)
        tooNarrow(view, text, wrapped.width(), room);
    else if (wrapped.height() > rect.height())
        faults << QStringLiteral("%1: \"%2\" needs %3 px of height, has %4")
                      .arg(placeOf(view, top), text)
                      .arg(wrapped.height())
                      .arg(rect.height());
}

void Walk::cells(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    int looked = 0;
    if (auto *tree = qobject_cast<const QTreeView *>(view)) {
        // Goes from the topmost row in sight downwards, so collapsed rows and those scrolled off
        // above are not visited. An empty tree has no index at that point and ends the loop at
        // once.
        for (QModelIndex row = tree->indexAt(QPoint(1, 1)); row.isValid() && looked < CellLimit;
             row = tree->indexBelow(row)) {
            if (tree->visualRect(row).top() > tree->viewport()->height())
                break;
            // Hidden columns count towards the limit too. The limit is tested between rows, so a
            // row once begun is finished: with 7 columns the walk stops after 58 rows, or 406
            // cells.
            for (int column = 0; column < model->columnCount(row.parent()); ++column, ++looked) {
                if (!tree->isColumnHidden(column))
                    cell(view, row.siblingAtColumn(column));
            }
        }
        return;
    }
    // Takes top-level rows from the first on, wherever the view is scrolled; cell drops those
    // outside the viewport, but they still use up the limit.
    for (int row = 0; row < model->rowCount() && looked < CellLimit; ++row) {
        for (int column = 0; column < model->columnCount(); ++column, ++looked)
            cell(view, model->index(row, column));
    }
}

void Walk::combo(const QComboBox *combo)
{
    // An editable box shows its text in a line edit of its own, which the walk meets as a separate
    // widget.
    if (combo->isEditable())
        return;
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = text;
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    // The field's rectangle leaves out the arrow and the frame but not the icon, which is why the
    // icon's width is added to the need.
    const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, combo);
    int need = QFontMetrics(combo->font()).horizontalAdvance(text);
    if (!option.currentIcon.isNull())
        need += combo->iconSize().width() + 4;
    if (need > room.width())
        tooNarrow(combo, text, need, room.width());
}

// A value the operator reads: a read-only or disabled edit, or the edit of
// a spin, date or time box. What the operator types into a free edit may
// scroll.
void Walk::lineEdit(const QLineEdit *edit)
{
    const bool value = qobject_cast<const QAbstractSpinBox *>(edit->parentWidget()) != nullptr;
    if (!value && !edit->isReadOnly() && edit->isEnabled())
        return;
    // The text as it appears, so a masked edit is measured by its mask characters.
    const QString text = edit->displayText();
    if (text.isEmpty())
        return;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // QLineEdit keeps two pixels on either side of its text.
    const int room = contents.marginsRemoved(edit->textMargins()).width() - 4;
    const int need = QFontMetrics(edit->font()).horizontalAdvance(text);
    if (need > room)
        tooNarrow(edit, text, need, room);
}

// A widget reaching past its parent is clipped there, unless the parent is
// what a scroll area scrolls.
void Walk::placement(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (!parent || widget->isWindow() || widget->geometry().isEmpty())
        return;
    // Content in a scroll area is normally larger than the viewport and can be scrolled into view.
    // Only direct children of the viewport are exempt; widgets further down are still held to
    // their parents.
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
        area && area->viewport() == parent)
        return;
    // Both rectangles are in the parent's coordinates, so they compare directly.
    if (!parent->rect().contains(widget->geometry()))
        faults << QStringLiteral("%1 at (%2,%3 %4x%5) reaches past its parent (%6x%7)")
                      .arg(placeOf(widget, top))
                      .arg(widget->x())
                      .arg(widget->y())
                      .arg(widget->width())
                      .arg(widget->height())
                      .arg(parent->width())
                      .arg(parent->height());
}

} // namespace

QString placeOf(const QWidget *widget, const QWidget *top)
{
    QStringList chain;
    // Climbs from the widget to top, or to the root if top is not above it. The widget itself is
    // always named; above it, plain Qt classes without a name are left out as they say little
    // about the place. A QLabel named "title" in a nameless QWidget inside a Panel gives
    // "Panel/QLabel(title)".
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        const QString name = at->objectName();
        const QString className = QString::fromLatin1(at->metaObject()->className());
        const bool own = !className.startsWith(u'Q') || className.startsWith(QLatin1String("QLu"));
        // Names beginning with "qt_" are Qt's own for its inner widgets and count as no name.
        if (at == widget || own || (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))))
            chain.prepend(name.isEmpty() || name.startsWith(QLatin1String("qt_"))
                              ? className
                              : className + u'(' + name + u')');
        if (at == top)
            break;
    }
    return chain.join(u'/');
}

QStringList faults(QWidget *top)
{
    Walk walk{top, {}};
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    // findChildren returns descendants at every depth but not the widget it is called on.
    widgets.prepend(top);
    for (const QWidget *widget : std::as_const(widgets)) {
        // Widgets on a page not in front are invisible and so not judged: each tab or page has to
        // be brought up before its own call.
        if (!widget->isVisible() || (widget != top && widget->isWindow()))
            continue;
        if (widget != top)
            walk.placement(widget);
        // The order matters for one pair: QHeaderView derives from QAbstractItemView, so it has to
        // be tried first or it would be checked as a view of cells.
        if (auto *label = qobject_cast<const QLabel *>(widget))
            walk.label(label);
        else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            walk.button(button);
        else if (auto *bar = qobject_cast<const QTabBar *>(widget))
            walk.tabs(bar);
        else if (auto *header = qobject_cast<const QHeaderView *>(widget))
            walk.header(header);
        else if (auto *view = qobject_cast<const QAbstractItemView *>(widget))
            walk.cells(view);
        else if (auto *combo = qobject_cast<const QComboBox *>(widget))
            walk.combo(combo);
        else if (auto *edit = qobject_cast<const QLineEdit *>(widget))
            walk.lineEdit(edit);
    }
    // Cells with equal text in equally wide columns give the same sentence; it is kept once, at
    // its first place in the list.
    walk.faults.removeDuplicates();
    return walk.faults;
}

} // namespace TextRoom
