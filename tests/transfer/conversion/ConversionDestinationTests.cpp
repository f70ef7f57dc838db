// Where a finished transfer lands: a name another program took while the transfer ran is left
// alone, and an overwrite replaces the old file or split set only with a whole new one. soxi
// reads what each file holds.
#include "ConversionTestFixtures.h"

#include "QLScopedFileSizeLimit.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"

#include <optional>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

using namespace conversiontest;

namespace
{
/** While set, every rename onto a right channel's file fails as a failing disk makes it fail. */
std::atomic<bool> renamesOntoRightChannelsFail { false };
}

// Every rename of the test program comes here first; the system's own call then does the work.
extern "C" int rename (const char* from, const char* to)
{
    // Only the destination name counts: a rename that moves a right channel's file away to another
    // ending goes through, while any rename back onto a name ending in .R.wav fails as well. Left
    // channels are untouched, so a split set can get stuck half named.
    if (renamesOntoRightChannelsFail && to != nullptr && juce::String (to).endsWith (".R.wav"))
    {
        // A failing rename returns -1 and leaves the reason in errno, so the caller sees an I/O
        // error just as the system would report it.
        errno = EIO;
        return -1;
    }
    using SystemCall = int (*) (const char*, const char*);
    // RTLD_NEXT searches the libraries after this program, where the system's rename is; calling
    // rename by name would come straight back here without end. The static keeps the address after
    // the first lookup.
    static const auto system = reinterpret_cast<SystemCall> (::dlsym (RTLD_NEXT, "rename"));
    return system != nullptr ? system (from, to) : -1;
}

namespace
{
/** Every file in the folder, hidden ones too, by name. */
juce::String destinationFolderListing (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    // The folder is read in no fixed order, so sorting makes the text comparable. Expected strings
    // must follow the same case-insensitive order.
    names.sort (true);
    return names.joinIntoString (", ");
}

/** The names of the files in the transfer log, in the order logged. */
juce::StringArray destinationLogRows()
{
    juce::StringArray names;
    auto database = QLMetrics::getInstance()->getDatabase();
    if (database == nullptr)
        return names;
    auto statement = database->prepare ("SELECT destfile FROM log_filetransfer ORDER BY log_id");
    statement->execute();
    // An empty row marks the end of the result. Column 0 is destfile, a path of which only the
    // file name is kept.
    for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
        names.add (juce::File (sqliteRowGetString (row, 0)).getFileName());
    return names;
}

// Keeps the order of the paths, so comparing the joined names also checks that the left channel is
// listed before the right.
juce::StringArray destinationNamesOf (const juce::StringArray& paths)
{
    juce::StringArray names;
    for (const auto& path : paths)
        names.add (juce::File (path).getFileName());
    return names;
}
}

// The order matters: setupSound chooses the name while it is still free, the other program's file
// appears next, and only then does the transfer run and meet the clash.
TEST_F (TransferFixture, ANameTakenWhileAUniqueNameTransferRanIsLeftAloneAndTheResultTakesTheNextFreeName)
{
    ASSERT_TRUE (writeWav (folders.source, 2, 4800));

    struct Case { bool interleaved; const char* planted; const char* written; };
    const Case cases[] = {
        { true,  "Door Slam.wav",   "Door Slam-1.wav" },
        { false, "Door Slam.R.wav", "Door Slam-1.L.wav, Door Slam-1.R.wav" },   // a set moves whole
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.planted);
        options.setProperty ("interleaved", c.interleaved, nullptr);
        QLFileConversion conversion (true, options);
        ASSERT_EQ (conversion.setupSound (folders.source.getFullPathName(), recordOf (folders.source), folders.folderPath(),
                                          QLFileConversion::uniqueName), "");
        // The log keeps the rows of earlier cases. Once the first case has logged its one file,
        // the second starts with that row present and must look only at the two rows added after
        // it.
        const int loggedBefore = destinationLogRows().size();

        // Another program writes under the chosen name before the transfer is done.
        const auto planted = folders.folder.getChildFile (c.planted);
        ASSERT_TRUE (planted.replaceWithText ("someone else's file"));

        // The result counts frames, not samples or files, so it is 4800 for one stereo file and
        // for a pair of mono files alike.
        EXPECT_EQ (conversion.runAndWait (nullptr), 4800);
        EXPECT_EQ (planted.loadFileAsString(), "someone else's file");
        EXPECT_EQ (destinationNamesOf (conversion.getTransferredFiles()).joinIntoString (", "), c.written);
        auto logged = destinationLogRows();
        logged.removeRange (0, loggedBefore);
        EXPECT_EQ (logged.joinIntoString (", "), c.written) << "the transfer log names the files as they are";
        for (const auto& path : conversion.getTransferredFiles())
        {
            EXPECT_EQ (soxiFrames (juce::File (path)), 4800) << path;
            EXPECT_EQ (recordOf (juce::File (path))->getString ("_XferSourceFilePath"), folders.source.getFullPathName()) << path;
        }
        // Splitting at the comma leaves a space before the second name, hence the trim. With the
        // planted file added, the split case expects "Door Slam-1.L.wav, Door Slam-1.R.wav, Door
        // Slam.R.wav".
        auto everything = juce::StringArray::fromTokens (c.written, ",", {});
        everything.trim();
        everything.add (c.planted);
        everything.sort (true);
        EXPECT_EQ (destinationFolderListing (folders.folder), everything.joinIntoString (", ")) << "and nothing else, hidden or not";

        // Empties the folder so that the next case finds the plain name free again.
        for (const auto& entry : juce::RangedDirectoryIterator (folders.folder, false, "*", juce::File::findFiles))
            entry.getFile().deleteFile();
    }
}

TEST_F (TransferFixture, AnOverwriteReplacesTheOldFileOrSetOnlyWithAWholeNewOne)
{
    // 2 s of 24-bit stereo at 96 kHz: far more than a 64 kB file can hold.
    ASSERT_TRUE (soxSource (folders.source, 96000, 24, 2, 2.0));
    options.setProperty ("sampleRate", 96000, nullptr);
    options.setProperty ("bitDepth", 24, nullptr);

    enum class End { whole, fullDisk, cancelled };
    // The frame count tells old from new: 1234 is the file that was there before, 192000 is 2 s at
    // 96 kHz.
    struct Case { bool interleaved; End end; juce::int64 frames; };
    const Case cases[] = {
        { true,  End::fullDisk,  1234 },
        { false, End::fullDisk,  1234 },
        { true,  End::cancelled, 1234 },
        { false, End::cancelled, 1234 },
        { true,  End::whole,     192000 },
        { false, End::whole,     192000 },
    };
    for (const auto& c : cases)
    {
        // The trace shows the ending as a number: 0 whole, 1 full disk, 2 cancelled.
        SCOPED_TRACE (juce::String (c.interleaved ? "interleaved" : "split") + " " + juce::String ((int) c.end));
        options.setProperty ("interleaved", c.interleaved, nullptr);
        for (const auto& entry : juce::RangedDirectoryIterator (folders.folder, false, "*", juce::File::findFiles))
            entry.getFile().deleteFile();
        const juce::StringArray names = c.interleaved ? juce::StringArray ("Door Slam.wav") : juce::StringArray ("Door Slam.L.wav", "Door Slam.R.wav");
        for (const auto& name : names)
            ASSERT_TRUE (writeWav (folders.folder.getChildFile (name), c.interleaved ? 2 : 1, 1234));

        QLFileConversion conversion (false, options);
        ASSERT_EQ (conversion.setupSound (folders.source.getFullPathName(), recordOf (folders.source), folders.folderPath(),
                                          QLFileConversion::overwrite), "");
        // Cancelling before the run starts makes the outcome independent of timing.
        if (c.end == End::cancelled)
            conversion.cancelled = true;
        {
            // The limit exists only in the full-disk cases and goes away with this block, before
            // the folder is checked. Even one channel of a split set needs 192000 x 3 = 576,000
            // bytes, so both arrangements run into it.
            std::optional<qltest::ScopedFileSizeLimit> limit;
            if (c.end == End::fullDisk)
                ASSERT_TRUE (limit.emplace (64 * 1024).isSet());
            const auto result = conversion.runAndWait (nullptr);
            // Three results are told apart: the frame count for success, -1 for a cancelled run
            // and 0 for a failed one.
            EXPECT_EQ (result, c.end == End::whole ? 192000 : c.end == End::cancelled ? -1 : 0);
        }

        EXPECT_EQ (destinationFolderListing (folders.folder), names.joinIntoString (", ")) << "nothing else, hidden or not";
        for (const auto& name : names)
            EXPECT_EQ (soxiFrames (folders.folder.getChildFile (name)), c.frames) << name;
    }
}

TEST_F (TransferFixture, AnOverwriteOfASplitSetThatCannotNameEveryNewFilePutsTheOldSetBackWhole)
{
    ASSERT_TRUE (writeWav (folders.source, 2, 4800));
    options.setProperty ("interleaved", false, nullptr);
    for (const auto* name : { "Door Slam.L.wav", "Door Slam.R.wav" })
        ASSERT_TRUE (writeWav (folders.folder.getChildFile (name), 1, 1234));

    QLFileConversion conversion (false, options);
    ASSERT_EQ (conversion.setupSound (folders.source.getFullPathName(), recordOf (folders.source), folders.folderPath(),
                                      QLFileConversion::overwrite), "");
    qltest::LogCapture log;
    // The flag affects the whole test program, so it is set for the run alone and cleared before
    // any check is made.
    renamesOntoRightChannelsFail = true;
    const auto result = conversion.runAndWait (nullptr);
    renamesOntoRightChannelsFail = false;

    EXPECT_EQ (result, 0);
    EXPECT_TRUE (log.contains ("could not be given its name: " + folders.folder.getChildFile ("Door Slam.R.wav").getFullPathName()));
    EXPECT_EQ (destinationFolderListing (folders.folder), "Door Slam.L.wav, Door Slam.R.wav") << "nothing else, hidden or not";
    // The old files hold 1234 frames and the new ones 4800, so a left channel that kept its new
    // file would show here.
    for (const auto* name : { "Door Slam.L.wav", "Door Slam.R.wav" })
        EXPECT_EQ (soxiFrames (folders.folder.getChildFile (name)), 1234) << name;
}
