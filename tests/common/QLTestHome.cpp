#include "QLTestHome.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qltest
{
namespace
{
std::string& settledHome()
{
    static std::string home;
    return home;
}

std::atomic<bool> homeIsKept { false };

std::string environmentValue (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}

std::string usersHome()
{
    if (auto home = environmentValue ("HOME"); ! home.empty())
        return home;
    if (auto* entry = getpwuid (getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

std::string temporaryFolder()
{
    auto base = environmentValue ("TMPDIR");
    struct stat info {};
    if (base.empty() || base[0] != '/' || ::stat (base.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        base = "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}
}

ThrowawayHome::ThrowawayHome()
{
    const auto home = environmentValue ("HOME");
    const auto real = environmentValue ("QL_TEST_REAL_HOME");

    // Started by a test (a child of the test executable, or a program a test runs): the home it
    // was given is already a throwaway one, and the process that made it removes it.
    if (! real.empty() && ! home.empty() && home != real)
    {
        settledHome() = home;
        return;
    }

    auto pattern = temporaryFolder() + "/qltest-home-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        // Carrying on would run the tests in the user's own home.
        std::perror (("cannot make a throwaway home " + pattern).c_str());
        std::exit (2);
    }

    folder = pattern;
    std::error_code ignored;
    for (auto* child : { ".config", ".local/share", ".local/state", ".cache", "common", "tmp" })
        std::filesystem::create_directories (folder + "/" + child, ignored);
    ::mkdir ((folder + "/run").c_str(), 0700);

    const auto users = real.empty() ? usersHome() : real;
    ::setenv ("QL_TEST_REAL_HOME", users.c_str(), 1);

    // Xlib finds the display's cookie through HOME when XAUTHORITY is not set (a desktop session
    // rather than xvfb-run); it only reads the file.
    if (environmentValue ("XAUTHORITY").empty() && ! users.empty() && ::access ((users + "/.Xauthority").c_str(), R_OK) == 0)
        ::setenv ("XAUTHORITY", (users + "/.Xauthority").c_str(), 1);

    ::setenv ("HOME", folder.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
    ::setenv ("XDG_STATE_HOME", (folder + "/.local/state").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (folder + "/.cache").c_str(), 1);
    ::setenv ("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    ::setenv ("QL_COMMON_APPDATA", (folder + "/common").c_str(), 1);
    ::setenv ("MYSQL_UNIX_PORT", (folder + "/run/no-mysqld.sock").c_str(), 1);
    // SQLite's temporary files (opened and unlinked at once) go to /var/tmp when TMPDIR is unset.
    if (environmentValue ("SQLITE_TMPDIR").empty())
        ::setenv ("SQLITE_TMPDIR", (folder + "/tmp").c_str(), 1);
    // The program's private temporary folder (sockets, shared channels, the spelling's ignore
    // list made anew at each start) is the process's own too: test processes running side by
    // side would otherwise delete and remake each other's files. What a test starts inherits it.
    // It sits beside the home, open to other users as /tmp is, for the tests whose child drops
    // to another user and must reach the temporary folders made for it.
    auto temporaryPattern = temporaryFolder() + "/qltest-tmp-XXXXXX";
    if (::mkdtemp (temporaryPattern.data()) != nullptr)
    {
        temporary = temporaryPattern;
        ::chmod (temporary.c_str(), 0755);
        ::setenv ("TMPDIR", temporary.c_str(), 1);
    }
    settledHome() = folder;

    if (! environmentValue ("QL_TEST_KEEP_HOME").empty())
        keepTestHome();
}

ThrowawayHome::~ThrowawayHome()
{
    if (folder.empty())
        return;

    if (homeIsKept)
    {
        std::fprintf (stderr, "Test home kept: %s (temporary folder %s)\n", folder.c_str(), temporary.c_str());
        return;
    }

    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
    if (! temporary.empty())
        std::filesystem::remove_all (temporary, ignored);
}

juce::File testHome()
{
    return juce::File (juce::String::fromUTF8 (settledHome().c_str()));
}

juce::File realHome()
{
    const auto real = environmentValue ("QL_TEST_REAL_HOME");
    return real.empty() ? juce::File() : juce::File (juce::String::fromUTF8 (real.c_str()));
}

void keepTestHome()
{
    homeIsKept = true;
}
}
