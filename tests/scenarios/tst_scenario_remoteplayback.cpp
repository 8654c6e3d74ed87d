// Remote playback in the composed client: the operator ticks a Demo DVR
// channel in the playback page's tree, picks the last day the DVR holds
// records of, searches and plays: the first window shows a moving picture.
// A click on the ruler moves the window's clock to the time clicked. Its
// download dialog then fetches the day's shortest record by file into the
// video folder, and File Management's video search finds that file for the
// DVR.
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "mediaui/lutreeview.h"
#include "localplayback/filesearchwidget.h"
#include "localplayback/lupictureview.h"
#include "playback/downloadrange.h"
#include "playback/playbacksurface.h"
#include "playback/widget_playback.h"
#include "playback/widget_playback_timectrl.h"
#include "playback/widget_playback_filedownload.h"
#include "playback/widget_playback_video.h"
#include "widgets/lucalendar.h"
#include "widgets/ludatetimeedit.h"
#include "widgets/tabpage.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int PlayTimeoutMs = 20000;
constexpr int DownloadTimeoutMs = 120000;
const QString Recorder = QStringLiteral("Demo DVR");

enum FileColumn { ColNumber = 0, ColStart = 1, ColEnd = 2, ColStatus = 4 };

// The newest day, in this month or the last, the recorder holds records
// of on its first channel.
QDate lastDayWithRecords(DevsimFixture &fleet)
{
    const QDate today = QDate::currentDate();
    for (const QDate &month : {today, today.addMonths(-1)}) {
        const QJsonArray days = fleet
                                    .command({{"cmd", "records"},
                                              {"device", Recorder},
                                              {"channel", 0},
                                              {"month", month.toString(QStringLiteral("yyyy-MM"))},
                                              {"type", qint64(quint32(-1))}})
                                    .value(QStringLiteral("days"))
                                    .toArray();
        if (!days.isEmpty())
            return QDate::fromString(days.last().toString(), Qt::ISODate);
    }
    return {};
}

// The time of a start or end cell ("yyyy-MM-dd hh:mm:ss", perhaps marked).
QTime cellTime(const QTableWidget *table, int row, int column)
{
    return QTime::fromString(table->item(row, column)->text().right(8), QStringLiteral("hh:mm:ss"));
}

int shortestRow(const QTableWidget *table)
{
    int best = -1;
    int bestSeconds = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const int seconds = cellTime(table, row, ColStart).secsTo(cellTime(table, row, ColEnd));
        if (seconds > 0 && (best < 0 || seconds < bestSeconds)) {
            best = row;
            bestSeconds = seconds;
        }
    }
    return best;
}

bool recorderOnline()
{
    LUDevicesModel *devices = Service::getDevicesModel();
    for (const LUDevice *device : devices ? devices->devices() : QList<LUDevice *>())
        if (device->Name == Recorder)
            return device->getLoginState() == LUDevice::Online;
    return false;
}

// The time of the window's clock ("yyyy-MM-dd hh:mm:ss").
QTime clockTime(const Widget_Playback_Video *window)
{
    return QTime::fromString(window->clockText().right(8), QStringLiteral("hh:mm:ss"));
}

// The middle of the day's record (cut to the day) that lies furthest from
// the time.
QTime recordMiddleFarFrom(const QList<RulerRecordEntry> &records, const QDate &day,
                          const QTime &from)
{
    QTime best;
    int bestDistance = -1;
    for (const RulerRecordEntry &entry : records) {
        const QDateTime start = std::max(DownloadRange::itemStart(entry.item),
                                         QDateTime(day, QTime(0, 0)));
        const QDateTime end = std::min(DownloadRange::itemEnd(entry.item),
                                       QDateTime(day, QTime(23, 59, 59)));
        if (end <= start)
            continue;
        const QTime middle = start.addSecs(start.secsTo(end) / 2).time();
        const int distance = std::abs(middle.secsTo(from));
        if (distance > bestDistance) {
            best = middle;
            bestDistance = distance;
        }
    }
    return best;
}

QStringList filesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class TestScenarioRemotePlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void searchedDayPlays();
    void rulerClickSeeks();
    void recordDownloadsByFile();
    void downloadFoundInFileManagement();

private:
    Widget_Playback *page() const
    {
        return qobject_cast<Widget_Playback *>(m_client.page(ViewType::Playback));
    }

    ScenarioClient m_client;
    QDate m_day;
    QString m_downloaded;
};

void TestScenarioRemotePlayback::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::Playback));
    QTRY_VERIFY(page() && page()->isVisible());
}

void TestScenarioRemotePlayback::searchedDayPlays()
{
    Widget_Playback *playback = page();
    const QDate day = lastDayWithRecords(m_client.fleet());
    QVERIFY2(day.isValid(), "the demo recorder holds records");
    m_day = day;
    const QStringList channel{QStringLiteral("Demo"), Recorder, QStringLiteral("Channel 1")};
    const QModelIndex row = ScenarioClient::rowAt(playback->tree(), channel);
    QVERIFY(row.isValid());
    // The tick of the channel's row, as its check box sets it.
    QVERIFY(playback->tree()->model()->setData(row, 2, LUGroupsModel::PlaybackCheckRole));
    playback->calendar()->setSelectedDate(day);
    QComboBox *types = playback->fileTypeBox();
    types->setCurrentIndex(types->findData(-1));
    // The DVR logs in after the first paint; a search before that finds it
    // unreachable.
    QTRY_VERIFY_WITH_TIMEOUT(recorderOnline(), PlayTimeoutMs);
    QTest::mouseClick(playback->searchButton(), Qt::LeftButton);
    // The day's records on the ruler, then Play.
    QTRY_VERIFY_WITH_TIMEOUT(!playback->ruler()->records(0).isEmpty(), PlayTimeoutMs);
    Widget_Playback_Video *window = playback->windows().first();
    QTest::mouseClick(playback->control(Widget_Playback::Play), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->playObject(), PlayTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(window->clockText().startsWith(day.toString(Qt::ISODate)),
                             PlayTimeoutMs);
    QVERIFY(ScenarioClient::pictureMoves(window->surface(), PlayTimeoutMs));
}

void TestScenarioRemotePlayback::rulerClickSeeks()
{
    Widget_Playback_TimeCtrl *ruler = page()->ruler();
    Widget_Playback_Video *window = page()->windows().first();
    QVERIFY(window->playObject());
    int pos = 0;
    while (pos < ruler->shownRowCount() && ruler->shownRow(pos) != 0)
        ++pos;
    QVERIFY2(pos < ruler->shownRowCount(), "the first window's row is on the ruler");

    const QTime playing = clockTime(window);
    QVERIFY2(playing.isValid(), qPrintable(window->clockText()));
    const QTime target = recordMiddleFarFrom(ruler->records(0), m_day, playing);
    // Far enough that the clock cannot get there by playing on.
    QVERIFY2(target.isValid() && std::abs(target.secsTo(playing)) > 600,
             qPrintable(target.toString() + QStringLiteral(" / ") + playing.toString()));
    const QPoint click(RulerScale::LabelWidth + ruler->scale().xOfTime(target),
                       RulerScale::BandHeight + pos * RulerScale::RowHeight +
                           RulerScale::RowHeight / 2);
    // What the ruler reads under the pixel; a pixel spans more than a minute.
    const QTime clicked = ruler->scale().timeAt(click.x());
    QVERIFY(clicked.isValid());
    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, click);

    // The window's clock follows to the time clicked and runs on from there.
    QTRY_VERIFY2_WITH_TIMEOUT(clockTime(window).isValid() &&
                                  clicked.secsTo(clockTime(window)) >= -5 &&
                                  clicked.secsTo(clockTime(window)) <= 60,
                              qPrintable(window->clockText() + QStringLiteral(" after a click at ") +
                                         clicked.toString()),
                              PlayTimeoutMs);
    QVERIFY(ScenarioClient::pictureMoves(window->surface(), PlayTimeoutMs));
}

void TestScenarioRemotePlayback::recordDownloadsByFile()
{
    Widget_Playback_Video *window = page()->windows().first();
    QVERIFY(window->channel());
    window->button(Widget_Playback_Video::Download)->click();
    QTRY_VERIFY(window->downloadContent);
    auto *dialog = qobject_cast<Widget_Playback_FileDownload *>(window->downloadContent.data());
    QVERIFY(dialog);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("filetable"));
    QVERIFY(table);
    const int row = shortestRow(table);
    QVERIFY2(row >= 0, "the day's records are listed");
    table->item(row, ColNumber)->setCheckState(Qt::Checked);
    const QString folder = Service::getSettings()->videoFolder.value();
    const QStringList before = filesUnder(folder);

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("downloadButton")),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isBusy(), DownloadTimeoutMs);
    QCOMPARE(table->item(row, ColStatus)->text(), languageText(1135));
    QStringList added = filesUnder(folder);
    for (const QString &path : before)
        added.removeAll(path);
    QCOMPARE(added.size(), 1);
    QVERIFY2(QFileInfo(added.first()).size() > 0, qPrintable(added.first()));
    m_downloaded = QFileInfo(added.first()).canonicalFilePath();
    dialog->window()->close();
}

void TestScenarioRemotePlayback::downloadFoundInFileManagement()
{
    QVERIFY2(!m_downloaded.isEmpty(), "a record was downloaded");
    VideoSearchWidget *videos = m_client.videoSearchFor({QStringLiteral("Demo"), Recorder});
    QVERIFY(videos);
    // From the record's day until now.
    videos->startEdit()->setDateTime(QDateTime(m_day, QTime(0, 0)));
    videos->endEdit()->setDateTime(QDateTime::currentDateTime().addSecs(60));
    QTest::mouseClick(videos->searchButton(), Qt::LeftButton);
    QStringList found;
    for (const QString &path : videos->view()->files())
        found << QFileInfo(path).canonicalFilePath();
    QVERIFY2(found.contains(m_downloaded),
             qPrintable(found.join(u'\n') + QStringLiteral("\n--\n") + m_downloaded));
}

OCELLUS_SCENARIO_MAIN(TestScenarioRemotePlayback)
#include "tst_scenario_remoteplayback.moc"
