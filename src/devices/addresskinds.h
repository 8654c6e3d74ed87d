#pragma once

#include <QString>

// The connection methods an address text can stand for, stored as a
// device's IDType and handed to the device library with its login.
namespace IdType {
constexpr int Address = 0;    // has a dot: IP address or domain name
constexpr int CloudSn = 1;    // "sn…" or the customer prefix: P2P with a host
constexpr int Plain = 2;      // anything else: treated like an address
constexpr int CloudAi = 3;    // "ai…"
constexpr int Unused = 4;     // never derived from a text
constexpr int CloudKind5 = 5; // three-letter vendor prefix, at most 19 characters
constexpr int CloudKind6 = 6; // either of two four-letter vendor prefixes
constexpr int CloudLuv = 7;   // "LUV…", at most 19 characters
constexpr int CloudLuhs = 8;  // "LUHS…"
constexpr int CloudKind9 = 9; // four-letter vendor prefix
} // namespace IdType

// Edition flag that selects the edition's own P2P hosts.
constexpr int EditionP2PHostsFlag = 9;

// The vendor and customer prefixes and the P2P hosts, which differ per
// installation and edition. The values come from "default.ini"
// (docs/devices.md lists the keys); a prefix of the wrong length or case is
// dropped there, so it can never match.
struct AddressRules
{
    QString kind5Prefix;       // three letters, any case
    QString kind6Prefixes[2];  // four letters each, any case
    QString kind9Prefix;       // four letters, any case
    QString customerPrefix;    // two lower-case letters, exact
    QString defaultHost;       // P2P service of the maker's devices
    QString editionHost;       // the edition's own P2P service (edition flag 9)
    QString editionSecondHost; // the edition's service for customer-prefix IDs

    static AddressRules fromDistSettings();
    // The rules every classification uses; read once from "default.ini"
    // unless a test installed its own.
    static const AddressRules &current();
    static void setCurrent(const AddressRules &rules);
    static void resetCurrent();
};

struct AddressKind
{
    int idType = IdType::Plain;
    QString p2pServer;
    // The cloud kinds that never take a port: the dialog stores 0.
    bool portZero = false;
};

// Classifies the text as it is (no spaces removed). editionHosts: edition
// flag 9, which selects the edition's P2P hosts.
AddressKind classifyAddress(const QString &text, const AddressRules &rules, bool editionHosts);

// The IDType of an address that does not come from the add dialog, with the
// current rules and edition flags.
int addressType(const QString &text);
