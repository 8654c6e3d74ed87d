#pragma once

#include <QByteArray>
#include <QString>

// The checks the client update makes on what a server hands it; no
// network, no widgets.
namespace AppUpdateCheck {

// True when the server's version is newer: dotted components compared as
// numbers, a missing component counting 0 ("1.10" is newer than "1.9",
// "1.0" equals "1.0.0"). A component that is not a number makes no
// version newer.
bool isNewerVersion(const QString &local, const QString &server);

// The plain file name a server-given name may be stored under; empty when
// the name is refused ("..", a path separator, empty).
QString safeBaseName(const QString &serverName);

// The public key of "default.ini" (Base64 of the 32 raw bytes); empty when
// it is missing or malformed.
QByteArray updatePublicKey();

// Verifies the file against its detached Ed25519 signature (the 64 raw
// bytes, or their Base64 text) under the raw 32-byte public key.
bool verifySignature(const QString &filePath, const QString &signaturePath,
                     const QByteArray &publicKey);

// Where a downloaded installer keeps its signature.
QString signaturePathOf(const QString &installerPath);

} // namespace AppUpdateCheck
