#pragma once

#include <QString>

// Device passwords in the database: AES-256-GCM under a random key of this
// installation, kept in a file of mode 0600 beside the user's settings file
// (settings name with ".key" for ".ini"). Backups of the database must take
// that file along, or the stored passwords cannot be read back.
//
// Stored form: the prefix, then Base64 of nonce (12 bytes), cipher text and
// tag (16 bytes). A value without the prefix is a clear password written by
// an older client and is read as it is.
class DevicePasswordCipher
{
public:
    static const QString Prefix;

    // The stored form of a password; an empty password stays empty. False
    // (out untouched) when the key cannot be read or made.
    static bool encrypt(const QString &password, QString *stored);
    // The password behind a stored value. False (out empty) for a value with
    // the prefix that does not decrypt under this installation's key.
    static bool decrypt(const QString &stored, QString *password);
    static bool isEncrypted(const QString &stored) { return stored.startsWith(Prefix); }

    static QString keyFilePath();
};
