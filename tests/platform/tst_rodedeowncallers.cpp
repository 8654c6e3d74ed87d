// The player as the live view drives it: stopped or destroyed from inside
// its own draw callback (or a slot that callback reaches), and a record file
// switch whose old file could not be finished.

#include "player/playerutil.h"
#include "rodede/rodedevideosurface.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace playertest;

namespace {

// Ends the player from its draw callback, once, the way the row asks.
class Ender : public QObject
{
    Q_OBJECT
public:
    RODedePort port = 0;
    bool destroy = false;
    bool throughSlot = false;
    std::atomic<bool> armed{false};
    std::atomic<int> calls{0};
    int result = -1;

    static void draw(QPainter *, int32_t, int32_t, void *user, int32_t, int32_t)
    {
        auto *self = static_cast<Ender *>(user);
        ++self->calls;
        if (!self->armed.exchange(false))
            return;
        if (self->throughSlot)
            emit self->endRequest();
        else
            self->end();
    }

signals:
    void endRequest();

public slots:
    void end() { result = destroy ? RODedeDestroyPlayInstance(port) : RODedeStopPlay(port); }
};

} // namespace

class TestRodedeOwnCallers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK); }
    void cleanupTestCase() { RODedeDeinitPlayLib(); }

    void endedFromItsDrawCallback_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<bool>("throughSlot");
        QTest::newRow("stop in the callback") << false << false;
        QTest::newRow("destroy in the callback") << true << false;
        QTest::newRow("stop in a slot the paint reaches") << false << true;
        QTest::newRow("destroy in a slot the paint reaches") << true << true;
    }

    void endedFromItsDrawCallback()
    {
        QFETCH(bool, destroy);
        QFETCH(bool, throughSlot);
        RODedeVideoSurface window;
        window.resize(176, 144);
        window.show();
        Ender ender;
        ender.destroy = destroy;
        ender.throughSlot = throughSlot;
        connect(&ender, &Ender::endRequest, &ender, &Ender::end, Qt::DirectConnection);
        ender.port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QCOMPARE(RODedeSetPlayWnd(ender.port, &window), RODEDE_OK);
        QCOMPARE(RODedeStartPlay(ender.port), RODEDE_OK);
        QCOMPARE(RODedeRegisterDrawFun_s(ender.port, &Ender::draw, &ender, &window), RODEDE_OK);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        QVERIFY(feed(ender.port, stream, 5));
        QTRY_VERIFY(ender.calls > 0);

        // Waiting for the running callback here would wait for itself.
        ender.armed = true;
        window.repaint();
        QCOMPARE(ender.result, RODEDE_OK);

        // The surface lets go once the paint is over, and draws no more.
        QTRY_VERIFY(!window.boundState());
        const int calls = ender.calls;
        window.repaint();
        QCOMPARE(ender.calls.load(), calls);
        if (!destroy)
            QCOMPARE(RODedeDestroyPlayInstance(ender.port), RODEDE_OK);
    }

    void switchReportsAnOldFileItCouldNotFinish()
    {
        QTemporaryDir dir;
        const QByteArray next = dir.filePath("next.264").toUtf8();
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         baseTimeUs());
        // Every write to this device fails, so the old file cannot be
        // finished.
        QCOMPARE(RODedeStartlocalrecord(port, "/dev/full", RODEDE_CONTAINER_264, 0), RODEDE_OK);
        QVERIFY(feed(port, stream, 30));
        QVERIFY(drained(port));
        QVERIFY(RODedeSwitchRecordFile(port, next.constData(), RODEDE_CONTAINER_264, 0)
                != RODEDE_OK);
        // ... while the new file records.
        QVERIFY(feed(port, stream, 30));
        QVERIFY(drained(port));
        int64_t first = 0, last = 0;
        QCOMPARE(RODedeStoplocalrecord(port, &first, &last), RODEDE_OK);
        QVERIFY(first > 0 && last > first);
        QVERIFY(QFile(QString::fromUtf8(next)).size() > 0);
        RODedeDestroyPlayInstance(port);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestRodedeOwnCallers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rodedeowncallers.moc"
