// The media-port probe: the web port from the network parameters, then the
// device's media-port page over HTTP. Neither step waits on the GUI thread:
// a fleet of cameras coming online asked for its network parameters one
// blocking round trip after the other.

#include "ludevice.h"

#include "core/logcategories.h"
#include "deviceblocks.h"
#include "devicecustomevents.h"
#include "loginslots.h"
#include "sessioncommands.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QXmlStreamReader>

namespace {
constexpr int NetworkParamId = 511;
constexpr int NetworkRecordSize = 272;
constexpr int WebPortOffset = 20;
// The page is a few hundred bytes; anything much larger is not it.
constexpr qint64 MaxReplySize = 64 * 1024;

// One manager for every probe of the process: each manager runs a thread of
// its own for HTTP, and thousands of cameras would each have kept one.
QNetworkAccessManager *probeNetwork()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

// Pages being fetched, and the devices whose page waits for one of them to
// end: a fleet coming online together asked for thousands of pages at once,
// each on a connection (a descriptor) of its own.
int s_probesInFlight = 0;
struct WaitingProbe
{
    QPointer<LUDevice> device;
    QNetworkRequest get;
};
QList<WaitingProbe> s_waitingProbes;
} // namespace

void LUDevice::probeMediaPort()
{
    if (!m_session)
        return;
    m_networkAsked = DevQueryParamHeadNoWait(m_session, NetworkParamId, NetworkRecordSize);
    if (!m_networkAsked)
        qCDebug(lcDevice) << "device" << ID << "network parameters not asked; no probe";
}

void LUDevice::networkParamsAnswered(int paramId, const QByteArray &record)
{
    // Only the answer to this login's question while it is online: one that
    // arrives after the session closed or the device went offline asks
    // nothing of a device that may be gone.
    if (paramId != NetworkParamId || !m_networkAsked)
        return;
    m_networkAsked = false;
    if (m_loginState != Online || !m_session)
        return;
    if (record.size() < NetworkRecordSize) {
        qCDebug(lcDevice) << "device" << ID << "network parameters not readable; no probe";
        return;
    }
    const quint32 webPort = DeviceBlocks::u32(record, WebPortOffset);
    if (webPort == 0 || webPort > 65535)
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(Address);
    url.setPort(int(webPort));
    url.setPath(QStringLiteral("/cgi-bin/mediaport.cgi"));
    QNetworkRequest get(url);
    get.setTransferTimeout(mediaPortTimeoutMs);
    // The manager is shared: a connection kept open after the page would
    // hold a descriptor per camera. The manager keeps each host's connection
    // for two minutes after its last page whatever the header says, so its
    // time in the cache is none.
    get.setRawHeader("Connection", "close");
    get.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    dropProbeReply();
    queueProbe(get);
}

void LUDevice::queueProbe(const QNetworkRequest &get)
{
    s_waitingProbes.append({this, get});
    startWaitingProbes();
}

void LUDevice::startWaitingProbes()
{
    while (s_probesInFlight < LoginSlots::ProbeConnections && !s_waitingProbes.isEmpty()) {
        const WaitingProbe next = s_waitingProbes.takeFirst();
        // One gone offline meanwhile asks nothing of a device that may be gone.
        if (next.device && next.device->m_loginState == Online)
            next.device->startProbe(next.get);
    }
}

void LUDevice::startProbe(const QNetworkRequest &get)
{
    QNetworkReply *reply = probeNetwork()->get(get);
    // The slot is the reply's for as long as it exists, however it ends.
    ++s_probesInFlight;
    connect(reply, &QObject::destroyed, probeNetwork(), [] {
        --s_probesInFlight;
        startWaitingProbes();
    });
    m_probeReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

void LUDevice::dropProbeReply()
{
    s_waitingProbes.removeIf([this](const WaitingProbe &w) { return w.device == this; });
    if (!m_probeReply)
        return;
    QNetworkReply *reply = m_probeReply;
    m_probeReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void LUDevice::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (m_probeReply == reply)
        m_probeReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcDevice) << "device" << ID << "media-port page:" << reply->errorString();
        emit mediaPortProbed(false);
        return;
    }
    emit mediaPortProbed(applyMediaPortReply(reply->read(MaxReplySize)));
}

bool LUDevice::applyMediaPortReply(const QByteArray &body)
{
    int page = -1;
    QString languages;
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("sdcardpageshow")) {
            bool ok = false;
            const int value = xml.readElementText().trimmed().toInt(&ok);
            page = ok ? value : -1;
        } else if (xml.name() == QLatin1String("langstrs")) {
            languages = xml.readElementText();
        }
    }
    if (xml.hasError()) {
        // A torn page says nothing reliable: what was there before stays.
        qCDebug(lcDevice) << "device" << ID << "media-port page malformed:" << xml.errorString();
        return false;
    }
    sdCardPage = page;
    chineseUi = languages.contains(QLatin1String("CHS"), Qt::CaseInsensitive);
    return true;
}
