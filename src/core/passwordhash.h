#pragma once

#include <QString>

// Stored form of local user passwords: salted PBKDF2-HMAC-SHA256 in the text
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>". A stored value
// that is not in this form is a clear-text password of an older database; it
// is accepted by verify() and must be re-hashed by the caller at that login.
class PasswordHash
{
public:
    static constexpr int DefaultIterations = 600000;
    // Bounds a stored or configured count so that a damaged row or setting
    // can neither disable the stretching nor stall a login for minutes.
    static constexpr int MaxIterations = 10000000;

    enum class Result {
        Mismatch,
        Match,
        // The password is right, but the stored form is clear text or weaker
        // than the configured one: store hash() of it now.
        MatchNeedsRehash,
    };

    // Iteration count for new hashes: the user setting, else the value in
    // "default.ini", else DefaultIterations.
    static int iterations();
    static QString iterationsKey();

    static QString hash(const QString &password);
    static QString hash(const QString &password, int iterations);

    static Result verify(const QString &password, const QString &stored);

    // Whether the value is a well-formed stored hash (not clear text).
    static bool isHash(const QString &stored);
};
