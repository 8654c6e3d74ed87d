// The media-port probe: the web port from the network parameters, then the
// device's media-port page over HTTP.

#include "ludevice.h"

#include "core/logcategories.h"
#include "deviceblocks.h"
#include "devicefacade.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamReader>

namespace {
constexpr int NetworkParamId = 511;
constexpr int NetworkRecordSize = 272;
constexpr int WebPortOffset = 20;
// The page is a few hundred bytes; anything much larger is not it.
constexpr qint64 MaxReplySize = 64 * 1024;
} // namespace

void LUDevice::probeMediaPort()
{
    if (!m_session)
        return;
    QByteArray record(NetworkRecordSize, '\0');
    DeviceBlocks::putU32(record, 0, NetworkRecordSize);
    const ParamQueryExRequest request{NetworkParamId, nullptr, record.data(), NetworkRecordSize,
                                      nullptr, 0, 0, 0};
    if (DevQueryParamEx(m_session, &request) != 0) {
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
    // One manager per device for its whole life: a manager per probe would
    // pile up with every reconnection.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        connect(m_network, &QNetworkAccessManager::finished, this, &LUDevice::replyFinished);
    }
    QNetworkRequest get(url);
    get.setTransferTimeout(mediaPortTimeoutMs);
    m_network->get(get);
}

void LUDevice::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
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
