#include "languagechoice.h"
#include "settings.h"

#include <initializer_list>

namespace {

struct LanguageRow
{
    unsigned bit;
    const char *code; // language code of the variant files
    const char *file; // file when no variant flag is set; null: a variant
    std::initializer_list<int> variantFlags;
    const char *qtTranslation;
};

// A variant file is the language code joined with the edition flag that
// selects it: "/Language/GER_F18.xml".
const LanguageRow kLanguages[] = {
    {0x1, "ENU", "/Language/ENU.xml", {15}, nullptr},
    {0x2, "CHS", "/Language/CHS.xml", {32, 33, 43}, "/qt_zh_CN.qm"},
    {0x4, "RUS", nullptr, {6, 13, 22, 24, 38, 19, 40, 44, 46}, "/qt_ru.qm"},
    {0x8, "GER", nullptr, {1, 29, 18, 31, 40}, "/qt_de.qm"},
    {0x10, "UKR", "/Language/UKR.xml", {13}, "/qt_ru.qm"},
    {0x20, "ITA", "/Language/ITA.xml", {1, 29}, "/qt_lt.qm"},
    {0x40, "GRK", "/Language/GRK.xml", {}, "/qt_lt.qm"},
    {0x80, "PLK", "/Language/PLK.xml", {}, "/qt_pl.qm"},
    {0x100, "FRE", "/Language/FRE.xml", {17, 1, 26, 28, 29}, "/qt_fr.qm"},
    {0x200, "SPA", "/Language/SPA.xml", {29}, "/qt_sp.qm"},
    {0x400, "POL", "/Language/POL.xml", {19, 34, 25, 30}, "/qt_plo.qm"},
    {0x800, "KOREA", "/Language/KOREA.xml", {20, 27, 41}, "/qt_ko.qm"},
    {0x1000, "TURKEY", "/Language/TURKEY.xml", {42, 51}, nullptr},
    {0x2000, "POR", nullptr, {29}, nullptr},
    {0x4000, "L4000", nullptr, {}, nullptr},
    {0x8000, "L8000", nullptr, {}, nullptr},
    {0x10000, "L10000", nullptr, {}, nullptr},
    {0x20000, "L20000", nullptr, {}, nullptr},
    {0x40000, "BUL", "/Language/BUL.xml", {}, nullptr},
};

QString variantFile(const char *code, int flag)
{
    return QStringLiteral("/Language/%1_F%2.xml").arg(QLatin1String(code)).arg(flag);
}

} // namespace

LanguageChoice chooseLanguage(unsigned languageCurrent, const Settings &settings)
{
    for (const LanguageRow &row : kLanguages) {
        if (row.bit != languageCurrent)
            continue;
        LanguageChoice choice;
        if (row.qtTranslation)
            choice.qtTranslation = QLatin1String(row.qtTranslation);
        for (int flag : row.variantFlags) {
            if (settings.editionFlag(flag)) {
                // French under edition flag 1 keeps the plain French file.
                choice.file = (row.bit == 0x100 && flag == 1) ? QLatin1String(row.file)
                                                              : variantFile(row.code, flag);
                return choice;
            }
        }
        if (row.file) {
            choice.file = QLatin1String(row.file);
        } else if (row.bit == 0x4) {
            // Russian without an edition of its own: no file is named; English
            // is the most useful text to show.
            choice.file = QStringLiteral("/Language/ENU.xml");
        } else {
            choice.file = QStringLiteral("/Language/%1.xml").arg(QLatin1String(row.code));
        }
        return choice;
    }
    return {QStringLiteral("/Language/ENU.xml"), QString()};
}
