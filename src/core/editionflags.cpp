/*
 * Turns a company name into edition flags and stores the name, version and sound choice in
 * Settings. setCompanyFlags compares the name with the text editionName builds for each row of
 * kEditions and stops at the first exact match. It passes only true to setEditionFlag, so it
 * clears no flag itself.
 */
#include "settings.h"

#include <array>
#include <initializer_list>

namespace {

struct Edition
{
    int entry;                        // company name is "edition" + two digits
    std::initializer_list<int> flags; // edition flags the entry sets
};

// One row per edition, in the order the names are compared.
const std::array<Edition, 49> kEditions = {{
    {1, {3}},      {2, {2}},          {3, {7}},      {4, {9}},      {5, {10}},     {6, {11}},
    {7, {12}},     {8, {6}},          {9, {13}},     {10, {1}},     {11, {14, 7}}, {12, {15, 7}},
    {13, {16}},    {14, {17, 7}},     {15, {18, 7}}, {16, {19, 7}}, {17, {20, 7}}, {18, {41, 7}},
    {19, {7}},     {20, {39, 35, 7}}, {21, {21, 7}}, {22, {22, 7}}, {23, {23, 7}}, {24, {24, 7}},
    {25, {25, 7}}, {26, {26, 7}},     {27, {27, 7}}, {28, {28, 7}}, {29, {29, 7}}, {30, {30, 7}},
    {31, {31, 7}}, {32, {36}},        {33, {32, 7}}, {34, {33, 7}}, {35, {37, 7}}, {36, {38, 7}},
    {37, {40, 7}}, {38, {42, 7}},     {39, {43, 7}}, {40, {5, 7}},  {41, {44, 7}}, {42, {45, 7}},
    {43, {46, 7}}, {44, {34, 7}},     {45, {47, 7}}, {46, {48, 7}}, {47, {49, 7}}, {48, {50, 7}},
    {49, {51, 7}},
}};

QString editionName(int entry)
{
    // Pads the number with zeros to two digits: entry 5 gives "edition05", entry 23 gives
    // "edition23".
    return QStringLiteral("edition%1").arg(entry, 2, 10, QLatin1Char('0'));
}

} // namespace

void Settings::setCompanyFlags(const QString &name, const QString &ver, bool sound)
{
    addressLabelKind = 15;
    const Edition *match = nullptr;
    for (const Edition &e : kEditions) {
        if (QString::compare(name, editionName(e.entry), Qt::CaseSensitive) == 0) {
            match = &e;
            break;
        }
    }
    if (!match) {
        // An empty or unknown name, or one that differs in case, gets flag 7 alone. A matched row
        // sets just its own list, so "edition01" gets 3 without 7.
        setEditionFlag(7, true);
    } else {
        for (int flag : match->flags)
            setEditionFlag(flag, true);
        // These editions impose their choice at every start.
        if (match->entry == 5)
            multipleSounds.setValue(true);
        if (match->entry == 23)
            liveViewStatus.setValue(false);
    }
    companyName = name;
    version = ver;
    alarmSound.setValue(sound);
    largeLayout = false;
}
