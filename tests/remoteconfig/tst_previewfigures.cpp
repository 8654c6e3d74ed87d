// The figures the rule pages and the live display page paint over their
// preview come from an overlay kept between pictures: what the callback
// paints must be what the figures drawn straight over the picture show,
// follow every edit at once, and not be drawn again for pictures that
// change nothing.
#include "support/testhome.h"
#include "remoteconfigfixture.h"

#include "remoteconfig/analysis/analyticspages.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/previewoverlay.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/display/newnvrlivepage.h"
#include "remoteconfig/display/newnvrlivevideowidget.h"
#include "rodede/rodedevideosurface.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace RemoteConfigTest;

namespace {

void mouseOnFigure(QWidget *w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void clickFigure(QWidget *w, QPoint at)
{
    mouseOnFigure(w, QEvent::MouseButtonPress, at);
    mouseOnFigure(w, QEvent::MouseButtonRelease, at);
}

void dragFigure(QWidget *w, QPoint from, QPoint to)
{
    mouseOnFigure(w, QEvent::MouseButtonPress, from);
    mouseOnFigure(w, QEvent::MouseMove, (from + to) / 2);
    mouseOnFigure(w, QEvent::MouseMove, to);
    mouseOnFigure(w, QEvent::MouseButtonRelease, to);
}

quint64 paintedFrames(QWidget *window)
{
    const RODedeVideoSurface *surface = RODedeVideoSurface::forWindow(window);
    return surface ? surface->paintedFrames() : 0;
}

// The page's shapes through its draw callback.
QImage rulesPainted(AnalyticsRulePage *p)
{
    QImage image = testPicture(p->previewWidget()->size());
    QPainter painter(&image);
    p->drawRules(&painter);
    return image;
}

// The same shapes drawn one by one straight over the picture.
QImage rulesDrawnDirectly(AnalyticsRulePage *p)
{
    QImage image = testPicture(p->previewWidget()->size());
    QPainter painter(&image);
    if (auto *lines = qobject_cast<LineCrossing *>(p))
        lines->editor().paint(painter, p->directionByte());
    else if (auto *areas = qobject_cast<AreaRulePage *>(p))
        areas->editor().paint(painter, p->directionByte());
    return image;
}

QRect labelBox(AnalyticsRulePage *p, int rule)
{
    if (auto *lines = qobject_cast<LineCrossing *>(p))
        return lines->editor().hitBox(rule);
    if (auto *areas = qobject_cast<AreaRulePage *>(p))
        return areas->editor().hitBox(rule);
    return {};
}

// A shape of the chosen rule with its first point at the origin: a line
// dragged, or four corners pressed.
void placeShape(AnalyticsRulePage *p, QPoint origin)
{
    QWidget *w = p->previewWidget();
    if (qobject_cast<LineCrossing *>(p)) {
        dragFigure(w, origin, origin + QPoint(120, 70));
        return;
    }
    for (QPoint corner : {QPoint(0, 0), QPoint(110, 0), QPoint(110, 90), QPoint(0, 90)})
        clickFigure(w, origin + corner);
}

// Figures of the overlay tests: translucent cells and a one-pixel outline.
struct Figures
{
    QList<QRect> cells;
    QRect outline;
};

void drawFigures(QPainter &p, const Figures &f)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0x3CFF0000));
    p.drawRects(f.cells);
    if (!f.outline.isNull()) {
        p.setPen(QPen(QColor::fromRgba(0xFF0000FF), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(f.outline);
    }
}

// A picture with a colour of its own at every pixel, so that a blend
// shows everywhere.
QImage groundPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x * 7 + y * 3) & 0xff);
    }
    return image;
}

} // namespace

Q_DECLARE_METATYPE(Figures)

class TestPreviewFigures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void rulesPaintedAsDrawnAndFollowEdits_data();
    void rulesPaintedAsDrawnAndFollowEdits();
    void liveLabelsPaintedAsDrawnAndFollowEdits();
    void overlayBlendsWhatItHolds_data();
    void overlayBlendsWhatItHolds();

private:
    DevsimFixture m_devsim;
    std::unique_ptr<LUDevice> m_device;
};

void TestPreviewFigures::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("nvr", "nvr", {{"channels", 4}, {"infoBytes", QJsonObject{{"416", 8}}}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_device = loggedIn(m_devsim, QStringLiteral("nvr"));
    QVERIFY(m_device);
    QTRY_VERIFY_WITH_TIMEOUT(m_device->channelConnectState(0) == LUDevice::ChannelConnected, 10000);
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestPreviewFigures::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    m_device.reset();
    DevCleanup();
}

void TestPreviewFigures::cleanup()
{
    testsupport::closeToasts();
}

void TestPreviewFigures::rulesPaintedAsDrawnAndFollowEdits_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("perimeter intrusion") << IntrusionPageIndex;
    QTest::newRow("stationary object") << StationaryPageIndex;
    QTest::newRow("line crossing") << LinePageIndex;
}

void TestPreviewFigures::rulesPaintedAsDrawnAndFollowEdits()
{
    QFETCH(int, page);
    RemoteConfigDialogBase dialog(m_device.get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QVERIFY(window->buttonAvailable(page));
    window->pageButton(page)->click();
    auto *p = qobject_cast<AnalyticsRulePage *>(window->page(page));
    QVERIFY(p);
    QTRY_VERIFY(p->isEnabled());
    QVERIFY(p->preview().running());
    auto *function = p->findChild<GroupBox *>("function");
    QVERIFY(function);
    function->setChecked(true);

    // Two shapes, the second one both ways.
    placeShape(p, {40, 40});
    auto *rule = p->findChild<QComboBox *>("ruleNumber");
    QVERIFY(rule);
    rule->setCurrentIndex(1);
    placeShape(p, {200, 150});
    p->findChild<QComboBox *>("direction")->setCurrentIndex(2);
    // Drawn once here; the hit boxes it leaves change nothing painted.
    QImage before = rulesPainted(p);
    QCOMPARE(differingPixels(before, rulesDrawnDirectly(p), 1), 0);
    QVERIFY(differingPixels(before, testPicture(before.size()), 0) > 100);
    const int drawn = p->overlay().drawn();
    QCOMPARE(differingPixels(rulesPainted(p), before, 0), 0);
    QCOMPARE(p->overlay().drawn(), drawn);

    // Pictures of the moving video bring the overlay, not a new drawing.
    QWidget *preview = p->previewWidget();
    const quint64 frames = paintedFrames(preview);
    QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(preview) >= frames + 5, 15000);
    QCOMPARE(p->overlay().drawn(), drawn);

    // Every edit shows at once: a selection by the label box, a move of
    // an end of the selected shape, Delete, Clear.
    const auto edited = [&](const char *what) {
        const QImage now = rulesPainted(p);
        QVERIFY2(differingPixels(now, rulesDrawnDirectly(p), 1) == 0, what);
        QVERIFY2(differingPixels(now, before, 0) > 0, what);
        before = now;
    };
    rule->setCurrentIndex(0);
    const QRect box = labelBox(p, 0);
    QVERIFY(box.isValid());
    clickFigure(preview, box.center());
    edited("selected");
    // The line's second end, the area's third corner.
    const QPoint end = qobject_cast<LineCrossing *>(p) ? QPoint(160, 110) : QPoint(150, 130);
    dragFigure(preview, end, end + QPoint(20, 25));
    edited("moved");
    p->findChild<QPushButton *>("delete")->click();
    edited("deleted");
    p->findChild<QPushButton *>("clear")->click();
    edited("cleared");
    QCOMPARE(differingPixels(before, testPicture(before.size()), 0), 0);
}

void TestPreviewFigures::liveLabelsPaintedAsDrawnAndFollowEdits()
{
    RemoteConfigDialogBase dialog(m_device.get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    window->pageButton(LivePageIndex)->click();
    auto *p = qobject_cast<NewNVRLivePage *>(window->page(LivePageIndex));
    QVERIFY(p);
    QVERIFY(p->preview().running());
    NewNVRLiveVideoWidget *w = p->previewWidget();
    QWidget *video = w->videoArea();
    const auto painted = [&] {
        QImage image = testPicture(video->size());
        QPainter painter(&image);
        w->drawLabels(&painter);
        return image;
    };
    // The labels as they paint themselves without a preview, the top one
    // last.
    const auto direct = [&] {
        QImage image = testPicture(video->size());
        w->setPreview(nullptr);
        {
            QPainter painter(&image);
            for (QObject *child : w->children()) {
                auto *label = qobject_cast<QLabel *>(child);
                if (label && label->isVisible())
                    painter.drawPixmap(label->pos() - video->pos(), label->grab());
            }
        }
        w->setPreview(&p->preview());
        return image;
    };
    w->setTimePos({200, 200});
    w->setNamePos({20, 30});
    QImage before = painted();
    QCOMPARE(differingPixels(before, direct(), 0), 0);
    before = painted();
    const int drawn = w->overlay().drawn();
    QCOMPARE(differingPixels(painted(), before, 0), 0);
    QCOMPARE(w->overlay().drawn(), drawn);

    // Over the moving video the labels are drawn again only when the
    // clock's text changes, once a second.
    QElapsedTimer elapsed;
    elapsed.start();
    const quint64 frames = paintedFrames(video);
    QTRY_VERIFY_WITH_TIMEOUT(paintedFrames(video) >= frames + 20, 15000);
    QVERIFY2(w->overlay().drawn() - drawn <= elapsed.elapsed() / 1000 + 2,
             qPrintable(QString::number(w->overlay().drawn() - drawn)));

    // A dragged label, a new clock text and a new name show at once.
    const auto edited = [&](const char *what) {
        const QImage now = painted();
        QVERIFY2(differingPixels(now, direct(), 0) == 0, what);
        QVERIFY2(differingPixels(now, before, 0) > 0, what);
        before = painted();
    };
    before = painted();
    QLabel *name = w->nameLabel();
    mouseOnFigure(name, QEvent::MouseButtonPress, {5, 5});
    mouseOnFigure(name, QEvent::MouseMove, {45, 65});
    mouseOnFigure(name, QEvent::MouseButtonRelease, {45, 65});
    QCOMPARE(w->namePos(), QPoint(60, 90));
    edited("dragged");
    const QString clock = w->timeLabel()->text();
    for (int format = 0; format < 3 && w->timeLabel()->text() == clock; ++format)
        w->setDateFormat(format);
    edited("clock");
    w->setChannelName(QStringLiteral("Gate"));
    edited("name");
}

void TestPreviewFigures::overlayBlendsWhatItHolds_data()
{
    // The overlay is drawn with the first figures, then the part where
    // they differ from the second is drawn again; its picture must be the
    // whole second overlay blended over the picture at once.
    QTest::addColumn<Figures>("first");
    QTest::addColumn<Figures>("second");
    const QRect corner(368, 293, 7, 7); // the right and bottom tiles are cut
    QTest::newRow("a cell where nothing was") << Figures{} << Figures{{QRect(200, 150, 8, 8)}, {}};
    QTest::newRow("a cell taken away")
        << Figures{{QRect(10, 10, 8, 8), QRect(300, 200, 8, 8)}, {}}
        << Figures{{QRect(10, 10, 8, 8)}, {}};
    QTest::newRow("cells in the cut corner")
        << Figures{{QRect(0, 0, 375, 8)}, {}} << Figures{{QRect(0, 0, 375, 8), corner}, {}};
    QTest::newRow("an outline grows")
        << Figures{{}, QRect(40, 40, 60, 50)} << Figures{{}, QRect(40, 40, 200, 180)};
    QTest::newRow("a cell moves within its tile")
        << Figures{{QRect(100, 100, 8, 8)}, {}} << Figures{{QRect(102, 102, 8, 8)}, {}};
    QTest::newRow("everything, then one cell")
        << Figures{{QRect(0, 0, 375, 300)}, {}} << Figures{{QRect(100, 100, 8, 8)}, {}};
}

void TestPreviewFigures::overlayBlendsWhatItHolds()
{
    QFETCH(Figures, first);
    QFETCH(Figures, second);
    const QSize size(375, 300);
    const QImage ground = groundPicture(size);

    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        QPainter p(&whole);
        drawFigures(p, second);
    }
    QImage expected = ground;
    {
        QPainter p(&expected);
        p.drawImage(0, 0, whole);
    }

    PreviewOverlay overlay;
    QImage picture = ground;
    {
        QPainter p(&picture);
        overlay.paint(p, size, "first", [&](QPainter &q) { drawFigures(q, first); });
    }
    QRegion changed;
    for (const QRect &r : first.cells)
        changed += r;
    for (const QRect &r : second.cells)
        changed += r;
    for (const QRect &r : {first.outline, second.outline})
        if (!r.isNull())
            changed += r.adjusted(-1, -1, 1, 1);
    overlay.redraw(size, changed, "second", [&](QPainter &q) { drawFigures(q, second); });
    picture = ground;
    {
        QPainter p(&picture);
        overlay.paint(p, size, "second", [](QPainter &) { QFAIL("drawn whole again"); });
    }
    QCOMPARE(overlay.drawn(), 1);
    QVERIFY(picture == expected);

    // The parts blended hold every drawn pixel, and no more than the tiles
    // of 16 x 16 pixels around them.
    QRegion blended;
    for (const QRect &part : overlay.blendedParts())
        blended += part;
    QRegion tiles;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (qAlpha(whole.pixel(x, y)) != 0)
                tiles += QRect(x / 16 * 16, y / 16 * 16, 16, 16) & QRect(QPoint(0, 0), size);
        }
    }
    QCOMPARE(blended, tiles);
}

OCELLUS_TEST_MAIN(TestPreviewFigures)
#include "tst_previewfigures.moc"
