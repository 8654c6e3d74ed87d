#include "stringcipher.h"

#include "logcategories.h"
#include "settings.h"

#include <QCoreApplication>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>

namespace {

const char *const KeySetting = "function-customize/device_list_key";

struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

EVP_CIPHER_CTX *prepareContext(EVP_CIPHER *cipher, QByteArrayView key, int encrypt)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_CipherInit_ex2(ctx.get(), cipher, reinterpret_cast<const unsigned char *>(key.data()),
                           nullptr, encrypt, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return nullptr;
    return ctx.release();
}

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Clears a buffer that held a password in clear.
void wipe(QByteArray &bytes)
{
    OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

} // namespace

StringCipher::StringCipher(QByteArrayView key)
{
    if (key.size() != KeySize)
        return;
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    if (!cipher)
        return;
    m_encrypt = prepareContext(cipher, key, 1);
    m_decrypt = prepareContext(cipher, key, 0);
    // The contexts hold their own references to the cipher.
    EVP_CIPHER_free(cipher);
    if (!hasKey()) {
        EVP_CIPHER_CTX_free(m_encrypt);
        EVP_CIPHER_CTX_free(m_decrypt);
        m_encrypt = m_decrypt = nullptr;
    }
}

StringCipher::~StringCipher()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

QByteArray StringCipher::keyFromHex(const QString &hex)
{
    if (hex.size() != KeySize * 2)
        return QByteArray();
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return QByteArray();
    }
    return QByteArray::fromHex(hex.toLatin1());
}

const StringCipher &StringCipher::shared()
{
    static std::atomic<StringCipher *> instance{nullptr};
    if (StringCipher *existing = instance.load(std::memory_order_acquire))
        return *existing;

    if (!QCoreApplication::instance()) {
        // The folder of "default.ini" is not known yet; nothing is cached so
        // that a later call, once the application exists, finds the key.
        static const StringCipher noKey{QByteArrayView()};
        qCWarning(lcCore, "device-list cipher used before the application object exists; no key");
        return noKey;
    }

    auto *created = new StringCipher(
        keyFromHex(Settings::distValue(QString::fromLatin1(KeySetting)).toString()));
    StringCipher *expected = nullptr;
    if (!instance.compare_exchange_strong(expected, created, std::memory_order_acq_rel)) {
        delete created;
        return *expected;
    }
    if (!created->hasKey())
        qCWarning(lcCore,
                  "device-list cipher: \"%s\" in default.ini is missing or not 32 hex digits; "
                  "passwords are neither enciphered nor deciphered",
                  KeySetting);
    return *created;
}

char *StringCipher::run(const evp_cipher_ctx_st *prepared, char *buffer, int length) const
{
    if (!prepared || !buffer || length < 0)
        return nullptr;
    size_t bytes = size_t(length);
    if (bytes == 0)
        bytes = std::strlen(buffer) + 1;
    bytes = (bytes + BlockSize - 1) / BlockSize * BlockSize;
    if (bytes > size_t(INT_MAX))
        return nullptr;

    // A copy of the prepared context carries the expanded key; the prepared
    // one itself is never changed, so concurrent calls do not meet.
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    auto *data = reinterpret_cast<unsigned char *>(buffer);
    int written = 0;
    if (!ctx || EVP_CIPHER_CTX_copy(ctx.get(), prepared) != 1 ||
        EVP_CipherUpdate(ctx.get(), data, &written, data, int(bytes)) != 1 || written != int(bytes))
        return nullptr;
    return buffer;
}

char *StringCipher::encrypt(char *buffer, int length) const
{
    return run(m_encrypt, buffer, length);
}

char *StringCipher::decrypt(char *buffer, int length) const
{
    return run(m_decrypt, buffer, length);
}

std::optional<QByteArray> StringCipher::encipherPassword(QByteArrayView password) const
{
    // A NUL inside would end the password early when it is read back.
    if (!hasKey() || password.isEmpty() || password.size() > MaxPasswordSize ||
        password.contains('\0'))
        return std::nullopt;
    QByteArray blocks(MaxPasswordSize, '\0');
    std::memcpy(blocks.data(), password.data(), size_t(password.size()));
    if (!encrypt(blocks.data(), MaxPasswordSize)) {
        wipe(blocks);
        return std::nullopt;
    }
    return base64Encode(blocks);
}

std::optional<QByteArray> StringCipher::decipherPassword(QByteArrayView text) const
{
    if (!hasKey() || text.isEmpty() || text.size() > MaxPasswordTextSize)
        return std::nullopt;
    QByteArray blocks;
    // Fewer than two whole blocks is not a cipher text of ours; deciphering
    // it would only give a wrong password.
    if (base64Decode(text, blocks) < MaxPasswordSize)
        return std::nullopt;
    if (!decrypt(blocks.data(), MaxPasswordSize)) {
        wipe(blocks);
        return std::nullopt;
    }
    QByteArray password(blocks.constData(), qstrnlen(blocks.constData(), MaxPasswordSize));
    wipe(blocks);
    return password;
}

char *aesEncrypt(char *buffer, int length)
{
    return StringCipher::shared().encrypt(buffer, length);
}

char *aesDecrypt(char *buffer, int length)
{
    return StringCipher::shared().decrypt(buffer, length);
}

std::optional<QByteArray> encipherPassword(QByteArrayView password)
{
    return StringCipher::shared().encipherPassword(password);
}

std::optional<QByteArray> decipherPassword(QByteArrayView text)
{
    return StringCipher::shared().decipherPassword(text);
}

QByteArray base64Encode(QByteArrayView data)
{
    return data.toByteArray().toBase64();
}

qsizetype base64Decode(QByteArrayView text, QByteArray &output)
{
    output.clear();
    const auto at = [&text](qsizetype i) { return i < text.size() ? text[i] : '\0'; };

    qsizetype pos = 0;
    if (at(0) == '+' && at(1) == ' ')
        pos = 2;
    if (at(pos) == '\r')
        return 0;

    // The groups are checked here, where the rules differ from plain Base64
    // (where to stop, what a padded group looks like); the checked groups,
    // with their padding written out in full, then go to Qt's decoder.
    QByteArray groups;
    for (;;) {
        const char c[4] = {at(pos), at(pos + 1), at(pos + 2), at(pos + 3)};
        if (!inAlphabet(c[0]) || !inAlphabet(c[1]) || !(inAlphabet(c[2]) || c[2] == '=') ||
            !(inAlphabet(c[3]) || c[3] == '='))
            return -1;
        pos += 4;
        if (c[2] == '=') {
            groups.append(c, 2).append("==");
            break;
        }
        groups.append(c, 4);
        if (c[3] == '=' || at(pos) == '\0' || at(pos) == '\r')
            break;
    }

    auto decoded = QByteArray::fromBase64Encoding(groups, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return -1;
    output = std::move(decoded.decoded);
    return output.size();
}
