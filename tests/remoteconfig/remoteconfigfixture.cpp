/*
 * Starts an emulated fleet for the remote configuration tests, reads and plants the records it
 * holds, and drives the window's widgets as a user would. Records travel over the emulator's
 * command channel as base64 strings in JSON, so deviceElements and plantElements mirror each
 * other. TestPage counts its calls and answers either through the device session or from its own
 * fields. The expected status texts come from the language table, so initClient has to run before
 * a test builds them.
 */
#include "remoteconfigfixture.h"

#include "core/appglobals.h"
#include "core/languagetable.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/pagetable.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "support/testhome.h"

#include "dodiv/dodivparams.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTest>

#include <cstring>

namespace RemoteConfigTest {

void initClient()
{
    initClientValues();
    loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
}

QJsonObject fleetDevice(const QString &name, const QString &profile, const QJsonObject &extra)
{
    QJsonObject o = extra;
    // Inserted after the copy of extra, so a "users" entry in extra is replaced by the
    // administrator account.
    o.insert(QStringLiteral("users"),
             QJsonArray{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}});
    return DevsimFixture::device(name, profile, {}, {}, o);
}

QList<QByteArray> deviceElements(DevsimFixture *devsim, const QString &device, int paramId)
{
    const QJsonObject reply =
        devsim->command({{"cmd", "param"}, {"device", device}, {"id", paramId}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

bool plantElements(DevsimFixture *devsim, const QString &device, int paramId,
                   const QList<QByteArray> &elements)
{
    QJsonArray list;
    for (const QByteArray &e : elements)
        list.append(QString::fromLatin1(e.toBase64()));
    return devsim->ok({{"cmd", "param"}, {"device", device}, {"id", paramId}, {"elements", list}});
}

QString startRemoteFleet(DevsimFixture *devsim, const QJsonArray &devices)
{
    // An empty result means success, as the callers check it; a fleet that does not start returns
    // the emulator's own error and leaves the libraries untouched.
    if (!devsim->start(QJsonObject{{"devices", devices}}))
        return devsim->error();
    return startDeviceLibraries(devsim->searchPort());
}

TestPage::TestPage(QWidget *parent) : ParamDlg(parent), combo(new ComboBox(this))
{
    infoLabel()->setText(QStringLiteral("Test page:details"));
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
}

int TestPage::getParam()
{
    ++queries;
    // Without the device the page becomes ready only for result 0; another value goes back to the
    // caller with the page not marked ready.
    if (!useDevice) {
        if (queryResult == 0)
            setPageReady();
        return queryResult;
    }
    DODivMaintainRecord record;
    std::memset(&record, 0, sizeof record);
    record.size = sizeof record;
    ParamQueryExRequest request;
    std::memset(&request, 0, sizeof request);
    request.param_id = DODIV_PARAM_MAINTAIN;
    request.head = &record;
    request.head_size = sizeof record;
    const int result = DevQueryParamEx(session(), &request);
    if (result == 0)
        setPageReady();
    setEnabled(result == 0);
    return result;
}

int TestPage::getDefaultParam()
{
    // Runs the ordinary query, so loading defaults raises the queries counter as well.
    const int result = getParam();
    if (result == 0)
        reportDefaultsLoaded();
    return result;
}

int TestPage::setParam()
{
    ++writes;
    // The call is already counted here, but a planted result other than 0 returns before a record
    // is sent. Without the device the answer is nextSetResult, 0 by default.
    if (nextSetResult != 0 || !useDevice)
        return nextSetResult;
    DODivMaintainRecord record;
    std::memset(&record, 0, sizeof record);
    record.size = sizeof record;
    // The combo row is the hour sent: "c" gives 2. The other fields stay zero.
    record.hour = quint8(combo->currentIndex());
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = DODIV_PARAM_MAINTAIN;
    request.head = &record;
    return DevSetParam(session(), &request);
}

void registerTestPage(const QString &className)
{
    // Lives as long as the process, so a name registered by one test is not added again by the
    // next.
    static QSet<QString> done;
    if (done.contains(className))
        return;
    done.insert(className);
    RemoteConfig::PageClasses::add(className, [](const RemoteConfig::PageCreation &c) {
        return new TestPage(c.window);
    });
}

QString text(int id)
{
    return languageText(id);
}

QString queried(const QString &button, bool ok)
{
    return text(648) + QLatin1Char(' ') + button + QLatin1Char(' ') + text(ok ? 649 : 650);
}

QString saveSent(const QString &page)
{
    return text(613) + QLatin1Char(' ') + page + QLatin1Char(' ') + text(651) + QLatin1Char(',') +
           text(652);
}

QString saveFailed(SaveFailure reason, int action)
{
    // The enum value is itself a text id; the action's text fills that text's placeholder.
    return text(reason).arg(text(action));
}

QImage testPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

int differingPixels(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A difference equal to the tolerance still passes, and a pixel counts once however
            // many colours differ. Alpha is not compared.
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
                qAbs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

void choose(QComboBox *box, int row)
{
    box->setCurrentIndex(row);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand.
    emit box->activated(row);
}

void typeOver(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // Deleting first lets an empty text clear the edit, since typing nothing would leave the old
    // text selected.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace RemoteConfigTest
