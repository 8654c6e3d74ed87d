#pragma once

#include <QString>

class EventTarget;

// What the client hands the maker's network library besides its calls:
// time-outs, the LAN search target and the file of pinned device
// certificates, and the rule that keeps the pins trustworthy.
//
// Settings (user's settings file, group "device"); an absent key keeps the
// library's own default:
//   reconnectMs, reconnectTries, loginRetries, connectTimeoutMs, keepaliveMs,
//   requestTimeoutMs, replyTimeoutMs, frameTimeoutMs, searchMs: numbers
//   searchAddress (default 127.0.0.1), searchPort (default 23456)
namespace DeviceOptions {

// Hands every option to the library; called after each successful start.
void applyMakerOptions();

// The pinned fingerprints: "<settings file's base>.pins" beside the
// settings file, owner-only.
QString pinFilePath();

// Drops the certificate pinned for a device address of either family:
// deleting a device, or moving it to another address, is how the operator
// trusts a replaced device; nothing else forgets a pin.
void forgetPin(const QString &host, quint16 port);

// The fingerprints (SHA-256, lower-case hex) of the certificate pinned for
// a device address of either family and of the other one it showed since
// and was refused for; false when it was refused for none since its last
// good login.
bool refusedCertificate(const QString &host, quint16 port, QString *pinned, QString *presented);
// Pins the certificate the device was refused for, when it is `presented`
// (what the operator was shown and confirmed); false otherwise.
bool trustCertificate(const QString &host, quint16 port, const QString &presented);
// The name of the operator's way to trust a changed certificate, the
// device menu's entry, as the entry, the toast's link and every text that
// points to it say it.
QString trustActionText();

// The transport encryption the facade last set.
void setEncryption(bool on);
bool encryption();

} // namespace DeviceOptions

// Whether a login of the maker's family may start. With encryption on, a
// pin file that exists but cannot be read would make every device look new
// (and be overwritten with those new pins): the login is refused as the
// library refuses a changed certificate, 109 then 106 posted to the
// connection target, and the library is given no file to write.
bool makerPinsAllowLogin(EventTarget &connection);
// The same for a login of either family over TLS (tls) or in the clear.
bool pinsAllowLogin(EventTarget &connection, bool tls);
// A login refused for its certificate, as the maker's library reports it:
// 109 then 106 posted to the connection target.
void postCertificateRefusal(EventTarget &connection);
// A login refused with that code and not tried again, as the maker's
// library reports a refused login it gave up: the code, then 106.
void postLoginRefusal(EventTarget &connection, int code);
