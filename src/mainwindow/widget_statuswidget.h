#pragma once

#include <QFrame>
#include <QTableView>
#include <QVector>

class Model_Alarm;
class QCheckBox;
class QStackedWidget;
class QVBoxLayout;

// A table view that reports the alarm of the row just inserted on top.
// Its first text columns show their header and cell texts whole.
class LUAlarmTableView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

    // The columns [0, columns) keep growing to their texts as rows come.
    void setTextColumns(int columns)
    {
        m_textColumns = columns;
        widenTextColumns(columns);
    }
    // Widens each of the first columns that is narrower than its texts.
    void widenTextColumns(int columns);
    // Whether new rows on top are kept from moving the rows on screen: while
    // the pointer is over the list, the operator is about to click a row.
    bool holdsRows() const { return m_pointerOver; }

signals:
    void alarmInserted(Model_Alarm *alarm);

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    bool viewportEvent(QEvent *event) override;

private:
    void widenToNewRows();

    int m_textColumns = 0;
    // Rows inserted since the text columns were last widened to them.
    int m_newFrom = -1;
    int m_newCount = 0;
    bool m_widenQueued = false;
    bool m_pointerOver = false;
    // Pixels the list was scrolled down to hold its rows while the pointer
    // was over it; given back when it leaves, unless the operator scrolled.
    int m_heldOffset = 0;
};

// The filter row below the alarm list: one box per alarm kind.
class Widget_StatusBottom : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_StatusBottom(QWidget *parent = nullptr);

    // The boxes of motion, alarm input, video loss, and the unused fourth.
    QCheckBox *box(int index) const { return m_boxes[index]; }
    // The kinds whose box is checked, in box order.
    QVector<int> checkedKinds() const;

private:
    QCheckBox *m_boxes[4] = {};
};

// The alarm and event lists with the filter row.
class Widget_StatusWidget : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_StatusWidget(QWidget *parent = nullptr);

    LUAlarmTableView *alarmView() const { return m_alarmView; }
    LUAlarmTableView *eventView() const { return m_eventView; }
    Widget_StatusBottom *filterRow() const { return m_bottom; }
    int currentIndex() const;

signals:
    void alarmInserted(Model_Alarm *alarm);
    // Column 7 of an alarm with a record file: play it from the alarm time.
    void openRecordRequest(const QString &path, qint64 startMicroseconds);

public slots:
    void setCurrentIndex(int index);
    void clicked(const QModelIndex &index);
    void stateChanged(int state);
    void setColumnWidth();

private:
    void showCapture(Model_Alarm *alarm);

    QVBoxLayout *m_layout = nullptr;
    QStackedWidget *m_stack = nullptr;
    Widget_StatusBottom *m_bottom = nullptr;
    LUAlarmTableView *m_alarmView = nullptr;
    LUAlarmTableView *m_eventView = nullptr;
};

// The panel at the bottom of the main window: the status bar on top of the
// lists. It reports the mouse entering (false) and leaving (true) for the
// status bar's auto-hide.
class LuDockWidget : public QFrame
{
    Q_OBJECT
public:
    explicit LuDockWidget(QWidget *parent = nullptr);

    void setTopWidget(QWidget *widget);
    void setContentWidget(Widget_StatusWidget *widget);
    QWidget *topWidget() const { return m_top; }
    Widget_StatusWidget *contentWidget() const { return m_content; }

signals:
    void hide(bool collapsed);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    Widget_StatusWidget *m_content = nullptr;
    QWidget *m_top = nullptr;
};
