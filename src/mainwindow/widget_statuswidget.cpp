#include "widget_statuswidget.h"

#include "alarm/model_alarms.h"
#include "alarm/model_events.h"
#include "core/languagetable.h"
#include "localplayback/widget_menu_openpicture.h"
#include "localrecord/filesearch.h"
#include "widgets/dialog_base.h"
#include "widgets/lubuttonitemdelegate.h"
#include "widgets/luitemdelegate.h"
#include "widgets/model_msghelper.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>

namespace {

// The kinds the first three filter boxes stand for, in box order.
constexpr int BoxKinds[3] = {Model_Alarm::Motion, Model_Alarm::AlarmInput, Model_Alarm::VideoLoss};

void setUpView(QTableView *view, QAbstractItemModel *model)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(model);
    view->setItemDelegate(new LuItemDelegate(view));
    view->setShowGrid(false);
    view->setSortingEnabled(true);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

Model_Alarm *alarmOfRow(const QAbstractItemModel *model, int row)
{
    const QVariant value = model->index(row, 0).data(Model_Alarms::AlarmRole);
    if (value.metaType().id() != QMetaType::VoidStar)
        return nullptr;
    return static_cast<Model_Alarm *>(value.value<void *>());
}

} // namespace

void LUAlarmTableView::widenTextColumns(int columns)
{
    // The set widths (40 and 30 pixels) hold neither "Time" nor "Prompt",
    // and a cell too narrow wraps the alarm time over two lines: a column
    // grows to its header and its rows' texts, and never shrinks here.
    for (int c = 0; c < columns && model() && c < model()->columnCount(); ++c) {
        const int needed = qMax(horizontalHeader()->sectionSizeHint(c), sizeHintForColumn(c));
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed);
    }
}

// Widths only grow, so only the rows that came since the last look are
// measured, once a turn: measuring every row's text at every row that came
// (500 rows, a few hundred new ones a second in a storm) took the GUI
// thread whole.
void LUAlarmTableView::widenToNewRows()
{
    m_widenQueued = false;
    const int from = std::exchange(m_newFrom, -1);
    const int count = std::exchange(m_newCount, 0);
    if (!model() || from < 0)
        return;
    const int last = qMin(from + count, model()->rowCount()) - 1;
    for (int c = 0; c < m_textColumns && c < model()->columnCount(); ++c) {
        int needed = horizontalHeader()->sectionSizeHint(c);
        for (int row = from; row <= last; ++row)
            needed = qMax(needed, sizeHintForIndex(model()->index(row, c)).width());
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed);
    }
}

void LUAlarmTableView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    // In a storm rows come several a second: each pushed the row under the
    // pointer down, and a click meant for one alarm's capture opened
    // another's. The rows on screen stay where they are instead.
    if (m_pointerOver && start == 0 && !parent.isValid()) {
        const int added = (end - start + 1) * verticalHeader()->defaultSectionSize();
        QScrollBar *bar = verticalScrollBar();
        bar->setMaximum(bar->maximum() + added);
        bar->setValue(bar->value() + added);
        m_heldOffset += added;
    }
    // The vertical header learns of the rows after the view: the widths
    // are measured once it has.
    if (m_textColumns > 0) {
        // Rows above those waiting push them down.
        m_newFrom = m_newFrom < 0 ? start : qMin(m_newFrom, start);
        m_newCount += end - start + 1;
        if (!std::exchange(m_widenQueued, true))
            QMetaObject::invokeMethod(this, &LUAlarmTableView::widenToNewRows,
                                      Qt::QueuedConnection);
    }
    emit alarmInserted(model() ? alarmOfRow(model(), 0) : nullptr);
}

bool LUAlarmTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        m_pointerOver = true;
        m_heldOffset = 0;
    } else if (event->type() == QEvent::Leave) {
        m_pointerOver = false;
        // Back to the newest rows, unless the operator scrolled elsewhere.
        if (m_heldOffset > 0 && verticalScrollBar()->value() == m_heldOffset)
            verticalScrollBar()->setValue(0);
        m_heldOffset = 0;
    }
    return QTableView::viewportEvent(event);
}

Widget_StatusBottom::Widget_StatusBottom(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(languageText(1182 + i), this);
        m_boxes[i]->setChecked(true);
        layout->addWidget(m_boxes[i]);
    }
    m_boxes[3]->hide();
    layout->addStretch();
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QVector<int> Widget_StatusBottom::checkedKinds() const
{
    QVector<int> kinds;
    for (int i = 0; i < 3; ++i) {
        if (m_boxes[i]->isChecked())
            kinds << BoxKinds[i];
    }
    return kinds;
}

Widget_StatusWidget::Widget_StatusWidget(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    m_bottom = new Widget_StatusBottom(this);
    m_alarmView = new LUAlarmTableView(this);
    m_eventView = new LUAlarmTableView(this);

    Model_Alarms *alarms = Service::getAlarmsModel();
    setUpView(m_alarmView, alarms ? alarms->table() : nullptr);
    m_alarmView->setItemDelegateForColumn(Model_Alarms::CaptureColumn,
                                          new LuButtonItemDelegate(m_alarmView));
    m_alarmView->setColumnWidth(0, 40);
    for (int c = 1; c <= 5; ++c)
        m_alarmView->setColumnWidth(c, 30);
    m_alarmView->setColumnWidth(Model_Alarms::CaptureColumn, 130);
    m_alarmView->setColumnWidth(Model_Alarms::RecordColumn, 130);
    m_alarmView->setTextColumns(Model_Alarms::CaptureColumn);
    // A file name too long for its cell is cut once, in the middle so its
    // number and extension show; its tool tip has it whole.
    m_alarmView->setWordWrap(false);
    m_alarmView->setTextElideMode(Qt::ElideMiddle);
    connect(m_alarmView, &QTableView::clicked, this, &Widget_StatusWidget::clicked);

    Model_Events *events = Service::getEventsModel();
    setUpView(m_eventView, events ? events->table() : nullptr);
    m_eventView->setColumnWidth(0, 130);

    m_stack->addWidget(m_alarmView);
    m_stack->addWidget(m_eventView);
    m_stack->setCurrentIndex(0);
    m_layout->addWidget(m_stack);
    m_layout->addWidget(m_bottom);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    connect(m_alarmView, &LUAlarmTableView::alarmInserted, this,
            &Widget_StatusWidget::alarmInserted);
    for (int i = 0; i < 3; ++i)
        connect(m_bottom->box(i), &QCheckBox::stateChanged, this,
                &Widget_StatusWidget::stateChanged);
}

int Widget_StatusWidget::currentIndex() const
{
    return m_stack->currentIndex();
}

void Widget_StatusWidget::setCurrentIndex(int index)
{
    m_stack->setCurrentIndex(index);
}

void Widget_StatusWidget::setColumnWidth()
{
    for (int c = 0; c <= 5; ++c)
        m_alarmView->setColumnWidth(c, 130);
    m_alarmView->widenTextColumns(Model_Alarms::CaptureColumn);
}

void Widget_StatusWidget::stateChanged(int state)
{
    Q_UNUSED(state)
    if (Model_Alarms *alarms = Service::getAlarmsModel())
        alarms->setShownAlarmTypes(m_bottom->checkedKinds());
    setColumnWidth();
}

void Widget_StatusWidget::clicked(const QModelIndex &index)
{
    if (!index.isValid() || !index.model())
        return;
    Model_Alarm *alarm = alarmOfRow(index.model(), index.row());
    if (!alarm)
        return;
    if (index.column() == Model_Alarms::CaptureColumn && !alarm->capturePath.isEmpty())
        showCapture(alarm);
    else if (index.column() == Model_Alarms::RecordColumn && !alarm->recordPath.isEmpty())
        emit openRecordRequest(alarm->recordPath, qint64(dateTimeToMicroseconds(alarm->time)));
}

void Widget_StatusWidget::showCapture(Model_Alarm *alarm)
{
    auto *viewer = new Widget_Menu_OpenPicture;
    auto *dialog = new Dialog_Base(viewer, languageText(1186), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(800, 600);
    alarm->capturePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo file(alarm->capturePath);
    if (file.exists()) {
        viewer->setPictureFile(file.absoluteFilePath());
        dialog->show();
        return;
    }
    if (Model_MsgHelper *toasts = Service::getMsgHelper()) {
        toasts->showMessage(languageText(1187));
        toasts->showMessage(alarm->capturePath);
        toasts->showMessage(languageText(1188));
    }
    // A hidden viewer for a missing file would only pile up.
    dialog->deleteLater();
}

LuDockWidget::LuDockWidget(QWidget *parent) : QFrame(parent)
{
    // The panel lies over the page: where its lists leave a gap, the page's
    // buttons showed through under the last row.
    setAutoFillBackground(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void LuDockWidget::setTopWidget(QWidget *widget)
{
    if (m_top)
        m_layout->removeWidget(m_top);
    m_layout->insertWidget(0, widget);
    m_top = widget;
}

void LuDockWidget::setContentWidget(Widget_StatusWidget *widget)
{
    if (m_content)
        m_layout->removeWidget(m_content);
    m_layout->addWidget(widget);
    m_content = widget;
}

void LuDockWidget::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    emit hide(false);
}

void LuDockWidget::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    emit hide(true);
}

// The status bar always stays above the lists, whatever was added since.
void LuDockWidget::resizeEvent(QResizeEvent *event)
{
    if (m_top && m_content) {
        m_layout->removeWidget(m_top);
        m_layout->removeWidget(m_content);
        m_layout->addWidget(m_top);
        m_layout->addWidget(m_content);
    }
    QFrame::resizeEvent(event);
}
