#include "ExternalTool.h"
#include "QLScopedSmallFilesystem.h"
#include "RunningProgram.h"

#include <sys/mount.h>

namespace
{
using qltest::RunningProgram;
using qltest::waitFor;

/** The program's shown windows of that title: the framework may give a box a new window while it
    settles, so it is looked up anew whenever it is needed. */
juce::StringArray startRefusalWindows (const juce::String& display, pid_t pid, const juce::String& title)
{
    auto found = juce::StringArray::fromLines (qltest::commandOutput ({ "env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible",
                                                                        "--all", "--pid", juce::String (pid), "--name", "^" + title + "$" }));
    found.trim();
    found.removeEmptyStrings();
    return found;
}

/** Fills the file system the folder lies on, to its last block. */
void fillDisk (const juce::File& folder)
{
    juce::FileOutputStream out (folder.getChildFile ("filler"));
    const juce::HeapBlock<char> block (65536, true);
    while (out.write (block.get(), 65536) && out.getStatus().wasOk())
        out.flush();
    for (int i = 0; i < 4096 && out.write (block.get(), 1) && out.getStatus().wasOk(); ++i)
        out.flush();
}
}

// A home the program cannot write: the box stays until OK is pressed (it used to go with the
// quit a moment later), a full disk is told as a full disk, and the exit status says the start
// failed (it was 0).
TEST (StartRefusal, AHomeThatTakesNoFilesIsSaidUntilOKAndTheStartFails)
{
    struct Case { const char* name; bool readOnly; const char* told; };
    const Case cases[] = {
        { "read-only home", true, "doesn't have read/write access" },
        { "full home", false, "is full" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qltest::ScopedSmallFilesystem disk (4 * 1024 * 1024);
        if (! disk.isMounted())
            GTEST_SKIP() << disk.whyNot();
        // The program's settings folder lies on the small disk; its output goes beside it.
        qltest::TempFolder home;
        ASSERT_TRUE (disk.getFolder().getChildFile ("REVedoDuru").createDirectory());
        ASSERT_TRUE (disk.getFolder().createSymbolicLink (home.child (".config"), true));
        if (c.readOnly)
            ASSERT_EQ (::mount (nullptr, disk.getFolder().getFullPathName().toRawUTF8(), nullptr,
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr), 0);
        else
            fillDisk (disk.getFolder());

        qltest::PrivateXServer xserver;
        ASSERT_TRUE (xserver.display.isNotEmpty());
        RunningProgram program (home.get(), {}, xserver.display);
        const auto shown = [&] { return startRefusalWindows (xserver.display, program.pid, "Write Error"); };
        ASSERT_TRUE (waitFor ([&] { return ! shown().isEmpty(); }, qltest::waitMilliseconds)) << program.outputText();
        EXPECT_TRUE (program.outputText().contains (c.told)) << program.outputText();

        // Unanswered, the box stays and the program waits on it.
        EXPECT_EQ (program.waitForExit (2000), -1);
        EXPECT_FALSE (shown().isEmpty());

        // OK (the Return key) ends the start, and the exit status says it failed.
        int status = -1;
        ASSERT_TRUE (waitFor ([&]
        {
            for (const auto& box : shown())
                qltest::runExternalTool ({ "env", "DISPLAY=" + xserver.display, "xdotool", "windowfocus", "--sync", box, "key", "--window", box, "Return" });
            return (status = program.waitForExit (1000)) != -1;
        }, qltest::waitMilliseconds)) << program.outputText();
        EXPECT_EQ (status, 1) << program.outputText();
    }
}
