/*
 * Takes sounds from file, stream, URL or memory through QTManager and JUCEReader into a decoder,
 * then renders them and checks length, level, position and end state. Opening reports failure by a
 * null decoder or an error text. During playback a decoder reads ahead into a ring, so running out
 * before the end is an underrun, while running out after it means finished. The log and the
 * underrun count belong to the process, so tests that use them capture the log or compare with an
 * earlier count.
 */
#include "AuditionTestSupport.h"

#include "audition/decoders/JUCEReader.h"
#include "audition/decoders/QLAudioProcessorImpl.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"

#include <cstring>
#include <limits>
#include <vector>

#include <unistd.h>

namespace
{
/** A reader that fails every read after the first 1000 frames, like a damaged file. */
class QLFailingTestReader : public juce::AudioFormatReader
{
public:
    QLFailingTestReader() : juce::AudioFormatReader (nullptr, "failing")
    {
        // The reader has no stream behind it. It claims a full second, so the failure comes as a
        // surprise after opening has succeeded.
        sampleRate = 48000;
        bitsPerSample = 16;
        numChannels = 1;
        lengthInSamples = 48000;
    }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 start, int num) override
    {
        // A request that crosses frame 1000 fails as a whole, even if it starts before it; no
        // partial block is handed out.
        if (start + num > 1000)
            return false;
        // JUCE may pass null for channels that the caller does not want. The value 1 << 30 is half
        // of full scale in JUCE's 32-bit samples.
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill (dest[c] + startOffset, dest[c] + startOffset + num, 1 << 30);
        return true;
    }
};
}

TEST (QTManager, OpensEveryGeneratedFormatWithItsRateChannelsAndLength)
{
    qltest::TempFolder folder;
    struct Case { const char* name; int channels; double rate; int bits; };
    const Case cases[] = {
        { "m16.wav", 1, 44100.0, 16 }, { "s24.wav", 2, 48000.0, 24 }, { "eight.wav", 8, 48000.0, 16 },
        { "s.flac", 2, 44100.0, 16 }, { "s.ogg", 2, 44100.0, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.child (c.name);
        ASSERT_TRUE (auditiontest::writeSound (file, c.channels, c.rate, c.bits, 22050, auditiontest::sine (c.rate)));
        auto decoder = QTManager::createProcessor (file.getFullPathName(), false, 0);
        ASSERT_NE (decoder, nullptr);
        EXPECT_EQ (decoder->getNumChannels(), c.channels);
        // The decoder gives its rate as a whole number, hence the cast.
        EXPECT_EQ (decoder->getSampleRate(), (int) c.rate);
        // The exact frame count is required of WAV and FLAC only.
        if (! file.hasFileExtension ("ogg"))
            EXPECT_EQ (decoder->getTotalLength(), 22050);
    }
}

TEST (QTManager, MissingFilesAndUndecodableFilesGiveNullAndReadersNameTheirErrors)
{
    qltest::TempFolder folder;
    qltest::LogCapture log;
    // A missing file gives null without a word in the log, whereas one that exists but cannot be
    // decoded is logged.
    EXPECT_EQ (QTManager::createProcessor (folder.child ("none.wav").getFullPathName(), false, 0), nullptr);
    EXPECT_TRUE (log.lines().isEmpty());

    const auto junk = folder.child ("junk.wav");
    junk.replaceWithText ("this is no audio at all");
    EXPECT_EQ (QTManager::createProcessor (junk.getFullPathName(), true, 0), nullptr);
    EXPECT_TRUE (log.contains ("unable to get reader:" + junk.getFullPathName()));
    // The last attempt, on the file as a plain stream, fails too but keeps its text out of the log.
    EXPECT_FALSE (log.contains ("stream not recognized"));
    juce::String lastError;
    // The callback overwrites the text at each failed attempt, so what remains is the error of the
    // last one, the same text that is kept out of the log.
    EXPECT_EQ (QTManager::createProcessor (junk.getFullPathName(), true, 0, [&lastError] (const juce::String& e) { lastError = e; }), nullptr);
    EXPECT_EQ (lastError, "stream not recognized");

    JUCEReader reader;
    EXPECT_EQ (reader.open (folder.child ("none.wav").getFullPathName()), "file not found");
    JUCEReader streamReader;
    // The 7 is the length of the word in bytes; the last argument lets the stream refer to the
    // literal without copying it.
    EXPECT_EQ (streamReader.openStream (std::make_unique<juce::MemoryInputStream> ("nothing", 7, false), {}), "stream not recognized");
    JUCEReader noReader;
    // A null reader is answered with an error text, so a caller may pass on the result of a failed
    // creation unchecked.
    EXPECT_EQ (noReader.adoptReader (nullptr), "no channels found.");
}

// A WAV header may claim up to 65,535 channels; the decoder's ring holds a second of every
// channel's audio for each (the fuzz target audition_decoders found headers that had it take tens
// of gigabytes). Real files of 65 to 128 channels play, every channel of them; a sound wider than
// audition plays, or claiming more channels than its data holds a sample of, is refused with
// words that say so.
TEST (QTManager, WideSoundsPlayEveryChannelAndHeadersClaimingMoreThanTheirDataAreRefused)
{
    qltest::TempFolder folder;
    // A dataBytes of -1 means that the size follows from the frames and real samples are written.
    // Otherwise that many zero bytes follow the header, whatever it claims. An empty refusal marks
    // a sound that must open.
    struct Case { int channels, frames, dataBytes; juce::String refusal; };
    const Case cases[] = {
        { 65, 4800, -1, {} },
        { 128, 4800, -1, {} },
        { QLAudioProcessorImpl::maxChannels + 1, 4, -1, "too many channels (1025; audition plays at most 1024)" },
        { 65535, 4, -1, "too many channels (" },   // JUCE reads the count as a signed 16-bit number
        { 4000, 0, 16, "too many channels (4000; audition plays at most " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        juce::MemoryOutputStream wave;
        // Two bytes for each 16-bit sample, so 4,000 channels need 8,000 bytes for one frame, far
        // more than the 16 bytes that case supplies.
        const int bytesPerFrame = c.channels * 2;
        const int dataBytes = c.dataBytes >= 0 ? c.dataBytes : c.frames * bytesPerFrame;
        wave.write ("RIFF", 4);
        // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format
        // chunk and 8 for the data chunk's header make 36.
        wave.writeInt (36 + dataBytes);
        wave.write ("WAVEfmt ", 8);
        wave.writeInt (16);
        wave.writeShort (1);
        // The casts keep the low 16 bits, so 65,535 is stored as a field with all bits set.
        wave.writeShort ((short) (juce::uint16) c.channels);
        wave.writeInt (48000);
        // The 64-bit factor avoids an int overflow: 65,535 channels give 131,070 bytes a frame and
        // about 6.3 billion a second.
        wave.writeInt ((int) (juce::uint32) (48000LL * bytesPerFrame));   // the field holds 32 bits, as a writer would leave it
        wave.writeShort ((short) (juce::uint16) bytesPerFrame);
        wave.writeShort (16);
        wave.write ("data", 4);
        wave.writeInt (dataBytes);
        if (c.dataBytes >= 0)
            wave.writeRepeatedByte (0, (size_t) dataBytes);
        else
            for (int f = 0; f < c.frames; ++f)
                for (int ch = 0; ch < c.channels; ++ch)
                    wave.writeShort ((short) ((ch % 300 + 1) * 100));   // every channel a level of its own
        const auto file = folder.child ("wide" + juce::String (c.channels) + ".wav");
        ASSERT_TRUE (file.replaceWithData (wave.getData(), wave.getDataSize()));

        JUCEReader reader;
        // Opened directly first, because the reader returns its exact words. The manager may make
        // several attempts, so its errors are collected and searched.
        const auto refusal = reader.open (file.getFullPathName());
        juce::StringArray errors;
        auto decoder = QTManager::createProcessor (file.getFullPathName(), false, 0, [&errors] (const juce::String& e) { errors.add (e); });
        if (c.refusal.isNotEmpty())
        {
            EXPECT_TRUE (refusal.startsWith (c.refusal)) << refusal;
            EXPECT_EQ (decoder, nullptr);
            EXPECT_TRUE (errors.joinIntoString ("|").contains ("too many channels")) << errors.joinIntoString ("|");
            continue;
        }
        EXPECT_EQ (refusal, "");
        ASSERT_NE (decoder, nullptr) << errors.joinIntoString ("|");
        ASSERT_EQ (decoder->getNumChannels(), c.channels);
        decoder->prepareToPlay (512, 48000);
        // The sound is played at its own rate, so no conversion stands between the written samples
        // and the comparison.
        const auto played = auditiontest::render (*decoder, c.channels, c.frames);
        // Channel 0 must read 100 / 32768 and channel 127 must read 12,800 / 32768. Such quotients
        // are exact in a float, so equality can be asked for, and a swapped or repeated channel
        // would show up.
        for (int ch = 0; ch < c.channels; ++ch)
            ASSERT_EQ (played.getSample (ch, c.frames / 2), (float) ((ch % 300 + 1) * 100) / 32768.0f) << "channel " << ch;
        decoder->releaseResources();
    }
}

TEST (JUCEReader, IntegerSamplesAreScaledByTheSamePowerOfTwoAsTheWritersUse)
{
    EXPECT_EQ (JUCEReader::convertIntegerSample (0), 0.0f);
    // Samples are divided by 2 to the power 31: 1 << 30 gives one half, and the most negative int
    // gives exactly -1.
    EXPECT_EQ (JUCEReader::convertIntegerSample (1 << 30), 0.5f);
    EXPECT_EQ (JUCEReader::convertIntegerSample (std::numeric_limits<int>::min()), -1.0f);
    // Every 16- and 24-bit step is exact, down to the smallest.
    EXPECT_EQ (JUCEReader::convertIntegerSample (1 << 8), std::ldexp (1.0f, -23));
    // 1 << 16 is the smallest step of a 16-bit sample held in the upper half of an int: 2^16 /
    // 2^31 = 2^-15.
    EXPECT_EQ (JUCEReader::convertIntegerSample (-(1 << 16)), -std::ldexp (1.0f, -15));
    EXPECT_EQ (JUCEReader::convertIntegerSample (-(1 << 29)), -0.25f);

    // A block converts to exactly the values sample by sample, whatever the length's remainder.
    const auto bitsOf = [] (float value) { juce::uint32 bits; std::memcpy (&bits, &value, sizeof bits); return bits; };
    juce::Random random (61);
    std::vector<int> in { 0, 1, -1, 255, -256, 1 << 8, 1 << 30, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };
    for (int i = 0; i < 1000; ++i)
        in.push_back ((int) ((juce::uint32) random.nextInt() << (random.nextInt (4) * 8)));
    // The short counts are too small for a wide vector step, and the full list of 1,009 values
    // leaves a remainder of one after groups of eight.
    for (const int count : { 0, 1, 3, 7, (int) in.size() })
    {
        // The extra element is a guard: a conversion that writes past its count would overwrite
        // the 123.
        std::vector<float> out ((size_t) count + 1, 123.0f);
        JUCEReader::convertIntegerSamples (in.data(), out.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (bitsOf (out[(size_t) i]), bitsOf (JUCEReader::convertIntegerSample (in[(size_t) i])))
                << count << " " << i << " " << in[(size_t) i];
        EXPECT_EQ (out[(size_t) count], 123.0f);
    }
}

TEST (JUCEReader, SkipsAnID3v2TagBySyncsafeSize)
{
    // b0..b3 = 0, 0, 2, 1 -> 2 * 128 + 1 = 257 bytes of tag after the 10-byte header.
    juce::MemoryOutputStream bytes;
    // The length is given because the literal contains zero bytes, at which a C string would end.
    bytes.write ("ID3\x04\x00\x00\x00\x00\x02\x01", 10);
    for (int i = 0; i < 257; ++i)
        bytes.writeByte (0);
    bytes.write ("FRAME", 5);

    juce::MemoryInputStream tagged (bytes.getData(), bytes.getDataSize(), false);
    EXPECT_TRUE (JUCEReader::skipID3v2Tag (tagged));
    // 10 + 257 = 267, the first byte of "FRAME".
    EXPECT_EQ (tagged.getPosition(), 267);

    juce::MemoryInputStream plain ("RIFF....", 8, false);
    EXPECT_FALSE (JUCEReader::skipID3v2Tag (plain));
    // When there is no tag the stream is put back to its start, so the caller can go on to read
    // the format from there.
    EXPECT_EQ (plain.getPosition(), 0);

    // A size byte with its top bit set is no syncsafe size.
    juce::MemoryInputStream bad ("ID3\x04\x00\x00\x80\x00\x00\x00", 10, false);
    // The signature alone is not enough: the size must be valid as well, and a refusal again
    // leaves the position at 0.
    EXPECT_FALSE (JUCEReader::skipID3v2Tag (bad));
    EXPECT_EQ (bad.getPosition(), 0);
}

TEST (QTManager, OpensMp3FilesWithAndWithoutAnID3v2Tag)
{
    qltest::TempFolder folder;
    const auto wav = folder.child ("tone.wav");
    ASSERT_TRUE (auditiontest::writeSound (wav, 2, 44100.0, 16, 44100, auditiontest::sine (44100.0)));

    for (const bool tagged : { false, true })
    {
        const auto mp3 = folder.child (tagged ? "tagged.mp3" : "plain.mp3");
        // This needs the lame program on the machine; without it the test stops here.
        ASSERT_TRUE (auditiontest::encodeMp3 (wav, mp3, tagged));
        auto decoder = QTManager::createProcessor (mp3.getFullPathName(), false, 0);
        ASSERT_NE (decoder, nullptr) << mp3.getFileName();
        EXPECT_EQ (decoder->getNumChannels(), 2);
        EXPECT_EQ (decoder->getSampleRate(), 44100);
    }

    // Two tags in a row, the second with a megabyte of padding: the frames behind them open (the
    // MP3 reader steps over both; a reader that gave up in the padding would be retried from
    // the second by the fallback, which skips the first by its syncsafe size).
    juce::MemoryBlock frames;
    ASSERT_TRUE (folder.child ("plain.mp3").loadFileAsData (frames));
    const auto writeTag = [] (juce::MemoryOutputStream& out, int padding)
    {
        out.write ("ID3\x03\x00\x00", 6);
        // The size is written seven bits to a byte, highest first. For 1 << 20 the bytes are 0,
        // 64, 0, 0, since 64 x 2^14 = 1,048,576.
        for (int shift : { 21, 14, 7, 0 })
            out.writeByte ((char) ((padding >> shift) & 0x7f));
        for (int i = 0; i < padding; ++i)
            out.writeByte (0);
    };
    juce::MemoryOutputStream bytes;
    writeTag (bytes, 16);
    // A megabyte of zeros puts the first audio frame far beyond what a short search for it would
    // cover.
    writeTag (bytes, 1 << 20);
    bytes.write (frames.getData(), frames.getSize());
    const auto doubled = folder.child ("doubled.mp3");
    ASSERT_TRUE (doubled.replaceWithData (bytes.getData(), bytes.getDataSize()));

    JUCEReader reader;
    EXPECT_EQ (reader.open (doubled.getFullPathName()), "");
    EXPECT_EQ (reader.numChannels, 2u);
    // This is the length of the source WAV, not a multiple of the 1,152 samples in an MP3 frame,
    // so the encoder's padding is not counted.
    EXPECT_EQ (reader.totalLength, 44100);
}

TEST (QTAudioProcessor, LoopingLimitsCrossTheEndWithoutAGapAndReportTheWrap)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("ramp.wav");
    // Below 65,536, so the ramp stays under full scale. It is written with 24 bits because its
    // step of 2^-16 is finer than a 16-bit sample can hold.
    const int total = 40000;
    // Each frame holds its own index, so positions can be read back from the audio.
    ASSERT_TRUE (auditiontest::writeSound (file, 1, 48000.0, 24, total, [] (int, int i) { return (float) i / 65536.0f; }));

    auto decoder = QTManager::createProcessor (file.getFullPathName(), false, 0);
    ASSERT_NE (decoder, nullptr);
    // Position, limits and loop are set before prepareToPlay, which fills the ring, so the first
    // frames decoded already come from frame 10,000 and turn back at 20,000.
    decoder->setNextReadPosition (total / 4);
    decoder->setStartFraction (0.25);
    decoder->setEndFraction (0.5);
    decoder->setLoopStartFraction (0.25);
    decoder->setLoop (true);
    decoder->prepareToPlay (512, 48000.0);

    auto out = auditiontest::render (*decoder, 1, 15000);
    // Multiplying by 65,536 undoes the scaling of the ramp and gives back the frame index.
    const auto frameAt = [&] (int i) { return (int) std::lround (out.getSample (0, i) * 65536.0f); };
    EXPECT_EQ (frameAt (0), 10000);
    EXPECT_EQ (frameAt (9999), 19999);
    EXPECT_EQ (frameAt (10000), 10000);   // straight after the end frame comes the loop start
    // The first 10,000 frames cover one turn, so output frame 14,999 is 4,999 frames into the
    // second: 10,000 + 4,999.
    EXPECT_EQ (frameAt (14999), 14999);
    EXPECT_TRUE (decoder->hasWrapped());
    // A looping decoder that has passed its end frame has wrapped but has not finished.
    EXPECT_FALSE (decoder->isFinished());
}

TEST (QTAudioProcessor, EndFramesOutsideTheSoundMeanTheTotalAndSeeksBeyondItChangeNothing)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("short.wav");
    ASSERT_TRUE (auditiontest::writeSound (file, 2, 48000.0, 16, 4800, auditiontest::sine (48000.0)));
    auto decoder = QTManager::createProcessor (file.getFullPathName(), false, 0);
    ASSERT_NE (decoder, nullptr);

    // Fraction 1.5 would be frame 7,200 of 4,800. It counts as no limit, as 0 does, and
    // setEndFrame treats its values in the same way.
    for (const double fraction : { 0.0, 1.5 })
    {
        decoder->setEndFraction (fraction);
        EXPECT_EQ (decoder->getEndFrame(), 4800);
    }
    decoder->setEndFrame (0);
    EXPECT_EQ (decoder->getEndFrame(), 4800);
    decoder->setEndFrame (999999);
    EXPECT_EQ (decoder->getEndFrame(), 4800);

    decoder->setNextReadPosition (1000);
    decoder->setEndFrame (2000);
    // The seek is refused because 10,000 lies past the sound, but it is not without effect: the
    // end limit of 2,000 is dropped.
    decoder->setNextReadPosition (10000);
    EXPECT_EQ (decoder->getNextReadPosition(), 1000);
    EXPECT_EQ (decoder->getEndFrame(), 4800);   // the end lay before the requested frame
    EXPECT_FALSE (decoder->hasWrapped());
}

TEST (QTAudioProcessor, PlaysToTheEndAndThenReportsFinished)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("end.flac");
    ASSERT_TRUE (auditiontest::writeSound (file, 2, 44100.0, 16, 3000, auditiontest::sine (44100.0)));
    auto decoder = QTManager::createProcessor (file.getFullPathName(), true, 0);
    ASSERT_NE (decoder, nullptr);
    decoder->prepareToPlay (512, 44100.0);
    // Eight blocks are asked for and the sound fills five and part of a sixth, so later blocks
    // find the ring empty and the end is noticed.
    auditiontest::render (*decoder, 2, 4096);
    EXPECT_TRUE (decoder->isFinished());
    EXPECT_EQ (decoder->getNextReadPosition(), 3000);
    // Only the 3,000 decoded frames count as auditioned, not the silence rendered after them.
    EXPECT_NEAR (decoder->getAuditionedSeconds(), 3000.0 / 44100.0, 1e-9);
    decoder->releaseResources();
}

TEST (QTAudioProcessor, AReadErrorEndsTheSoundOnceTheRingIsDrained)
{
    qltest::LogCapture log;
    auto reader = std::make_unique<JUCEReader>();
    // An empty text means that the reader was accepted; its first failure comes later, while
    // decoding.
    ASSERT_EQ (reader->adoptReader (std::make_unique<QLFailingTestReader>()), "");
    QTAudioProcessor decoder (std::move (reader), false, -1);
    decoder.prepareToPlay (512, 48000.0);

    // The prefill asks for more than the reader can give, which fails at once.
    auditiontest::render (decoder, 1, 2048);
    // These are separate states: the end of stream says that nothing more will be decoded, and
    // finished also needs the ring to be drained. Here both hold, since no frame came through.
    EXPECT_TRUE (decoder.isEndOfStream());
    EXPECT_TRUE (decoder.isFinished());
    EXPECT_EQ (log.lines().size() > 0, true);
    EXPECT_TRUE (log.contains ("Decoding failed"));
}

TEST (QTAudioProcessor, AFlacCutShortEndsWhereItsFramesEndInsteadOfPlayingSilenceToItsLength)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("cut.flac");
    ASSERT_TRUE (auditiontest::writeSound (file, 2, 44100.0, 16, 44100, auditiontest::sine (44100.0)));
    // Keeping two fifths of the bytes leaves the header at the front intact, so the file still
    // opens and claims its full length.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (file.getSize() * 2 / 5)), 0);

    qltest::LogCapture log;
    auto decoder = QTManager::createProcessor (file.getFullPathName(), false, 0);
    ASSERT_NE (decoder, nullptr);
    EXPECT_EQ (decoder->getTotalLength(), 44100);   // as STREAMINFO says
    decoder->prepareToPlay (512, 44100.0);
    // More than the claimed 44,100 frames are asked for, so the decoder gets the chance to reach
    // its end either way.
    auditiontest::render (*decoder, 2, 48000);
    EXPECT_TRUE (decoder->isFinished());
    // The sound counts as finished and as failed, which lets a caller tell a damaged file from one
    // that simply ended.
    EXPECT_TRUE (decoder->hasDecodingFailed());
    EXPECT_TRUE (log.contains ("FLAC decoding failed: ")) << log.lines().joinIntoString ("\n");
    decoder->releaseResources();
}

TEST (QTAudioProcessor, AnEmptyRingBeforeTheEndIsAnUnderrun)
{
    qltest::TempFolder folder;
    qltest::LogCapture log;
    const auto file = folder.child ("under.wav");
    ASSERT_TRUE (auditiontest::writeSound (file, 1, 48000.0, 16, 48000, auditiontest::sine (48000.0)));
    auto decoder = QTManager::createProcessor (file.getFullPathName(), false, 0);
    ASSERT_NE (decoder, nullptr);
    // Pausing stops the reading ahead but not the prefill in prepareToPlay, so the ring has to be
    // emptied separately.
    decoder->paused = true;       // nothing decodes on delivery
    decoder->prepareToPlay (512, 48000.0);
    // The prefill of 65,536 frames covers the whole file, so seek away to drop it.
    decoder->setNextReadPosition (100);
    auditiontest::render (*decoder, 1, 512);
    EXPECT_FALSE (decoder->isFinished());
    // Messages stop after the 99th underrun of the process, so the log can be checked only if
    // earlier tests have not used them up.
    if (QLAudioProcessorImpl::getUnderrunCount() <= 99)
        EXPECT_TRUE (log.contains ("underrun?! - buffer not big enough"));
    decoder->releaseResources();
}

TEST (QTManager, HttpUrlsAreReadThroughTheStreamFactoryAndOggIsRecognisedByName)
{
    qltest::TempFolder folder;
    const auto ogg = folder.child ("remote.ogg");
    const auto wav = folder.child ("remote.wav");
    ASSERT_TRUE (auditiontest::writeSound (ogg, 2, 44100.0, 16, 22050, auditiontest::sine (44100.0)));
    ASSERT_TRUE (auditiontest::writeSound (wav, 1, 48000.0, 16, 4800, auditiontest::sine (48000.0)));

    juce::StringArray requested;
    QTManager::setHttpStreamFactory ([&] (const juce::String& url) -> std::unique_ptr<juce::InputStream>
    {
        requested.add (url);
        // The address carries a query after the extension, so the choice looks for ".ogg" inside
        // it rather than at its end.
        const auto& file = url.contains (".ogg") ? ogg : wav;
        return file.createInputStream();
    });

    auto remoteOgg = QTManager::createProcessor ("http://127.0.0.1:9/sound.ogg?token=1", true, 0);
    ASSERT_NE (remoteOgg, nullptr);
    EXPECT_EQ (remoteOgg->getNumChannels(), 2);
    auto remoteWav = QTManager::createProcessor ("http://127.0.0.1:9/sound.L.wav", true, 0);
    ASSERT_NE (remoteWav, nullptr);
    EXPECT_EQ (remoteWav->getNumChannels(), 1);
    // One request for each sound, with the query kept; the ".L." in the second name does not lead
    // to a request for a right member.
    EXPECT_EQ (requested, juce::StringArray ({ "http://127.0.0.1:9/sound.ogg?token=1", "http://127.0.0.1:9/sound.L.wav" }));
    // The static factory refers to locals of this test and must not outlive them.
    QTManager::setHttpStreamFactory ({});
}

TEST (QTManager, RexLoopsWithoutAudioAreLoggedAndFallThrough)
{
    qltest::TempFolder folder;
    qltest::LogCapture log;
    const auto loop = folder.child ("beat.rx2");
    // The name and signature suggest a REX loop, but no audio follows. The loop route logs this,
    // and the attempts after it fail as well.
    loop.replaceWithText ("CAT REX2");
    EXPECT_EQ (QTManager::createProcessor (loop.getFullPathName(), true, 0), nullptr);
    EXPECT_TRUE (log.contains ("no audio"));
}

TEST (QTManager, SoundsInMemoryPlayUnbufferedToTheirEnd)
{
    // A null buffer is answered with a null decoder.
    EXPECT_EQ (QTManager::createProcessorForBuffer (nullptr, 48000.0), nullptr);

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        buffer->setSample (0, i, 0.25f);
        buffer->setSample (1, i, -0.25f);
    }
    // The fractional rate is cut off, not rounded: 44,100.9 becomes 44,100.
    auto decoder = QTManager::createProcessorForBuffer (buffer, 44100.9);
    ASSERT_NE (decoder, nullptr);
    EXPECT_EQ (decoder->getSampleRate(), 44100);
    EXPECT_EQ (decoder->getTotalLength(), 1000);
    EXPECT_FALSE (decoder->isBuffered());
    decoder->prepareToPlay (512, 44100.0);
    auto out = auditiontest::render (*decoder, 2, 1536);
    EXPECT_EQ (out.getSample (0, 999), 0.25f);
    EXPECT_EQ (out.getSample (1, 0), -0.25f);
    // The second block holds 1,000 - 512 = 488 real frames. The rest of it and the whole third
    // block must be silent.
    EXPECT_EQ (out.getMagnitude (0, 1000, 536), 0.0f);
    EXPECT_TRUE (decoder->isFinished());
}

TEST (QTAudioProcessor, OnlyTheFirst99UnderrunsOfTheProcessAreLogged)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("starved.wav");
    ASSERT_TRUE (auditiontest::writeSound (file, 1, 48000.0, 16, 48000, auditiontest::sine (48000.0)));
    auto decoder = QTManager::createProcessor (file.getFullPathName(), false, 0);
    ASSERT_NE (decoder, nullptr);
    decoder->paused = true;
    decoder->prepareToPlay (512, 48000.0);
    // The seek throws away the prefilled frames, and the paused decoder does not replace them, so
    // every block rendered below finds the ring empty.
    decoder->setNextReadPosition (10);

    qltest::LogCapture log;
    // The count runs on through the whole process, so the test measures the increase and not the
    // total.
    const int before = QLAudioProcessorImpl::getUnderrunCount();
    auditiontest::render (*decoder, 1, 512 * 120);
    EXPECT_EQ (QLAudioProcessorImpl::getUnderrunCount() - before, 120);
    // If one underrun came before, 98 lines are left to log; after 99 or more, none are, and jmax
    // keeps the expected count from going below zero.
    EXPECT_EQ (log.lines().size(), juce::jmax (0, 99 - before));
    decoder->releaseResources();
}
