// A request to end reaches the client in any state: the window closes (its
// close handler runs once) and every event loop ends, the nested one of a
// lock dialog or a modal question included.

#include "app/terminationwatcher.h"

#include "support/testhome.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QTest>

#include <csignal>
#include <functional>

namespace {

class CountingWindow : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        QWidget::closeEvent(event);
    }
};

} // namespace

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The request leaves the thread's loops told to end until the
        // application's own exec starts again, as the next run would.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    void signalEndsNestedLoops_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("depth");
        QTest::newRow("SIGTERM, main loop only") << int(SIGTERM) << 0;
        QTest::newRow("SIGTERM, a modal loop open") << int(SIGTERM) << 1;
        QTest::newRow("SIGTERM, a question over a modal loop") << int(SIGTERM) << 2;
        QTest::newRow("SIGINT, a modal loop open") << int(SIGINT) << 1;
    }

    void signalEndsNestedLoops()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, depth);
        CountingWindow window;
        window.show();
        TerminationWatcher watcher;
        connect(&watcher, &TerminationWatcher::terminationRequested, &window,
                [&window] { closeAndEndEventLoops(&window); });

        int nestedEnded = 0;
        bool laterLoopReturned = false;
        // Each level opens the next inside its own loop, as a dialog opened
        // from a dialog does; the innermost raises the signal.
        std::function<void(int)> open = [&](int level) {
            if (level == depth) {
                ::raise(signalNumber);
                return;
            }
            QEventLoop nested;
            QTimer::singleShot(0, &nested, [&open, level] { open(level + 1); });
            nested.exec();
            ++nestedEnded;
            // A loop that starts after the request returns at once.
            if (level == 0) {
                QEventLoop later;
                later.exec();
                laterLoopReturned = true;
            }
        };
        QEventLoop main;
        // Only a safeguard against a hang: the request ends the loop first.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &main, [&main] { main.exit(-1); });
        guard.start(60000);
        QTimer::singleShot(0, &main, [&open] { open(0); });
        QCOMPARE(main.exec(), 0);
        QCOMPARE(nestedEnded, depth);
        QCOMPARE(laterLoopReturned, depth > 0);
        QCOMPARE(window.closes, 1);
        QVERIFY(!window.isVisible());
    }
};

OCELLUS_TEST_MAIN(TestTermination)
#include "tst_termination.moc"
