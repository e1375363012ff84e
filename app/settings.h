// The settings of a run: the four keys of the settings file and the
// database password, which is an installation setting (ISC_PASSWORD).
#pragma once

#include <string>
#include <string_view>

#include "importfile/import_field.h"

namespace velkaro {

struct Settings {
    std::u16string server;
    std::u16string databasePath;
    std::u16string importFileName;
    HeaderVocabulary vocabulary = HeaderVocabulary::Internal;
    std::u16string password;
};

// The executable's path with the extension of its file name replaced by
// ".ini" (or ".ini" appended when the name has no dot).
std::string SettingsPathFor(std::string_view executablePath);

// "TARVOS" is German, "TARVOS_EN" English (a to z upper-cased first); all
// else Internal.
HeaderVocabulary ChooseHeaderVocabulary(std::u16string_view value);

// Never fails: what is missing is empty. password is the environment's
// ISC_PASSWORD, or null when it is unset.
Settings ReadSettings(const std::string& iniPath, const char* password);

}  // namespace velkaro
