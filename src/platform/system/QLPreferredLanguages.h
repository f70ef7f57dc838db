#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

/** The user's preferred languages as the runtime reports them: on Linux the first entry of
    LANGUAGE (a ":"-separated list), else LC_ALL, LC_MESSAGES or LANG, with its ".codeset" and
    "@modifier" cut off ("de_AT.UTF-8" gives "de_AT"). "C", "POSIX" or nothing set gives an empty
    list. An override, when set, answers in place of the environment (tests). Thread-safe. */
std::vector<std::string> qlPreferredLanguages();

/** The same rule over a lookup of environment variables (null for an unset one). */
std::vector<std::string> qlPreferredLanguagesFrom (const std::function<const char* (const char*)>& getVariable);

/** Replaces the environment's answer until reset with std::nullopt. */
void qlSetPreferredLanguagesOverride (std::optional<std::vector<std::string>> languages);
