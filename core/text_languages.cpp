#include "core/text_languages.h"

#include <algorithm>
#include <utility>

namespace core {

namespace {

// ISO 639 codes of locales to Tesseract's names, for the languages Debian has a tesseract-ocr-* package of.
const std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"af", "afr"}, {"am", "amh"}, {"ar", "ara"}, {"as", "asm"}, {"az", "aze"}, {"be", "bel"}, {"bg", "bul"},
    {"bn", "ben"}, {"bo", "bod"}, {"br", "bre"}, {"bs", "bos"}, {"ca", "cat"}, {"cs", "ces"}, {"cy", "cym"},
    {"da", "dan"}, {"de", "deu"}, {"el", "ell"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"}, {"et", "est"},
    {"eu", "eus"}, {"fa", "fas"}, {"fi", "fin"}, {"fo", "fao"}, {"fr", "fra"}, {"fy", "fry"}, {"ga", "gle"},
    {"gd", "gla"}, {"gl", "glg"}, {"gu", "guj"}, {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"}, {"ht", "hat"},
    {"hu", "hun"}, {"hy", "hye"}, {"id", "ind"}, {"is", "isl"}, {"it", "ita"}, {"iu", "iku"}, {"ja", "jpn"},
    {"jv", "jav"}, {"ka", "kat"}, {"kk", "kaz"}, {"km", "khm"}, {"kn", "kan"}, {"ko", "kor"}, {"ku", "kmr"},
    {"ky", "kir"}, {"la", "lat"}, {"lb", "ltz"}, {"lo", "lao"}, {"lt", "lit"}, {"lv", "lav"}, {"mi", "mri"},
    {"mk", "mkd"}, {"ml", "mal"}, {"mn", "mon"}, {"mr", "mar"}, {"ms", "msa"}, {"mt", "mlt"}, {"my", "mya"},
    {"nb", "nor"}, {"ne", "nep"}, {"nl", "nld"}, {"nn", "nor"}, {"no", "nor"}, {"oc", "oci"}, {"or", "ori"},
    {"pa", "pan"}, {"pl", "pol"}, {"ps", "pus"}, {"pt", "por"}, {"qu", "que"}, {"ro", "ron"}, {"ru", "rus"},
    {"sa", "san"}, {"sd", "snd"}, {"si", "sin"}, {"sk", "slk"}, {"sl", "slv"}, {"sq", "sqi"}, {"sr", "srp"},
    {"su", "sun"}, {"sv", "swe"}, {"sw", "swa"}, {"ta", "tam"}, {"te", "tel"}, {"tg", "tgk"}, {"th", "tha"},
    {"ti", "tir"}, {"tl", "tgl"}, {"to", "ton"}, {"tr", "tur"}, {"tt", "tat"}, {"ug", "uig"}, {"uk", "ukr"},
    {"ur", "urd"}, {"uz", "uzb"}, {"vi", "vie"}, {"yi", "yid"}, {"yo", "yor"},
};

std::vector<std::string_view> Split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    while (!s.empty()) {
        const std::size_t end = s.find(separator);
        parts.push_back(s.substr(0, end));
        s = end == std::string_view::npos ? std::string_view() : s.substr(end + 1);
    }
    return parts;
}

bool Contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

std::string TesseractLanguageOf(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    const std::string_view language = name.substr(0, name.find('_'));
    const std::string_view territory =
        name.find('_') == std::string_view::npos ? std::string_view() : name.substr(name.find('_') + 1);
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? "chi_tra" : "chi_sim";
    if (language == "sr" && locale.find("@latin") != std::string_view::npos)
        return "srp_latn";
    for (const auto& [code, tesseract] : kLanguages)
        if (code == language)
            return std::string(tesseract);
    return {};
}

std::string TesseractPackageOf(std::string_view language) {
    std::string package = "tesseract-ocr-" + std::string(language);
    std::replace(package.begin(), package.end(), '_', '-');
    return package;
}

LocaleLanguages LanguagesOfLocale(std::string_view locale, std::string_view languages,
                                  const std::vector<std::string>& installed) {
    std::vector<std::string_view> names;
    const bool plain = locale.empty() || locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.";
    if (!plain)
        names = Split(languages, ':');
    names.push_back(locale);
    LocaleLanguages result;
    for (std::string_view name : names) {
        const std::string language = TesseractLanguageOf(name);
        if (language.empty() || Contains(result.read, language) || Contains(result.missing, language))
            continue;
        (Contains(installed, language) ? result.read : result.missing).push_back(language);
    }
    if (!Contains(result.read, "eng") && Contains(installed, "eng"))
        result.read.push_back("eng");
    std::erase(result.missing, "eng");
    return result;
}

} // namespace core
