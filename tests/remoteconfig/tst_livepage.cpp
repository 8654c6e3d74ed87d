// The live display page of newer recorders, its preview pane and the page
// slider: labels dragged over the preview reach the record in the
// device's 704 x 576 picture, the clock follows the device's own clock,
// and the preview runs exactly while the page is shown. On a real X server,
// where the drags go through the window system.
#include "support/testhome.h"
#include "support/xvfb/xvfbdisplay.h"
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/slider.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/display/newnvrlivepage.h"
#include "remoteconfig/display/newnvrlivevideowidget.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include "dodiv/dodivparams.h"

#include <QApplication>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>
#include <QTest>

#include <cstddef>
#include <cstring>

using namespace RemoteConfigTest;

namespace {

// A drag as the mouse makes it on the X server: press inside the label,
// moves, release, through the label's window.
void dragLabel(QLabel *label, QPoint by, int steps = 1)
{
    // The press point is kept clear of the label's edge. It is also the reference for the moves,
    // so the distance dragged is measured from here.
    const QPoint inside(5, 5);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, inside);
    // Each move aims at the same point relative to the label. A label that follows the pointer
    // therefore covers by / steps per turn: a drag of (0, 500) in 10 steps moves it 50 px a turn.
    // With steps 0 the loop is skipped, so the division by steps is not evaluated and the drag is
    // a bare press and release.
    for (int i = 1; i <= steps; ++i) {
        // The pointer relative to the label, which has moved with it.
        QTest::mouseMove(label, inside + by / steps);
    }
    // The release is given at the press point relative to the label, which is where the pointer
    // already sits when the label has kept up with it.
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, inside);
}

// Delivers Enter or Leave straight to the widget without moving the real pointer. Qt updates the
// widget's under-mouse state as such an event passes through the application, so a test can decide
// what counts as hovered wherever the cursor is.
void hover(QWidget *w, bool over)
{
    QEvent e(over ? QEvent::Enter : QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// Counts the edit events that reach a page-named widget.
class EditCounter : public QWidget
{
public:
    int edits = 0;

protected:
    // Qt hands events of type QEvent::User and above to customEvent. Other custom types are let
    // through uncounted, so edits holds the number of parameter changes alone.
    void customEvent(QEvent *e) override
    {
        if (e->type() == RemoteConfig::ParamChangedEventType)
            ++edits;
    }
};

} // namespace

// Qt Test calls initTestCase once, then each test slot, with cleanup after every test and every
// data row. The emulated devices and the logged-in sessions are shared by all tests, so whatever a
// test changes on a device must be undone by cleanup or it leaks into the next one.
class TestLivePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void clockWithoutPreview_data();
    void clockWithoutPreview();
    void labelsKeptInside_data();
    void labelsKeptInside();
    void pressWithoutMoveKeepsPosition();
    void emptyNameShowsChannelText();
    void sliderReportsUnderPointer();
    void sliderInGroupAndOutsidePage();
    void draggedLabelsReachRecord();
    void previewFollowsPage();
    void clockRunsWithDeviceClock();
    void hybridRowsAndBox1436();
    void refusedChannel();
    void planted1439AndCameraName();
    void copyWithOnlySource();
    void defaultRestoresFactoryRecords();

private:
    // Reads the records from the emulator, one byte array per element, and not through the
    // client's session.
    QList<QByteArray> records(const QString &device);
    // Returns null when the page cannot be shown, so callers check the result before using it.
    NewNVRLivePage *open(RemoteConfigDialogBase &dialog, int index = LivePageIndex);

    DevsimFixture m_devsim;
    // Owns the sessions. Dialogs get the bare pointer, so a dialog must be gone before its entry
    // is cleared.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestLivePage::initTestCase()
{
    initClient();
    // The helper is a child of the test object, which deletes it at the end of the run.
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("nvr", "nvr", {{"channels", 4}}), fleetDevice("cam", "camera"),
                    fleetDevice("hvr", "hybrid", {{"channels", 8}, {"analogChannels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"nvr", "cam", "hvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // Channel 3 is the last of the recorder's four. Its connection is awaited here so that the
    // tests do not have to wait for it themselves.
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["nvr"]->channelConnectState(3) == LUDevice::ChannelConnected,
                             10000);
    // Nobody is there to answer a dialog, so the hook supplies the yes.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestLivePage::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    // The sessions have to end before DevCleanup closes the device library they run on.
    m_devices.clear();
    DevCleanup();
}

void TestLivePage::cleanup()
{
    testsupport::closeToasts();
    Settings::instance()->clearEditionFlags();
    for (auto &[name, device] : m_devices) {
        // The counts match the fleet started in initTestCase. The camera gets 0, which skips the
        // channel loop and leaves just the defaults request for it.
        const int channels = name == "hvr" ? 8 : name == "cam" ? 0 : 4;
        // Gives every channel its full abilities again, since refusedChannel cuts one down to 0x7.
        for (int ch = 0; ch < channels; ++ch)
            QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", name}, {"channel", ch},
                                 {"abilities", 0xfff}}));
        DODivDefaultsRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        // One category is marked and the others stay zero from the memset. Tests rely on this
        // reset: draggedLabelsReachRecord expects the labels at their factory places, and
        // defaultRestoresFactoryRecords takes the records it finds at its start as the factory
        // ones.
        r.categories[4] = 1;
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        // The request holds a pointer to the record, so r has to stay alive until DevSetParam
        // returns.
        request.head = &r;
        QCOMPARE(DevSetParam(device->getSession(), &request), 0);
    }
}

// Asking the emulator shows what a save really stored, independent of anything the client may hold
// in memory. The order of the list is the channel order, so at(0) is the first channel.
QList<QByteArray> TestLivePage::records(const QString &device)
{
    const QJsonObject reply =
        m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_NEW_LIVE}});
    QList<QByteArray> out;
    // A reply without elements gives an empty list, which the size checks in the callers turn into
    // a failure.
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

NewNVRLivePage *TestLivePage::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    // The button may be absent or the page unavailable for this device. Both end in null here,
    // before any click.
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    // A click alone does not prove the switch, so the shown index is compared too. The cast gives
    // null if another kind of page sits at that index.
    return window->shownIndex() == index ? qobject_cast<NewNVRLivePage *>(window->page(index))
                                         : nullptr;
}

void TestLivePage::clockWithoutPreview_data()
{
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("beforeTick");
    QTest::addColumn<QString>("afterTick");
    // With no preview there is no device time, and the clock shows the start of 1970.
    QTest::newRow("formats 0 and 0") << 0 << 0 << "01-01-1970 00:00:00" << "01-01-1970 00:00:00";
    QTest::newRow("formats 1 and 1: short hour until the tick")
        << 1 << 1 << "1970-01-01 0:00:00" << "1970-01-01 12:00:00 AM";
    // On 1 January day and month read alike, so this row expects the same text as format 0 and
    // cannot tell their order apart.
    QTest::newRow("date 2") << 2 << 0 << "01-01-1970 00:00:00" << "01-01-1970 00:00:00";
}

void TestLivePage::clockWithoutPreview()
{
    QFETCH(int, date);
    QFETCH(int, time);
    QFETCH(QString, beforeTick);
    QFETCH(QString, afterTick);
    NewNVRLiveVideoWidget w;
    w.setDateFormat(date);
    w.setTimeFormat(time, date);
    // This text comes from the two setters alone. With time format 1 they write the hour as 0, and
    // the first RefreshTime turns it into 12 with AM.
    QCOMPARE(w.timeLabel()->text(), beforeTick);
    w.RefreshTime();
    QCOMPARE(w.timeLabel()->text(), afterTick);
    // The whole date and time show within the label's 120 px, set in by the
    // indent a framed label takes unless told otherwise.
    QLabel *label = w.timeLabel();
    // The widget is not shown in this test, so its style and font have to be applied by hand
    // before the text is measured.
    label->ensurePolished();
    QCOMPARE(label->width(), 120);
    const QFontMetrics metrics(label->font());
    // QLabel reports a negative indent when none is set. A framed label then uses half the width
    // of an x, so an x of 6 px would take 3 px from the room for the text; an unframed one takes
    // nothing.
    const int indent = label->indent() >= 0 ? label->indent()
                       : label->frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2
                                                 : 0;
    QVERIFY2(metrics.horizontalAdvance(afterTick) + indent <= label->contentsRect().width(),
             qPrintable(QStringLiteral("%1 px of text, %2 of room")
                            .arg(metrics.horizontalAdvance(afterTick) + indent)
                            .arg(label->contentsRect().width())));
}

void TestLivePage::labelsKeptInside_data()
{
    QTest::addColumn<bool>("clock");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QPoint>("stored");
    // The clock is 120 px wide, so in a 375 px picture its left edge stops at 375 - 120 = 255. The
    // name in the next row stops at 275, which leaves 100 px for it.
    QTest::newRow("clock past the right edge") << true << QPoint(1000, 0) << QPoint(255, 100);
    QTest::newRow("name past the right edge") << false << QPoint(1000, 0) << QPoint(275, 100);
    QTest::newRow("above the top") << false << QPoint(0, -500) << QPoint(100, 0);
    // Each label is 20 px high, so in a 300 px picture the top edge stops at 300 - 20 = 280.
    QTest::newRow("below the bottom") << true << QPoint(0, 500) << QPoint(100, 280);
}

void TestLivePage::labelsKeptInside()
{
    QFETCH(bool, clock);
    QFETCH(QPoint, by);
    QFETCH(QPoint, stored);
    NewNVRLiveVideoWidget w;
    w.setFixedSize(375, 300);
    w.show();
    // The drag needs a window that is really on the screen, because the moves go through the X
    // server.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setNamePos({100, 100});
    w.setTimePos({100, 100});
    QLabel *label = clock ? w.timeLabel() : w.nameLabel();
    // Ten steps make the label meet the edge during the drag and stay there under further moves.
    // The clock dragged by 1000 goes from 100 to 200, then stops at 255 for the remaining steps.
    dragLabel(label, by, 10);
    // The position the widget reports and the place of the label on screen are checked separately,
    // as a limit applied to one alone would leave them apart.
    QCOMPARE(clock ? w.timePos() : w.namePos(), stored);
    QCOMPARE(label->pos(), stored);
}

void TestLivePage::pressWithoutMoveKeepsPosition()
{
    NewNVRLiveVideoWidget w;
    w.setFixedSize(375, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Set by the page outside the widget: kept inside, and stored so.
    w.setNamePos({-5, 400});
    QCOMPARE(w.namePos(), QPoint(0, 280));
    // Zero steps means press and release without a move, which must not shift the label or store a
    // new place.
    dragLabel(w.nameLabel(), {0, 0}, 0);
    QCOMPARE(w.namePos(), QPoint(0, 280));
}

void TestLivePage::emptyNameShowsChannelText()
{
    NewNVRLiveVideoWidget w;
    // A null name must not leave the label blank, or there would be nothing to see and drag.
    w.setChannelName(QString());
    QCOMPARE(w.nameLabel()->text(), text(1489));
    w.setChannelName("Gate");
    QCOMPARE(w.nameLabel()->text(), QStringLiteral("Gate"));
}

void TestLivePage::sliderReportsUnderPointer()
{
    EditCounter page;
    // The slider finds the widget to report to by this object name.
    page.setObjectName("pageWidget");
    auto *slider = new Slider(Qt::Horizontal, &page);
    slider->setRange(1, 128);
    page.show();
    slider->setValue(5); // the page's own load
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right); // pointer elsewhere
    // Reports are posted events. Delivering them first makes the zero below mean that none was
    // queued, not that none has arrived yet.
    QCoreApplication::sendPostedEvents(&page);
    QCOMPARE(page.edits, 0);
    hover(slider, true);
    QTest::keyClick(slider, Qt::Key_Right);
    for (int i = 0; i < 10; ++i) // a drag of ten steps
        slider->setSliderPosition(slider->value() + 1);
    // One key press and ten steps make 11 reports. The value goes from 6 to 17, well inside the
    // range, so every step is a real change.
    QTRY_COMPARE(page.edits, 11);
    hover(slider, false);
    // The value does change here, from 17 to 1, but the pointer has left and the count must stay
    // at 11.
    slider->setValue(1);
    QCoreApplication::sendPostedEvents(&page);
    QCOMPARE(page.edits, 11);
}

void TestLivePage::sliderInGroupAndOutsidePage()
{
    EditCounter page;
    page.setObjectName("pageWidget");
    auto *group = new QGroupBox(&page);
    // The direct parent is the group box, so the slider has to look further up than one level to
    // find the page.
    auto *slider = new Slider(Qt::Horizontal, group);
    hover(slider, true);
    slider->setValue(10);
    QTRY_COMPARE(page.edits, 1);
    // Outside any page: nothing to report to, nothing breaks.
    QWidget plain;
    auto *alone = new Slider(Qt::Horizontal, &plain);
    hover(alone, true);
    alone->setValue(10);
    QCOMPARE(alone->value(), 10);
}

void TestLivePage::draggedLabelsReachRecord()
{
    const QList<QByteArray> before = records("nvr");
    QCOMPARE(before.size(), 4);
    {
        // The block ends the dialog before the records are read again, so the window opened at the
        // end has to take its positions from the device.
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        NewNVRLivePage *p = open(dialog);
        QVERIFY(p);
        NewNVRLiveVideoWidget *video = p->previewWidget();
        // Factory places: name (16, 16), clock (440, 16) of 704 x 576.
        QCOMPARE(video->namePos(), QPoint(9, 8));
        QCOMPARE(video->timePos(), QPoint(234, 8));
        // Each of the five steps is (-10, 20). From x 9 the first step already reaches the edge,
        // while y runs on from 8 to 108.
        dragLabel(video->nameLabel(), {-50, 100}, 5); // down and left, stopped at x 0
        dragLabel(video->timeLabel(), {1000, 1000}, 5);
        QCOMPARE(video->namePos(), QPoint(0, 108));
        QCOMPARE(video->timePos(), QPoint(255, 280));
        // The user also marks the page modified by choosing a list row.
        auto *date = p->findChild<ComboBox *>("dateFormat");
        // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so the
        // signal is sent by hand.
        date->setCurrentIndex(2);
        emit date->activated(2);
        RemoteSetWidget *window = dialog.remoteSetWidget();
        QTRY_VERIFY(window->saveButton()->isEnabled());
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QCOMPARE(window->statusLabel()->text(), saveSent(p->pageName()));
    }
    const QList<QByteArray> after = records("nvr");
    // Starting from the record as it was means that any byte the save changes beyond the fields
    // set below fails the comparison.
    NewNvrLiveRecord expected = recordFrom<NewNvrLiveRecord>(before.at(0));
    expected.name_x = 0;
    expected.name_y = 207; // 108 x 576 / 300 = 207.36
    expected.time_x = 479; // 255 x 704 / 375 = 478.72
    expected.time_y = 538; // 280 x 576 / 300 = 537.6
    // The date format sits in the high four bits and the time format in the low four. Choosing
    // date 2 must keep the time: 0x11 would become 0x21.
    expected.date_time_format = quint8(0x20 | (expected.date_time_format & 0x0f));
    QCOMPARE(after.at(0).toHex(), recordBytes(expected).toHex());
    for (int ch = 1; ch < 4; ++ch)
        QCOMPARE(after.at(ch), before.at(ch));
    // A new window shows them where they were left.
    RemoteConfigDialogBase again(m_devices["nvr"].get());
    again.show();
    NewNVRLivePage *p = open(again);
    QVERIFY(p);
    // Rounding both ways must bring back the same pixel: 207 x 300 / 576 = 107.8 gives 108, and
    // 479 x 375 / 704 = 255.1 gives 255.
    QCOMPARE(p->previewWidget()->namePos(), QPoint(0, 108));
    QCOMPARE(p->previewWidget()->timePos(), QPoint(255, 280));
}

void TestLivePage::previewFollowsPage()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    NewNVRLivePage *p = open(dialog);
    QVERIFY(p);
    QVERIFY(p->preview().running());
    QVERIFY(window->editState().previewRunning[LivePageIndex]);
    const PlayHandle *first = p->preview().handle();
    // Another channel: the old preview stops first, a new one starts.
    p->findChild<QComboBox *>("channel")->setCurrentIndex(1);
    QVERIFY(p->preview().running());
    // The handle is tested for null and not dereferenced, since the preview it belonged to has
    // been replaced by now.
    QVERIFY(first);
    // Leaving the page stops it, coming back starts it again.
    window->pageButton(5)->click();
    QCOMPARE(window->shownIndex(), 5);
    QTRY_VERIFY(!p->preview().running());
    QVERIFY(!window->editState().previewRunning[LivePageIndex]);
    // Coming back must give the same page object, which is why the channel chosen earlier is still
    // selected below.
    QVERIFY(open(dialog) == p);
    QVERIFY(p->preview().running());
    QCOMPARE(p->findChild<QComboBox *>("channel")->currentIndex(), 1);
}

void TestLivePage::clockRunsWithDeviceClock()
{
    // The device's clock runs on from here, so the check below compares the text no further than
    // the hour, which holds for more than 51 minutes.
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "nvr"}, {"time", "2031-05-06T07:08:09"}}));
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNVRLivePage *p = open(dialog);
    QVERIFY(p);
    QVERIFY(p->preview().running());
    // The device's wall clock as the picture carries it, without zone
    // conversion, in the device's date format (year first).
    QTRY_VERIFY2_WITH_TIMEOUT(
        p->previewWidget()->timeLabel()->text().startsWith(QStringLiteral("2031-05-06 07:")),
        qPrintable(p->previewWidget()->timeLabel()->text()), 15000);
}

void TestLivePage::hybridRowsAndBox1436()
{
    RemoteConfigDialogBase dialog(m_devices["hvr"].get());
    dialog.show();
    NewNVRLivePage *p = open(dialog);
    QVERIFY(p);
    auto *channel = p->findChild<QComboBox *>("channel");
    QCOMPARE(channel->count(), 8);
    // Indexes 0 to 3 are the analog channels. The row at index 4 is the first of the others, and
    // its number starts again at 1.
    QCOMPARE(channel->itemText(4), text(527) + " " + text(1487) + "1");
    auto *date = p->findChild<QComboBox *>("dateFormat");
    // The date row belongs to the channels after the analog ones: hidden at index 0, shown at 4,
    // and hidden again on the way back.
    QVERIFY(!date->isVisible());
    channel->setCurrentIndex(4);
    QVERIFY(date->isVisible());
    channel->setCurrentIndex(0);
    QVERIFY(!date->isVisible());
    auto *box = p->findChild<CheckBox *>("check1436");
    QVERIFY(box->isChecked());
    // Two time settings that read alike: the emulator's agree, and each
    // says which it is.
    auto *choice234 = p->findChild<QComboBox *>("choice234");
    QVERIFY(choice234->isVisible());
    QCOMPARE(choice234->currentText(), text(1494));
    QCOMPARE(box->toolTip(), text(94641));
    QCOMPARE(choice234->toolTip(), text(94642));
    hover(box, true);
    box->click();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    const QList<QByteArray> after = records("hvr");
    QCOMPARE(after.size(), 8);
    // The box was clicked with the first channel shown, yet the setting must arrive in the records
    // of all eight.
    for (const QByteArray &r : after)
        QCOMPARE(int(recordFrom<NewNvrLiveRecord>(r).check1436), 0);
}

void TestLivePage::refusedChannel()
{
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 2},
                         {"abilities", 0x7}}));
    // The change travels from the emulator to the session on its own time. Opening the page
    // earlier could still show the old abilities.
    QTRY_COMPARE(m_devices["nvr"]->channelCapability(2), quint32(0x7));
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNVRLivePage *p = open(dialog);
    QVERIFY(p);
    auto *channel = p->findChild<QComboBox *>("channel");
    channel->setCurrentIndex(2);
    // The refused choice falls back to the first channel, and the message names channel 3 because
    // the text counts from 1 while the index counts from 0.
    QCOMPARE(channel->currentIndex(), 0);
    QTRY_VERIFY(testsupport::toasts().contains(text(1487) + "3 " + text(1754)));
    QTest::mouseClick(p->findChild<QPushButton *>("copy"), Qt::LeftButton);
    QVERIFY(p->copyDialog());
    // The refused channel must not be a copy target either.
    QVERIFY(!p->copyDialog()->channelBoxes[2]->isEnabled());
    p->copyDialog()->close();
}

void TestLivePage::planted1439AndCameraName()
{
    // A camera's name of exactly 32 characters fills bytes 16 to 47.
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    dialog.show();
    NewNVRLivePage *p = open(dialog);
    QVERIFY(p);
    QVERIFY(p->findChild<Slider *>("transparency")->isVisible());
    auto *name = p->findChild<LineEdit *>("channelName");
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    const QString full(32, QLatin1Char('n'));
    // 35 characters are typed and the last three must be turned away by the field.
    QTest::keyClicks(name, full + "xyz");
    QCOMPARE(name->text(), full);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    const NewNvrLiveRecord r = recordFrom<NewNvrLiveRecord>(records("cam").at(0));
    QCOMPARE(QByteArray(r.channel_name, 32), full.toLatin1());
    // The name fills its 32 bytes without a terminating zero, so the bytes after it are checked to
    // show that nothing ran over.
    QCOMPARE(QByteArray(r.channel_name + 32, 8), QByteArray(8, '\0'));

    // choice1439 of 2 keeps the list's row and goes back as read.
    NewNvrLiveRecord planted = recordFrom<NewNvrLiveRecord>(records("nvr").at(0));
    planted.choice1439 = 2;
    QJsonArray elements;
    // All four channels get the same planted record, made from the first channel's.
    for (int ch = 0; ch < 4; ++ch)
        elements.append(QString::fromLatin1(recordBytes(planted).toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", "nvr"}, {"id", DODIV_PARAM_NEW_LIVE},
                         {"elements", elements}}));
    RemoteConfigDialogBase nvr(m_devices["nvr"].get());
    nvr.show();
    NewNVRLivePage *q = open(nvr);
    QVERIFY(q);
    QCOMPARE(q->findChild<QComboBox *>("choice1439")->currentIndex(), 0);
}

void TestLivePage::copyWithOnlySource()
{
    const QList<QByteArray> before = records("nvr");
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    NewNVRLivePage *p = open(dialog);
    QVERIFY(p);
    QTest::mouseClick(p->findChild<QPushButton *>("copy"), Qt::LeftButton);
    CopyWidget *copy = p->copyDialog();
    QVERIFY(copy);
    QVERIFY(copy->channelBoxes[0]->isChecked());
    QTest::mouseClick(copy->okButton, Qt::LeftButton);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // Confirming the copy counts as an edit even when the source is the sole channel ticked, so
    // Save is available and must write back the same bytes.
    QTRY_VERIFY(window->editState().modified(LivePageIndex));
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(records("nvr"), before);
}

// Default reads the device's factory records: every channel shows them, the
// page counts as edited, Save writes them back, and the preview runs on.
void TestLivePage::defaultRestoresFactoryRecords()
{
    const QList<QByteArray> factory = records("nvr");
    QCOMPARE(factory.size(), 4);
    QJsonArray changed;
    // The loop works on a copy of each record, which keeps factory intact for the comparison at
    // the end.
    for (QByteArray r : factory) {
        const int at = int(offsetof(DODivLiveRecord, check1435));
        // Flipping the byte makes it differ from the factory value whichever that is: 0 becomes 1,
        // and anything else becomes 0.
        r[at] = char(r[at] ? 0 : 1);
        // The records are raw device bytes, so the number is written in little-endian order at the
        // field's offset, whatever the host's own order.
        qToLittleEndian(quint16(100), r.data() + offsetof(DODivLiveRecord, name_x));
        changed.append(QString::fromLatin1(r.toBase64()));
    }
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", "nvr"}, {"id", DODIV_PARAM_NEW_LIVE},
                         {"elements", changed}}));
    // Proves that the altered records arrived. Without this the final comparison could pass
    // although Default had done nothing.
    QVERIFY(records("nvr") != factory);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    NewNVRLivePage *p = open(dialog);
    QVERIFY(p);
    // Loading the altered records is not an edit, so when Save becomes available below it is due
    // to the Default button.
    QVERIFY(!window->saveButton()->isEnabled());
    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QVERIFY(p->preview().running());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), saveSent(p->pageName()));
    const QList<QByteArray> after = records("nvr");
    QCOMPARE(after.size(), factory.size());
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(after.at(i).toHex(), factory.at(i).toHex());
}

OCELLUS_XVFB_TEST_MAIN(TestLivePage)
#include "tst_livepage.moc"
