/*
 * Exercises the scanner from type detection through opening a reader to the finished metadata
 * record. Files come in two kinds: real silent WAVs for the tests that need a working reader, and
 * bare 12-byte headers padded with zeros where the type alone matters. For exact technical values
 * a planted reader replaces the one for "WAVE" while a guard object lives. That hook is shared by
 * the whole process, so a guard must be gone before the next one is installed. The path tests
 * change the volume table in the same temporary way.
 */
#include "QLTestSupport.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/volumes/QLVolumeTable.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/MetadataReaderHooks.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "waveform/pathhash/QLPathHash.h"
#include "widgets/native/QLPathComponents.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Writes silence at 48 kHz, 24 bit. The writer takes over the stream, and its destructor completes
// the header before the caller gets the file back. FileOutputStream appends to a file that exists,
// so the path must be a new one.
juce::File writeMonoWav (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> buffer (1, frames);
    buffer.clear();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// Puts head at bytes 0 to 3 and form at bytes 8 to 11; the size field between them stays zero.
// Both are copied as four raw bytes, so they may contain zeros but must be at least four bytes
// long.
juce::MemoryBlock headerBytes (const char* head, const char* form, size_t totalSize = 64)
{
    // Written whole, then cut: a file shorter than its 12 header bytes is one of the cases.
    juce::MemoryBlock block (std::max<size_t> (totalSize, 12), true);
    std::memcpy (block.getData(), head, 4);
    std::memcpy (static_cast<char*> (block.getData()) + 8, form, 4);
    block.setSize (totalSize);
    return block;
}

/** A reader whose technical values the test sets, installed for "WAVE" for the test's lifetime. */
class PlantedValuesReader : public MetadataIO
{
public:
    // The values are copied into the trees and dictionary the base class holds, so that the
    // scanner finds them where a real reader would leave them.
    PlantedValuesReader (const juce::File& f, const juce::ValueTree& values, const juce::StringPairArray& fields)
        : MetadataIO (f, "WAVE")
    {
        for (int i = 0; i < values.getNumProperties(); ++i)
            metadataValues.setProperty (values.getPropertyName (i), values.getProperty (values.getPropertyName (i)), nullptr);
        // setString takes the value first and the key second.
        for (auto& key : fields.getAllKeys())
            metadata->setString (fields[key], key);
    }

    // Reports success without touching the file, so the planted values stay as they were set and a
    // bare header is enough as input.
    bool readAudioProperties() override  { return true; }
};

struct PlantedValues
{
    // The factory builds a new reader per call from the captured values. It is registered for the
    // type, not for a path, so any WAVE file scanned meanwhile gets these values.
    PlantedValues (juce::ValueTree values, juce::StringPairArray fields = {})
    {
        setMetadataReader ("WAVE", [values, fields] (const juce::File& f, const juce::String&, bool, bool) -> std::unique_ptr<MetadataIO>
                           { return std::make_unique<PlantedValuesReader> (f, values, fields); });
    }
    // An empty function takes the hook out again and the normal reader is back in use. It clears
    // the entry for "WAVE" whoever set it, so two of these objects must not overlap.
    ~PlantedValues()  { setMetadataReader ("WAVE", {}); }
};

// The scanner derives the duration from these two properties. The frame count is 64 bits wide, the
// rate a plain int.
juce::ValueTree technicalValues (int sampleRate, juce::int64 frames)
{
    juce::ValueTree values ("MetadataValues");
    values.setProperty ("SampleRate", sampleRate, nullptr);
    values.setProperty ("TotalFrames", frames, nullptr);
    return values;
}
}

TEST (QLAudioScanner, TypeComesFromTheExtensionAndTheContent)
{
    qltest::TempFolder temp;
    const auto wave = headerBytes ("RIFF", "WAVE");
    // Content overrules the extension for .aiff and .caf, but .mov, .m4a, .rx2 and .mxf keep their
    // own type even with a WAVE header inside. A missing or two-letter extension gives no type,
    // and neither does a .wav cut to 11 bytes, one short of a whole header. An AIFC file named
    // .wav still counts as "WAVE".
    const struct { const char* name; juce::MemoryBlock bytes; const char* type; } cases[] = {
        { "Door.WAV", wave, "WAVE" },
        { "door.wav", wave, "WAVE" },
        { "take.wavx", wave, "WAVE" },
        { "x.mp", wave, "" },
        { "wav", wave, "" },
        { "short.wav", headerBytes ("RIFF", "WAVE", 11), "" },
        { "zero.wav", headerBytes ("RIFF", "\0\0\0\0"), "" },
        { "compressed.wav", headerBytes ("FORM", "AIFC"), "WAVE" },
        { "riff.caf", wave, "WAVE" },
        { "real.caf", headerBytes ("caff", "\0\1\0\0"), "" },
        { "labelled.aiff", wave, "WAVE" },
        { "clip.mov", wave, "MOOV" },
        { "song.m4a", wave, "AAC " },
        { "loop.rx2", wave, "REX " },
        { "tape.mxf", wave, "MXF " },
        { "edit.rpp-prox", wave, "WAVE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeBytes (temp.child (c.name), c.bytes);
        EXPECT_EQ (juce::String (c.type), QLAudioScanner::detectFileType (file));
    }

    // The code packs four characters with the first in the highest byte: '.' 2E, 'w' 77, 'a' 61,
    // 'v' 76. A shorter extension is filled with a space, 20, as ".mp" shows.
    EXPECT_EQ (0x2E776176u, QLAudioScanner::extensionCode (".wav"));
    EXPECT_EQ (0x2E6D7020u, QLAudioScanner::extensionCode (".mp"));
}

TEST (QLAudioScanner, ContentThatContradictsTheExtensionWinsAndIsLogged)
{
    qltest::TempFolder temp;
    // The capture has to exist before the scanner does, or the message could be written unseen.
    qltest::LogCapture log;
    const auto file = writeBytes (temp.child ("labelled.aiff"), headerBytes ("RIFF", "WAVE"));

    EXPECT_EQ ("WAVE", QLAudioScanner (file).getFileType());
    EXPECT_TRUE (log.contains ("Mismatched FileType label!"));
}

TEST (QLAudioScanner, TypesWithoutAReaderGiveNoReaderAndNoRecord)
{
    qltest::TempFolder temp;
    // Most of these names do map to a type, yet no reader exists for it; short.wav, cut to 8
    // bytes, fails earlier because it has no type. Callers see null in both cases.
    for (auto* name : { "clip.mov", "song.m4a", "tape.mxf", "loop.rex", "edit.aaf", "short.wav" })
    {
        SCOPED_TRACE (name);
        const auto file = writeBytes (temp.child (name), headerBytes ("RIFF", "WAVE", juce::String (name) == "short.wav" ? 8 : 64));
        QLAudioScanner scanner (file);
        // The scanner hands out a raw pointer that the caller owns, so it goes straight into a
        // unique_ptr and is freed even when the expectation fails.
        EXPECT_EQ (nullptr, std::unique_ptr<MetadataIO> (scanner.openMetadataIODefault (true)));
        EXPECT_EQ (nullptr, scanner.getMetadata());
    }
}

TEST (QLAudioScanner, MissingFileIsLoggedAndNothingOpens)
{
    qltest::TempFolder temp;
    qltest::LogCapture log;
    const auto missing = temp.child ("gone.wav");
    const auto path = missing.getFullPathName();

    QLAudioScanner scanner (missing);
    // This path exists but is a folder: being valid means being a file, not merely being present.
    QLAudioScanner folder (temp.get());

    // The message comes from the constructor, since nothing else has been called yet. It carries
    // the path and its length.
    EXPECT_TRUE (log.contains ("File in Scanner does not exist:" + path + " Path Length:" + juce::String (path.length())));
    EXPECT_FALSE (scanner.isValid());
    EXPECT_FALSE (folder.isValid());
    EXPECT_EQ (nullptr, std::unique_ptr<MetadataIO> (scanner.openMetadataIODefault (true)));
    EXPECT_EQ (nullptr, std::unique_ptr<MetadataIO> (scanner.openIXmlOnly()));
    EXPECT_EQ (nullptr, scanner.getMetadata());
    EXPECT_EQ (0, scanner.getTotalFrames());
}

TEST (QLAudioScanner, DefaultReaderGivesFormatFieldsAndSplitSetSiblings)
{
    qltest::TempFolder temp;
    // Both halves must be on disk before the scanner opens the left one, because the set is put
    // together from the neighbouring files.
    const auto left = writeMonoWav (temp.child ("door.L.wav"), 480);
    writeMonoWav (temp.child ("door.R.wav"), 480);
    const auto lone = writeMonoWav (temp.child ("wind.wav"), 960);

    QLAudioScanner scanner (left);
    std::unique_ptr<MetadataIO> io (scanner.openMetadataIODefault (true));
    ASSERT_NE (nullptr, io);
    // The list includes the opened file itself, so a pair gives two paths and a lone file gives
    // one.
    EXPECT_EQ (2, io->getSiblingPaths().size());
    EXPECT_TRUE (io->getSiblingPaths().contains (temp.child ("door.R.wav").getFullPathName()));
    EXPECT_EQ (2, io->getMetadata()->getInt ("Channels"));           // the whole set
    EXPECT_EQ ("L/R", io->getMetadata()->getString ("ChannelLayout"));
    EXPECT_TRUE (io->getMetadata()->getBool ("Split"));
    EXPECT_EQ (48000, io->getMetadata()->getInt ("SampleRate"));
    EXPECT_EQ ("door.L.wav", io->getMetadata()->getString ("Filename"));
    // The frame count is that of one file and is not added up over the set: 480, not 960.
    EXPECT_EQ (480, scanner.getTotalFrames());

    QLAudioScanner single (lone);
    std::unique_ptr<MetadataIO> alone (single.openMetadataIODefault (true));
    ASSERT_NE (nullptr, alone);
    EXPECT_EQ (juce::StringArray (lone.getFullPathName()), alone->getSiblingPaths());
    EXPECT_EQ (1, alone->getMetadata()->getInt ("Channels"));
    // For a lone file the keys are left out altogether instead of being stored as false or empty.
    EXPECT_FALSE (alone->getMetadata()->hasKey ("Split"));
    EXPECT_FALSE (alone->getMetadata()->hasKey ("ChannelLayout"));

    // The header passes type detection, but there is no format or audio chunk behind it, so
    // opening must fail although the type is "WAVE".
    writeBytes (temp.child ("text.wav"), headerBytes ("RIFF", "WAVE"));
    QLAudioScanner notAudio (temp.child ("text.wav"));
    EXPECT_EQ (nullptr, std::unique_ptr<MetadataIO> (notAudio.openMetadataIODefault (true)));
}

TEST (QLAudioScanner, DurationNeedsASampleRate)
{
    qltest::TempFolder temp;
    const auto file = writeBytes (temp.child ("any.wav"), headerBytes ("RIFF", "WAVE"));
    // Minutes run on past sixty: 7265500 / 1000 = 7265.5 s is 121 minutes and 5.5 s. Milliseconds
    // are cut, not rounded: 44099 / 44100 = 0.99998 s shows as .999 and not as a full second. With
    // a rate of 0 there is nothing to divide by, and neither duration field is written.
    const struct { int rate; juce::int64 frames; const char* duration; double seconds; } cases[] = {
        { 44100, 88200, "00:02.000", 2.0 },
        { 1000, 7265500, "121:05.500", 7265.5 },
        // As doubles these lie a hair under their decimals, and cutting them there gave 1.199.
        { 48000, 57600, "00:01.200", 1.2 },
        { 44100, 12789, "00:00.290", 0.29 },
        { 44100, 44099, "00:00.999", 44099.0 / 44100 },
        { 0, 88200, nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // Must be in place before getMetadata runs. It goes away at the end of each round, ahead
        // of the next install.
        PlantedValues planted (technicalValues (c.rate, c.frames));
        const auto record = QLAudioScanner (file).getMetadata();
        ASSERT_NE (nullptr, record);
        if (c.duration == nullptr)
        {
            EXPECT_FALSE (record->hasKey ("_Time"));
            EXPECT_FALSE (record->hasKey ("Duration"));
        }
        else
        {
            EXPECT_EQ (juce::String (c.duration), record->getString ("Duration"));
            // The number keeps its full precision; the cut to milliseconds applies to the text
            // alone.
            EXPECT_DOUBLE_EQ (c.seconds, record->getDouble ("_Time"));
        }
    }
}

TEST (QLAudioScanner, AReaderInstalledOrRemovedIsUsedByAThreadThatHasReadBefore)
{
    // A thread of a scan's pool keeps its own copy of the installed readers: an install made
    // on another thread between two of its files must reach the second.
    qltest::TempFolder temp;
    const auto file = writeMonoWav (temp.child ("tone.wav"), 480);
    std::mutex lock;
    std::condition_variable changed;
    // The two threads take turns by this counter. The reader scans at 0, 2 and 4 and raises it to
    // 1, 3 and 5; the main thread waits for the odd values and changes the hook in between.
    int step = 0;
    std::vector<juce::int64> framesSeen;
    // The limit of a minute turns a lost turn into a failed test instead of a hang. The test is
    // >=, so a step that has already passed does not block.
    const auto waitFor = [&] (int wanted)
    {
        std::unique_lock<std::mutex> held (lock);
        return changed.wait_for (held, std::chrono::minutes (1), [&] { return step >= wanted; });
    };
    const auto advance = [&]
    {
        { const std::lock_guard<std::mutex> held (lock); ++step; }
        changed.notify_all();
    };
    std::thread reader ([&]
    {
        for (int wanted : { 0, 2, 4 })
        {
            if (! waitFor (wanted))
                return;
            const auto record = QLAudioScanner (file).getMetadata();
            // -1 stands for a missing record, which keeps the list aligned with the three scans.
            framesSeen.push_back (record != nullptr ? record->getInt64 ("TotalFrames") : -1);
            advance();
        }
    });
    ASSERT_TRUE (waitFor (1));
    {
        PlantedValues planted (technicalValues (48000, 12345));
        advance();
        ASSERT_TRUE (waitFor (3));
    }
    // The guard was destroyed at the brace above, so the third scan starts with the hook already
    // removed and must see the 480 frames of the real file again.
    advance();
    reader.join();
    // Reading the vector without the lock is fine here because join has ended the thread that
    // filled it.
    EXPECT_EQ (framesSeen, (std::vector<juce::int64> { 480, 12345, 480 }));
}

TEST (QLAudioScanner, KeywordsAndTrackFieldsComeFromNamesOnlyWhenAbsent)
{
    qltest::TempFolder temp;
    const auto file = writeBytes (temp.child ("DoorSlam_01.wav"), headerBytes ("RIFF", "WAVE"));

    juce::StringPairArray withSource;
    // The text is split at the slash: "CD12" becomes the volume and 7 the track, and the index is
    // 1.
    withSource.set ("Source", "CD12/7");
    {
        PlantedValues planted (technicalValues (48000, 10), withSource);
        const auto record = QLAudioScanner (file).getMetadata();
        // Compared with the helper's own result, so this checks that the file name is used and
        // leaves the exact wording to the helper.
        EXPECT_EQ (makeReadableName ("DoorSlam_01.wav"), record->getString ("Keywords"));
        EXPECT_EQ ("CD12", record->getString ("Volume"));
        EXPECT_EQ (7, record->getInt ("Track"));
        EXPECT_EQ (1, record->getInt ("Index"));
    }

    juce::StringPairArray withKeywords;
    withKeywords.set ("Keywords", "wood door");
    // An empty source counts as no source: no track or volume keys appear, not even empty ones.
    withKeywords.set ("Source", "");
    {
        PlantedValues planted (technicalValues (48000, 10), withKeywords);
        const auto record = QLAudioScanner (file).getMetadata();
        EXPECT_EQ ("wood door", record->getString ("Keywords"));
        EXPECT_FALSE (record->hasKey ("Track"));
        EXPECT_FALSE (record->hasKey ("Volume"));
    }
}

TEST (QLAudioScanner, PathFieldsUsePortableVolumeNamesAndHashThePath)
{
    qltest::TempFolder temp;
    const auto folder = temp.get().getFullPathName();
    const auto file = temp.child ("sub/door.wav");
    auto record = boost::make_shared<QLCFDictionary>();

    // The first call runs without an override and gives the plain local path. The record is reused
    // below, so each later call has to overwrite the fields of the one before.
    QLAudioScanner::setPathFields (file, record);
    EXPECT_EQ (folder + "/sub", record->getString ("Pathname"));      // /tmp is a fixed mount
    EXPECT_EQ (folder + "/sub/door.wav", record->getString ("FilePath"));

    // A volume with a label goes by that label. Without one its serial number serves as the name,
    // so -5 gives /Volumes/-5.
    const struct { const char* label; int serial; const char* pathname; } cases[] = {
        { "SFX", 77, "/Volumes/SFX/sub" },
        { "", -5, "/Volumes/-5/sub" },
    };
    for (const auto& c : cases)
    {
        // Makes the temporary folder pass for the root of a volume, so what precedes "sub" is
        // replaced by the portable name.
        QLVolumeTable::setOverride (folder.toStdString(), c.label, c.serial);
        QLAudioScanner::setPathFields (file, record);
        const auto volumeRoot = getPathComponents (temp.get());   // a folder names itself
        // Both results are taken while the override is active; it is removed before the checks so
        // that it cannot leak into other tests.
        QLVolumeTable::removeOverride (folder.toStdString());

        EXPECT_EQ (juce::String (c.pathname).dropLastCharacters (4), volumeRoot);

        const juce::String expected (c.pathname);
        EXPECT_EQ (expected, record->getString ("Pathname"));
        EXPECT_EQ (expected + "/door.wav", record->getString ("FilePath"));
        EXPECT_EQ ("door.wav", record->getString ("Filename"));
        // The hash covers the portable path and not the local one, so it stays the same wherever
        // the volume is mounted.
        EXPECT_EQ (sha1OfString (expected + "/door.wav"), record->getString ("_FilePathHash"));
    }
}
