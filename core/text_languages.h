#pragma once
// Which of Tesseract's languages text recognition reads for a person: those of their locale, with English,
// where Tesseract's data for them is installed (Debian packages tesseract-ocr-<name>).
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Tesseract's name of the language of a locale name as in LANG ("de_DE.UTF-8" -> "deu", "pt_BR" -> "por",
// "zh_TW" -> "chi_tra"); empty for "C", "POSIX" and languages Tesseract has no data for.
std::string TesseractLanguageOf(std::string_view locale);

// The Debian package holding Tesseract's data for `language` ("chi_sim" -> "tesseract-ocr-chi-sim").
std::string TesseractPackageOf(std::string_view language);

struct LocaleLanguages {
    std::vector<std::string> read;    // in order of preference, English last unless the locale puts it first
    std::vector<std::string> missing; // the locale's languages whose data is not installed
};

// The languages to read for a person whose `locale` is LANG's value (or LC_ALL's, LC_MESSAGES', whichever
// rules) and whose `languages` is LANGUAGE's, a list of locale names joined by ':' that comes first unless the
// locale is "C" or "POSIX" (as gettext has it), given the languages `installed`. English is always read when
// installed.
LocaleLanguages LanguagesOfLocale(std::string_view locale, std::string_view languages,
                                  const std::vector<std::string>& installed);

} // namespace core
