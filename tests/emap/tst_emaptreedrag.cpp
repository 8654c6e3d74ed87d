// The map page's tree on a real X server: a channel dragged far enough
// carries its ID to whatever takes "DragChannel_emap"; groups, group
// devices and short moves start nothing.
#include "support/groupsfixture.h"
#include "support/testhome.h"
#include "support/xvfb/xvfbdisplay.h"

#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "emap/luemaptreeview.h"
#include "emap/widget_emap.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace GroupsFixture;

namespace {
// Takes the map tree's payload and keeps the IDs dropped on it.
class DropTarget : public QWidget
{
public:
    DropTarget() { setAcceptDrops(true); }
    QList<qint64> dropped;
    QObject *source = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(LUEmapTreeView::MimeType))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        qint64 id = 0;
        if (LUEmapTreeView::channelIdOf(event->mimeData(), &id))
            dropped << id;
        source = event->source();
        event->acceptProposedAction();
    }
};
} // namespace

class TestEmapTreeDrag : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_host;
    widget_Emap *m_page = nullptr;
    DropTarget *m_target = nullptr;
    qint64 m_channel = 0;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void drag_data();
    void drag();
    void payloadIsReadWithinItsLength();
};

void TestEmapTreeDrag::initTestCase()
{
    setUp();
    reset();
    exec(QStringLiteral("DELETE FROM TEmap"));
    const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 1, 1);
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    const qint64 node = addGroupDevice(group, device, QStringLiteral("D"), 0);
    m_channel = addChannel(node, QStringLiteral("C1"), 0, 0);
    login(0);
    startModels();
    m_host = std::make_unique<QWidget>();
    m_host->resize(1000, 600);
    auto *layout = new QHBoxLayout(m_host.get());
    m_page = new widget_Emap(m_host.get());
    m_target = new DropTarget;
    m_target->setMinimumSize(200, 200);
    layout->addWidget(m_page);
    layout->addWidget(m_target);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    m_page->treeView()->setAnimated(false);
    m_page->treeView()->expandAll();
}

void TestEmapTreeDrag::cleanupTestCase()
{
    m_host.reset();
    stopModels();
}

void TestEmapTreeDrag::drag_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("distance"); // in drag start distances
    QTest::addColumn<bool>("dropped");
    QTest::newRow("channel") << QStringList{"G", "D", "C1"} << 3 << true;
    QTest::newRow("group device") << QStringList{"G", "D"} << 3 << false;
    QTest::newRow("group") << QStringList{"G"} << 3 << false;
    QTest::newRow("channel, short move") << QStringList{"G", "D", "C1"} << 0 << false;
}

void TestEmapTreeDrag::drag()
{
    QFETCH(QStringList, path);
    QFETCH(int, distance);
    QFETCH(bool, dropped);
    m_target->dropped.clear();
    LUEmapTreeView *tree = m_page->treeView();
    const QModelIndex index = indexOf(path);
    QVERIFY(index.isValid());
    tree->scrollTo(index);
    const QPoint start = tree->visualRect(index).center();
    const QPoint move = distance ? QPoint(0, distance * QApplication::startDragDistance())
                                 : QPoint(QApplication::startDragDistance() - 1, 0);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
    QPointer<DropTarget> target = m_target;
    // Runs inside the drag's own loop when a drag starts.
    QTimer::singleShot(0, m_target, [target] {
        QTest::mouseMove(target, target->rect().center());
        QTimer::singleShot(0, target, [target] {
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
        });
    });
    QTest::mouseMove(tree->viewport(), start + move);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, start + move);
    if (dropped) {
        QTRY_COMPARE(m_target->dropped, QList<qint64>{m_channel});
        QCOMPARE(m_target->source, tree);
    } else {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(m_target->dropped.isEmpty());
    }
}

void TestEmapTreeDrag::payloadIsReadWithinItsLength()
{
    std::unique_ptr<QMimeData> data(LUEmapTreeView::channelMimeData(0x123456789ALL));
    qint64 id = 0;
    QVERIFY(LUEmapTreeView::channelIdOf(data.get(), &id));
    QCOMPARE(id, 0x123456789ALL);
    for (const QByteArray &bytes : {QByteArray(), QByteArray(4, 'x'), QByteArray(12, 'x')}) {
        QMimeData broken;
        broken.setData(LUEmapTreeView::MimeType, bytes);
        QVERIFY(!LUEmapTreeView::channelIdOf(&broken, &id));
    }
    QMimeData other;
    QVERIFY(!LUEmapTreeView::channelIdOf(&other, &id));
}

OCELLUS_XVFB_TEST_MAIN(TestEmapTreeDrag)
#include "tst_emaptreedrag.moc"
