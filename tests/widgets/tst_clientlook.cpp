// The client's style sheet as an operator sees it: entries that cannot be
// chosen must look different from those that can.

#include "support/clientlook.h"
#include "support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// The darkest grey level inside the rectangle: the colour of the text.
int darkest(const QImage &image, const QRect &rect)
{
    // White is the starting value, so a rectangle outside the picture, where the loops never run,
    // gives 255.
    int level = 255;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            level = qMin(level, qGray(image.pixel(x, y)));
    return level;
}

} // namespace

class TestClientLook : public QObject
{
    Q_OBJECT

private slots:
    void disabledEntriesArePaler_data();
    void disabledEntriesArePaler();
};

void TestClientLook::disabledEntriesArePaler_data()
{
    QTest::addColumn<bool>("inMenuBar");
    QTest::newRow("menu") << false;
    QTest::newRow("menu bar") << true;
}

// Both entries carry the same letters in the same widget, so the enabled state is what sets their
// darkest pixels apart.
void TestClientLook::disabledEntriesArePaler()
{
    QFETCH(bool, inMenuBar);
    ClientLook look;
    QVERIFY(!qApp->styleSheet().isEmpty());

    QWidget holder;
    QMenuBar bar(&holder);
    QMenu menu;
    QAction *enabled = nullptr;
    QAction *disabled = nullptr;
    if (inMenuBar) {
        enabled = bar.addMenu(QStringLiteral("MMMM"))->menuAction();
        disabled = bar.addMenu(QStringLiteral("MMMM"))->menuAction();
    } else {
        enabled = menu.addAction(QStringLiteral("MMMM"));
        disabled = menu.addAction(QStringLiteral("MMMM"));
    }
    disabled->setEnabled(false);
    QWidget *shown = inMenuBar ? static_cast<QWidget *>(&bar) : &menu;
    // Sized before the grab so that both entries lie inside the picture; one left outside would
    // read as 255 in darkest() and pass for very pale text.
    shown->adjustSize();
    shown->ensurePolished();
    // grab() renders the widget into a pixmap without putting it on the screen, so the menu need
    // not be popped up.
    const QImage image = shown->grab().toImage();
    const auto rectOf = [&](QAction *action) {
        return inMenuBar ? bar.actionGeometry(action) : menu.actionGeometry(action);
    };
    const int enabledText = darkest(image, rectOf(enabled));
    const int disabledText = darkest(image, rectOf(disabled));
    // More than 40 grey levels must lie between them: with enabled text at 30, disabled text at 70
    // fails and 71 passes.
    QVERIFY2(disabledText > enabledText + 40,
             qPrintable(QStringLiteral("enabled %1, disabled %2").arg(enabledText).arg(disabledText)));
}

OCELLUS_TEST_MAIN(TestClientLook)
#include "tst_clientlook.moc"
