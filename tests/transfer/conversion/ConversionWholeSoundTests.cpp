/*
 * Runs whole transfers, region exports and composites on generated sounds and measures the
 * resulting files with outside programs. The usual path is makeSource, then transfer, which sets
 * up a QLFileConversion from the fixture's options and waits for it, then frame counts, levels at
 * the last milliseconds or a byte comparison of decoded samples. Options stay set from one loop
 * pass to the next, so each case sets the ones it depends on. Two scoped guards switch the
 * engine's static reading and threading flags and put them back.
 */
#include "ConversionTestFixtures.h"

#include "ExternalTool.h"
#include "../../rack/hosting/RackTestPlugIns.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "rack/hosting/QLVSTEffect.h"
#include "transfer/derived/QLCompositeTransfer.h"
#include "transfer/conversion/QLFileTransfer.h"
#include "transfer/derived/QLRegionExporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

using namespace conversiontest;

// What a sound editor expects of every transfer, judged by programs nobody here wrote: sox
// makes the sources, soxi and ffprobe count what was written, sox and ffmpeg decode it, cmp
// compares the decoded samples.
namespace
{

/** One entry of the first audio stream as ffprobe reads it (sample_rate, channels, ...). */
juce::String ffprobeEntry (const juce::File& file, const juce::String& entry)
{
    juce::String out;
    // csv=p=0 leaves out the section name, so the trimmed output is the bare value and can be
    // compared as text.
    runTool ({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entry, "-of", "csv=p=0",
               file.getFullPathName() }, &out);
    return out.trim();
}

/** Channel 1 of a file decoded by sox into floats. */
std::vector<float> soxDecodeFirstChannel (const juce::File& file, const juce::File& scratch)
{
    // -D turns dither off, so decoding adds no noise of its own, and remix 1 keeps the first
    // channel. The little-endian floats are copied straight into memory below, which relies on a
    // little-endian machine. A failed run gives an empty vector, which the callers' size checks
    // catch.
    if (! runTool ({ "sox", "-D", file.getFullPathName(), "-t", "raw", "-e", "floating-point", "-b", "32", "-L", scratch.getFullPathName(), "remix", "1" }))
        return {};
    juce::MemoryBlock bytes;
    scratch.loadFileAsData (bytes);
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

// The level of count samples beginning at from. The sum stops at the end of the data but is
// divided by the full count, so frames missing from the window weigh as silence: if half the
// window lies past the end, a steady tone reads about 0.71 of its level. A count of 0 gives 0.
float rmsOf (const std::vector<float>& samples, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count && i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];
    return count > 0 ? (float) std::sqrt (sum / (double) count) : 0.0f;
}

struct WholeSoundFixture : public ::testing::Test
{
    QLApplication::Ptr application { QLApplication::getInstance() };
    ConversionFolders folders;
    juce::ValueTree options = defaultOptions();

    /** The source file to hand the engine: the file itself, or the first of a split set. */
    juce::File makeSource (const juce::String& name, const juce::String& extension, int rate, int bits, int channels, bool split)
    {
        const auto sources = folders.temp.child ("sources");
        if (! split)
        {
            const auto file = sources.getChildFile (name + extension);
            EXPECT_TRUE (soxSource (file, rate, bits, channels));
            return file;
        }
        // The table holds six suffixes, so a split source can have at most six channels. Each
        // member is a mono file, and the path of .L alone is returned: the engine has to find the
        // others from it.
        const char* suffixes[] = { ".L", ".R", ".C", ".LFE", ".Ls", ".Rs" };
        for (int c = 0; c < channels; ++c)
            EXPECT_TRUE (soxSource (sources.getChildFile (name + suffixes[c] + extension), rate, bits, 1));
        return sources.getChildFile (name + ".L" + extension);
    }

    /** One transfer of the source into the folder; the frame count the engine returned. */
    juce::int64 transfer (const juce::File& source, juce::StringArray& written)
    {
        // A new conversion for each call takes up the options as they stand now.
        QLFileConversion conversion (true, options);
        const auto outcome = conversion.setupSound (source.getFullPathName(), recordOf (source), folders.folderPath(), QLFileConversion::overwrite);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        // A failed setup is therefore recorded and the run still follows.
        EXPECT_EQ (outcome, "");
        const auto frames = (juce::int64) conversion.runAndWait (nullptr);
        // The list is replaced and not added to, so a caller that uses one array for two transfers
        // finds the second one's paths in it.
        written = conversion.getTransferredFiles();
        return frames;
    }
};

struct RatePair
{
    int from, to, bits, channels;
    bool splitSource, splitOutput;
};

// The five rates 44.1, 48, 88.2, 96 and 192 kHz in all twenty ordered pairs. Each pair and its
// reverse stand side by side with the same depth, channels and layout, so a difference between
// them points to the direction of conversion.
const RatePair ratePairs[] = {
    { 44100, 48000, 16, 2, false, false }, { 48000, 44100, 16, 2, false, false },
    { 44100, 88200, 24, 1, false, false }, { 88200, 44100, 24, 1, false, false },
    { 44100, 96000, 16, 2, true, false },  { 96000, 44100, 16, 2, true, false },
    { 44100, 192000, 24, 2, false, true }, { 192000, 44100, 24, 2, false, true },
    { 48000, 88200, 16, 1, false, false }, { 88200, 48000, 16, 1, false, false },
    { 48000, 96000, 24, 2, true, true },   { 96000, 48000, 24, 2, true, true },
    { 48000, 192000, 16, 2, false, false }, { 192000, 48000, 16, 2, false, false },
    { 88200, 96000, 24, 2, true, false },  { 96000, 88200, 24, 2, true, false },
    { 88200, 192000, 16, 1, false, true }, { 192000, 88200, 16, 1, false, true },
    { 96000, 192000, 24, 2, false, false }, { 192000, 96000, 24, 2, false, false },
};
}

TEST_F (WholeSoundFixture, EveryFrameOfARateConvertedTransferReachesTheFileToTheSourcesEnd)
{
    int row = 0;
    for (const auto& pair : ratePairs)
    {
        SCOPED_TRACE (juce::String (pair.from) + " -> " + juce::String (pair.to) + ", " + juce::String (pair.bits) + " bits, "
                      + juce::String (pair.channels) + (pair.splitSource ? " split" : " interleaved") + " source, "
                      + (pair.splitOutput ? "split" : "interleaved") + " output");
        // The folder is emptied for each pair, so a copy left by an earlier one cannot be counted
        // or stand in the way of a new name.
        folders.folder.deleteRecursively();
        folders.folder.createDirectory();
        const auto source = makeSource ("Rate " + juce::String (row++), ".wav", pair.from, pair.bits, pair.channels, pair.splitSource);

        options.setProperty ("sampleRate", pair.to, nullptr);
        options.setProperty ("bitDepth", pair.bits, nullptr);
        options.setProperty ("interleaved", ! pair.splitOutput, nullptr);
        juce::StringArray written;
        const auto returned = transfer (source, written);

        const auto sourceFrames = soxiFrames (source);
        // The source lasts one second, so the expected count comes to the target rate: 44,100
        // frames at 44.1 kHz become 48,000 at 48 kHz.
        const auto expected = (juce::int64) std::llround ((double) sourceFrames * pair.to / pair.from);
        // A mono source gives one file even where split output is asked for, as in the 88.2 to 192
        // kHz row.
        ASSERT_EQ (written.size(), pair.splitOutput && pair.channels > 1 ? pair.channels : 1);
        const juce::File first (written[0]);
        const auto frames = soxiFrames (first);
        std::printf ("[ rate pair ] %6d -> %6d Hz %2d bits %d ch %-11s -> %-11s source %7lld expected %7lld written %7lld returned %7lld\n",
                     pair.from, pair.to, pair.bits, pair.channels, pair.splitSource ? "split" : "interleaved",
                     pair.splitOutput ? "split" : "interleaved", (long long) sourceFrames, (long long) expected, (long long) frames,
                     (long long) returned);

        // One frame is allowed for rounding against the ideal length, but none between the
        // returned count and the file, nor between the members of a split set.
        EXPECT_NEAR ((double) frames, (double) expected, 1.0);
        EXPECT_EQ (returned, frames) << "the count the conversion returns is the count in the file";
        for (const auto& path : written)
            EXPECT_EQ (soxiFrames (juce::File (path)), frames);
        EXPECT_EQ (ffprobeEntry (first, "sample_rate"), juce::String (pair.to));

        // The sound goes on to the last frame: its last 2 ms are as loud as a sine at the
        // source's level, neither silence nor a fade (sox's own resampling of the source
        // for comparison).
        const auto ours = soxDecodeFirstChannel (first, folders.temp.child ("ours.raw"));
        const auto reference = folders.temp.child ("reference.wav");
        // The reference is kept as 32-bit floats, so sox's result is not rounded to the transfer's
        // depth and the differences measured below are not sox's own quantising.
        ASSERT_TRUE (runTool ({ "sox", "-D", source.getFullPathName(), "-b", "32", "-e", "floating-point", reference.getFullPathName(), "rate", "-v", juce::String (pair.to) }));
        const auto theirs = soxDecodeFirstChannel (reference, folders.temp.child ("theirs.raw"));
        // The windows below are subtracted from unsigned sizes. The widest, 2 ms at 192 kHz, is
        // 384 frames, so more than 1000 samples keep the subtraction from wrapping round.
        ASSERT_GT (ours.size(), 1000u);
        ASSERT_GT (theirs.size(), 1000u);
        // 2 ms in frames: 96 at 48 kHz, and 88 at 44.1 kHz, where the division drops the fraction.
        // That holds about two periods of the 997 Hz tone on channel 1, enough for a steady level.
        const auto window = (size_t) (pair.to / 500);
        const auto ourEnd = rmsOf (ours, ours.size() - window, window);
        const auto theirEnd = rmsOf (theirs, theirs.size() - window, window);
        EXPECT_GT (ourEnd, 0.8f * theirEnd) << "the last 2 ms are cut or faded";
        EXPECT_LT (ourEnd, 1.25f * theirEnd);
        // A sine's rms is 0.707 of its peak and the source's gain of -1 dB is a factor of about
        // 0.89, so the floor is half the expected level, about 0.31. It does not depend on sox's
        // resampling, unlike the two checks above.
        EXPECT_GT (ourEnd, 0.5f * 0.707f * 0.89f) << "the last 2 ms are quieter than the source's sine";

        // Frame for frame the same sound as sox's to the end: nothing shifted, nothing lost.
        const auto span = juce::jmin (ours.size(), theirs.size(), (size_t) (pair.to / 50));
        // Both sounds are lined up by their last frames and compared over at most 20 ms. At 48 kHz
        // a shift of a single frame would alone give a difference of about 13 percent of the
        // tone's level, far over the 1 percent allowed below.
        double difference = 0.0;
        for (size_t i = 0; i < span; ++i)
        {
            const double d = (double) ours[ours.size() - span + i] - (double) theirs[theirs.size() - span + i];
            difference += d * d;
        }
        const auto differenceRms = (float) std::sqrt (difference / (double) span);
        std::printf ("[ rate pair ] last 20 ms differ from sox's by %.5f rms\n", differenceRms);
        EXPECT_LT (differenceRms, 0.01f * rmsOf (theirs, theirs.size() - span, span));
    }
}

TEST_F (WholeSoundFixture, APitchedTransferLastsTheSoundsLengthAtItsSpeedToTheLastFrame)
{
    // Half speed at the source's rate and at another: twice the frames, the end still sounding.
    for (const int rate : { 48000, 96000 })
    {
        SCOPED_TRACE (rate);
        folders.folder.deleteRecursively();
        folders.folder.createDirectory();
        const auto source = makeSource ("Pitch " + juce::String (rate), ".wav", 48000, 16, 1, false);
        options.setProperty ("sampleRate", rate, nullptr);
        auto record = recordOf (source);
        // Pitch is a speed factor: at 0.5 the one-second source plays for two seconds.
        record->setDouble (0.5, "Pitch");

        QLFileConversion conversion (true, options);
        ASSERT_EQ (conversion.setupSound (source.getFullPathName(), record, folders.folderPath(), QLFileConversion::overwrite), "");
        const auto returned = (juce::int64) conversion.runAndWait (nullptr);
        const juce::File written (conversion.getTransferredFiles()[0]);
        // The 64-bit cast comes first because 48000 * 2 * 96000 does not fit in 32 bits. The
        // results are 96,000 frames at 48 kHz and 192,000 at 96 kHz, and since these are whole
        // numbers the checks allow no rounding frame.
        const auto expected = (juce::int64) 48000 * 2 * rate / 48000;
        EXPECT_EQ (soxiFrames (written), expected);
        EXPECT_EQ (returned, expected);
        const auto audio = soxDecodeFirstChannel (written, folders.temp.child ("pitch.raw"));
        // An exact size also makes the 2 ms window below sure to lie inside the data.
        ASSERT_EQ ((juce::int64) audio.size(), expected);
        EXPECT_GT (rmsOf (audio, audio.size() - (size_t) (rate / 500), (size_t) (rate / 500)), 0.5f * 0.707f * 0.89f);
    }
}

namespace
{
/** The samples of a file as ffmpeg decodes them, raw at the given depth (32: floats). */
juce::File ffmpegRaw (const juce::File& file, int bits, const juce::File& raw)
{
    // Callers pass the file's own depth, so ffmpeg unpacks the samples without requantising them
    // and a byte comparison means a sample comparison. Depths other than 16 and 24 are read as
    // floats.
    const juce::String format = bits == 16 ? "s16le" : bits == 24 ? "s24le" : "f32le";
    const juce::String codec = bits == 16 ? "pcm_s16le" : bits == 24 ? "pcm_s24le" : "pcm_f32le";
    // ffmpeg is run without leave to overwrite and cannot ask, so a raw file left from an earlier
    // pass would make it stop.
    raw.deleteFile();
    runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-i", file.getFullPathName(), "-f", format, "-acodec", codec, raw.getFullPathName() });
    return raw;
}

/** Whether cmp finds the two files byte for byte the same. */
bool cmpSame (const juce::File& a, const juce::File& b)
{
    // A mismatch is recorded here with cmp's own message, which names the first differing byte.
    // The result is returned as well, so that the caller can add which files were compared.
    const auto run = qltest::runExternalTool ({ "cmp", a.getFullPathName(), b.getFullPathName() });
    if (! (run.finished && run.exitCode == 0))
        ADD_FAILURE() << "cmp: " << run.output;
    return run.finished && run.exitCode == 0;
}

/** Restores the read chain's direct reading as it was. */
struct DirectReading
{
    // exchange sets the flag and hands back the old value in one step. The destructor restores it
    // even when a failed ASSERT leaves the test early, so the setting does not leak into later
    // tests.
    explicit DirectReading (bool allowed) : previous (QLFileTransfer::directReadingAllowed.exchange (allowed)) {}
    ~DirectReading()  { QLFileTransfer::directReadingAllowed = previous; }
    const bool previous;
};
}

TEST_F (WholeSoundFixture, AtItsOwnRateAndDepthWithNothingAskedATransferKeepsEverySample)
{
    struct Case { const char* extension; int bits; int channels; const char* fileType; bool splitSource; };
    const Case cases[] = {
        { ".wav", 16, 2, "wav", false },  { ".wav", 16, 1, "aif", false },  { ".wav", 16, 2, "flac", false },
        { ".wav", 24, 2, "wav", false },  { ".wav", 24, 2, "aif", false },  { ".wav", 24, 1, "flac", false },
        { ".wav", 32, 2, "wav", false },
        { ".aif", 16, 2, "wav", false },  { ".aif", 24, 2, "flac", false }, { ".aif", 24, 1, "aif", false },
        { ".flac", 16, 2, "aif", false }, { ".flac", 24, 2, "wav", false }, { ".flac", 16, 1, "flac", false },
        { ".wav", 16, 2, "wav", true },   { ".wav", 24, 2, "flac", true },  { ".aif", 24, 2, "wav", true },
    };

    int row = 0;
    for (const auto& c : cases)
    {
        const auto source = makeSource ("Copy " + juce::String (row++), c.extension, 48000, c.bits, c.channels, c.splitSource);
        // The decoded samples of each member of the source (one for an interleaved file).
        std::map<juce::String, juce::File> decoded;
        // For a split source the pattern turns Copy 13.L.wav into Copy 13.*.wav and finds each
        // member; an interleaved name has no .L. and matches itself. Members are keyed by their
        // channel suffix, such as .L, and the growing map size gives each raw file a number of its
        // own.
        for (const auto& member : source.getParentDirectory().findChildFiles (juce::File::findFiles, false, source.getFileName().replace (".L.", ".*.")))
            decoded[member.getFileNameWithoutExtension().fromLastOccurrenceOf (".", true, false)]
                = ffmpegRaw (member, c.bits, folders.temp.child ("source" + juce::String ((int) decoded.size()) + ".raw"));

        // Straight from the file where the chain allows it, and through every stage of the chain.
        for (const bool direct : { true, false })
        {
            SCOPED_TRACE (juce::String (c.extension) + " " + juce::String (c.bits) + " bits " + juce::String (c.channels) + " ch"
                          + (c.splitSource ? " split" : "") + " to " + c.fileType + (direct ? ", direct" : ", through the chain"));
            // The guard needs a name: an unnamed temporary would restore the flag at the end of
            // this statement, before the transfer runs.
            const DirectReading reading (direct);
            folders.folder.deleteRecursively();
            folders.folder.createDirectory();

            options.setProperty ("sampleRate", 48000, nullptr);
            options.setProperty ("bitDepth", c.bits, nullptr);
            options.setProperty ("fileType", c.fileType, nullptr);
            // The copy has the layout of its source, so that every written file has one source
            // member to be compared with.
            options.setProperty ("interleaved", ! c.splitSource, nullptr);
            juce::StringArray written;
            const auto frames = transfer (source, written);
            EXPECT_EQ (frames, 48000);
            // Checked before the files are paired. Looking up a channel the map lacks would add an
            // empty entry, and the comparison would then fail for a less obvious reason.
            ASSERT_EQ ((size_t) written.size(), decoded.size());
            EXPECT_EQ (ffprobeEntry (juce::File (written[0]), "sample_rate"), "48000");

            for (const auto& path : written)
            {
                // A split copy's member goes with the source's member of the same channel.
                const juce::File copy (path);
                const auto channel = copy.getFileNameWithoutExtension().fromLastOccurrenceOf (".", true, false);
                const auto theirs = c.splitSource ? decoded[channel] : decoded.begin()->second;
                const auto ours = ffmpegRaw (copy, c.bits, folders.temp.child ("copy.raw"));
                // Keeps two empty decodes from counting as equal. The smallest case, mono at 16
                // bits, gives 96,000 bytes.
                EXPECT_GT (ours.getSize(), 48000);
                EXPECT_TRUE (cmpSame (theirs, ours)) << theirs.getFullPathName() << " against " << path;
            }
        }
    }
}

/** Restores whether the rate converter may convert on threads of its own. */
struct ParallelConversion
{
    // Works as DirectReading does, on the flag for the converter's threads. The old value is kept
    // because the flag is shared by the whole program and not by one conversion.
    explicit ParallelConversion (bool allowed) : previous (QLFileTransfer::parallelConversionAllowed.exchange (allowed)) {}
    ~ParallelConversion()  { QLFileTransfer::parallelConversionAllowed = previous; }
    const bool previous;
};

TEST_F (WholeSoundFixture, ARateConvertedTransferOnTheConvertersThreadsWritesTheSamplesOfOneThread)
{
    // The converter's threads (a group of channels each, the decoders read chunks ahead) against
    // the transfer's own thread converting block by block: the same frames, byte for byte as
    // ffmpeg decodes them, every member of a split set.
    struct Case { int from, to, bits, channels; bool splitSource, splitOutput; };
    const Case cases[] = {
        { 44100, 48000, 24, 2, false, false },
        { 96000, 48000, 16, 6, false, true },
        { 96000, 48000, 16, 6, true, true },
        { 48000, 44100, 24, 1, false, false },
        { 44100, 96000, 24, 3, false, false },
    };
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to) + ", " + juce::String (c.channels) + " ch"
                      + (c.splitSource ? ", split source" : "") + (c.splitOutput ? ", split output" : ""));
        const auto source = folders.temp.child ("threads").getChildFile ("Threads " + juce::String (row++) + (c.splitSource ? ".L.wav" : ".wav"));
        if (c.splitSource)
        {
            const char* suffixes[] = { ".L", ".R", ".C", ".LFE", ".Ls", ".Rs" };
            // The members of a split source differ in length, from 1.0 s for .L to 3.5 s for .Rs.
            // The check below still expects every written member to have the length of the first:
            // 96,000 frames at 96 kHz become 48,000 at 48 kHz.
            for (int m = 0; m < c.channels; ++m)
                ASSERT_TRUE (soxSource (source.getParentDirectory().getChildFile (source.getFileName().replace (".L.", juce::String (suffixes[m]) + ".")),
                                        c.from, c.bits, 1, 1.0 + 0.5 * m));
        }
        else
        {
            ASSERT_TRUE (soxSource (source, c.from, c.bits, c.channels, 3.0));
        }
        options.setProperty ("sampleRate", c.to, nullptr);
        options.setProperty ("bitDepth", c.bits, nullptr);
        options.setProperty ("interleaved", ! c.splitOutput, nullptr);

        std::map<juce::String, juce::File> oneThread;
        // The single-thread pass has to come first, because it fills oneThread and the parallel
        // pass compares against it.
        for (const bool parallel : { false, true })
        {
            SCOPED_TRACE (parallel ? "on the converter's threads" : "on the transfer's thread");
            const ParallelConversion conversion (parallel);
            folders.folder.deleteRecursively();
            folders.folder.createDirectory();
            juce::StringArray written;
            const auto returned = transfer (source, written);
            ASSERT_EQ (written.size(), c.splitOutput ? c.channels : 1);
            // Measured on the path given to the engine, which for a split set is the .L member.
            // The three-second 44.1 kHz source has 132,300 frames and should give 144,000 at 48
            // kHz.
            const auto expected = (juce::int64) std::llround ((double) soxiFrames (source) * c.to / c.from);
            for (const auto& path : written)
            {
                const juce::File file (path);
                EXPECT_EQ (soxiFrames (file), returned);
                EXPECT_NEAR ((double) soxiFrames (file), (double) expected, 1.0);
                const auto member = file.getFileNameWithoutExtension().fromLastOccurrenceOf (".", true, false);
                // The pass is part of the raw file's name, since the single-thread decode must
                // still be on the disk when the parallel one is compared with it. The transferred
                // files themselves are deleted between the passes.
                const auto raw = ffmpegRaw (file, c.bits, folders.temp.child ("threads" + member + (parallel ? ".parallel.raw" : ".one.raw")));
                EXPECT_GT (raw.getSize(), 1000);
                if (parallel)
                    EXPECT_TRUE (cmpSame (oneThread[member], raw)) << path;
                else
                    oneThread[member] = raw;
            }
        }
    }
}

TEST_F (WholeSoundFixture, AFullScaleSineSurvivesA24To16To24BitRoundTripWithinOneStep)
{
    const auto source = makeSource ("Full Scale", ".wav", 48000, 24, 1, false);
    // Replaces the file makeSource has just written, whose gain is -1 dB, with one at 0 dB under
    // the same name.
    ASSERT_TRUE (soxSource (source, 48000, 24, 1, 1.0, "0"));   // peaks at the highest 24-bit step

    options.setProperty ("sampleRate", 48000, nullptr);
    options.setProperty ("bitDepth", 16, nullptr);
    juce::StringArray written;
    ASSERT_EQ (transfer (source, written), 48000);
    const juce::File sixteen (written[0]);
    EXPECT_EQ (ffprobeEntry (sixteen, "sample_fmt"), "s16");

    const auto back = folders.temp.child ("back");
    back.createDirectory();
    const auto moved = back.getChildFile ("Full Scale 16.wav");
    // The second transfer writes to the same folder in overwrite mode, so the 16-bit copy is moved
    // out and renamed first. It is both the source of that transfer and the data read as the
    // middle stage below.
    ASSERT_TRUE (sixteen.moveFileTo (moved));
    options.setProperty ("bitDepth", 24, nullptr);
    ASSERT_EQ (transfer (moved, written), 48000);

    // A 32-bit float holds every 24-bit sample exactly, so decoding to floats adds no error to the
    // differences measured.
    const auto original = soxDecodeFirstChannel (source, folders.temp.child ("original.raw"));
    const auto middle = soxDecodeFirstChannel (moved, folders.temp.child ("middle.raw"));
    const auto final = soxDecodeFirstChannel (juce::File (written[0]), folders.temp.child ("final.raw"));
    ASSERT_EQ (original.size(), 48000u);
    ASSERT_EQ (final.size(), original.size());
    ASSERT_EQ (middle.size(), original.size());

    // The starting values of highest and lowest lie outside the range of -1 to 1, so the first
    // sample replaces both.
    float worst = 0.0f, highest = -2.0f, lowest = 2.0f;
    for (size_t i = 0; i < original.size(); ++i)
    {
        worst = juce::jmax (worst, std::abs (final[i] - original[i]));
        highest = juce::jmax (highest, middle[i]);
        lowest = juce::jmin (lowest, middle[i]);
    }
    // Rounding to the nearest step costs at most half a 16-bit step. The sine's positive peak
    // loses nearly a whole one, because 16 bits end at 32767/32768, and so the limit is one full
    // step.
    EXPECT_LE (worst, 1.0f / 32768.0f) << "more than one 16-bit step off";
    // Full scale clips to the highest step instead of wrapping round to the lowest.
    EXPECT_EQ (highest, 32767.0f / 32768.0f);
    // The negative side does reach -1.0, as 16 bits run from -32768 to 32767.
    EXPECT_EQ (lowest, -1.0f);
}

TEST_F (WholeSoundFixture, RegionSlicesAtAnotherRateEndWhereTheirRegionsEnd)
{
    const auto source = makeSource ("Slices", ".wav", 48000, 16, 2, false);
    QLRecordingAlertPresenter alerts;
    const QLScopedAlertPresenter scopedAlerts (alerts);
    auto& prefs = application->valuePrefs;
    // The exporter is given no option tree, so its settings go through the application's own
    // preferences. createCopy makes a separate tree; a plain ValueTree copy would refer to the
    // same data and change along with it.
    const auto saved = prefs.createCopy();
    prefs.setProperty ("xferPath", folders.folderPath(), nullptr);
    for (const auto& name : { "fileType", "filenameScheme", "interleaved", "embedMetadataOnXfers", "useMonoExtension", "filenameLimit" })
        prefs.setProperty (name, options.getProperty (name), nullptr);
    prefs.setProperty ("sampleRate", 96000, nullptr);
    prefs.setProperty ("bitDepth", 24, nullptr);
    prefs.setProperty ("useSourceRateDepth", false, nullptr);
    // No tail and no fade, since either would alter the slice lengths or the level of the last 2
    // ms checked below.
    prefs.setProperty ("vstTail", 0, nullptr);
    prefs.setProperty ("autoFadeOut", 0, nullptr);

    playerAttributes sound;
    sound.sourcePath = source.getFullPathName();
    sound.metadata = recordOf (source);
    sound.regions = juce::ValueTree ("regions");
    // The ranges meet at 0.25 and run to 1.0, so the slices together make up the whole sound:
    // 24,000 + 72,000 = 96,000 frames at 96 kHz.
    for (const auto& range : { std::pair<double, double> { 0.0, 0.25 }, { 0.25, 1.0 } })
        sound.regions.appendChild (juce::ValueTree ("region", { { "in", range.first }, { "out", range.second } }), nullptr);

    QLRegionExporter exporter;
    exporter.exportRegions (sound);
    // EXPECT and not ASSERT, so that after a timeout the test still goes on to put the preferences
    // back.
    EXPECT_TRUE (qltest::waitUntil ([&] { return exporter.isIdle() && ! exporter.isBusy(); }, 60.0));
    auto files = exporter.getExportedFiles();
    // Has to come before the first ASSERT that follows, which would leave the test and let the
    // changed preferences reach later ones.
    prefs.copyPropertiesFrom (saved, nullptr);
    ASSERT_EQ (files.size(), 2);
    // The shorter slice first.
    if (soxiFrames (juce::File (files[0])) > soxiFrames (juce::File (files[1])))
        files.move (1, 0);

    // 0.25 s and 0.75 s of a 48 kHz second at 96 kHz; the second slice ends at the sound's end.
    const juce::int64 expected[] = { 24000, 72000 };
    for (int i = 0; i < 2; ++i)
    {
        const juce::File slice (files[i]);
        EXPECT_EQ (ffprobeEntry (slice, "sample_rate"), "96000");
        EXPECT_NEAR ((double) soxiFrames (slice), (double) expected[i], 1.0) << files[i];
    }
    const auto last = soxDecodeFirstChannel (juce::File (files[1]), folders.temp.child ("slice.raw"));
    ASSERT_GT (last.size(), 200u);
    // 192 frames are 2 ms at 96 kHz. This slice ends where the sound ends, so frames held back by
    // the rate converter would be missed here. The floor is again half the sine's level.
    EXPECT_GT (rmsOf (last, last.size() - 192, 192), 0.5f * 0.707f * 0.89f) << "the slice's last 2 ms are cut or silent";
}

TEST_F (WholeSoundFixture, ACompositeAtAnotherRateHoldsEachSoundWholeAndInItsPlace)
{
    // A 44.1 kHz second and a 48 kHz second combined at the higher rate with no spacing.
    const auto first = makeSource ("First", ".wav", 44100, 16, 1, false);
    const auto second = makeSource ("Second", ".wav", 48000, 16, 1, false);
    juce::ValueTree composite ("composite");
    composite.setProperty ("active", "u", nullptr);
    composite.setProperty ("spacing", 0.0, nullptr);
    composite.setProperty ("xferPath", folders.folderPath(), nullptr);
    composite.setProperty ("maxchannels", 1, nullptr);
    composite.setProperty ("fileType", "wav", nullptr);
    composite.setProperty ("filenameScheme", "<Filename:1>", nullptr);
    composite.setProperty ("filenameLimit", 62, nullptr);
    composite.setProperty ("ferriteregions", true, nullptr);

    juce::Array<playerAttributes> items;
    for (const auto& file : { first, second })
    {
        playerAttributes item;
        item.sourceFile = file;
        item.metadata = recordOf (file);
        items.add (item);
    }

    // The transfer is given a pointer to this value, so it is declared first and outlives the
    // transfer.
    double progress = 0.0;
    QLCompositeTransfer transfer (&progress, composite);
    bool called = false;
    juce::File result;
    // Set before start, so that the end of a very short transfer cannot be missed.
    transfer.completionCallback = [&] (const juce::File& file) { called = true; result = file; };
    transfer.start (items);
    ASSERT_TRUE (qltest::waitUntil ([&] { return called; }, 60.0));
    ASSERT_TRUE (result.existsAsFile());

    // 48000 + 48000 frames, rounded up to whole 512-frame blocks as every composite is.
    EXPECT_EQ (ffprobeEntry (result, "sample_rate"), "48000");
    // 96,000 frames make 187.5 blocks of 512, and 188 blocks make 96,256.
    EXPECT_EQ (soxiFrames (result), 96256);
    auto regions = juce::ValueTree::fromXml (transfer.getFirstMetadata()->getString ("_Regions"));
    ASSERT_EQ (regions.getNumChildren(), 2);
    // A region's out is a fraction of the whole file, the padding included: 48,000 / 96,256 is
    // about 0.4987. Multiplying by the file's length gives back the frame where the first sound
    // ends.
    EXPECT_NEAR ((double) regions.getChild (0).getProperty ("out") * 96256.0, 48000.0, 1.0);

    // The first sound is loud to its last frame, the second starts right after it, and only the
    // rounding after the second is silent.
    const auto audio = soxDecodeFirstChannel (result, folders.temp.child ("composite.raw"));
    ASSERT_EQ (audio.size(), 96256u);
    // 96 frames are 2 ms at 48 kHz. The windows lie on both sides of the join at frame 48,000 and
    // just before 96,000, so a gap, an overlap or a cut end shows as a low level in one of them.
    EXPECT_GT (rmsOf (audio, 48000 - 96, 96), 0.5f * 0.707f * 0.89f) << "the first sound's end is cut";
    EXPECT_GT (rmsOf (audio, 48000, 96), 0.5f * 0.707f * 0.89f);
    EXPECT_GT (rmsOf (audio, 96000 - 96, 96), 0.5f * 0.707f * 0.89f) << "the second sound's end is cut";
    // The last 256 frames are the padding, and exact zero is asked of them: a remnant of the sound
    // or added noise would fail.
    EXPECT_EQ (rmsOf (audio, 96000, 256), 0.0f);
}

TEST_F (WholeSoundFixture, AReverbsTailFollowsTheWholeSoundAtEveryRate)
{
    const juce::File reverb ("/usr/lib/vst/MVerb-vst.so");
    // The test needs this plug-in installed at this path, and without it fails here instead of
    // passing unexercised.
    ASSERT_TRUE (reverb.existsAsFile()) << "dpf-plugins-vst is not installed";

    struct Case { int from, to; };
    for (const auto& c : { Case { 48000, 48000 }, Case { 44100, 48000 }, Case { 96000, 48000 } })
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        folders.folder.deleteRecursively();
        folders.folder.createDirectory();
        const auto source = makeSource ("Verb " + juce::String (c.from), ".wav", c.from, 24, 2, false);
        // Writes over makeSource's one-second file with half a second of the same tones.
        ASSERT_TRUE (soxSource (source, c.from, 24, 2, 0.5));

        auto instance = racktest::loadPlugInFile (reverb.getFullPathName());
        ASSERT_NE (instance, nullptr);
        options.setProperty ("bgdsp", false, nullptr);
        options.setProperty ("vstTail", 0.5, nullptr);
        options.setProperty ("sampleRate", c.to, nullptr);
        options.setProperty ("bitDepth", 24, nullptr);
        auto chain = std::make_shared<QLPlugInSupport>();
        chain->setSlot (new QLVSTEffect (instance), 0, false);

        QLFileConversion conversion (true, options);
        conversion.setPlugIns (chain);
        ASSERT_EQ (conversion.setupSound (source.getFullPathName(), recordOf (source), folders.folderPath(), QLFileConversion::overwrite), "");
        const auto returned = (juce::int64) conversion.runAndWait (nullptr);
        ASSERT_EQ (conversion.getTransferredFiles().size(), 1);
        const juce::File written (conversion.getTransferredFiles()[0]);

        // The sound at the target rate, then the half second of tail asked for (the reverb
        // rings above -96 dB for longer).
        const auto sound = (juce::int64) std::llround ((double) soxiFrames (source) * c.to / c.from);
        // Half a second at the target rate is 24,000 frames. The sound is also half a second long,
        // so each of the three cases comes to 48,000 frames in all.
        const auto tail = (juce::int64) (c.to / 2);
        const auto frames = soxiFrames (written);
        std::printf ("[ plug-in ] %d -> %d Hz: sound %lld, tail %lld, written %lld\n", c.from, c.to, (long long) sound, (long long) tail,
                     (long long) frames);
        // No rounding frame is allowed: half a second at each of the three source rates converts
        // to a whole number of frames at 48 kHz.
        EXPECT_EQ (frames, sound + tail);
        EXPECT_EQ (returned, frames);

        const auto audio = soxDecodeFirstChannel (written, folders.temp.child ("verb.raw"));
        ASSERT_EQ ((juce::int64) audio.size(), frames);
        // The reverb changes the level, so the source's own cannot serve as a measure. A fixed
        // floor of 0.05, about -26 dB, is used for the sound's last 2 ms, and one of -80 dB for
        // the last 10 ms of the tail.
        EXPECT_GT (rmsOf (audio, (size_t) (sound - c.to / 500), (size_t) (c.to / 500)), 0.05f) << "the sound's end is cut";
        EXPECT_GT (rmsOf (audio, (size_t) (frames - c.to / 100), (size_t) (c.to / 100)), 1.0e-4f) << "the tail stopped early";
    }
}

TEST_F (WholeSoundFixture, AThirtyTwoBitIntegerSourceAtSameAsSourceStaysIntegerSampleForSample)
{
    const auto source = folders.temp.child ("sources/Integer 32.wav");
    source.getParentDirectory().createDirectory();
    // White noise on the second channel fills the low bits as well. A 32-bit float carries 24
    // significant bits, so a detour through floats would change such samples, which a plain check
    // of the format would not show.
    ASSERT_TRUE (runTool ({ "sox", "-D", "-r", "48000", "-n", "-b", "32", "-e", "signed-integer", "-c", "2", source.getFullPathName(),
                            "synth", "1", "sine", "997", "whitenoise", "gain", "-1" }));
    ASSERT_EQ (ffprobeEntry (source, "sample_fmt"), "s32");

    // What the source asks for, whatever depth the options hold.
    options.setProperty ("useSourceRateDepth", true, nullptr);
    // Set against the source on purpose: a 16-bit copy would show that this value was used.
    options.setProperty ("bitDepth", 16, nullptr);
    for (const bool direct : { true, false })
    {
        SCOPED_TRACE (direct ? "direct" : "through the chain");
        const DirectReading reading (direct);
        folders.folder.deleteRecursively();
        folders.folder.createDirectory();
        juce::StringArray written;
        ASSERT_EQ (transfer (source, written), 48000);
        const juce::File copy (written[0]);
        // Tells integer samples from floats of the same width, which ffprobe would report as
        // pcm_f32le.
        EXPECT_EQ (ffprobeEntry (copy, "codec_name"), "pcm_s32le");

        const auto theirs = folders.temp.child ("source.s32"), ours = folders.temp.child ("copy.s32");
        for (const auto& [file, raw] : { std::pair<juce::File, juce::File> { source, theirs }, { copy, ours } })
        {
            raw.deleteFile();
            ASSERT_TRUE (runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-i", file.getFullPathName(), "-f", "s32le", raw.getFullPathName() }));
        }
        // 48,000 frames of two channels at four bytes, 384,000 bytes. Through the chain the checks
        // end with this size and the format; the byte comparison is made for direct reading.
        EXPECT_EQ (ours.getSize(), (juce::int64) 48000 * 2 * 4);
        if (direct)
            EXPECT_TRUE (cmpSame (theirs, ours));
    }
}

TEST_F (WholeSoundFixture, AnOddLengthOfOddSizedFramesIsCountedWithoutThePadByte)
{
    // 4801 frames of one byte or three: an odd number of bytes, padded after the data.
    struct Case { const char* fileType; int bits; bool interleaved; };
    // At 24 bits a mono file holds 4801 * 3 = 14,403 bytes of samples and one of padding. A reader
    // or writer that counts the padding as sound would be off in its frame count or its chunk
    // size.
    const Case cases[] = { { "aif", 8, true }, { "wav", 8, true }, { "aif", 24, true }, { "wav", 24, true },
                           { "aif", 8, false }, { "aif", 24, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileType) + " " + juce::String (c.bits) + " bits" + (c.interleaved ? "" : " split"));
        folders.folder.deleteRecursively();
        folders.folder.createDirectory();
        const auto source = folders.temp.child ("sources/Odd " + juce::String (c.bits) + (c.interleaved ? "" : " split") + ".wav");
        source.getParentDirectory().createDirectory();
        ASSERT_TRUE (runTool ({ "sox", "-D", "-r", "48000", "-n", "-b", juce::String (c.bits), "-c", c.interleaved ? "1" : "2",
                                source.getFullPathName(), "synth", "4801s", "sine", "997", "gain", "-1" }));
        options.setProperty ("fileType", c.fileType, nullptr);
        options.setProperty ("bitDepth", c.bits, nullptr);
        options.setProperty ("interleaved", c.interleaved, nullptr);
        juce::StringArray written;
        EXPECT_EQ (transfer (source, written), 4801);
        ASSERT_FALSE (written.isEmpty());
        for (const auto& path : written)
        {
            EXPECT_EQ (soxiFrames (juce::File (path)), 4801) << path;
            // The stream's duration is given in units of one sample period, so the number is the
            // frame count as ffprobe sees it.
            EXPECT_EQ (ffprobeEntry (juce::File (path), "duration_ts"), "4801") << path;
            EXPECT_EQ (juce::File (path).getSize() % 2, 0) << "the file keeps its pad byte";
            if (juce::String (c.fileType) == "aif")
            {
                // sox rounds a 24-bit count down, so the chunk's own size is read too: its 8
                // header bytes and the samples', nothing more.
                juce::MemoryBlock bytes;
                ASSERT_TRUE (juce::File (path).loadFileAsData (bytes));
                const auto* data = static_cast<const char*> (bytes.getData());
                int at = -1;
                // The search begins after the 12 bytes of the FORM header and goes byte by byte,
                // so it does not depend on which chunks come first. The bound leaves room for the
                // four-byte name and the four-byte size read after it.
                for (size_t i = 12; at < 0 && i + 8 <= bytes.getSize(); ++i)
                    if (std::memcmp (data + i, "SSND", 4) == 0)
                        at = (int) i;
                ASSERT_GT (at, 0);
                // AIFF sizes are big-endian, so the four bytes are put together by hand. At 24
                // bits the size must be 8 + 14,403 = 14,411, and at 8 bits 4809; a pad byte
                // counted in would make it one more.
                const auto* size = static_cast<const juce::uint8*> (bytes.getData()) + at + 4;
                EXPECT_EQ (((juce::uint32) size[0] << 24) | ((juce::uint32) size[1] << 16) | ((juce::uint32) size[2] << 8) | size[3],
                           (juce::uint32) (8 + 4801 * (c.bits / 8)));
            }
        }
    }
}

TEST_F (WholeSoundFixture, AnMp3TransfersAsTheSoundFfmpegDecodesWithoutTheEncodersDelayAndPadding)
{
    // A second at 44.1 kHz made by lame: 44,100 frames, not the 46,080 its MPEG frames hold.
    const auto wav = folders.temp.child ("sources/Tone.wav");
    ASSERT_TRUE (soxSource (wav, 44100, 16, 2));
    const auto mp3 = folders.temp.child ("sources/Tone.mp3");
    ASSERT_TRUE (runTool ({ "lame", "--quiet", wav.getFullPathName(), mp3.getFullPathName() }));

    // The MP3's own rate, so that no rate conversion comes between the decoder and the comparison
    // with ffmpeg.
    options.setProperty ("sampleRate", 44100, nullptr);
    options.setProperty ("bitDepth", 16, nullptr);
    juce::StringArray written;
    EXPECT_EQ (transfer (mp3, written), 44100);
    ASSERT_EQ (written.size(), 1);
    EXPECT_EQ (soxiFrames (juce::File (written[0])), 44100);

    // Sample for sample ffmpeg's decoding of the MP3, within one step of decoder rounding.
    const auto theirs = ffmpegRaw (mp3, 16, folders.temp.child ("mp3.raw"));
    const auto ours = ffmpegRaw (juce::File (written[0]), 16, folders.temp.child ("copy.raw"));
    juce::MemoryBlock a, b;
    ASSERT_TRUE (theirs.loadFileAsData (a));
    ASSERT_TRUE (ours.loadFileAsData (b));
    // The loop below takes its bound from a alone, so unequal sizes must stop the test before it
    // reads past the end of b.
    ASSERT_EQ (a.getSize(), b.getSize());
    const auto* x = static_cast<const int16_t*> (a.getData());
    const auto* y = static_cast<const int16_t*> (b.getData());
    int worst = 0;
    // Two bytes to a sample, and both channels stand interleaved in the data: 44,100 frames make
    // 88,200 values to compare.
    for (size_t i = 0; i < a.getSize() / 2; ++i)
        worst = juce::jmax (worst, std::abs ((int) x[i] - (int) y[i]));
    EXPECT_LE (worst, 1);
}
