/*
 * Builds a folder holding a subfolder, a hidden file, a sound file and two symbolic links, then
 * checks the listing of it with and without times. Expected times come from utimensat and from
 * JUCE's own queries on the same file.
 */
#include "QLTestSupport.h"

#include "foundation/files/FolderEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace
{
// The array order is fixed by utimensat: access time first, modification time second. A failed
// assertion leaves just this helper, not the calling test.
void setFolderEntryTimes (const juce::File& file, time_t accessed, time_t modified)
{
    struct timespec times[2] = { { accessed, 0 }, { modified, 0 } };
    ASSERT_EQ (utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}

// Keyed by name, since a folder is listed in no order a test could rely on.
std::map<juce::String, FolderEntry> entriesByName (const juce::File& folder, bool withTimes)
{
    std::map<juce::String, FolderEntry> byName;
    for (auto& entry : listFolderEntries (folder, withTimes))
        byName[entry.name] = entry;
    return byName;
}
} // namespace

TEST (FolderEntries, KindsAndTimesMatchWhatTheFileItselfReports)
{
    qltest::TempFolder temp;
    const auto folder = temp.child ("listed");
    folder.getChildFile ("sub").createDirectory();
    folder.getChildFile (".hidden").replaceWithText ("x");
    const auto sound = folder.getChildFile ("a.wav");
    sound.replaceWithText ("x");
    // The two times differ, so swapping them in the listing would show.
    setFolderEntryTimes (sound, 1700000000, 1600000000);
    ASSERT_EQ (symlink (folder.getChildFile ("sub").getFullPathName().toRawUTF8(), folder.getChildFile ("linked").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("/nowhere/at/all", folder.getChildFile ("broken").getFullPathName().toRawUTF8()), 0);

    for (bool withTimes : { false, true })
    {
        SCOPED_TRACE (withTimes ? "with times" : "kinds only");
        const auto entries = entriesByName (folder, withTimes);
        ASSERT_EQ (entries.size(), 5u);   // "." and ".." left out, hidden names kept

        // A link is flagged as a link besides the kind of its target; with the target missing it
        // is neither file nor directory.
        const struct { const char* name; bool directory, file, link; } cases[] = {
            { "sub", true, false, false }, { ".hidden", false, true, false }, { "a.wav", false, true, false },
            { "linked", true, false, true },    // a link counts as what it points at
            { "broken", false, false, true },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto& entry = entries.at (c.name);
            EXPECT_EQ (entry.isDirectory, c.directory);
            EXPECT_EQ (entry.isFile, c.file);
            EXPECT_EQ (entry.isLink, c.link);
        }

        const auto& listed = entries.at ("a.wav");
        if (withTimes)
        {
            EXPECT_EQ (listed.modified, sound.getLastModificationTime());
            EXPECT_EQ (listed.accessed, sound.getLastAccessTime());
            // The cast comes before the product, because 1600000000 * 1000 does not fit in 32
            // bits.
            EXPECT_EQ (listed.modified.toMilliseconds(), (juce::int64) 1600000000 * 1000);
        }
        else
        {
            // Without times the field keeps the zero of a default juce::Time.
            EXPECT_EQ (listed.modified.toMilliseconds(), 0);
        }
    }

    // A missing folder and a plain file both give an empty list, not an error.
    EXPECT_TRUE (listFolderEntries (temp.child ("missing"), true).empty());
    EXPECT_TRUE (listFolderEntries (sound, false).empty());
}
