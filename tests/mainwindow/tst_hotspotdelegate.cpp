// The electronic map tree's delegate, judged by the pixels it paints.

#include "support/testhome.h"

#include "widgets/luitemdelegateforhotspot.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

namespace {

// The cell is taller than the 25-pixel icon and than each picture used below, so a picture painted
// at its full size fits and its measured box is not cut off.
const QSize kCell(160, 31);
// The icon size of the map's tree.
const QSize kIconSize(25, 25);

// Each call paints one index onto a fresh white image with the same option values, so two results
// that differ can differ only through the delegate or the extra state flags.
QImage paintItem(const QAbstractItemDelegate &delegate, const QModelIndex &index,
                 QStyle::State extra = {})
{
    QImage image(kCell, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), kCell);
    option.state = QStyle::State_Enabled | extra;
    option.decorationSize = kIconSize;
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

// The bounding box of the pixels of exactly this colour.
QRect areaOf(const QImage &image, const QColor &colour)
{
    // The box starts as a null rectangle, and uniting that with a 1x1 one gives the 1x1 one.
    // Matches at (3, 2) and (14, 19) end as a 12x18 box. Without a match it stays null, which the
    // check for an absent colour reads as empty.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// A QPixmap needs a running GUI application, so this is called inside the test functions and not
// for a constant at namespace scope.
QPixmap filled(const QSize &size, const QColor &colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

class TestHotSpotDelegate : public QObject
{
    Q_OBJECT

private slots:
    void noFocusFrame();
    // Qt Test pairs the two by the _data suffix and runs pictureFromItsOwnRole() once for each row
    // made here.
    void pictureFromItsOwnRole_data();
    void pictureFromItsOwnRole();
};

void TestHotSpotDelegate::noFocusFrame()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("Gate camera")));
    const QModelIndex index = model.index(0, 0);
    // Both flags are set in both paints of a pair, which leaves the focus flag as the only
    // difference.
    const QStyle::State selected = QStyle::State_Selected | QStyle::State_Active;

    // The style does draw a frame for a focused item: the comparison below
    // would see one.
    QStyledItemDelegate plain;
    QVERIFY(paintItem(plain, index, selected | QStyle::State_HasFocus) !=
            paintItem(plain, index, selected));

    LuItemDelegateForHotSpot delegate;
    QCOMPARE(paintItem(delegate, index, selected | QStyle::State_HasFocus),
             paintItem(delegate, index, selected));
}

void TestHotSpotDelegate::pictureFromItsOwnRole_data()
{
    QTest::addColumn<QVariant>("decoration");
    QTest::addColumn<QVariant>("picture");
    QTest::addColumn<QColor>("shown");
    QTest::addColumn<QSize>("shownSize");
    QTest::addColumn<QColor>("absent");

    const QColor red(220, 20, 20);
    const QColor blue(20, 40, 210);
    const QColor green(20, 170, 40);
    QTest::newRow("colour: a swatch at the icon size")
        << QVariant() << QVariant(red) << red << kIconSize << blue;
    QTest::newRow("colour over the decoration")
        << QVariant(filled(kIconSize, blue)) << QVariant(red) << red << kIconSize << blue;
    QTest::newRow("empty: the decoration")
        << QVariant(filled(kIconSize, blue)) << QVariant() << blue << kIconSize << red;
    // 12x18 differs from the 25x25 icon size in both directions, so a picture scaled to the icon
    // size would fail here.
    QTest::newRow("pixmap at its own size")
        << QVariant() << QVariant(filled(QSize(12, 18), green)) << green << QSize(12, 18) << red;
    QTest::newRow("image at its own size")
        << QVariant() << QVariant(filled(QSize(20, 9), green).toImage()) << green << QSize(20, 9)
        << red;
    // The text is a colour name that QVariant can convert to QColor. If it were taken as a colour,
    // the blue decoration would be covered and its 25x25 box would be missing.
    QTest::newRow("text is no picture: the decoration")
        << QVariant(filled(kIconSize, blue)) << QVariant(QStringLiteral("#ff0000")) << blue
        << kIconSize << red;
}

void TestHotSpotDelegate::pictureFromItsOwnRole()
{
    QFETCH(QVariant, decoration);
    QFETCH(QVariant, picture);
    QFETCH(QColor, shown);
    QFETCH(QSize, shownSize);
    QFETCH(QColor, absent);

    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("Hall"));
    item->setData(decoration, Qt::DecorationRole);
    item->setData(picture, HotSpotPictureRole);
    model.appendRow(item);

    // The temporary delegate lives until the end of this statement, which is long enough because
    // the painting is done before paintItem() returns.
    const QImage image = paintItem(LuItemDelegateForHotSpot(), model.index(0, 0));
    // Only the size of the box is compared, so the delegate may place the picture anywhere in the
    // cell.
    QCOMPARE(areaOf(image, shown).size(), shownSize);
    QVERIFY(areaOf(image, absent).isEmpty());
}

OCELLUS_TEST_MAIN(TestHotSpotDelegate)
#include "tst_hotspotdelegate.moc"
