// Linked into every benchmark program: before main, the program gets a home folder of its own,
// so that nothing a benchmark runs (the preferences model, the support folder ~/.config/REVedoDuru
// and its scripts, the logs, the metrics stores, a program it starts) reads or writes the home of
// the user who runs it, even where the benchmark sets no support folder or clears its override
// before the framework's last writes.
//
// The folder is a fresh "qlbench-home-XXXXXX" in the temporary folder ($TMPDIR, else /tmp), and
// HOME, the XDG folders and TMPDIR (its "tmp") point into it. It is removed when the program ends,
// however it ends: by the last static destructor, or, when the program never gets there (killed,
// _exit, a crash), by the small process that made it, which waits for the program to go
// (QLFolderRemover.h). QL_BENCH_KEEP_HOME keeps it (its path is then printed on the standard
// error). A benchmark started by another with QL_BENCH_HOME set keeps the home it was given.

#include "QLFolderRemover.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

namespace
{
struct BenchHome
{
    std::string folder;
    pid_t owner = 0;
    bool kept = false;

    BenchHome()
    {
        if (const char* given = std::getenv ("QL_BENCH_HOME"); given != nullptr && given[0] != '\0'
                                                                  && std::getenv ("HOME") != nullptr
                                                                  && std::string (std::getenv ("HOME")) == given)
            return;

        const char* tmp = std::getenv ("TMPDIR");
        const std::string pattern = std::string (tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/qlbench-home-XXXXXX";
        kept = std::getenv ("QL_BENCH_KEEP_HOME") != nullptr;
        if (kept)
        {
            folder = pattern;
            if (::mkdtemp (folder.data()) == nullptr)
                folder.clear();
        }
        else
        {
            folder = qlremover::makeFolderRemovedAtExit (pattern, true);
        }
        if (folder.empty())
        {
            std::perror ("mkdtemp (the benchmark's home)");
            std::_Exit (1);
        }
        owner = ::getpid();

        std::error_code ignored;
        for (const char* sub : { ".config", ".local/share", ".local/state", ".cache", "run", "tmp" })
            std::filesystem::create_directories (folder + "/" + sub, ignored);
        std::filesystem::permissions (folder + "/run", std::filesystem::perms::owner_all, ignored);

        ::setenv ("HOME", folder.c_str(), 1);
        ::setenv ("QL_BENCH_HOME", folder.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
        ::setenv ("XDG_STATE_HOME", (folder + "/.local/state").c_str(), 1);
        ::setenv ("XDG_CACHE_HOME", (folder + "/.cache").c_str(), 1);
        ::setenv ("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
        ::setenv ("TMPDIR", (folder + "/tmp").c_str(), 1);

        // The channels' wake-up events are named in /dev/shm, outside the home: named with the
        // home's unique name, those a killed benchmark (or a child it started) leaves go with it.
        if (const char* tag = std::getenv ("QL_SHM_EVENT_TAG"); tag == nullptr || tag[0] == '\0')
            ::setenv ("QL_SHM_EVENT_TAG", std::filesystem::path (folder).filename().c_str(), 1);
    }

    ~BenchHome()
    {
        // A child that a benchmark forked runs this too: only the process that made it removes it.
        if (folder.empty() || ::getpid() != owner)
            return;
        if (kept)
        {
            std::fprintf (stderr, "benchmark home kept: %s\n", folder.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }
};

// Made before any other static object of the program that might look at the home (the
// framework's singletons are made later, on first use).
__attribute__ ((init_priority (101))) BenchHome benchHome;
}
