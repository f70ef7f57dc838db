// Where a finished transfer lands: a name another program took while the transfer ran is left
// alone, and an overwrite replaces the old file or split set only with a whole new one. soxi
// reads what each file holds.
#include "ConversionTestFixtures.h"

#include "QLScopedFileSizeLimit.h"

#include <optional>

using namespace conversiontest;

namespace
{
/** Every file in the folder, hidden ones too, by name. */
juce::String destinationFolderListing (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    names.sort (true);
    return names.joinIntoString (", ");
}

juce::StringArray destinationNamesOf (const juce::StringArray& paths)
{
    juce::StringArray names;
    for (const auto& path : paths)
        names.add (juce::File (path).getFileName());
    return names;
}
}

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
        QLFileConversion conversion (false, options);
        ASSERT_EQ (conversion.setupSound (folders.source.getFullPathName(), recordOf (folders.source), folders.folderPath(),
                                          QLFileConversion::uniqueName), "");

        // Another program writes under the chosen name before the transfer is done.
        const auto planted = folders.folder.getChildFile (c.planted);
        ASSERT_TRUE (planted.replaceWithText ("someone else's file"));

        EXPECT_EQ (conversion.runAndWait (nullptr), 4800);
        EXPECT_EQ (planted.loadFileAsString(), "someone else's file");
        EXPECT_EQ (destinationNamesOf (conversion.getTransferredFiles()).joinIntoString (", "), c.written);
        for (const auto& path : conversion.getTransferredFiles())
        {
            EXPECT_EQ (soxiFrames (juce::File (path)), 4800) << path;
            EXPECT_EQ (recordOf (juce::File (path))->getString ("_XferSourceFilePath"), folders.source.getFullPathName()) << path;
        }
        auto everything = juce::StringArray::fromTokens (c.written, ",", {});
        everything.trim();
        everything.add (c.planted);
        everything.sort (true);
        EXPECT_EQ (destinationFolderListing (folders.folder), everything.joinIntoString (", ")) << "and nothing else, hidden or not";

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
        if (c.end == End::cancelled)
            conversion.cancelled = true;
        {
            std::optional<qltest::ScopedFileSizeLimit> limit;
            if (c.end == End::fullDisk)
                ASSERT_TRUE (limit.emplace (64 * 1024).isSet());
            const auto result = conversion.runAndWait (nullptr);
            EXPECT_EQ (result, c.end == End::whole ? 192000 : c.end == End::cancelled ? -1 : 0);
        }

        EXPECT_EQ (destinationFolderListing (folders.folder), names.joinIntoString (", ")) << "nothing else, hidden or not";
        for (const auto& name : names)
            EXPECT_EQ (soxiFrames (folders.folder.getChildFile (name)), c.frames) << name;
    }
}
