// Where linkage popups open over any screen: centred first, then cascading,
// wrapping at the bottom and at the right edge, centred again on a new
// screen.
#include "alarm/alarmpopupplacement.h"
#include "support/testhome.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<QRect>)

class TestAlarmPopupPlacement : public QObject
{
    Q_OBJECT
private slots:
    void placements_data();
    void placements();
};

void TestAlarmPopupPlacement::placements_data()
{
    QTest::addColumn<QList<QRect>>("screens"); // one per popup placed
    QTest::addColumn<QList<QPoint>>("expected");
    const QRect hd(0, 0, 1920, 1080);
    const QList<QRect> fourOnHd(4, hd);
    // 400 x 300 centred on 1920 x 1080: (959 - 199, 539 - 149).
    QTest::newRow("centred then cascading")
        << fourOnHd << QList<QPoint>{{760, 390}, {790, 420}, {820, 450}, {850, 480}};
    // Centred at y 20: the next would reach 50 + 300 past the bottom (339).
    QTest::newRow("wraps at the bottom")
        << QList<QRect>(3, QRect(0, 0, 1000, 340))
        << QList<QPoint>{{300, 20}, {330, 30}, {360, 30}};
    // Centred at x 20: the next would reach 50 + 400 past the right (439).
    QTest::newRow("wraps at the right")
        << QList<QRect>(3, QRect(0, 0, 440, 2000))
        << QList<QPoint>{{20, 850}, {30, 30}, {30, 30}};
    QTest::newRow("a new screen centres again")
        << QList<QRect>{hd, hd, QRect(1920, 0, 1280, 1024)}
        << QList<QPoint>{{760, 390}, {790, 420}, {2360, 362}};
    // A screen below another keeps its popups on it.
    QTest::newRow("a screen below another")
        << QList<QRect>(3, QRect(0, 1080, 1000, 340))
        << QList<QPoint>{{300, 1100}, {330, 1110}, {360, 1110}};
}

void TestAlarmPopupPlacement::placements()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QList<QPoint>, expected);
    AlarmPopupPlacement placement;
    QList<QPoint> placed;
    for (int i = 0; i < screens.size(); ++i)
        placed << placement.place(screens[i], QSize(400, 300), i + 1).topLeft();
    QCOMPARE(placed, expected);
}

OCELLUS_TEST_MAIN_CORE(TestAlarmPopupPlacement)
#include "tst_alarmpopupplacement.moc"
