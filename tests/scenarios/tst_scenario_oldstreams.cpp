// The per-channel pages of the demo DVR in the composed client: the record
// stream of channel 2 set to 12 frames, saved and read back in a new
// window; the sub stream's bit rate of channel 1 copied to every channel,
// saved and read back alike; channel 3's PTZ address set to channel 2's is
// refused with the edits kept, and a free one saves; a channel name edited
// on the live page is kept across channels and saved.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"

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
#include "remoteconfig/record/substreampage.h"
#include "remoteconfig/display/livepage.h"
#include "remoteconfig/device/serialptzpage.h"
#include "remoteconfig/record/mainstreampage.h"
#include "widgets/dialog_base.h"

#include "core/languagetable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#include <cstddef>

using namespace ScenarioPages;

namespace {

// These are the numbers of the page buttons in the DVR's window. Zero is a real page here, so it
// cannot stand for none.
constexpr int RecordStreamIndex = 5;
constexpr int SubStreamIndex = 8;
constexpr int LiveIndex = 0;
constexpr int PtzIndex = 18;

// A row chosen as the operator does, with the keyboard.
void chooseByKeys(ComboBox *box, int row)
{
    // Home makes the starting point the first row whatever was selected, so row 2 takes Home and
    // two presses of Down. A row of -1, as findText gives for a missing text, presses no Down and
    // leaves the first row.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

} // namespace

// Every test works on the DVR in the same order: edit, wait until Save is enabled, save, and then
// compare the records the simulated device holds. The two stream tests also open a new window and
// read the value there.
class TestScenarioOldStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void recordStreamFrameRateSaved();
    void subStreamBitRateCopiedToAll();
    void ptzDuplicateAddressRefusedThenSaved();
    void liveNameKeptAndSaved();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    // Shows the dialog first, because the handlers set focus and send keys to its widgets. The
    // handler is held by reference and has to run before this function returns.
    bool openRemoteConfig(ScenarioClient::DialogHandler handler)
    {
        return m_client.openRemoteConfig("Demo DVR", [&](Dialog_Base *dialog) {
            dialog->show();
            return handler(dialog);
        });
    }
    QList<QByteArray> records(int id);

    ScenarioClient m_client;
};

void TestScenarioOldStreams::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), "Demo DVR"), OnlineTimeoutMs);
}

// Gives the stored records in the order the simulated device sends them. The tests expect eight
// and take the index as the channel number minus 1.
QList<QByteArray> TestScenarioOldStreams::records(int id)
{
    const QJsonObject reply =
        m_client.fleet().command({{"cmd", "param"}, {"device", "Demo DVR"}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out.append(QByteArray::fromBase64(e.toString().toLatin1()));
    return out;
}

void TestScenarioOldStreams::recordStreamFrameRateSaved()
{
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<MainStreamPage>(window, RecordStreamIndex);
        if (!page)
            return int(RESULT_CANCEL);
        // The channel is picked before the frame rate, so that the edit lands on channel 2.
        page->channelCombo()->setCurrentIndex(1);
        auto *fps = page->findChild<ComboBox *>("mainFrameRate");
        // The row is looked up by its text, so the test does not depend on where 12 stands in the
        // list.
        chooseByKeys(fps, fps->findText("12"));
        // A click on a disabled button would be lost, so the save waits until the edit has enabled
        // it.
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        return int(saveConfirmed(window) ? RESULT_ACCEPTED : RESULT_CANCEL);
    }));
    const QList<QByteArray> stored = records(DODIV_PARAM_RECORD_STREAM);
    // Stops the test before at(1) could reach beyond a list that is too short.
    QCOMPARE(stored.size(), 8);
    // The cast to quint8 comes before int because char may be signed: a stored 200 would otherwise
    // read as -56.
    QCOMPARE(int(quint8(stored.at(1).at(offsetof(MainStreamRecord, frame_rate)))), 12);
    QString shown;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<MainStreamPage>(window, RecordStreamIndex);
        if (!page)
            return int(RESULT_CANCEL);
        page->channelCombo()->setCurrentIndex(1);
        shown = page->findChild<ComboBox *>("mainFrameRate")->currentText();
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(shown, QStringLiteral("12"));
}

void TestScenarioOldStreams::subStreamBitRateCopiedToAll()
{
    QList<int> shown;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<SubStreamPage>(window, SubStreamIndex);
        if (!page)
            return int(RESULT_CANCEL);
        // Row 10 of the list is expected in the record as bitrate_code 10, so row and code have to
        // stay the same number.
        chooseByKeys(page->findChild<ComboBox *>("subBitRate"), 10);
        QTest::mouseClick(page->copyButton(), Qt::LeftButton);
        CopyWidget *copy = page->copyWidget();
        if (!copy)
            return int(RESULT_CANCEL);
        // Aims at the check mark at the left edge; a click in the middle of a wide check box can
        // miss both mark and text.
        QTest::mouseClick(copy->checkAll, Qt::LeftButton, {}, QPoint(5, copy->checkAll->height() / 2));
        QTest::mouseClick(copy->okButton, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        return int(saveConfirmed(window) ? RESULT_ACCEPTED : RESULT_CANCEL);
    }));
    const QList<QByteArray> stored = records(DODIV_PARAM_OLD_SUB_STREAM);
    QCOMPARE(stored.size(), 8);
    // Covers the source channel as well as the copies. The value is read as little-endian from an
    // address that need not be aligned, so the check gives the same result on any host.
    for (const QByteArray &r : stored)
        QCOMPARE(qFromLittleEndian<qint32>(r.constData() + offsetof(SubStreamRecord, bitrate_code)),
                 10);
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<SubStreamPage>(window, SubStreamIndex);
        if (!page)
            return int(RESULT_CANCEL);
        for (int ch = 0; ch < 8; ++ch) {
            page->channelCombo()->setCurrentIndex(ch);
            shown.append(page->findChild<ComboBox *>("subBitRate")->currentIndex());
        }
        return int(RESULT_ACCEPTED);
    }));
    // With parentheses this is a list of eight entries of 10, one for each channel. Braces would
    // make it the two entries 8 and 10.
    QCOMPARE(shown, QList<int>(8, 10));
}

void TestScenarioOldStreams::ptzDuplicateAddressRefusedThenSaved()
{
    bool refused = false;
    QString keptAddress;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<PIZPage>(window, PtzIndex);
        if (!page)
            return int(RESULT_CANCEL);
        page->channelCombo()->setCurrentIndex(2);
        auto *address = page->findChild<ComboBox *>("ptzAddress");
        chooseByKeys(address, 1); // channel 2's address
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        // The answer has to be in place before Save is clicked, since the box appears in response
        // to that click. Setting refused inside it proves that the box really came up.
        m_client.answerNext(QStringLiteral("Widget_ConfirmBox"), [&](Dialog_Base *) {
            refused = true;
            return int(RESULT_YES);
        });
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        // Read right after the refusal: the box must still show the rejected address, not the
        // stored one.
        keptAddress = address->currentText();
        // The addresses start at 1, so row 29 is address 30, just as row 1 is the address 2
        // compared below.
        chooseByKeys(address, 29);
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        return int(saveConfirmed(window) ? RESULT_ACCEPTED : RESULT_CANCEL);
    }));
    QVERIFY(refused);
    QCOMPARE(keptAddress, QStringLiteral("2"));
    const QList<QByteArray> stored = records(DODIV_PARAM_SERIAL_PTZ);
    QCOMPARE(stored.size(), 8);
    // Record 2 is channel 3, and 30 is the free address from the second attempt, so the refused
    // one has not remained.
    QCOMPARE(qFromLittleEndian<quint32>(stored.at(2).constData() +
                                        offsetof(SerialPtzRecord, address)),
             30u);
}

void TestScenarioOldStreams::liveNameKeptAndSaved()
{
    QString kept;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<LivePage>(window, LiveIndex);
        if (!page)
            return int(RESULT_CANCEL);
        auto *name = page->findChild<LineEdit *>("liveName");
        name->setFocus();
        // With the old name selected, the typed letters replace it instead of being added to it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Gate"));
        // Going to channel 2 and back makes the page fill the name field anew, before anything is
        // saved. The text survives only if the page keeps unsaved edits for each channel.
        page->channelCombo()->setCurrentIndex(1);
        page->channelCombo()->setCurrentIndex(0);
        kept = name->text();
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        return int(saveConfirmed(window) ? RESULT_ACCEPTED : RESULT_CANCEL);
    }));
    QCOMPARE(kept, QStringLiteral("Gate"));
    const QList<QByteArray> stored = records(DODIV_PARAM_OLD_LIVE);
    QCOMPARE(stored.size(), 8);
    // Five bytes are compared, the four letters and the zero after them, so the rest of a longer
    // former name directly behind Gate would be noticed.
    QCOMPARE(stored.at(0).mid(offsetof(LiveDisplayRecord, name), 5), QByteArray("Gate", 5));
}

OCELLUS_SCENARIO_MAIN(TestScenarioOldStreams)
#include "tst_scenario_oldstreams.moc"
