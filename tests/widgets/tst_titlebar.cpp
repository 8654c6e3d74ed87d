/*
 * Checks how a title bar fits its caption into the room it has. A data-driven test shows bars of
 * several widths, with and without a close button, and compares the label's text, geometry and
 * tool tip with what should fit. A second test widens a bar that is already on screen and expects
 * the cut title to come back whole. Both set the style sheet first and wait for the window to be
 * exposed, because the measurements depend on the final font and layout.
 */
#include "support/testhome.h"

#include "widgets/dialog_titlebar.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

const QString kEllipsis(QChar(0x2026));

// The caption's font comes from a style sheet, as in the client: its width
// must be measured with the font it is drawn in.
constexpr auto kStyleSheet = "QLabel#title { font-weight: bold; font-size: 15px; }";

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT
private slots:
    void captionFitsTheBar_data();
    void captionFitsTheBar();
    void widerBarShowsTheWholeTitleAgain();
};

void TestTitleBar::captionFitsTheBar_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short title, centred") << "Login" << 400 << true << false;
    QTest::newRow("wider than the old fixed label, still whole")
        << "Choose the Motion Detection Sound" << 592 << true << false;
    QTest::newRow("longer than the bar, cut at its end")
        << "Choose the Motion Detection Sound" << 220 << true << true;
    // The bar is as narrow as in the row above and the title is still cut; what changes is the
    // right-hand limit, which becomes the bar's edge.
    QTest::newRow("without close button the caption takes its room")
        << "Choose the Motion Detection Sound" << 220 << false << true;
    // At this width the caption may end up empty, which the checks for a cut title accept.
    QTest::newRow("no room left for an ellipsis") << "Choose" << 48 << true << true;
}

void TestTitleBar::captionFitsTheBar()
{
    QFETCH(QString, title);
    QFETCH(int, barWidth);
    QFETCH(bool, closeButton);
    QFETCH(bool, elided);

    Dialog_TitleBar bar;
    bar.setStyleSheet(QLatin1String(kStyleSheet));
    bar.setTitle(title);
    bar.setCloseButtonVisible(closeButton);
    bar.resize(barWidth, 30);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    const QLabel *caption = bar.captionLabel();
    const QString shown = caption->text();
    const QRect place = caption->geometry();
    QCOMPARE(bar.title(), title);
    // Never clipped: the label is as wide as the text it draws, in its font.
    QVERIFY2(place.width() >= caption->fontMetrics().horizontalAdvance(shown), qPrintable(shown));
    QVERIFY(place.left() >= 0);
    // right() is the last pixel inside the rectangle, so the strict comparison means that caption
    // and button share no column.
    if (closeButton)
        QVERIFY(place.right() < bar.closeButton()->geometry().left());
    else
        QVERIFY(place.right() < bar.width());

    if (!elided) {
        QCOMPARE(shown, title);
        QVERIFY(caption->toolTip().isEmpty());
        // One pixel of play, because the centres of odd and even widths round differently.
        QVERIFY(qAbs(place.center().x() - bar.rect().center().x()) <= 1);
        return;
    }
    // Cut at the end: the start of the title is what shows.
    QVERIFY2(shown.endsWith(kEllipsis) || shown.isEmpty(), qPrintable(shown));
    // For "Choose the" plus the ellipsis, the last character is dropped and "Choose the" must
    // begin the title. An empty caption drops nothing, and every title starts with an empty
    // string.
    QVERIFY2(title.startsWith(shown.chopped(shown.isEmpty() ? 0 : 1)), qPrintable(shown));
    QCOMPARE(caption->toolTip(), title);
}

void TestTitleBar::widerBarShowsTheWholeTitleAgain()
{
    const QString title = QStringLiteral("Choose the Motion Detection Sound");
    Dialog_TitleBar bar;
    bar.setStyleSheet(QLatin1String(kStyleSheet));
    // Here the size is set before the title, the other way round from captionFitsTheBar().
    bar.resize(200, 30);
    bar.setTitle(title);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(bar.captionLabel()->text().endsWith(kEllipsis));

    // No waiting follows: the caption must be fitted again while the resize is being handled.
    bar.resize(800, 30);
    QCOMPARE(bar.captionLabel()->text(), title);
    QVERIFY(bar.captionLabel()->toolTip().isEmpty());
    QVERIFY(qAbs(bar.captionLabel()->geometry().center().x() - bar.rect().center().x()) <= 1);
}

OCELLUS_TEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
