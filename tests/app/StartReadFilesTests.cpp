#include "ProgramHome.h"
#include "RunningProgram.h"

#include "platform/files/RegularFileRead.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every file the program reads as it starts (from its support folder, its log folder, the
// user's home and the folder it is installed in), replaced in turn by what such a name may be
// instead of a file of its kind: a FIFO, which holds whoever opens it for reading until someone
// writes; a link to /dev/zero, which never ends; and a sparse file of 5 GB. Each time the built
// program starts with its address space limited to 3 GB, its window comes, it reaches the end of
// its start and stays up, and the log (or, for what is read before the log is open, the
// program's output) says once that the file was passed over. SQLite reads its stores itself: a
// store must be a regular file, and one of 5 GB of zeros is SQLite's damaged store (the window
// comes and stays all the same).

#if defined(__SANITIZE_ADDRESS__)
 #define QL_START_FILES_UNDER_ASAN 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QL_START_FILES_UNDER_ASAN 1
 #endif
#endif

namespace
{
// Far above what a start holds (about 1 GB, most of it thread stacks and mappings), below the
// sparse file: a read of it whole fails at once rather than filling the machine's memory.
// AddressSanitizer reserves terabytes of address space for itself: no limit under it.
#if defined(QL_START_FILES_UNDER_ASAN)
constexpr juce::int64 addressSpaceLimit = 0;
#else
constexpr juce::int64 addressSpaceLimit = (juce::int64) 3 << 30;
#endif

enum class Kind { fifo, zeroLink, sparse };

const char* nameOf (Kind kind)
{
    return kind == Kind::fifo ? "a FIFO" : kind == Kind::zeroLink ? "a link to /dev/zero" : "a sparse file of 5 GB";
}

bool replaceBy (const juce::File& file, Kind kind)
{
    file.getParentDirectory().createDirectory();
    file.deleteRecursively();
    const auto path = file.getFullPathName().toRawUTF8();
    switch (kind)
    {
        case Kind::fifo:     return ::mkfifo (path, 0600) == 0;
        case Kind::zeroLink: return ::symlink ("/dev/zero", path) == 0;
        case Kind::sparse:
        {
            const int fd = ::open (path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const bool made = fd >= 0 && ::ftruncate (fd, (off_t) 5 << 30) == 0;
            if (fd >= 0)
                ::close (fd);
            return made;
        }
    }
    return false;
}

/** A file of the start: where it lies (in the home, or in the folder of a copy of the program),
    its path there, and whether it is an SQLite store. */
struct StartFile
{
    bool inProgramFolder;
    const char* path;
    bool store = false;
};

void PrintTo (const StartFile& file, std::ostream* os)  { *os << file.path; }

const StartFile startFiles[] = {
    // The support folder: settings, lists, scripts and stores.
    { false, ".config/REVedoDuru/QLHQPrefsWinBeta.xml" },
    { false, ".config/REVedoDuru/.keyfile" },
    { false, ".config/REVedoDuru/facilityprefs.xml" },
    { false, ".config/REVedoDuru/metatags.json" },
    { false, ".config/REVedoDuru/keymappings.xml" },
    { false, ".config/REVedoDuru/savedsearches.xml" },
    { false, ".config/REVedoDuru/_categorylist.csv" },
    { false, ".config/REVedoDuru/jp.txt" },
    { false, ".config/REVedoDuru/lastdspstate.plist" },
    { false, ".config/REVedoDuru/user_lexicon.qll" },
    { false, ".config/REVedoDuru/prefs.lua" },
    { false, ".config/REVedoDuru/ucsvendor.lua" },
    { false, ".config/REVedoDuru/ucsicons.zip" },
    { false, ".config/REVedoDuru/Databases/Fixture.sqlite", true },
    { false, ".config/REVedoDuru/dboptions.sqlite", true },
    { false, ".config/REVedoDuru/ferrite.sqlite", true },
    { false, ".config/REVedoDuru/metrics.sqlite", true },
    { false, ".config/REVedoDuru/pluginpresets.sqlite", true },
    { false, ".config/REVedoDuru/winplugins.sqlite", true },
    { false, ".config/REVedoDuru/Caches/waveforms.sqlite", true },
    { false, ".config/REVedoDuru/Spotting/spots.sqlite", true },
    // The facility's settings, the log folder and the user's own files.
    { false, "common/Quillon/facilityprefs.xml" },
    { false, ".config/Quillon/QuillonLog.txt" },
    { false, ".config/Quillon/LogArchiveVantor.sqlite", true },
    { false, ".config/Quillon/analytics.sqlite", true },
    { false, ".cache/REVedoDuru/permignore.qll" },
    { false, ".config/user-dirs.dirs" },
    // What the program brings: its configuration, resources, scripts and lexicons.
    { true, "qlconfig.lua" },
    { true, "Resources/engstrings.txt" },
    { true, "Resources/jp.txt" },
    { true, "Resources/helpurls.json" },
    { true, "Resources/quillon.lua" },
    { true, "Resources/startupscript.lua" },
    { true, "Resources/categorylist.csv" },
    { true, "Resources/Default.zip" },
    { true, "Resources/PathGraphics.zip" },
    { true, "Resources/qllex.clx" },
    { true, "Resources/qllex.enc" },
    { true, "Resources/QLScripts/_facilitylookups.lua" },
    { true, "Resources/QLScripts/_vendorlookups.lua" },
};

/** The lines of the log and of the program's output that tell the file was passed over (a
    script's error that names it too, as the script's loader reports it, is the error of that
    script, not the refusal told again). */
juce::StringArray refusalsOf (const juce::File& file, const juce::StringArray& lines)
{
    const auto path = file.getFullPathName();
    juce::StringArray found;
    for (const auto& line : lines)
        if (line.contains (path)
            && (line.contains ("not a regular file") || line.contains ("is larger than") || line.contains ("symbolic link"))
            && ! line.contains ("error loading module") && ! line.contains ("cannot open " + path))
            found.add (line);
    return found;
}

class StartReadFiles : public ::testing::TestWithParam<StartFile> {};

TEST_P (StartReadFiles, TheWindowComesWhateverTheFileIs)
{
    const auto& startFile = GetParam();
    const auto built = juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app");

    for (auto kind : { Kind::fifo, Kind::zeroLink, Kind::sparse })
    {
        SCOPED_TRACE (juce::String (startFile.path) + " as " + nameOf (kind));
        qltest::TempFolder home, installed;
        apptest::prepareHome (home.get(), {});
        // The last run's log, which the start archives.
        ASSERT_TRUE (home.child (".config/Quillon").createDirectory());
        ASSERT_TRUE (home.child (".config/Quillon/QuillonLog.txt").replaceWithText ("The last run\n"));

        // A copy of the program for a file of its own folder, that folder's file replaced.
        juce::File program;
        if (startFile.inProgramFolder)
        {
            program = installed.child ("QLHQPlus");
            ASSERT_TRUE (built.getChildFile ("QLHQPlus").copyFileTo (program));
            ASSERT_TRUE (program.setExecutePermission (true));
            ASSERT_TRUE (built.getChildFile ("Resources").copyDirectoryTo (installed.child ("Resources")));
        }
        const auto file = (startFile.inProgramFolder ? installed : home).child (startFile.path);
        ASSERT_TRUE (replaceBy (file, kind));

        qltest::PrivateXServer xserver;
        ASSERT_TRUE (xserver.display.isNotEmpty());
        qltest::RunningProgram running (home.get(), {}, xserver.display, program, {}, addressSpaceLimit);
        const auto log = home.child (".config/Quillon/QuillonLog.txt");
        juce::StringArray lines;
        // The log may still be the FIFO or the link the test made, until the program makes it anew.
        auto readLines = [&]
        {
            juce::String text;
            qlfiles::readRegularText (log, qlfiles::maxSettingsFileBytes, text);
            lines.clear();
            lines.addLines (text);
            lines.addLines (running.outputText());
        };

        // The window, and the start-up script run (or failed) at the end of the start.
        juce::String window;
        const bool started = qltest::waitFor ([&]
        {
            readLines();
            const bool ended = lines.indexOf ("The start-up script has run") >= 0
                               || lines.joinIntoString ("\n").contains ("[ ERROR ] 1:");
            if (! ended)
                return false;
            window = qltest::commandOutput ({ "env", "DISPLAY=" + xserver.display, "xdotool", "search", "--all", "--pid",
                                              juce::String (running.pid), "--name", "^Quillon Razi - build " }).trim();
            return window.isNotEmpty();
        }, qltest::waitMilliseconds);
        EXPECT_TRUE (started) << running.outputText();

        // What is read after the start (the last rack, recalled a turn later) is told too.
        if (! (startFile.store && kind == Kind::sparse))
        {
            qltest::waitFor ([&] { readLines(); return ! refusalsOf (file, lines).isEmpty(); }, qltest::waitMilliseconds);
            EXPECT_EQ (refusalsOf (file, lines).size(), 1) << lines.joinIntoString ("\n");
        }
        int status = 0;
        EXPECT_EQ (::waitpid (running.pid, &status, WNOHANG), 0) << "the program ended";
    }
}

INSTANTIATE_TEST_SUITE_P (EachFile, StartReadFiles, ::testing::ValuesIn (startFiles),
                          [] (const ::testing::TestParamInfo<StartFile>& info)
                          {
                              auto name = juce::String (info.param.path).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
                              return (info.param.inProgramFolder ? "Program" : "Home") + name.toStdString();
                          });
}
