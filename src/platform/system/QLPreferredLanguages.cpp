/*
 * Picks one locale name from the environment and returns it as a list of at most one entry, unless
 * an override is set. The override is shared by all threads and is read and replaced under one
 * mutex; the lookup itself takes a function, so it can run without the real environment.
 */
#include "platform/system/QLPreferredLanguages.h"

#include <cstdlib>
#include <mutex>

namespace
{
std::mutex& preferredLanguagesLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<std::vector<std::string>>& preferredLanguagesOverride()
{
    static std::optional<std::vector<std::string>> languages;
    return languages;
}

std::string bareLocaleName (std::string name)
{
    const auto cut = name.find_first_of (".@");
    if (cut != std::string::npos)
        name.erase (cut);
    return name;
}
}

std::vector<std::string> qlPreferredLanguagesFrom (const std::function<const char* (const char*)>& getVariable)
{
    std::string name;

    if (const char* list = getVariable ("LANGUAGE"); list != nullptr && *list != 0)
        name = std::string (list).substr (0, std::string (list).find (':'));

    // An empty first entry of LANGUAGE ("::de") falls through to the locale variables.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        if (! name.empty())
            break;
        // A variable that is set but empty leaves name empty, so the loop goes on to the next one.
        if (const char* value = getVariable (variable); value != nullptr)
            name = value;
    }

    // The cut comes before the comparison below, so "C.UTF-8" becomes "C" and gives an empty list.
    name = bareLocaleName (name);

    if (name.empty() || name == "C" || name == "POSIX")
        return {};

    return { name };
}

std::vector<std::string> qlPreferredLanguages()
{
    {
        const std::lock_guard<std::mutex> guard (preferredLanguagesLock());
        if (preferredLanguagesOverride().has_value())
            return *preferredLanguagesOverride();
    }

    return qlPreferredLanguagesFrom ([] (const char* variable) { return std::getenv (variable); });
}

void qlSetPreferredLanguagesOverride (std::optional<std::vector<std::string>> languages)
{
    const std::lock_guard<std::mutex> guard (preferredLanguagesLock());
    preferredLanguagesOverride() = std::move (languages);
}
