#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

struct evp_cipher_ctx_st;

// AES-128 in ECB mode under one key, as used by the exported device list:
// every 16-byte block on its own, no chaining, no padding. The file format
// is shared with other installations, so the mode and the key stay as they
// are.
//
// The key is expanded once into two prepared contexts that are never used
// directly, only copied for each call; after construction the object is only
// read, so any thread may use it.
class StringCipher
{
public:
    static constexpr int KeySize = 16;
    static constexpr int BlockSize = 16;
    static constexpr int MaxPasswordSize = 32;
    static constexpr int MaxPasswordTextSize = 64;

    // A key of any size other than 16 bytes leaves the cipher without a key:
    // every operation then fails instead of producing a wrong cipher text.
    explicit StringCipher(QByteArrayView key);
    ~StringCipher();
    StringCipher(const StringCipher &) = delete;
    StringCipher &operator=(const StringCipher &) = delete;

    // Exactly 32 hexadecimal digits give the 16 key bytes; anything else
    // gives an empty array.
    static QByteArray keyFromHex(const QString &hex);

    // The process-wide cipher under the device-list key of "default.ini".
    // Needs the application object (the file lies beside the executable).
    static const StringCipher &shared();

    bool hasKey() const { return m_encrypt && m_decrypt; }

    // Enciphers or deciphers in place every block that starts below length;
    // a final partial block is processed whole, so the buffer must reach the
    // next multiple of 16. Length 0 means the NUL-terminated text with its
    // terminator. Returns the buffer, or nullptr (buffer untouched) when the
    // cipher has no key or the length is negative.
    char *encrypt(char *buffer, int length) const;
    char *decrypt(char *buffer, int length) const;

    // 1 to 32 bytes (no NUL inside) to the 44-character Base64 text of the
    // two zero-padded, enciphered blocks.
    std::optional<QByteArray> encipherPassword(QByteArrayView password) const;
    // The reverse: a text of at most 64 characters that decodes to at least
    // two blocks; the password ends at the first zero byte.
    std::optional<QByteArray> decipherPassword(QByteArrayView text) const;

private:
    char *run(const evp_cipher_ctx_st *prepared, char *buffer, int length) const;

    evp_cipher_ctx_st *m_encrypt = nullptr;
    evp_cipher_ctx_st *m_decrypt = nullptr;
};

// The operations of the process-wide cipher.
char *aesEncrypt(char *buffer, int length);
char *aesDecrypt(char *buffer, int length);
std::optional<QByteArray> encipherPassword(QByteArrayView password);
std::optional<QByteArray> decipherPassword(QByteArrayView text);

// Standard Base64 with "=" padding.
QByteArray base64Encode(QByteArrayView data);

// Decodes the Base64 text of the device list into output and returns the
// number of bytes, or -1 (output empty) at an invalid character. The reader
// is lenient the way older files need: a leading "+ " is skipped, a leading
// carriage return means no data, and decoding stops after a group followed
// by NUL or a carriage return, or after a padded group. The end of the view
// counts as NUL.
qsizetype base64Decode(QByteArrayView text, QByteArray &output);
