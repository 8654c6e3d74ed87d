/*
 * Paints single model cells through the table delegates into off-screen images and checks them in
 * two ways. A proxy style, installed for the whole application before the first test, notes the
 * focus frames, check boxes and tool buttons it is asked to draw, and the images are sampled for
 * lines. The notes are emptied before each test and each of its data rows, so counts start at
 * zero. The picture test paints nothing and reads the style option that the delegate prepares.
 */
#include "support/testhome.h"

#include "widgets/lubuttonitemdelegate.h"
#include "widgets/lucheckeditemdelegate.h"
#include "widgets/luitemdelegate.h"
#include "widgets/qindicatorlinedelegate.h"
#include "widgets/qlinedelegate.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Notes what the delegates ask the style to draw.
class RecordingStyle : public QProxyStyle
{
public:
    // Like the two methods below, it takes its note and then passes the call on, so the cell is
    // still painted as usual.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override
    {
        if (element == PE_FrameFocusRect)
            ++focusFrames;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override
    {
        if (element == CE_CheckBox)
            checkStates.append(option->state);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override
    {
        if (control == CC_ToolButton)
            toolButtons.append(option->rect);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    void reset() const
    {
        focusFrames = 0;
        checkStates.clear();
        toolButtons.clear();
    }

    // The style's drawing methods are const, so the notes they take have to be mutable; that also
    // lets reset() be const.
    mutable int focusFrames = 0;
    mutable QList<QStyle::State> checkStates;
    mutable QList<QRect> toolButtons;
};

RecordingStyle *recorder()
{
    // The cast is unchecked and holds only after initTestCase() has installed the recording style.
    return static_cast<RecordingStyle *>(QApplication::style());
}

// Paints one cell of the model into a white image the size of the cell.
QImage paintCell(QAbstractItemDelegate &delegate, const QModelIndex &index, QSize size,
                 QStyle::State extra = {}, QWidget *view = nullptr)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the white ground makes a line, or its absence,
    // readable.
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    // The cell starts at the image's origin, so pixel coordinates in the tests are cell
    // coordinates: in a cell 20 high, row 19 is the bottom edge.
    option.rect = QRect(QPoint(0, 0), size);
    option.state = QStyle::State_Enabled | extra;
    option.widget = view;
    option.decorationSize = QSize(16, 16);
    option.features = QStyleOptionViewItem::HasDisplay;
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

class OpenLuItemDelegate : public LuItemDelegate
{
public:
    // Makes the outcome of initStyleOption() readable without painting. State and decoration size
    // are filled in beforehand, as a view would do, so a test can tell whether the delegate kept
    // or replaced the 16 by 16 size.
    QStyleOptionViewItem optionFor(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        option.state = QStyle::State_Enabled;
        option.decorationSize = QSize(16, 16);
        initStyleOption(&option, index);
        return option;
    }
};

using DelegateMaker = std::function<QAbstractItemDelegate *(QTableView *)>;

} // namespace

// Lets a test data column carry the factory; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(DelegateMaker)

class TestDelegates : public QObject
{
    Q_OBJECT
private slots:
    // The application takes ownership of the style.
    void initTestCase() { QApplication::setStyle(new RecordingStyle); }
    void init() { recorder()->reset(); }

    void noFocusRectangle_data()
    {
        // The rows hold factories, not delegates, because the line delegate needs the test's own
        // view to be built and each run should get a fresh object.
        QTest::addColumn<DelegateMaker>("make");
        QTest::newRow("item") << DelegateMaker([](QTableView *) { return new LuItemDelegate; });
        QTest::newRow("checked") << DelegateMaker(
            [](QTableView *) { return new LuCheckedItemDelegate; });
        QTest::newRow("button") << DelegateMaker(
            [](QTableView *) { return new LuButtonItemDelegate; });
        QTest::newRow("line") << DelegateMaker([](QTableView *v) { return new QLineDelegate(v); });
        QTest::newRow("indicator")
            << DelegateMaker([](QTableView *) { return new QIndicatorLineDelegate; });
    }

    void noFocusRectangle()
    {
        QFETCH(DelegateMaker, make);
        QTableView view;
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("text"));
        model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        std::unique_ptr<QAbstractItemDelegate> delegate(make(&view));
        // A delegate that took the view as its parent is detached, which leaves the unique_ptr as
        // its only owner.
        if (delegate->parent() == &view)
            delegate->setParent(nullptr);

        // The style itself draws focus frames for a focused cell...
        QStyleOptionViewItem focused;
        focused.rect = QRect(0, 0, 80, 20);
        focused.state = QStyle::State_Enabled | QStyle::State_HasFocus;
        QImage scratch(80, 20, QImage::Format_ARGB32);
        QPainter painter(&scratch);
        // A control with Qt's plain delegate: it shows that the recorder does notice a focus
        // frame, without which a count of 0 below would prove nothing.
        QItemDelegate().paint(&painter, focused, model.index(0, 0));
        QVERIFY(recorder()->focusFrames > 0);
        // Drops the control's frames so that only the tested delegate is counted.
        recorder()->reset();

        // ...but none of ours do, selected or not.
        const QImage image = paintCell(*delegate, model.index(0, 0), QSize(80, 20),
                                       QStyle::State_HasFocus | QStyle::State_Selected, &view);
        QCOMPARE(recorder()->focusFrames, 0);
        QVERIFY(!image.isNull());
    }

    void checkStates_data()
    {
        QTest::addColumn<int>("checkState");
        QTest::addColumn<int>("styleFlag");
        // The numbers are the Qt::CheckState values: 0 unchecked, 1 partially checked, 2 checked.
        QTest::newRow("unchecked") << 0 << int(QStyle::State_Off);
        QTest::newRow("partly checked") << 1 << int(QStyle::State_NoChange);
        QTest::newRow("checked") << 2 << int(QStyle::State_On);
    }

    void checkStates()
    {
        QFETCH(int, checkState);
        QFETCH(int, styleFlag);
        QStandardItemModel model(1, 1);
        // A new model has no item in its cell and returns null, so one is created; setItem() hands
        // it to the model, which then owns it.
        auto *item = model.item(0, 0) ? model.item(0, 0) : new QStandardItem;
        model.setItem(0, 0, item);
        item->setCheckable(true);
        item->setEnabled(false);
        item->setData(checkState, Qt::CheckStateRole);
        LuCheckedItemDelegate delegate;
        paintCell(delegate, model.index(0, 0), QSize(80, 20));
        // One box exactly: a second one, or none, fails before first() is read.
        QCOMPARE(recorder()->checkStates.size(), 1);
        const QStyle::State state = recorder()->checkStates.first();
        // The item was disabled above, yet its box must reach the style as enabled.
        QVERIFY(state & QStyle::State_Enabled);
        // All three flags are masked out together, so the comparison also fails when a second one
        // is set beside the expected flag.
        const int checkFlags =
            int(state & (QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange));
        QCOMPARE(checkFlags, styleFlag);
    }

    void captureButton_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("capture") << QVariant(QStringLiteral("cap")) << true;
        // An empty string counts as no capture, just like a missing value.
        QTest::newRow("empty string") << QVariant(QString()) << false;
        QTest::newRow("no value") << QVariant() << false;
    }

    void captureButton()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, drawn);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), value, Qt::UserRole);
        LuButtonItemDelegate delegate;
        paintCell(delegate, model.index(0, 0), QSize(40, 30));
        // A 24 by 24 button centred in the 40 by 30 cell: (40 - 24) / 2 = 8 from the left and (30
        // - 24) / 2 = 3 from the top.
        QCOMPARE(recorder()->toolButtons,
                 drawn ? QList<QRect>({QRect(8, 3, 24, 24)}) : QList<QRect>());
    }

    void dropLine_data()
    {
        // The role has three answers: true draws above the cell, false below it, and an invalid
        // variant draws nothing. That is why the column is a QVariant and not a bool.
        QTest::addColumn<QVariant>("where");
        QTest::addColumn<int>("blackRow");
        QTest::newRow("above") << QVariant(true) << 0;
        QTest::newRow("below") << QVariant(false) << 19;
        QTest::newRow("none") << QVariant() << -1;
    }

    void dropLine()
    {
        QFETCH(QVariant, where);
        QFETCH(int, blackRow);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), where, LuDropLineRole);
        QIndicatorLineDelegate delegate;
        const QImage image = paintCell(delegate, model.index(0, 0), QSize(100, 20));
        auto black = [&](int y) { return image.pixelColor(50, y) == QColor(Qt::black); };
        QVERIFY(!black(10));
        // For the "none" row blackRow is -1, which matches neither edge, so both must be free of
        // black.
        QCOMPARE(black(0), blackRow == 0);
        QCOMPARE(black(19), blackRow == 19);
    }

    void rowSeparator()
    {
        QTableView view;
        QStandardItemModel model(1, 1);
        QLineDelegate delegate(&view);
        const QColor grid = delegate.separatorPen().color();
        // A white separator could not be told from the white ground, and the pixel check below
        // would pass with no line drawn.
        QVERIFY(grid.isValid() && grid != QColor(Qt::white));
        const QImage image = paintCell(delegate, model.index(0, 0), QSize(100, 20), {}, &view);
        // The separator lies on the last pixel row of the cell; row 10 in the middle stays
        // untouched.
        QCOMPARE(image.pixelColor(50, 19).rgb(), grid.rgb());
        QCOMPARE(image.pixelColor(50, 10), QColor(Qt::white));
        // The delegate lives on the stack, so the view must not remain its owner.
        delegate.setParent(nullptr);
    }

    void pictureRole()
    {
        QStandardItemModel model(5, 1);
        QPixmap pixmap(30, 10);
        pixmap.fill(Qt::green);
        // Colour, pixmap and image are all accepted under the role; the sizes 30 by 10 and 12 by 8
        // differ from the default 16 by 16, so each result shows where it came from.
        model.setData(model.index(0, 0), QColor(Qt::red), LuPictureRole);
        model.setData(model.index(1, 0), pixmap, LuPictureRole);
        model.setData(model.index(2, 0), QColor(Qt::blue), Qt::DecorationRole);
        QImage image(12, 8, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        model.setData(model.index(3, 0), image, LuPictureRole);
        OpenLuItemDelegate delegate;

        const QStyleOptionViewItem swatch = delegate.optionFor(model.index(0, 0));
        QVERIFY(swatch.features & QStyleOptionViewItem::HasDecoration);
        // A colour has no size of its own and keeps the option's 16 by 16, whereas the pixmap and
        // the image below bring theirs.
        QCOMPARE(swatch.decorationSize, QSize(16, 16));
        QCOMPARE(swatch.icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

        QCOMPARE(delegate.optionFor(model.index(1, 0)).decorationSize, QSize(30, 10));
        QCOMPARE(delegate.optionFor(model.index(3, 0)).decorationSize, QSize(12, 8));

        // Without a picture the standard decoration stays.
        const QStyleOptionViewItem plain = delegate.optionFor(model.index(2, 0));
        QCOMPARE(plain.icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));

        // A text under the role (a file chooser's file names) is no picture.
        model.setData(model.index(4, 0), QStringLiteral("name.txt"), LuPictureRole);
        QVERIFY(!(delegate.optionFor(model.index(4, 0)).features &
                  QStyleOptionViewItem::HasDecoration));
    }
};

OCELLUS_TEST_MAIN(TestDelegates)
#include "tst_delegates.moc"
