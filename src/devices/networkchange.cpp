/*
 * Turns the edited record of a found device into the fixed-width request block. The build step
 * first runs checkTyped, then checks the MAC text, and fills the block only when both pass;
 * otherwise the result names the refused field, which refusalText turns into a message. Address
 * texts are not refused by build, since isAddress is a separate check.
 */
#include "networkchange.h"

#include "core/languagetable.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace NetworkChange {

namespace {

// The library's protocol expects this code at the head of every request.
constexpr char RequestCode[] = "NW";

// Both texts are ids of the language table.
constexpr int TooLongText = 2311;
constexpr int PortRangeText = 2312;

// A field's label without its colon, to name it in a sentence.
QString fieldName(int labelTextId)
{
    QString name = languageText(labelTextId).trimmed();
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

// Counts encoded bytes, not characters: a letter such as é takes two bytes in UTF-8. A text
// exactly as wide as the field still fits.
bool fits(const QByteArray &bytes, int width)
{
    return bytes.size() <= width;
}

// Writes no terminating zero. A shorter text leaves the rest of the field as it was, which is zero
// in a freshly made Request.
template <size_t N> void put(char (&field)[N], const QByteArray &bytes)
{
    std::memcpy(field, bytes.constData(), size_t(qMin(bytes.size(), qsizetype(N))));
}

void putOctets(uint8_t (&field)[4], const QString &text)
{
    const std::array<quint8, 4> octets = octetsOf(text);
    std::memcpy(field, octets.data(), 4);
}

} // namespace

bool isAddress(const QString &text)
{
    static const QRegularExpression expression(QRegularExpression::anchoredPattern(QStringLiteral(
        "(0*([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
        "0*([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])")));
    return expression.match(text).hasMatch();
}

std::optional<quint16> portOf(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // 70000 parses as a number but is refused here, before the cast could wrap it.
    if (!ok || value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

std::array<quint8, 4> octetsOf(const QString &text)
{
    std::array<quint8, 4> octets{};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        // Base 10 is given explicitly, so 010 means 10 and not octal 8. Missing parts keep their
        // 0: "10.1" gives 10.1.0.0.
        const uint value = parts.at(i).toUInt(&ok, 10);
        octets[size_t(i)] = ok && value <= 255 ? quint8(value) : 0;
    }
    return octets;
}

Field checkTyped(const QString &webPort, const QString &mediaPort, const QString &userName,
                 const QString &password)
{
    // The first field that fails ends the check, so one refusal is reported at a time.
    if (!portOf(webPort))
        return Field::WebPort;
    if (!portOf(mediaPort))
        return Field::MediaPort;
    if (!fits(userName.toUtf8(), UserNameBytes))
        return Field::UserName;
    if (!fits(password.toUtf8(), PasswordBytes))
        return Field::Password;
    return Field::None;
}

Request build(const OnlineDeviceInfo &info, const QString &oldAddress)
{
    Request out;
    const Field typed = checkTyped(info.webPort, QString::number(info.mediaPort), info.userName,
                                   info.password);
    const QByteArray mac = info.mac.toLatin1();
    if (typed != Field::None) {
        out.refused = typed;
        return out;
    }
    // Converting to Latin-1 replaces characters it cannot hold, so the text is converted back and
    // compared; a difference means the MAC would not arrive as written.
    if (!fits(mac, MacBytes) || QString::fromLatin1(mac) != info.mac) {
        out.refused = Field::Mac;
        return out;
    }
    DODivNewDevInfo &r = out.block;
    put(r.code, QByteArray(RequestCode));
    put(r.user, info.userName.toUtf8());
    put(r.password, info.password.toUtf8());
    putOctets(r.old_address, oldAddress);
    putOctets(r.address, info.address);
    putOctets(r.netmask, info.netmask);
    putOctets(r.gateway, info.gateway);
    putOctets(r.address_a, info.addressA);
    putOctets(r.address_b, info.addressB);
    r.media_port = info.mediaPort;
    // The optional holds a value here because checkTyped has already accepted this same text.
    r.web_port = *portOf(info.webPort);
    r.value_a = uint32_t(info.valueA);
    r.value_b = uint32_t(info.valueB);
    put(r.mac, mac);
    return out;
}

QString refusalText(Field field)
{
    // The message takes the field's name first and its width in bytes second.
    const auto tooLong = [](int label, int bytes) {
        return languageText(TooLongText).arg(fieldName(label)).arg(bytes);
    };
    switch (field) {
    case Field::Address:
        return languageText(1779);
    case Field::Gateway:
        return languageText(1780);
    case Field::Netmask:
        return languageText(1781);
    case Field::WebPort:
        return languageText(PortRangeText).arg(fieldName(354));
    case Field::MediaPort:
        return languageText(PortRangeText).arg(fieldName(353));
    case Field::UserName:
        return tooLong(950, UserNameBytes);
    case Field::Password:
        return tooLong(951, PasswordBytes);
    case Field::Mac:
        return tooLong(1000, MacBytes);
    case Field::None:
        break;
    }
    return QString();
}

} // namespace NetworkChange
