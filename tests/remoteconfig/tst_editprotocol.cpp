// The edit protocol: which user edits of which page control reach the page
// (the ready state, the hover and focus conditions, how far up the page
// sits, a control in the window itself), the page's relay to the window,
// the combo box under the wheel and the byte limit of a line edit.
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfigfixture.h"

#include "support/testhome.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QTest>

#include <memory>

using namespace RemoteConfig;
using RemoteConfigTest::TestPage;

namespace {

// Counts the events of one type a widget receives.
class EventCount : public QObject
{
public:
    // The filter sees an event before the target handles it, and a posted event only once it is
    // delivered. Tests that count posted events therefore flush the queue or wait before they
    // compare.
    EventCount(QObject *target, QEvent::Type type) : m_type(type) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        // False lets the event go on to the widget, so counting changes nothing in the path under
        // test.
        return false;
    }

private:
    QEvent::Type m_type;
};

// The test data carries these as int, and reports() casts them back with Kind(kind).
enum Kind { Combo, Check, Group, Date, Time, Push, Slider, Line };

// The parent alone decides where the control sits below the page. The nullptr at the end is
// reached only by a value outside the enum.
QWidget *makeControl(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Combo: {
        auto *c = new ComboBox(parent);
        c->addItems({QStringLiteral("a"), QStringLiteral("b")});
        return c;
    }
    case Check:
        return new CheckBox(parent);
    case Group:
        return new GroupBox(parent);
    case Date:
        return new DateEdit(parent);
    case Time:
        return new TimeEdit(parent);
    case Push:
        return new PushButton(parent);
    case Slider:
        return new SliderBar(parent);
    case Line:
        // A limit of 16 leaves room for the one letter edit() types, so the byte limit plays no
        // part in reports().
        return new LineEdit(parent, 16);
    }
    return nullptr;
}

// The user's edit; the hover or focus the control needs comes first when
// condition is set.
void edit(Kind kind, QWidget *control, bool condition)
{
    switch (kind) {
    case Combo:
        // activated() is the signal of a user's choice. Emitting it reports an edit even though
        // the current index does not change, which setCurrentIndex() could not show.
        emit static_cast<ComboBox *>(control)->activated(0);
        break;
    case Check: {
        if (condition) {
            // No widget is shown in reports(), so no real pointer can enter the box. The event is
            // sent by hand, before the click that depends on it.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(control, &enter);
        }
        static_cast<CheckBox *>(control)->click();
        break;
    }
    case Group:
        emit static_cast<GroupBox *>(control)->clicked(true);
        break;
    case Date: {
        auto *d = static_cast<DateEdit *>(control);
        // The date has to move: a date edit signals only a changed value, so setting the same day
        // again would report nothing.
        d->setDate(d->date().addDays(1));
        break;
    }
    case Time: {
        if (condition) {
            // Focus is played by an event as well, since a control in a window that is not shown
            // gets none from setFocus(). It must come before the time changes.
            QFocusEvent in(QEvent::FocusIn);
            QCoreApplication::sendEvent(control, &in);
        }
        auto *t = static_cast<TimeEdit *>(control);
        t->setTime(t->time().addSecs(60));
        break;
    }
    case Push:
        static_cast<PushButton *>(control)->click();
        break;
    case Slider: {
        auto *s = static_cast<SliderBar *>(control);
        // One step up from the current value, because a slider set to the value it already has
        // emits nothing.
        s->setValue(s->value() + 1);
        break;
    }
    case Line:
        QTest::keyClick(control, Qt::Key_A);
        break;
    }
}

} // namespace

// Each test function that edits or reads state sets up its own PageEditState and makes it active
// through a Scope, so neither readiness nor modified marks carry over from one test or data row to
// the next.
class TestEditProtocol : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reports_data();
    void reports();
    void pageRelaysToTheWindow();
    void stateBelongsToTheWindow();
    void comboIgnoresTheWheel();
    void lineEditLimit_data();
    void lineEditLimit();
};

void TestEditProtocol::initTestCase()
{
    RemoteConfigTest::initClient();
}

void TestEditProtocol::reports_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("condition"); // hover or focus
    QTest::addColumn<int>("nesting");    // the page is the control's n-th ancestor
    QTest::addColumn<QString>("between"); // "window": the window sits between
    QTest::addColumn<int>("posted");

    const struct
    {
        Kind kind;
        const char *name;
    } kinds[] = {{Combo, "combo"}, {Check, "check"}, {Group, "group"}, {Date, "date"},
                 {Time, "time"},   {Push, "push"},   {Slider, "slider"}, {Line, "line"}};
    for (const auto &k : kinds) {
        // Returns a pointer because a plain auto return would copy the row object, which cannot be
        // copied. The caller dereferences it and streams the columns into the row itself.
        auto row = [&](const char *what) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(
                QLatin1String(k.name), QLatin1String(what))));
        };
        *row("ready, parent is the page") << int(k.kind) << true << true << 1 << "" << 1;
        *row("not ready: nothing") << int(k.kind) << false << true << 1 << "" << 0;
        *row("nested 9") << int(k.kind) << true << true << 9 << "" << 1;
        *row("nested 10") << int(k.kind) << true << true << 10 << "" << 1;
        *row("nested 11: too far") << int(k.kind) << true << true << 11 << "" << 0;
        *row("parent is the window") << int(k.kind) << true << true << 0 << "window" << 0;
        *row("window below the page") << int(k.kind) << true << true << 3 << "window" << 0;
        // Only the check box and the time edit need hover or focus. The other six kinds report
        // without it, so their row expects 1 where these two expect 0.
        const bool conditional = k.kind == Check || k.kind == Time;
        *row("without hover or focus") << int(k.kind) << true << false << 1 << ""
                                       << (conditional ? 0 : 1);
    }
}

void TestEditProtocol::reports()
{
    QFETCH(int, kind);
    QFETCH(bool, ready);
    QFETCH(bool, condition);
    QFETCH(int, nesting);
    QFETCH(QString, between);
    QFETCH(int, posted);

    // The state is declared before the scope and the scope before the widgets. Destruction runs
    // the other way, so the controls are gone before the scope ends, and the scope before its
    // state.
    PageEditState state;
    PageEditState::Scope scope(&state);
    auto top = std::make_unique<QWidget>();
    QWidget *page = new QWidget(top.get());
    // Page and window are plain widgets here; only their object names tell them apart. The rows
    // with "window" differ from the others by such a name alone.
    page->setObjectName(QStringLiteral("pageWidget"));
    QWidget *parent = page;
    if (between == QLatin1String("window") && nesting == 0) {
        // A control in the window itself, with the window inside a page.
        parent = new QWidget(page);
        parent->setObjectName(QStringLiteral("remotesetWidget"));
    }
    // Nesting counts the steps from the control up to the page. With 1 the loop adds nothing and
    // the page is the parent; with 3 it adds two widgets, and the first of them, right below the
    // page, takes the window's name.
    for (int level = 1; level < nesting; ++level) {
        parent = new QWidget(parent);
        if (between == QLatin1String("window") && level == 1)
            parent->setObjectName(QStringLiteral("remotesetWidget"));
    }
    QWidget *control = makeControl(Kind(kind), parent);
    EventCount count(page, ParamChangedEventType);
    // Set only after the control is built: a fresh state is not ready, so whatever the control
    // signals while it is filled is not taken for an edit.
    state.paramPageReady = ready;
    edit(Kind(kind), control, condition);
    // Delivers the queued reports at once, so a row expecting 0 is settled here and needs no
    // waiting time.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(count.count, posted);
}

void TestEditProtocol::pageRelaysToTheWindow()
{
    PageEditState state;
    PageEditState::Scope scope(&state);
    QWidget window;
    window.setObjectName(QStringLiteral("remotesetWidget"));
    // The frame puts one widget between page and window, so the relay has to find the window
    // further up than the direct parent.
    QWidget *frame = new QWidget(&window);
    auto *page = new TestPage(frame);
    page->setObjectName(QStringLiteral("pageWidget"));
    page->setPageIndex(17);
    EventCount toWindow(&window, PageModifiedEventType);
    state.paramPageReady = true;
    emit page->combo->activated(1);
    // The edit takes two hops: the control reports to the page, and the page marks itself in the
    // state and tells the window. The event loop runs until the second has arrived.
    QTRY_COMPARE(toWindow.count, 1);
    QVERIFY(state.modified(17));
    QVERIFY(!state.modified(16));
    // Setting the index by program is no edit.
    page->combo->setCurrentIndex(2);
    // Without this flush a report wrongly posted by setCurrentIndex() would still sit in the queue
    // and the comparison would pass.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(toWindow.count, 1);
}

void TestEditProtocol::stateBelongsToTheWindow()
{
    PageEditState first;
    {
        PageEditState::Scope scope(&first);
        PageEditState::active().paramPageReady = true;
        PageEditState::active().setModified(3, true);
        PageEditState second;
        {
            // Scopes nest: the inner one hides the first state completely, and its end makes the
            // first active again with its mark for page 3 intact.
            PageEditState::Scope inner(&second);
            QVERIFY(!PageEditState::active().paramPageReady);
            QVERIFY(!PageEditState::active().anyModified());
        }
        QVERIFY(PageEditState::active().modified(3));
    }
    // No window: nothing is ready, whatever was written before.
    PageEditState::active().paramPageReady = true;
    // Outside any scope active() can still be written to, but the write does not stick. A control
    // without a window therefore finds nothing ready.
    QVERIFY(!PageEditState::active().paramPageReady);
}

void TestEditProtocol::comboIgnoresTheWheel()
{
    PageEditState state;
    PageEditState::Scope scope(&state);
    state.paramPageReady = true;
    QScrollArea area;
    auto *page = new TestPage;
    page->setObjectName(QStringLiteral("pageWidget"));
    // A page 2000 high in an area 200 high gives the scroll bar somewhere to go. If everything
    // fitted, the bar could not move and the check on it would prove nothing.
    page->setMinimumHeight(2000);
    area.setWidget(page);
    area.resize(300, 200);
    area.show();
    page->combo->setCurrentIndex(1);
    EventCount count(page, ParamChangedEventType);
    const int scrolled = area.verticalScrollBar()->value();
    // An angle of -120 is one notch towards the user. An ignored wheel event would travel up to
    // the scroll area, so the unchanged bar shows that it ends at the combo box.
    QWheelEvent wheel(QPointF(5, 5), page->combo->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(page->combo, &wheel);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(page->combo->currentIndex(), 1);
    QCOMPARE(area.verticalScrollBar()->value(), scrolled);
    QCOMPARE(count.count, 0);
}

void TestEditProtocol::lineEditLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("tip");

    QTest::newRow("ninth letter of eight") << 8 << "abcdefgh" << 8 << "i" << false << "abcdefgh"
                                           << true;
    // The limit counts UTF-8 bytes, not characters: 6 bytes are there and the euro sign takes 3,
    // which makes 9 of 8. The character is left out whole.
    QTest::newRow("three-byte character over the limit")
        << 8 << "abcdef" << 6 << QString(QChar(0x20AC)) << false << "abcdef" << true;
    // Two bytes on top of six make exactly 8, which is allowed, so no tip appears.
    QTest::newRow("two-byte character fits exactly")
        << 8 << "abcdef" << 6 << QString(QChar(0xE9)) << false << QString("abcdef") + QChar(0xE9)
        << false;
    QTest::newRow("paste at the end loses its tail") << 8 << "ab" << 2 << "cdefghijk" << true
                                                     << "abcdefgh" << true;
    // The paste first gives "ab123456XY", 10 bytes, with the cursor behind the 6. The two bytes
    // too many go from before the cursor, and XY behind it stays.
    QTest::newRow("paste in the middle loses what is before the cursor")
        << 8 << "abXY" << 2 << "123456" << true << "ab1234XY" << true;
    QTest::newRow("a long paste") << 8 << "" << 0 << QString(100000, QLatin1Char('x')) << true
                                  << "xxxxxxxx" << true;
}

void TestEditProtocol::lineEditLimit()
{
    QFETCH(int, limit);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, after);
    QFETCH(bool, tip);

    PageEditState state;
    PageEditState::Scope scope(&state);
    state.paramPageReady = true;
    QWidget page;
    page.setObjectName(QStringLiteral("pageWidget"));
    auto *edit = new LineEdit(&page, limit);
    edit->setText(before);
    // setText() leaves the cursor at the end, so the position is set after it. The paste in the
    // middle depends on this order.
    edit->setCursorPosition(cursor);
    page.show();
    QToolTip::hideText();
    EventCount count(&page, ParamChangedEventType);
    if (pasted) {
        QApplication::clipboard()->setText(typed);
        edit->paste();
    } else {
        // Typed: one key press carrying each character.
        for (const QChar c : typed) {
            // A line edit inserts the text of the key event, whatever the key code, so characters
            // without a key of their own can be typed too.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    QCOMPARE(edit->text(), after);
    QCOMPARE(QToolTip::isVisible(), tip);
    if (tip)
        QVERIFY(QToolTip::text().contains(QString::number(limit)));
    // Every row expects a report, also those whose text ends as it began. How many reports one
    // input causes is left open.
    QTRY_VERIFY(count.count >= 1);
}

OCELLUS_TEST_MAIN(TestEditProtocol)
#include "tst_editprotocol.moc"
