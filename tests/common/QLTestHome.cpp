#include "QLTestHome.h"

#include "QLFolderRemover.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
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

// The write end of the remover's pipe (see QLFolderRemover.h); -1 when there is none.
int removerPipe = -1;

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

}

bool othersCanEnter (const std::string& folder)
{
    if (folder.empty() || folder[0] != '/')
        return false;
    for (auto end = folder.size(); end != std::string::npos && end > 0; end = folder.rfind ('/', end - 1))
    {
        struct stat info {};
        if (::stat (folder.substr (0, end).c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
    }
    return true;
}

namespace
{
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
    // The sound set-up is the suite's own, whatever the machine's (a sound server's plug-in as the
    // default device, cards, the user's ALSA_CONFIG_PATH): an ALSA configuration that names no
    // device, so the program plays into its Null device. A test that needs ALSA devices gives the
    // program a configuration of its own.
    const auto sound = folder + "/asound.conf";
    if (FILE* conf = std::fopen (sound.c_str(), "w"))
    {
        std::fputs ("# No sound device: the tests' programs play into their Null device.\n", conf);
        std::fclose (conf);
    }
    ::setenv ("ALSA_CONFIG_PATH", sound.c_str(), 1);
    // A desktop helper that a test starts (xdg-open, gio, gdbus) keeps its settings in memory:
    // GLib's default store writes XDG_RUNTIME_DIR/dconf, and such a helper may still be running
    // once the test's home has gone.
    if (environmentValue ("GSETTINGS_BACKEND").empty())
        ::setenv ("GSETTINGS_BACKEND", "memory", 1);
    // SQLite's temporary files (opened and unlinked at once) go to /var/tmp when TMPDIR is unset.
    if (environmentValue ("SQLITE_TMPDIR").empty())
        ::setenv ("SQLITE_TMPDIR", (folder + "/tmp").c_str(), 1);
    // The program's private temporary folder (sockets, shared channels, the spelling's ignore
    // list made anew at each start) is the process's own too: test processes running side by
    // side would otherwise delete and remake each other's files. What a test starts inherits it.
    // It sits beside the home, open to other users as /tmp is, for the tests whose child drops
    // to another user and must reach the temporary folders made for it; under /tmp when the
    // user's own temporary folder is private (as one made by mktemp -d is).
    const auto base = othersCanEnter (temporaryFolder()) ? temporaryFolder() : std::string ("/tmp");
    auto temporaryPattern = base + "/qltest-tmp-XXXXXX";
    if (::mkdtemp (temporaryPattern.data()) != nullptr)
    {
        temporary = temporaryPattern;
        ::chmod (temporary.c_str(), 0755);
        ::setenv ("TMPDIR", temporary.c_str(), 1);
    }
    settledHome() = folder;

    // Channels of the same name in test processes side by side get events of their own, named
    // with the home's unique name (what this process starts inherits it).
    std::string sharedMemoryTag;
    if (environmentValue ("QL_SHM_EVENT_TAG").empty())
    {
        sharedMemoryTag = std::filesystem::path (folder).filename().string();
        ::setenv ("QL_SHM_EVENT_TAG", sharedMemoryTag.c_str(), 1);
    }

    // What the process writes there after this object has gone (the destructors of statics run
    // after main returns) or when it never runs (exit, _exit, a signal) goes with the rest.
    removerPipe = qlremover::startFolderRemover (temporary.empty() ? std::vector<std::string> { folder }
                                                                   : std::vector<std::string> { folder, temporary },
                                                 sharedMemoryTag);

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
    if (removerPipe >= 0)
    {
        const char keep = 'k';
        [[maybe_unused]] const auto written = ::write (removerPipe, &keep, 1);
    }
}
}
