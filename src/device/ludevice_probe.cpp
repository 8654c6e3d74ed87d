// The media-port probe: the web port from the network parameters, then the
// device's media-port page over HTTP. Neither step waits on the GUI thread:
// a fleet of cameras coming online asked for its network parameters one
// blocking round trip after the other.

#include "ludevice.h"

#include "core/logcategories.h"
#include "deviceblocks.h"
#include "devicecustomevents.h"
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
    // hold a descriptor per camera.
    get.setRawHeader("Connection", "close");
    dropProbeReply();
    QNetworkReply *reply = probeNetwork()->get(get);
    m_probeReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

void LUDevice::dropProbeReply()
{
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
