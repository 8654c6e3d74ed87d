#pragma once

#include "support/testhome.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <sys/types.h>

// An Xvfb server of its own for one test program, on a display number the
// server picks itself (-displayfd), so that test programs running side by
// side never meet. Stopped when the object goes.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // Starts the server with one screen of the size; false with error()
    // telling why.
    bool start(const QSize &screen);
    // Points Qt at the server: DISPLAY and the xcb platform. Call before
    // the application object exists.
    void useForQt() const;

    QString name() const { return m_name; }
    pid_t pid() const { return m_pid; }
    QString error() const { return m_error; }

private:
    pid_t m_pid = -1;
    QString m_name;
    QString m_error;
};

class QWidget;

// A drag as the operator makes it: pressed at `from` in the source, moved
// far enough to start a drag; the drag's own event loop moves over `to` in
// the target and lets go there. Returns once the drag has ended.
void dragAndDrop(QWidget *source, QPoint from, QWidget *target, QPoint to);

// The screen of the geometry tests: room for a 1280x1024 window beside
// its maximised size.
inline constexpr QSize XvfbTestScreen(1600, 1200);

// main() of a test program that needs real window positions and drags:
// a throw-away home, a private X server, then the application object on
// the xcb platform.
#define OCELLUS_XVFB_TEST_MAIN(TestClass)                                                          \
    OCELLUS_TEST_ENTRY(TestClass)                                                                  \
    {                                                                                              \
        TestHome testHome;                                                                         \
        XvfbDisplay display;                                                                       \
        if (!display.start(XvfbTestScreen)) {                                                      \
            fprintf(stderr, "Xvfb: %s\n", qPrintable(display.error()));                            \
            return 1;                                                                              \
        }                                                                                          \
        display.useForQt();                                                                        \
        QApplication app(argc, argv);                                                              \
        TestClass tc;                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
