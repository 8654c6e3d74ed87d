/*
 * Checks AES-128 on 16-byte blocks, Base64 coding, and the password texts built from the two.
 * Cases with known answers make their own StringCipher from a fixed key, while the free functions
 * encipherPassword(), decipherPassword() and aesDecrypt() work with the shared cipher and its
 * shipped key. initTestCase() therefore loads the client values first and requires a valid key. A
 * password travels as zero-padded blocks, then cipher bytes, then 44 characters of text, and the
 * cases check that path in both directions along with the inputs it refuses.
 */
#include "core/stringcipher.h"
#include "support/testhome.h"

#include <QtConcurrent>
#include <QTest>

namespace {

// FIPS-197 appendix C.1: key, plaintext, ciphertext.
const QByteArray KeyC1 = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray PlainC1 = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray CipherC1 = QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");

// Makes exactly n bytes, zeros included; n may be 0, as it is when a 32-byte password leaves
// nothing to pad.
QByteArray repeated(char c, int n)
{
    return QByteArray(n, c);
}

} // namespace

class TestStringCipher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fipsVectors_data();
    void fipsVectors();
    void blocksBelowLength_data();
    void blocksBelowLength();
    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void passwordRefused_data();
    void passwordRefused();
    void decipher_data();
    void decipher();
    void keyFromHex_data();
    void keyFromHex();
    void withoutKeyNothingIsProduced();
    void sharedCipherUsesTheShippedKey();
    void sharedCipherFromManyThreads();
};

// When this fails QTest runs none of the other slots. That matters because several of them
// dereference the result of encipherPassword() without a check, which needs a key to be present.
void TestStringCipher::initTestCase()
{
    initClientValues();
    QVERIFY2(StringCipher::shared().hasKey(), "default.ini beside the test has no valid key");
}

void TestStringCipher::fipsVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("appendix C.1") << KeyC1 << PlainC1 << CipherC1;
    QTest::newRow("appendix B") << QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c")
                                << QByteArray::fromHex("3243f6a8885a308d313198a2e0370734")
                                << QByteArray::fromHex("3925841d02dc09fbdc118597196a0b32");
}

void TestStringCipher::fipsVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    const StringCipher aes(key);
    // The call to data() detaches this copy, so working in place leaves `plain` intact for the
    // comparison at the end.
    QByteArray buffer = plain;
    // On success the functions return the pointer they were given; without a key they return
    // nullptr.
    QCOMPARE(aes.encrypt(buffer.data(), 16), buffer.data());
    QCOMPARE(buffer.toHex(), cipher.toHex());
    QCOMPARE(aes.decrypt(buffer.data(), 16), buffer.data());
    QCOMPARE(buffer.toHex(), plain.toHex());
}

void TestStringCipher::blocksBelowLength_data()
{
    // Three blocks; the expected result says which of them are enciphered.
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    // Equal plain blocks come out as equal cipher blocks, since no block depends on the one before
    // it. The expected buffers can therefore be pieced together from the C.1 vectors.
    const QByteArray three = PlainC1 + PlainC1 + PlainC1;
    // A block is enciphered whole as soon as it starts below the length. Length 17 takes the
    // blocks at bytes 0 and 16 and leaves the one at 32; length 1 already takes the whole first
    // block.
    QTest::newRow("one byte") << three << 1 << CipherC1 + PlainC1 + PlainC1;
    QTest::newRow("one block") << three << 16 << CipherC1 + PlainC1 + PlainC1;
    QTest::newRow("partial second block") << three << 17 << CipherC1 + CipherC1 + PlainC1;
    QTest::newRow("two blocks") << three << 32 << CipherC1 + CipherC1 + PlainC1;
    // Length 0: the text up to its NUL, with the NUL. The C.1 plaintext
    // starts with a zero byte, so only its first block counts.
    QTest::newRow("0, empty text") << three << 0 << CipherC1 + PlainC1 + PlainC1;
    // A 16-character text: its terminator starts the second block.
    QTest::newRow("0, 16-character text")
        << QByteArray("0123456789abcdef") + repeated('\0', 16) + PlainC1 << 0
        << QByteArray::fromHex("281567ab2f4cf0d73d3198225b8b8393"
                               "c6a13b37878f5b826f4f8162a1c8d879") +
               PlainC1;
}

// For length 0 the count is the text length plus one for the NUL: an empty text gives 1 and so one
// block, 16 characters give 17 and so two.
void TestStringCipher::blocksBelowLength()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    const StringCipher aes(KeyC1);
    // Shares its data with `buffer` until the first data() call below detaches the latter, so it
    // keeps the plain bytes.
    const QByteArray original = buffer;
    QCOMPARE(aes.encrypt(buffer.data(), length), buffer.data());
    QCOMPARE(buffer.toHex(), expected.toHex());
    // Deciphering with the same length restores what was enciphered; for
    // length 0 the text length is that of the cipher text, so only the
    // explicit lengths are run back.
    if (length > 0) {
        QCOMPARE(aes.decrypt(buffer.data(), length), buffer.data());
        QCOMPARE(buffer.toHex(), original.toHex());
    }
}

void TestStringCipher::base64Encode_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one byte, two pads") << QByteArray("A") << QByteArray("QQ==");
    // The bytes 41 42 split into the six-bit values 16, 20 and 8, the last filled up with two zero
    // bits, which gives "QUI" and one pad.
    QTest::newRow("two bytes, one pad") << QByteArray("AB") << QByteArray("QUI=");
    QTest::newRow("three bytes") << QByteArray("ABC") << QByteArray("QUJD");
    // These bytes split into 62, 63, 60 and 0, which covers the two characters that are neither
    // letters nor digits.
    QTest::newRow("high bytes") << QByteArray::fromHex("fbff00") << QByteArray("+/8A");
}

void TestStringCipher::base64Encode()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::base64Encode(data), text);
    QByteArray decoded;
    // Empty data encodes to an empty text, but decoding an empty text reports -1 instead of 0, so
    // that direction is left out here.
    if (!data.isEmpty()) {
        QCOMPARE(::base64Decode(text, decoded), data.size());
        QCOMPARE(decoded, data);
    }
}

void TestStringCipher::base64Decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("groups to the end") << QByteArray("QUJDREVG") << 6 << QByteArray("ABCDEF");
    QTest::newRow("one pad") << QByteArray("QUI=") << 2 << QByteArray("AB");
    QTest::newRow("two pads") << QByteArray("QQ==") << 1 << QByteArray("A");
    // A pad in third place ends the decoding after one byte, and the character behind it is not
    // looked at.
    QTest::newRow("pad in third place only") << QByteArray("QQ=B") << 1 << QByteArray("A");
    // "R" is 17, binary 010001. Its upper two bits complete the byte 41 and the lower four are
    // dropped, though they are not zero.
    QTest::newRow("unused low bits") << QByteArray("QR==") << 1 << QByteArray("A");
    QTest::newRow("stop after padding") << QByteArray("QQ==QUJD") << 1 << QByteArray("A");
    QTest::newRow("plus-space prefix") << QByteArray("+ QUJD") << 3 << QByteArray("ABC");
    // Here the plus counts as 62: the values 62, 16, 20 and 9 join into f9 05 09.
    QTest::newRow("plus is data without space")
        << QByteArray("+QUJ") << 3 << QByteArray::fromHex("f90509");
    QTest::newRow("leading CR") << QByteArray("\rQUJD") << 0 << QByteArray();
    QTest::newRow("prefix then CR") << QByteArray("+ \rQUJD") << 0 << QByteArray();
    QTest::newRow("CR after a group") << QByteArray("QUJD\rQUJD") << 3 << QByteArray("ABC");
    // The size is passed because the literal contains a NUL, at which a plain conversion would
    // stop.
    QTest::newRow("NUL after a group") << QByteArray("QUJD\0QUJD", 9) << 3 << QByteArray("ABC");
    // Unlike CR and NUL, a line feed is not an end mark. The error also discards the group already
    // decoded, so the output is empty.
    QTest::newRow("LF after a group") << QByteArray("QUJD\n") << -1 << QByteArray();
    QTest::newRow("invalid character") << QByteArray("QU*D") << -1 << QByteArray();
    QTest::newRow("invalid in a later group") << QByteArray("QUJDQ!JD") << -1 << QByteArray();
    QTest::newRow("pad too early") << QByteArray("Q===") << -1 << QByteArray();
    QTest::newRow("byte above 127") << QByteArray("QUJ\xc3\xa9") << -1 << QByteArray();
    QTest::newRow("truncated group") << QByteArray("QUJDQU") << -1 << QByteArray();
    // Nothing at all is an error, whereas a text that begins with CR is a valid one of 0 bytes.
    QTest::newRow("empty") << QByteArray() << -1 << QByteArray();
}

void TestStringCipher::base64Decode()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QFETCH(QByteArray, bytes);
    // Filled beforehand to show that the call replaces the old content, and that it leaves the
    // output empty when it reports -1.
    QByteArray output("left over");
    QCOMPARE(::base64Decode(text, output), qsizetype(count));
    QCOMPARE(output, bytes);
}

void TestStringCipher::passwordRoundTrip_data()
{
    QTest::addColumn<QByteArray>("password");
    // The lengths sit at the edges: 16 fills one block, 31 leaves a single byte of padding, and 32
    // is the longest accepted.
    QTest::newRow("1 byte") << QByteArray("a");
    QTest::newRow("16 bytes") << QByteArray("0123456789abcdef");
    QTest::newRow("31 bytes") << repeated('x', 31);
    QTest::newRow("32 bytes") << QByteArray("p@ss word with 32 bytes in it!!!");
    QTest::newRow("binary and UTF-8") << QByteArray("\x01\xff\x80 p\xc3\xa4ss");
}

void TestStringCipher::passwordRoundTrip()
{
    QFETCH(QByteArray, password);
    const std::optional<QByteArray> text = encipherPassword(password);
    QVERIFY(text);
    // Two blocks are 32 bytes, that is ten groups of three and one of two. Eleven groups of four
    // characters make 44, with one pad at the end.
    QCOMPARE(text->size(), 44);
    QVERIFY(text->endsWith('='));
    QCOMPARE(decipherPassword(*text), std::optional<QByteArray>(password));

    // Always two blocks: what follows the password is enciphered zeros, so
    // a 16-byte password ends in a whole block of them.
    QByteArray blocks;
    QCOMPARE(::base64Decode(*text, blocks), qsizetype(32));
    QVERIFY(aesDecrypt(blocks.data(), 32));
    QCOMPARE(blocks, password + repeated('\0', 32 - int(password.size())));
}

void TestStringCipher::passwordRefused_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("33 bytes") << repeated('x', 33);
    // The padding is made of zeros too, so a NUL within the password could not be told from its
    // end.
    QTest::newRow("NUL inside") << QByteArray("ab\0cd", 5);
}

void TestStringCipher::passwordRefused()
{
    QFETCH(QByteArray, password);
    QCOMPARE(encipherPassword(password), std::nullopt);
}

void TestStringCipher::decipher_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("hasResult");
    QTest::addColumn<QByteArray>("password");
    // Dereferenced unchecked: initTestCase() has already made sure that the shared cipher has a
    // key.
    const QByteArray admin = *encipherPassword("admin");
    QTest::newRow("44 characters") << admin << true << QByteArray("admin");
    QTest::newRow("plus-space prefix") << "+ " + admin << true << QByteArray("admin");
    // The padding ends the decoding; the length limit still holds.
    QTest::newRow("64 characters") << admin + repeated('A', 20) << true << QByteArray("admin");
    QTest::newRow("65 characters") << admin + repeated('A', 21) << false << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
    // Works on a copy, because replace() changes the array it is called on and `admin` serves the
    // other rows.
    QTest::newRow("invalid character")
        << QByteArray(admin).replace(5, 1, "*") << false << QByteArray();
    QTest::newRow("one block only")
        << ::base64Encode(repeated('\x11', 16)) << false << QByteArray();
    // 31 bytes also encode to 44 characters, so the text length alone cannot rule this out; the
    // count of decoded bytes has to.
    QTest::newRow("two blocks minus one byte")
        << ::base64Encode(repeated('\x11', 31)) << false << QByteArray();
}

void TestStringCipher::decipher()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, hasResult);
    QFETCH(QByteArray, password);
    const std::optional<QByteArray> result = decipherPassword(text);
    QCOMPARE(result.has_value(), hasResult);
    // An empty optional must not be dereferenced, so refused rows end with the check above.
    if (hasResult)
        QCOMPARE(*result, password);
}

void TestStringCipher::keyFromHex_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("lower case") << "000102030405060708090a0b0c0d0e0f" << KeyC1;
    QTest::newRow("upper case") << "000102030405060708090A0B0C0D0E0F" << KeyC1;
    QTest::newRow("31 digits") << "000102030405060708090a0b0c0d0e0" << QByteArray();
    QTest::newRow("33 digits") << "000102030405060708090a0b0c0d0e0f0" << QByteArray();
    QTest::newRow("not a digit") << "000102030405060708090a0b0c0d0e0g" << QByteArray();
    // QByteArray::fromHex() skips characters that are not hex digits. Here they make the whole key
    // invalid, and the result is empty.
    QTest::newRow("spaces") << "0001020304050607 8090a0b0c0d0e0f " << QByteArray();
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestStringCipher::keyFromHex()
{
    QFETCH(QString, hex);
    QFETCH(QByteArray, key);
    QCOMPARE(StringCipher::keyFromHex(hex), key);
}

void TestStringCipher::withoutKeyNothingIsProduced()
{
    // A genuine cipher text, so that the refusals below come from the missing key and not from a
    // malformed input.
    const QByteArray text = *encipherPassword("admin");
    // A key has to be exactly 16 bytes. Even 32 bytes, a valid length for AES-256, leave the
    // cipher without a key.
    for (const QByteArray &key : {QByteArray(), QByteArray(15, 'k'), QByteArray(32, 'k')}) {
        const StringCipher aes(key);
        QVERIFY(!aes.hasKey());
        QCOMPARE(aes.encipherPassword("admin"), std::nullopt);
        QCOMPARE(aes.decipherPassword(text), std::nullopt);
        QByteArray buffer = PlainC1;
        QCOMPARE(aes.encrypt(buffer.data(), 16), nullptr);
        QCOMPARE(aes.decrypt(buffer.data(), 16), nullptr);
        // A refused call leaves the caller's buffer as it was.
        QCOMPARE(buffer, PlainC1);
    }
}

void TestStringCipher::sharedCipherUsesTheShippedKey()
{
    // Device lists move between installations: this text must keep reading
    // as "admin" wherever the shipped key is unchanged.
    const QByteArray written = "D1YWcG1mRRcRsKX+17msRhaY5qAhpdW5X5pSBpJDviw=";
    // The same password under the same key gives the same text each time, which is what allows the
    // comparison with a fixed one.
    QCOMPARE(encipherPassword("admin"), std::optional<QByteArray>(written));
    QCOMPARE(decipherPassword(written), std::optional<QByteArray>("admin"));
}

void TestStringCipher::sharedCipherFromManyThreads()
{
    QList<QByteArray> passwords;
    for (int i = 0; i < 400; ++i)
        passwords << "password-" + QByteArray::number(i);
    // Computed on one thread beforehand, as the reference for the parallel run.
    QList<QByteArray> expected;
    for (const QByteArray &p : passwords)
        expected << *encipherPassword(p);

    // blockingMapped() keeps the order of its input, so the two lists can be compared entry by
    // entry.
    const QList<QByteArray> results =
        QtConcurrent::blockingMapped(passwords, [](const QByteArray &p) {
            const std::optional<QByteArray> text = encipherPassword(p);
            const std::optional<QByteArray> back = text ? decipherPassword(*text) : std::nullopt;
            // An empty `back` is unequal to any password, so `text` is dereferenced only when it
            // holds a value. A failure becomes a marker that the comparison on the main thread
            // reports.
            return back == p ? *text : QByteArray("mismatch");
        });
    QCOMPARE(results, expected);
}

OCELLUS_TEST_MAIN_CORE(TestStringCipher)
#include "tst_stringcipher.moc"
