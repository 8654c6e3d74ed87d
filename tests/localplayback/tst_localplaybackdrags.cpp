// Drags on the local playback page with a private X server: swapping two
// windows, a channel from the tree onto a window, and drags the page must
// refuse.

#include "localplayfixture.h"

#include "core/languagetable.h"
#include "data/lugroupchannel.h"
#include "localplayback/widget_local_playback.h"
#include "localplayback/widget_local_playback_videos.h"
#include "localplayback/widget_localplayback_timectrl.h"
#include "localrecord/filesearch.h"
#include "localrecord/lutreemodel.h"
#include "mediaui/lutreeview.h"
#include "mediaui/mimedata.h"
#include "support/testhome.h"
#include "support/xvfb/xvfbdisplay.h"
#include "widgets/lucalendar.h"

#include <QCheckBox>
#include <QDrag>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

constexpr qint64 Device = 4;
const QDate Day(2024, 3, 10);
const QDateTime Ten(Day, QTime(10, 0), Qt::UTC);

QPoint centreIn(QWidget *target, QWidget *relativeTo)
{
    return target->mapTo(relativeTo, target->rect().center());
}

// Moves over the point of target and lets go there, from inside the loop
// of the drag about to start.
void releaseOnceDragging(QWidget *target, const QPoint &at)
{
    QTimer::singleShot(0, target, [target, at] {
        QTest::mouseMove(target, at - QPoint(3, 3));
        QTest::qWait(60);
        QTest::mouseMove(target, at);
        QTest::qWait(60);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    });
}

// Runs a drag of source, pressed at pressOn, to the point of target: the
// moves and the release happen inside the drag's own loop.
void dragTo(QWidget *pressOn, QObject *source, QMimeData *data, QWidget *target, const QPoint &at)
{
    releaseOnceDragging(target, at);
    QTest::mousePress(pressOn, Qt::LeftButton, {}, pressOn->rect().center());
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

// Presses on the tree's row of the channel, moves far enough for the tree
// to start its own drag, and lets go over the point of target.
void dragChannelRow(LuTreeView *tree, qint64 channelId, QWidget *target, const QPoint &at)
{
    LUTreeModel *model = LUTreeModel::instance();
    const QModelIndex index = model->channelIndex(model->channelById(channelId));
    QVERIFY(index.isValid());
    tree->expandAll();
    tree->scrollTo(index);
    const QPoint start = tree->visualRect(index).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
    releaseOnceDragging(target, at);
    QTest::mouseMove(tree->viewport(), start + QPoint(0, 3 * QApplication::startDragDistance()));
    QTest::qWait(100);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, start);
}

} // namespace

class TstLocalPlaybackDrags : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(qint64 channel) const
    {
        return m_dir.filePath(QStringLiteral("cam_CH%1_1_%2_%3_20240310100000.rf")
                                  .arg(channel)
                                  .arg(Device)
                                  .arg(channel));
    }

    void showPage(widget_local_playback &page)
    {
        page.move(0, 0);
        page.resize(1200, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.calendar()->setSelectedDate(Day);
        page.switchVideoLayout(7);
        QTest::qWait(50);
    }

private slots:
    void initTestCase()
    {
        LocalPlayFixture::setUp(this);
        for (qint64 channel : {1, 2, 3})
            QVERIFY(LocalPlayFixture::addRecord(Device, channel, path(channel), Ten, 6));
        LUTreeModel::instance()->reload();
    }

    void cleanup() { LocalPlayFixture::takeToasts(); }

    // Dragging window 0 onto window 1 swaps them, and their time line rows.
    void swapByDrag()
    {
        widget_local_playback page;
        showPage(page);
        LocalPlayFixture::choose({1, 2});
        page.searchRecFilesByDay();
        Widget_local_Playback_Video *first = page.windows()[0];
        Widget_local_Playback_Video *second = page.windows()[1];
        QTimer::singleShot(0, second, [second] {
            const QPoint at = second->rect().center();
            QTest::mouseMove(second, at - QPoint(3, 3));
            QTest::qWait(60);
            QTest::mouseMove(second, at);
            QTest::qWait(60);
            QTest::mouseRelease(second, Qt::LeftButton, {}, at);
        });
        const QPoint start = first->rect().center();
        QTest::mousePress(first, Qt::LeftButton, {}, start);
        // The window starts the drag itself once the mouse moved far enough.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 0)),
                         first->mapToGlobal(QPointF(start + QPoint(30, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(first, &move);
        QCOMPARE(page.windows()[0], second);
        QCOMPARE(page.windows()[1], first);
        QCOMPARE(page.timeline()->bars()->positionOfWindow(0), 1);
    }

    // A channel row dragged out of the tree onto window 5 plays its files
    // there.
    void channelFromTreeOntoWindow()
    {
        widget_local_playback page;
        showPage(page);
        Widget_local_Playback_Video *target = page.windows()[5];
        QVERIFY(target->isVisible());
        dragChannelRow(page.tree(), 3, &page, centreIn(target, &page));
        QVERIFY(target->channel());
        QCOMPARE(target->channel()->ID, 3);
        QVERIFY(target->playHandle());
        QCOMPARE(page.timeline()->rowFileCount(5), 1);
        page.stop();
    }

    // During synchronous playback a dropped channel is refused with a toast.
    void dropDuringSynchronousPlayback()
    {
        widget_local_playback page;
        showPage(page);
        LocalPlayFixture::choose({1});
        page.searchRecFilesByDay();
        page.syncBox()->setChecked(true);
        page.play();
        QVERIFY(page.syncMaster());
        dragTo(page.tree()->viewport(), page.tree(),
               LuTreeView::channelMimeData(2), &page,
               centreIn(page.windows()[5], &page));
        QCOMPARE(LocalPlayFixture::takeToasts(), QStringList{languageText(1391)});
        QVERIFY(!page.windows()[5]->channel());
        page.stop();
    }

    // The same payloads from a widget that is not the tree, from the tree
    // of another page, or from a window of another page, change nothing.
    void foreignDragsAreRefused()
    {
        widget_local_playback page;
        showPage(page);
        QLabel other(QStringLiteral("other"));
        other.setGeometry(1300, 0, 100, 50);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        dragTo(&other, &other, LuTreeView::channelMimeData(3), &page,
               centreIn(page.windows()[5], &page));
        QVERIFY(!page.windows()[5]->channel());

        widget_local_playback second;
        showPage(second);
        second.move(1250, 0);
        page.raise();
        page.activateWindow();
        QTest::qWait(50);
        dragChannelRow(second.tree(), 3, &page, centreIn(page.windows()[5], &page));
        QVERIFY(!page.windows()[5]->channel());

        Widget_local_Playback_Video *mine = page.windows()[6];
        auto *data = new MimeData<qint32>;
        data->setValue(Widget_local_Playback_Video::SwapFormat, 0);
        QSignalSpy swaps(mine, &Widget_local_Playback_Video::switchVideoFrame);
        page.raise();
        page.activateWindow();
        QTest::qWait(50);
        dragTo(second.windows()[0], second.windows()[0], data, &page, centreIn(mine, &page));
        QCOMPARE(swaps.size(), 0);
    }
};

OCELLUS_XVFB_TEST_MAIN(TstLocalPlaybackDrags)
#include "tst_localplaybackdrags.moc"
