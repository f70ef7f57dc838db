/*
 * Checks how a sound saves and restores its state, stores its note set, hashes and encodes its
 * audio, and edits that audio. The helpers build small buffers with known values and wrap them in
 * a sound mapped to note 60. The sound shares its buffer with the test: reversing and flipping
 * change it in place, while stretching and scaling put a new one in its place, so tests keep a
 * pointer or a copy to tell these apart. Edits are recorded in a process history, which can be
 * replayed on another buffer. Refused input shows up as assertions in a captured log.
 */
#include "../../SamplerTestSupport.h"
#include "QLScopedFileSizeLimit.h"

#include "controller/loadedsound/playerAttributes.h"
#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/sound/QLSamplerSound.h"

#include <boost/make_shared.hpp>

#include <iterator>

using qlsamplertest::countAssertions;

namespace
{
using BufferPtr = QLSamplerSound::BufferPtr;

// The length comes from the first channel, so there must be at least one channel and no later one
// may be longer, or setSample would write outside the buffer.
BufferPtr makeBuffer (std::initializer_list<std::initializer_list<float>> channels)
{
    const int n = (int) channels.begin()->size();
    auto b = std::make_shared<juce::AudioBuffer<float>> ((int) channels.size(), n);
    int c = 0;
    for (auto& ch : channels)
    {
        int i = 0;
        for (float v : ch)
            b->setSample (c, i++, v);
        ++c;
    }
    return b;
}

// Channel 0 counts 1, 2, 3 and the others -0.5, -1, -1.5. No two samples are equal, so a reversed
// order or swapped channels can't go unnoticed. Values beyond 1 rule it out for the FLAC tests.
BufferPtr ramp (int channels, int n)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b->setSample (c, i, (float) (i + 1) * (c == 0 ? 1.0f : -0.5f));
    return b;
}

// Adding c shifts each channel's phase by one radian, which keeps the channels different from each
// other.
BufferPtr sine (int channels, int n, double hz, double rate)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b->setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate + c));
    return b;
}

// The buffer pointer is handed on without copying the samples, so a test that keeps it can watch
// edits made in place.
std::unique_ptr<QLSamplerSound> makeSound (BufferPtr audio, boost::shared_ptr<playerAttributes> attributes = {})
{
    juce::BigInteger notes;
    notes.setBit (60);
    return std::make_unique<QLSamplerSound> ("kick", attributes, audio, 48000.0, notes, 60, 1, nullptr);
}

// Compares bit-exact values, not near ones. The sizes are compared first because the loops index b
// with the bounds of a.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
}

TEST (QLSamplerSound, SampleTreeWritesItsPropertiesInOrderWithNotesInBaseTen)
{
    auto sound = makeSound (ramp (1, 8));
    sound->setLoopType (2);
    sound->setFadeOut (0.25f);
    const auto tree = sound->createStateTree();

    const char* const order[] = { "version", "sourceSampleRate", "midiRootNote", "midiNotes", "startOffset",
                                  "stopOffset", "pauseDelay", "loopStart", "loopStop", "loopXfade", "loopType",
                                  "name", "fadeOut", "rndmute", "midiChannel", "hq", "scrub" };
    // Stops the test on a different count, since the loop below would otherwise read past the end
    // of order.
    ASSERT_EQ (tree.getNumProperties(), (int) std::size (order));
    for (int i = 0; i < tree.getNumProperties(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), order[i]);
    // The note set is written as one decimal number with a bit for each note: note 60 alone is
    // 2^60.
    EXPECT_EQ (tree["midiNotes"].toString(), "1152921504606846976");
    EXPECT_EQ ((int) tree["loopType"], 2);
    EXPECT_EQ (tree.getNumChildren(), 0);   // no attributes

    struct Case { int low, high; const char* text; };
    // Notes 36 to 48 give 2^49 - 2^36 = 562881233944576, and note 0 gives 2^0 = 1. A low of -1
    // leaves the set empty, which is written as 0 and not as empty text.
    const Case cases[] = { { 36, 48, "562881233944576" }, { 0, 0, "1" }, { -1, -1, "0" } };
    for (const auto& c : cases)
    {
        juce::BigInteger notes;
        if (c.low >= 0)
            notes.setRange (c.low, c.high - c.low + 1, true);
        QLSamplerSound s ("x", {}, ramp (1, 4), 44100.0, notes, 60, 1, nullptr);
        EXPECT_EQ (s.createStateTree()["midiNotes"].toString(), c.text) << c.low;
    }
}

TEST (QLSamplerSound, RestoringFillsDefaultsAndAnInvalidTreeChangesNothing)
{
    auto sound = makeSound (ramp (1, 8));
    sound->setStopOffset (0.5f);
    sound->restoreFromTree (juce::ValueTree());
    EXPECT_EQ (sound->getStopOffset(), 0.5f);

    juce::ValueTree tree ("sample");
    tree.setProperty ("midiNotes", "562881233944576", nullptr);
    tree.setProperty ("loopType", 3, nullptr);
    tree.setProperty ("name", "snare", nullptr);
    sound->restoreFromTree (tree);
    // The tree has no hq, stopOffset or sourceSampleRate, so these take defaults instead of
    // keeping their values: the 0.5 set above becomes 1, and the rate of 48000 becomes 0.
    EXPECT_TRUE (sound->isHighQuality());
    EXPECT_EQ (sound->getStopOffset(), 1.0f);
    EXPECT_EQ (sound->getSourceSampleRate(), 0.0);
    EXPECT_EQ (sound->getLowNote(), 36);
    EXPECT_EQ (sound->getHighNote(), 48);
    EXPECT_EQ (sound->getLoopType(), 3);
    EXPECT_EQ (sound->getName(), "snare");

    // A tree of another type is reported and read all the same; so are out-of-range values.
    qltest::LogCapture log;
    juce::ValueTree other ("other");
    other.setProperty ("midiRootNote", 130, nullptr);
    other.setProperty ("loopType", 7, nullptr);
    sound->restoreFromTree (other);
    EXPECT_EQ (sound->getMidiRootNote(), 130);
    EXPECT_EQ (sound->getLoopType(), 7);
    // One for the tree's type, one for root note 130, above MIDI's 127, and one for loop type 7.
    // Reporting does not clamp them, as the two checks above show.
    EXPECT_EQ (countAssertions (log), 3);

    // Round trip.
    auto copy = makeSound (ramp (1, 8));
    sound->setLoopStart (0.25f);
    copy->restoreFromTree (sound->createStateTree());
    EXPECT_EQ (copy->getLoopStart(), 0.25f);
    EXPECT_EQ (copy->createStateTree()["midiNotes"], sound->createStateTree()["midiNotes"]);
}

// A stored note set is read up to its bound on significant digits (leading zeros and other
// characters do not count); a longer one names no notes.
TEST (QLSamplerSound, StoredNoteSetsAreReadUpToTheirBoundOnDigits)
{
    constexpr int bound = QLSamplerSound::maxNoteSetDigits;
    struct Case { juce::String text; int notes, highest; };
    // notes is the count of set bits, or -1 where it is not checked. 5 is binary 101, so notes 0
    // and 2; 123 is 1111011, six bits up to bit 6. 10^999 has 1000 digits and its top bit is 3318,
    // as 999 × log2(10) is about 3318.6. One more digit gives an empty set, whose highest bit is
    // -1.
    const Case cases[] = {
        { "562881233944576", 13, 48 },                                    // notes 36 to 48
        { juce::String::repeatedString ("0", 100000) + "5", 2, 2 },       // leading zeros
        { "1 2, x3", 6, 6 },                                              // 123
        { "1" + juce::String::repeatedString ("0", bound - 1), -1, 3318 },// 10^999
        { "1" + juce::String::repeatedString ("0", bound), 0, -1 },       // 10^1000: no notes
    };
    for (const auto& c : cases)
    {
        auto sound = makeSound (ramp (1, 8));
        juce::ValueTree tree ("sample");
        tree.setProperty ("midiNotes", c.text, nullptr);
        sound->restoreFromTree (tree);
        if (c.notes >= 0)
            EXPECT_EQ (sound->getMidiNotes().countNumberOfSetBits(), c.notes) << c.text.substring (0, 20);
        EXPECT_EQ (sound->getMidiNotes().getHighestBit(), c.highest) << c.text.substring (0, 20);
    }
}

TEST (QLSamplerSound, SourceAttributesAreWrittenOnlyForASoundWithAudio)
{
    auto attributes = boost::make_shared<playerAttributes>();
    attributes->sourcePath = "/sounds/door.wav";
    attributes->metadata = boost::make_shared<QLCFDictionary>();
    attributes->metadata->setDouble (0.5, "Pitch");

    const auto tree = makeSound (ramp (2, 8), attributes)->createStateTree();
    const auto p = tree.getChildWithName ("pAttribs");
    ASSERT_TRUE (p.isValid());
    EXPECT_EQ (p["sourcePath"].toString(), "/sounds/door.wav");
    EXPECT_EQ ((double) p["Pitch"], 0.5);
    // The metadata holds just Pitch; the in and out points are still written, with the defaults 0
    // and 1 that span the whole sound.
    EXPECT_EQ ((double) p["InPoint"], 0.0);
    EXPECT_EQ ((double) p["OutPoint"], 1.0);

    // The same attributes without a buffer: the length reads as 0 and the pAttribs child is left
    // out.
    auto silent = makeSound (nullptr, attributes);
    EXPECT_EQ (silent->getLengthInSamples(), 0);
    EXPECT_EQ (silent->createStateTree().getNumChildren(), 0);
}

TEST (QLSamplerSound, ChecksumTextIsAdlerOverEachChannelsFloatBytes)
{
    struct Case { BufferPtr audio; const char* hash; };
    // Adler-32 keeps a sum A from 1 and a sum B of all A values, printed as hex B then A without
    // leading zeros. Sixteen zero bytes leave A at 1 and bring B to 16, so 100001. The bytes 00 00
    // 80 3f of 1.0f give A = 0xc0 and B = 0x143. In the stereo case the second channel continues
    // from the first one's sums, so channel order matters.
    const Case cases[] = { { makeBuffer ({ { 0.0f, 0.0f, 0.0f, 0.0f } }), "100001" },
                           { makeBuffer ({ { 1.0f } }), "14300c0" },
                           { makeBuffer ({ { 1.0f, 0.5f }, { -1.0f, 0.25f } }), "147302fc" } };
    for (const auto& c : cases)
        EXPECT_EQ (makeSound (c.audio)->getAudioHash(), c.hash);

    auto sound = makeSound (makeBuffer ({ { 1.0f } }));
    // No edit has set an original aside yet, so there is nothing to hash.
    EXPECT_EQ (sound->getOriginalAudioHash(), "");
    qltest::LogCapture log;
    // A missing buffer gives empty text, not 1, the Adler value of no bytes, so it can't be
    // mistaken for a real checksum.
    EXPECT_EQ (makeSound (nullptr)->getAudioHash(), "");
    EXPECT_EQ (countAssertions (log), 1);
}

TEST (QLSamplerSound, AudioDataAndFilesAreFlacOfTheSamples)
{
    auto audio = sine (2, 3001, 440.0, 48000.0);
    auto sound = makeSound (audio);

    auto data = sound->getAudioData();
    ASSERT_NE (data, nullptr);
    juce::FlacAudioFormat flac;
    // The stream reads the block in place without copying it, so data has to outlive the reader.
    // The reader owns the stream, and the last argument has it deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (*data, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ ((int) reader->lengthInSamples, 3001);
    juce::AudioBuffer<float> back (2, 3001);
    reader->read (&back, 0, 3001, 0, true, true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3001; i += 7)
            EXPECT_NEAR (back.getSample (c, i), audio->getSample (c, i), 1.5 / 8388608.0);
    EXPECT_EQ (sound->getOriginalAudioData(), nullptr);

    const qltest::TempFolder folder;
    const auto target = folder.child ("out.flac");
    EXPECT_EQ (sound->writeAudio (target), "");
    // The file and the memory image have the same size, which ties both output routes to the same
    // encoding.
    EXPECT_EQ (target.getSize(), (juce::int64) data->getSize());

    EXPECT_EQ (makeSound (nullptr)->writeAudio (target), "no audio in buffer");
    // The parent folder does not exist, so the failure comes from opening the stream, before any
    // encoding.
    EXPECT_EQ (sound->writeAudio (folder.child ("missing/out.flac")), "unable to create output stream");
    {
        // The encoder refuses more channels than FLAC carries.
        qltest::LogCapture log;
        EXPECT_EQ (makeSound (std::make_shared<juce::AudioBuffer<float>> (9, 16))->writeAudio (target),
                   "unable to create writer");
    }

    // A file size limit makes the write itself fail.
    const auto failed = [&]
    {
        // 64 bytes is too little for the encoded sine, yet the file can still be opened, so the
        // error comes from the write. The limit ends with the lambda, before the result is checked
        // and the folder is cleaned up.
        const qltest::ScopedFileSizeLimit limit (64);
        return sound->writeAudio (folder.child ("limited.flac"));
    }();
    EXPECT_EQ (failed, "failed to write buffer");
}

TEST (QLSamplerSound, ReversingTogglesItsHistoryEntryAndMirrorsRegions)
{
    auto attributes = boost::make_shared<playerAttributes>();
    juce::ValueTree regions ("regions");
    juce::ValueTree region ("region");
    region.setProperty ("in", 0.1, nullptr);
    region.setProperty ("out", 0.3, nullptr);
    regions.appendChild (region, nullptr);
    attributes->regions = regions;

    auto audio = ramp (2, 5);
    // A deep copy, because reversing works on the buffer that audio points to.
    const juce::AudioBuffer<float> before (*audio);
    auto sound = makeSound (audio, attributes);

    sound->reverse (true);
    EXPECT_TRUE (sound->isReversed());
    EXPECT_EQ (audio->getSample (0, 0), 5.0f);
    EXPECT_EQ (audio->getSample (0, 2), 3.0f);   // the middle of an odd length stays
    EXPECT_EQ (audio->getSample (1, 4), -0.5f);
    const auto mirrored = sound->getRegions().nextRegion();
    // Mirroring turns a region into 1 - out to 1 - in: 0.1 to 0.3 becomes 0.7 to 0.9. The ends
    // change places so that in stays below out.
    EXPECT_NEAR (mirrored.first, 0.7, 1e-9);
    EXPECT_NEAR (mirrored.second, 0.9, 1e-9);

    sound->reverse (false);
    EXPECT_FALSE (sound->isReversed());
    // Reversing again removes the entry instead of adding a second one, so a replay of the history
    // has nothing to do.
    EXPECT_EQ (sound->getProcessHistory().getNumChildren(), 0);
    EXPECT_TRUE (sameSamples (*audio, before));
}

TEST (QLSamplerSound, FlippingSwapsStereoChannelsAndLeavesMonoAsItIs)
{
    auto stereo = makeBuffer ({ { 1.0f, 2.0f }, { -1.0f, -2.0f } });
    auto sound = makeSound (stereo);
    sound->flipChannels();
    // Channel 0 held 1, 2 and now holds -1, -2, in the very buffer the test passed in.
    EXPECT_EQ (stereo->getSample (0, 1), -2.0f);
    EXPECT_EQ (stereo->getSample (1, 0), 1.0f);
    EXPECT_EQ (sound->getProcessHistory().getChild (0)["process"].toString(), "flip");

    auto mono = makeBuffer ({ { 1.0f, 2.0f } });
    auto monoSound = makeSound (mono);
    monoSound->flipChannels();
    EXPECT_EQ (mono->getSample (0, 1), 2.0f);
}

TEST (QLSamplerSound, StretchingStartsFromTheUnprocessedAudioAndOneOneUndoesIt)
{
    auto audio = sine (1, 24000, 220.0, 48000.0);
    const juce::AudioBuffer<float> unprocessed (*audio);
    auto sound = makeSound (audio);

    sound->stretchAndPitch (1.0f, 1.0f);   // nothing to do yet
    // With ratios of 1 and no original set aside, the call returns without copying anything, so
    // the sound keeps the same buffer.
    EXPECT_EQ (sound->getOriginalAudio(), nullptr);
    EXPECT_EQ (sound->getAudioBuffer(), audio);

    sound->stretchAndPitch (1.5f, 1.0f);
    auto held = audio;   // what a playing voice holds
    ASSERT_NE (sound->getOriginalAudio(), nullptr);
    EXPECT_NE (sound->getAudioBuffer(), held);
    // 24000 samples × 1.5 is 36000; the stretcher delivers a length near that, not exactly that.
    EXPECT_NEAR (sound->getAudioBuffer()->getNumSamples(), 36000, 2000);
    const auto rb = sound->getProcessHistory().getChild (0);
    EXPECT_EQ (rb["process"].toString(), "rb");
    EXPECT_EQ ((double) rb["stretch"], 1.5);
    EXPECT_TRUE (sameSamples (*held, unprocessed));   // the old buffer plays on unchanged

    sound->stretchAndPitch (1.0f, 1.0f);
    EXPECT_TRUE (sameSamples (*sound->getAudioBuffer(), unprocessed));
    EXPECT_EQ (sound->getProcessHistory().getNumChildren(), 0);
    EXPECT_NE (sound->getOriginalAudio(), nullptr);
    // After the undo the sound plays a copy of the original. Sharing the buffer would let a later
    // edit in place, such as reversing, damage the audio that further stretches start from.
    EXPECT_NE (sound->getAudioBuffer(), sound->getOriginalAudio());

    sound->stretchAndPitch (2.0f, 1.0f);
    const int once = sound->getAudioBuffer()->getNumSamples();
    sound->stretchAndPitch (2.0f, 1.0f);
    // The second stretch starts from the original again, so the length stays near 48000 instead of
    // doubling to 96000, and its history entry replaces the first.
    EXPECT_EQ (sound->getAudioBuffer()->getNumSamples(), once);
    EXPECT_EQ (sound->getProcessHistory().getNumChildren(), 1);
}

TEST (QLSamplerSound, ReplayingAHistorySkipsWhatItCannotDoAndAdoptsTheTreeWhole)
{
    auto audio = ramp (2, 6);
    const juce::AudioBuffer<float> before (*audio);
    auto sound = makeSound (audio);

    juce::ValueTree history ("processHistory");
    // The order matters: two steps that can't be done stand between two that can, so the final
    // samples show that the replay goes on after each failure.
    for (const char* process : { "rvs", "rb", "bogus", "flip" })
    {
        juce::ValueTree entry ("p");
        entry.setProperty ("process", process, nullptr);
        if (juce::String (process) == "rb")
            entry.setProperty ("stretch", 2.0, nullptr);   // no "pitch"
        history.appendChild (entry, nullptr);
    }

    qltest::LogCapture log;
    sound->restoreProcessHistory (history);
    // One for the rb entry without a pitch and one for the unknown process name.
    EXPECT_EQ (countAssertions (log), 2);
    // ValueTree equality means the same underlying tree, not equal contents: the sound now refers
    // to the caller's tree, including the entries it skipped.
    EXPECT_EQ (sound->getProcessHistory(), history);
    EXPECT_EQ (sound->getAudioBuffer()->getNumSamples(), 6);   // not stretched
    // Channel 1 ended in 6 × -0.5 = -3, which is now the first sample of channel 0; channel 1
    // begins with 6.
    EXPECT_EQ (audio->getSample (0, 0), before.getSample (1, 5));   // reversed and flipped
    EXPECT_EQ (audio->getSample (1, 0), before.getSample (0, 5));

    log.clear();
    sound->restoreProcessHistory (juce::ValueTree());
    EXPECT_EQ (countAssertions (log), 1);
    // An invalid tree is reported and leaves the earlier history in place.
    EXPECT_EQ (sound->getProcessHistory(), history);
}

TEST (QLSamplerSound, AudioScaleRestoresTheUnprocessedAudioAndReportsAFactor)
{
    auto audio = ramp (2, 8);
    auto sound = makeSound (audio);
    sound->applyAudioScale (1.0f);
    EXPECT_EQ (sound->getAudioBuffer(), audio);

    qltest::LogCapture log;
    sound->applyAudioScale (0.5f);
    EXPECT_EQ (countAssertions (log), 2);   // once per channel
    // A factor other than 1 brings in a fresh copy of the unprocessed samples with their values
    // unchanged. The pointer check that follows tells this copy from the buffer the test holds.
    EXPECT_TRUE (sameSamples (*sound->getAudioBuffer(), *audio));
    EXPECT_NE (sound->getAudioBuffer(), audio);
}

TEST (QLSamplerSound, NoteRangeFollowsTheSetBits)
{
    juce::BigInteger notes;
    // Start 40 and count 5 set notes 40 to 44, so 45 is the first note outside.
    notes.setRange (40, 5, true);
    QLSamplerSound sound ("x", {}, ramp (1, 4), 44100.0, notes, 60, 1, nullptr);
    EXPECT_TRUE (sound.appliesToNote (42));
    EXPECT_FALSE (sound.appliesToNote (45));
    sound.setHighNote (50);
    EXPECT_EQ (sound.getLowNote(), 40);
    EXPECT_EQ (sound.getHighNote(), 50);
    sound.setLowNote (30);
    EXPECT_EQ (sound.getLowNote(), 30);
    EXPECT_EQ (sound.getHighNote(), 50);
    EXPECT_TRUE (sound.appliesToChannel (7));
}
