/*
 * Turns an address text into the kind of connection it stands for, along with the P2P host for
 * that login. The prefixes and hosts are read from the distribution settings under
 * "function-customize/", the prefixes are checked on the way in, and the result is kept in one
 * process-wide slot. classifyAddress works on its arguments alone, while addressType supplies the
 * shared rules and the edition flag for callers that need just the number.
 */
#include "addresskinds.h"

#include "core/logcategories.h"
#include "core/settings.h"

#include <optional>

namespace {

constexpr int MaxShortIdLength = 19;
const QString kLuvPrefix = QStringLiteral("LUV");
const QString kLuhsPrefix = QStringLiteral("LUHS");
const QString kSnPrefix = QStringLiteral("sn");
const QString kAiPrefix = QStringLiteral("ai");
const QString kLocalHost = QStringLiteral("127.0.0.1");

std::optional<AddressRules> &installedRules()
{
    // Empty until current() fills it on first use or setCurrent() installs other rules.
    static std::optional<AddressRules> rules;
    return rules;
}

// Only letters of the given length are kept; anything else would match
// texts the rules were never meant for.
QString prefixSetting(const char *name, int length, bool lowerOnly)
{
    const QString key = QStringLiteral("function-customize/") + QLatin1String(name);
    const QString value = Settings::distValue(key).toString();
    // An unset prefix is a normal case and leaves no log line, unlike a malformed one.
    if (value.isEmpty())
        return QString();
    // With length 2 and lowerOnly, "ab" is kept, while "abc", "a1" and "Ab" are dropped.
    bool valid = value.size() == length;
    for (const QChar c : value)
        valid = valid && c.isLetter() && (!lowerOnly || c.isLower());
    if (!valid) {
        qCDebug(lcCore) << "address prefix" << key << "ignored: not" << length
                        << (lowerOnly ? "lower-case letters" : "letters");
        return QString();
    }
    return value;
}

// Unlike a prefix, a host is taken as it stands, with kLocalHost passed along as the fallback.
QString hostSetting(const char *name)
{
    return Settings::distValue(QStringLiteral("function-customize/") + QLatin1String(name),
                               kLocalHost)
        .toString();
}

// A prefix is compared with as many leading characters; a shorter text is
// compared whole and so never matches. An unset prefix matches nothing.
bool hasPrefix(const QString &text, const QString &prefix, Qt::CaseSensitivity cs)
{
    // Without the check for an empty prefix, left(0) would equal it and every text would match.
    return !prefix.isEmpty() && QStringView(text).left(prefix.size()).compare(prefix, cs) == 0;
}

} // namespace

AddressRules AddressRules::fromDistSettings()
{
    AddressRules rules;
    rules.kind5Prefix = prefixSetting("cloud_prefix_kind5", 3, false);
    rules.kind6Prefixes[0] = prefixSetting("cloud_prefix_kind6a", 4, false);
    rules.kind6Prefixes[1] = prefixSetting("cloud_prefix_kind6b", 4, false);
    rules.kind9Prefix = prefixSetting("cloud_prefix_kind9", 4, false);
    rules.customerPrefix = prefixSetting("cloud_prefix_customer", 2, true);
    rules.defaultHost = hostSetting("p2p_host_default");
    rules.editionHost = hostSetting("p2p_host_edition");
    rules.editionSecondHost = hostSetting("p2p_host_edition_second");
    return rules;
}

// The reference points into the shared slot: it shows new values after setCurrent() and must not
// be used after resetCurrent().
const AddressRules &AddressRules::current()
{
    std::optional<AddressRules> &rules = installedRules();
    if (!rules)
        rules = fromDistSettings();
    return *rules;
}

void AddressRules::setCurrent(const AddressRules &rules)
{
    installedRules() = rules;
}

void AddressRules::resetCurrent()
{
    installedRules().reset();
}

AddressKind classifyAddress(const QString &text, const AddressRules &rules, bool editionHosts)
{
    AddressKind kind;
    // Filled in for every kind, plain addresses included; only the customer prefix replaces it
    // further down.
    kind.p2pServer = editionHosts ? rules.editionHost : rules.defaultHost;
    const auto result = [&kind](int idType) {
        kind.idType = idType;
        return kind;
    };
    // The order is the contract: a dot beats every prefix, the two-letter
    // kinds beat the longer ones, and an over-long short ID falls through.
    if (text.contains(QLatin1Char('.')))
        return result(IdType::Address);
    // The case counts here: "SN123" goes on to the tests below, whereas "AI123" still passes as an
    // "ai" ID.
    if (hasPrefix(text, kSnPrefix, Qt::CaseSensitive)) {
        kind.portZero = true;
        return result(IdType::CloudSn);
    }
    if (hasPrefix(text, kAiPrefix, Qt::CaseInsensitive)) {
        kind.portZero = true;
        return result(IdType::CloudAi);
    }
    // A "LUV" text of 19 characters is CloudLuv; one of 20 skips both short kinds and ends as
    // Plain unless a later prefix fits.
    const bool shortId = text.size() <= MaxShortIdLength;
    if (shortId && hasPrefix(text, rules.kind5Prefix, Qt::CaseInsensitive))
        return result(IdType::CloudKind5);
    if (shortId && hasPrefix(text, kLuvPrefix, Qt::CaseInsensitive))
        return result(IdType::CloudLuv);
    if (hasPrefix(text, rules.kind6Prefixes[0], Qt::CaseInsensitive) ||
        hasPrefix(text, rules.kind6Prefixes[1], Qt::CaseInsensitive))
        return result(IdType::CloudKind6);
    if (hasPrefix(text, rules.kind9Prefix, Qt::CaseInsensitive))
        return result(IdType::CloudKind9);
    if (hasPrefix(text, kLuhsPrefix, Qt::CaseSensitive))
        return result(IdType::CloudLuhs);
    // Tested last, so a customer prefix "lu" does not catch "luv123", which is already CloudLuv.
    // The kind is shared with "sn", but portZero stays false.
    if (hasPrefix(text, rules.customerPrefix, Qt::CaseSensitive)) {
        if (editionHosts)
            kind.p2pServer = rules.editionSecondHost;
        return result(IdType::CloudSn);
    }
    return result(IdType::Plain);
}

// The edition flag only picks the host, which is dropped here, so it has no influence on the
// number returned.
int addressType(const QString &text)
{
    return classifyAddress(text, AddressRules::current(),
                           Service::getSettings()->editionFlag(EditionP2PHostsFlag))
        .idType;
}
