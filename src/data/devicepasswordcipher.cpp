/*
 * Seals device passwords with AES-256-GCM for storing and opens them again. encrypt and decrypt
 * both get their key from installationKey, which keeps it in a static behind a mutex and, until it
 * has one, reads the key file or makes it when none exists. Sealed values carry a prefix, by which
 * decrypt tells them from clear text that it passes through. Values sealed under one key file
 * cannot be opened with another, so the file has to outlive the stored passwords.
 */
#include "devicepasswordcipher.h"

#include "core/logcategories.h"
#include "core/privatefolder.h"
#include "core/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

const QString DevicePasswordCipher::Prefix = QStringLiteral("gcm1:");

namespace {
constexpr int KeySize = 32;
// 12 bytes is the default GCM nonce length in OpenSSL, so no call here sets it. Another size would
// need that call and would make stored values unreadable.
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs the read or write call until size bytes went through; false at an
// error or the end of the file.
template <typename Call> bool transferAll(Call call, int size)
{
    // A call may move fewer bytes than asked, so it gets the offset reached so far. For 32 bytes
    // arriving as 20 and 12, it runs with 0 and then 20.
    int done = 0;
    while (done < size) {
        const ssize_t n = call(done);
        // A signal interrupted the call before any byte moved, so the same offset is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

bool readAll(int fd, char *buffer, int size)
{
    return transferAll([=](int done) { return ::read(fd, buffer + done, size_t(size - done)); },
                       size);
}

bool writeAll(int fd, const char *buffer, int size)
{
    return transferAll([=](int done) { return ::write(fd, buffer + done, size_t(size - done)); },
                       size);
}

QByteArray readKeyFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray key(KeySize + 1, '\0');
    const bool whole = readAll(fd, key.data(), KeySize);
    // A longer file is not a key this client wrote.
    char extra;
    const bool longer = whole && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (!whole || longer)
        return QByteArray();
    key.truncate(KeySize);
    return key;
}

// Writes a new key under a temporary name and links it into place, so a
// crash never leaves a short key file and two processes agree on one key.
QByteArray createKeyFile(const QByteArray &path)
{
    QByteArray key(KeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KeySize) != 1)
        return QByteArray();
    // The process ID keeps the temporary names of two processes apart; threads of one process are
    // kept apart by the lock in installationKey.
    const QByteArray temp = path + ".tmp" + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QByteArray();
    const bool written = writeAll(fd, key.constData(), KeySize) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails when the path exists, where a rename would replace a key that another process may
    // already be using. The fsync comes before it, so the final name appears only once the data
    // was flushed.
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    ::unlink(temp.constData());
    if (linked)
        return key;
    // Another process made the key first: use that one.
    return readKeyFile(path);
}

QByteArray installationKey()
{
    static QMutex lock;
    static QByteArray key;
    QMutexLocker locker(&lock);
    // An empty key means none was obtained yet. A failure is not remembered, so the next call
    // tries the file again.
    if (!key.isEmpty())
        return key;
    const QString path = DevicePasswordCipher::keyFilePath();
    if (path.isEmpty())
        return QByteArray();
    makePrivateFolder(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    key = readKeyFile(native);
    // A file that exists but cannot be read or has the wrong length is left alone, since stored
    // passwords may depend on it.
    if (key.isEmpty() && !QFileInfo::exists(path))
        key = createKeyFile(native);
    if (key.isEmpty())
        qCDebug(lcData) << "device password key unusable:" << path;
    return key;
}
} // namespace

QString DevicePasswordCipher::keyFilePath()
{
    const QString settings = appSettingsFileName();
    if (settings.isEmpty())
        return QString();
    const QFileInfo info(settings);
    // Only the last suffix is replaced: "client.v2.ini" gives "client.v2.key".
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral(".key");
}

bool DevicePasswordCipher::encrypt(const QString &password, QString *stored)
{
    if (password.isEmpty()) {
        stored->clear();
        return true;
    }
    const QByteArray key = installationKey();
    if (key.isEmpty())
        return false;
    const QByteArray clear = password.toUtf8();
    // Nonce, cipher text and tag lie in one buffer. An 8-byte password gives 12 + 8 + 16 = 36
    // bytes, which is 48 Base64 characters after the prefix.
    QByteArray out(NonceSize + clear.size() + TagSize, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    // GCM must not use a nonce twice under one key, so each call draws a new one. The same
    // password therefore gives a different stored text each time.
    if (RAND_bytes(bytes, NonceSize) != 1)
        return false;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int tail = 0;
    // The order matters: the tag can be fetched only after the final step. The first failure ends
    // the chain, and stored is written only after it succeeds.
    const bool ok =
        ctx &&
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), bytes) == 1 &&
        EVP_EncryptUpdate(ctx.get(), bytes + NonceSize, &length,
                          reinterpret_cast<const unsigned char *>(clear.constData()),
                          int(clear.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), bytes + NonceSize + length, &tail) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize,
                            bytes + NonceSize + clear.size()) == 1;
    if (!ok)
        return false;
    *stored = Prefix + QString::fromLatin1(out.toBase64());
    return true;
}

bool DevicePasswordCipher::decrypt(const QString &stored, QString *password)
{
    // Clearing first means a failure leaves no old password behind. The two arguments must be
    // different strings, or the input would be wiped here.
    password->clear();
    if (!isEncrypted(stored)) {
        *password = stored;
        return true;
    }
    const QByteArray data = QByteArray::fromBase64(stored.mid(Prefix.size()).toLatin1());
    const QByteArray key = installationKey();
    // Fewer than 28 bytes cannot hold a nonce and a tag, and the size computed below would be
    // negative.
    if (key.isEmpty() || data.size() < NonceSize + TagSize)
        return false;
    const int size = int(data.size()) - NonceSize - TagSize;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    QByteArray clear(size, '\0');
    auto *out = reinterpret_cast<unsigned char *>(clear.data());
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int tail = 0;
    QByteArray tag = data.right(TagSize);
    // The final step checks the tag, so the tag has to be set before it. Until then the bytes in
    // clear are unverified, which is why they reach password only after ok.
    const bool ok =
        ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), bytes) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &length, bytes + NonceSize, size) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + length, &tail) == 1;
    if (!ok) {
        qCDebug(lcData)
            << "a stored device password does not decrypt under this installation's key";
        return false;
    }
    *password = QString::fromUtf8(clear);
    return true;
}
