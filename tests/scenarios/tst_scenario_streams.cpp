// The live display and stream pages of the composed client against the demo
// fleet's NVR: the name label dragged over the moving preview and saved,
// found where it was left with the clock on devsim's time; a lower main
// stream bit rate kept; the mobile stream's enable box greying its rows;
// channel 1's main stream copied to channels 2 to 4.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/configrecords.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/display/newnvrlivepage.h"
#include "remoteconfig/display/newnvrlivevideowidget.h"
#include "remoteconfig/record/newnvrstreampage.h"
#include "widgets/dialog_base.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace ScenarioPages;

namespace {

// The main and the mobile stream pages are both NewNvrStreamPage, so only the number tells them
// apart; the cast in pressPage would accept either.
constexpr int LiveIndex = 0;
constexpr int MainIndex = 5;
constexpr int MobileIndex = 9;

// The recorder's camera records come in after its login: the pages of its
// IP channels refuse to open until one camera shows as connected.
bool camerasKnown(Widget_MainView *page, const QString &name)
{
    // Each step from the tree row to the device may still give null while the client is filling
    // its tree. The answer is then false, which lets the caller simply ask again until its time is
    // up.
    const QModelIndex index = ScenarioClient::rowAt(page->tree(), {"Demo", name});
    auto *model = qobject_cast<LUGroupsModel *>(page->tree()->model());
    auto *row = model ? qobject_cast<LUGroupDevice *>(model->itemFromIndex(index)) : nullptr;
    const LUDevice *device = row ? row->device() : nullptr;
    if (!device)
        return false;
    const QByteArray &records = device->channelRecords;
    // The records lie end to end at a fixed size. The condition asks for a whole record, so an
    // empty array or a cut-off tail is never read past its end.
    for (qsizetype at = 0; at + LUDevice::ChannelRecordSize <= records.size();
         at += LUDevice::ChannelRecordSize) {
        // The cast matters because char may be signed: a state byte above 127 would otherwise
        // compare as a negative number.
        if (quint8(records.at(at + LUDevice::ChannelRecordStateOffset)) == LUDevice::ChannelConnected)
            return true;
    }
    return false;
}

// The operator's drag of a label: press inside it, move in steps, release.
void dragLabel(QLabel *label, QPoint by)
{
    // The press point is relative to the label and lies near its top left corner, so it falls
    // within even a small label.
    const QPoint inside(5, 5);
    QTest::mousePress(label, Qt::LeftButton, {}, inside);
    // Positions are relative to the label, which follows the pointer, so each step has the same
    // local position. For a drag by (-40, 120) a step is (-8, 24), and five of them add up to the
    // whole way. The division rounds to whole pixels, so distances that are multiples of 5 arrive
    // exactly. The global position is worked out anew each time, from where the label then is.
    for (int i = 1; i <= 5; ++i) {
        QMouseEvent move(QEvent::MouseMove, inside + by / 5, label->mapToGlobal(inside + by / 5),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &move);
    }
    // Released at the local point of the press, because the label has moved along under the
    // pointer; another point would be one more displacement.
    QTest::mouseRelease(label, Qt::LeftButton, {}, inside);
}

} // namespace

// The tests share one client and one recorder, and what they save stays there for the tests that
// follow. The copy test therefore compares bit rate and resolution with channel 1 as it stands,
// not with fixed numbers, since the bit rate test has lowered that channel before.
class TestScenarioStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void nameLabelDraggedAndKept();
    void lowerMainBitrateKept();
    void mobileEnableAndCopy();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    // Shows the dialog before the handler runs, because the handlers drive it with mouse events
    // and look at a moving preview.
    bool openRemoteConfig(ScenarioClient::DialogHandler handler)
    {
        return m_client.openRemoteConfig(Nvr, [&](Dialog_Base *dialog) {
            dialog->show();
            return handler(dialog);
        });
    }
    QList<NewNvrStreamRecord> streams(int id);

    ScenarioClient m_client;
};

void TestScenarioStreams::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
    // The order follows the login: the recorder has to be online before its camera records can
    // come in. If either wait fails, Qt Test skips the tests, which all need these pages to open.
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), Nvr), OnlineTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(camerasKnown(livePage(), Nvr), OnlineTimeoutMs);
}

// Reads the stream records back from devsim, one for each element and in channel order, so that
// index 0 is channel 1. This shows what was stored on the device, whatever the client displays.
QList<NewNvrStreamRecord> TestScenarioStreams::streams(int id)
{
    const QJsonObject reply = m_client.fleet().command({{"cmd", "param"}, {"device", Nvr}, {"id", id}});
    QList<NewNvrStreamRecord> out;
    for (const QJsonValue &e : reply.value("elements").toArray()) {
        const QByteArray b = QByteArray::fromBase64(e.toString().toLatin1());
        NewNvrStreamRecord r;
        std::memset(&r, 0, sizeof r);
        // Copies no more than both sides hold. An element shorter than the record leaves the
        // remaining fields at the zeros set above, and a longer one is cut.
        std::memcpy(&r, b.constData(), qMin<size_t>(sizeof r, size_t(b.size())));
        out << r;
    }
    return out;
}

void TestScenarioStreams::nameLabelDraggedAndKept()
{
    // Set before the dialogs open. The far-off date makes sure that a label showing the computer's
    // own time cannot pass for the recorder's.
    QVERIFY(m_client.fleet().ok({{"cmd", "clock"}, {"device", Nvr}, {"time", "2032-07-08T09:10:11"}}));
    QPoint left;
    bool moving = false;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<NewNVRLivePage>(window, LiveIndex);
        if (!page || !page->preview().running())
            return int(RESULT_CANCEL);
        NewNVRLiveVideoWidget *video = page->previewWidget();
        moving = ScenarioClient::pictureMoves(video->videoArea(), 10000);
        dragLabel(video->nameLabel(), {-40, 120}); // down and to the left
        // Noted from the widget after the drag and not calculated from the distance, so the test
        // still holds if the label is stopped at an edge. The second dialog has to show exactly
        // this position.
        left = video->namePos();
        // A choice of the operator makes the page savable.
        choose(page->findChild<QComboBox *>("choice1439"), 1);
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    QVERIFY(moving);
    QPoint shown;
    QString clock;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<NewNVRLivePage>(window, LiveIndex);
        if (!page)
            return int(RESULT_CANCEL);
        shown = page->previewWidget()->namePos();
        QLabel *time = page->previewWidget()->timeLabel();
        // The prefix fits 09:10 to 09:19. The clock was set to 09:10:11, which leaves nearly ten
        // minutes for opening dialogs and saving. The result of the wait is not needed: the text
        // is read in either case, and the final check prints it when it does not fit.
        const bool ticked = QTest::qWaitFor(
            [&] { return time->text().startsWith(QStringLiteral("2032-07-08 09:1")); }, 15000);
        Q_UNUSED(ticked);
        clock = time->text();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(shown, left);
    QVERIFY2(clock.startsWith(QStringLiteral("2032-07-08 09:1")), qPrintable(clock));
}

void TestScenarioStreams::lowerMainBitrateKept()
{
    // Taken from the device before anything changes. If no record came back, value(0) gives a
    // zeroed one, and the check that the chosen rate is below it fails.
    const int before = streams(DODIV_PARAM_MAIN_STREAM).value(0).bitrate_kbps;
    int chosen = -1;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<NewNvrStreamPage>(window, MainIndex);
        if (!page)
            return int(RESULT_CANCEL);
        auto *bitrate = page->findChild<QComboBox *>("bitrate");
        // Entry 0 has nothing below it and -1 means no selection. In both cases the handler
        // cancels and chosen stays -1, which fails the test.
        if (bitrate->currentIndex() <= 0)
            return int(RESULT_CANCEL);
        choose(bitrate, bitrate->currentIndex() - 1);
        chosen = bitrate->currentText().toInt();
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    // Confirms that the entry above in the list really is a lower rate. It also catches an entry
    // that is not a number, which toInt() turns into 0.
    QVERIFY(chosen > 0 && chosen < before);
    QCOMPARE(int(streams(DODIV_PARAM_MAIN_STREAM).value(0).bitrate_kbps), chosen);
    QString shown;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<NewNvrStreamPage>(window, MainIndex);
        if (!page)
            return int(RESULT_CANCEL);
        shown = page->findChild<QComboBox *>("bitrate")->currentText();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(shown, QString::number(chosen));
}

void TestScenarioStreams::mobileEnableAndCopy()
{
    bool greyed = false;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *mobile = pressPage<NewNvrStreamPage>(window, MobileIndex);
        if (!mobile)
            return int(RESULT_CANCEL);
        auto *enable = mobile->findChild<QCheckBox *>("streamEnable");
        // QTest::mouseClick sends a press and a release but no enter event, which a real pointer
        // would cause first, so it is sent by hand.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(enable, &enter);
        // A check box reacts to clicks on its indicator and text only. The middle of a wide one
        // may be empty space, so the click goes 5 pixels from the left edge, at half height.
        QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(5, enable->height() / 2));
        // The click toggles, so the box must have been ticked before it. The channel list is
        // expected to be greyed along with the stream's own rows.
        greyed = !enable->isChecked() && !mobile->findChild<QWidget *>("resolution")->isEnabled() &&
                 !mobile->findChild<QWidget *>("channel")->isEnabled();
        // The mobile page is saved while it is the one shown, before the window goes on to the
        // main stream page, which gets a save of its own.
        if (!saved(window))
            return int(RESULT_CANCEL);
        // Channel 1's main stream, at a lower frame rate, to channels 2-4.
        auto *main = pressPage<NewNvrStreamPage>(window, MainIndex);
        if (!main)
            return int(RESULT_CANCEL);
        // Entry 11 is 12 frames a second, as the checks on the stored records and on the shown
        // text below confirm.
        choose(main->findChild<QComboBox *>("frameRate"), 11);
        QTest::mouseClick(main->findChild<QPushButton *>("copy"), Qt::LeftButton);
        CopyWidget *copy = main->copyDialog();
        if (!copy)
            return int(RESULT_CANCEL);
        // The boxes count from 0: 1, 2 and 3 are channels 2 to 4, and channel 1 is the source.
        for (int ch : {1, 2, 3})
            copy->channelBoxes[size_t(ch)]->setChecked(true);
        QTest::mouseClick(copy->okButton, Qt::LeftButton);
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    QVERIFY(greyed);
    QCOMPARE(int(streams(DODIV_PARAM_MOBILE_STREAM).value(0).stream_enable), 0);
    const QList<NewNvrStreamRecord> main = streams(DODIV_PARAM_MAIN_STREAM);
    for (int ch = 0; ch < 4; ++ch) {
        // at() needs the element to exist, so the recorder must return at least five main stream
        // records, counting the fifth channel checked after the loop.
        QCOMPARE(int(main.at(ch).frame_rate), 12);
        // Only the frame rate was changed in this dialog. Comparing the other fields with channel
        // 1 shows that the copy took them along too.
        QCOMPARE(main.at(ch).bitrate_kbps, main.at(0).bitrate_kbps);
        QCOMPARE(main.at(ch).resolution_index, main.at(0).resolution_index);
    }
    // Channel 5 was not ticked and has to keep its 25 frames a second.
    QCOMPARE(int(main.at(4).frame_rate), 25);
    QStringList shown;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<NewNvrStreamPage>(window, MainIndex);
        if (!page)
            return int(RESULT_CANCEL);
        auto *channel = page->findChild<QComboBox *>("channel");
        for (int row = 0; row < 4; ++row) {
            // Selecting a channel loads its values into the page, so the frame rate is read after
            // each change of row.
            channel->setCurrentIndex(row);
            shown << page->findChild<QComboBox *>("frameRate")->currentText();
        }
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(shown, (QStringList{"12", "12", "12", "12"}));
}

OCELLUS_SCENARIO_MAIN(TestScenarioStreams)
#include "tst_scenario_streams.moc"
