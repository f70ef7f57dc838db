#include "audition/io/QLWriteAudioOutput.h"

#include "app/preferences/QLApplication.h"
#include "foundation/audio/QLSampleConversion.h"
#include "foundation/threads/ThreadPriority.h"

#include <vector>

#include <cmath>

namespace
{
constexpr int writeOutputStreamBuffer = 32768;

// How often the writer thread looks at its rings while they are empty. The audio thread never
// wakes it: juce::Thread::notify takes a mutex, and the audio thread takes none. A ring of
// seconds does not mind a writer that comes by every few milliseconds.
constexpr int writeOutputPollMs = 5;

// Opens path from its start: a recording made again to the same path must not be appended to the
// old file (a second RIFF after the first is a corrupt file).
std::unique_ptr<juce::FileOutputStream> writeOutputOpenFresh (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, writeOutputStreamBuffer);
    if (stream->openedOk())
    {
        stream->setPosition (0);
        stream->truncate();
    }
    return stream;
}
} // namespace

QLWriteAudioOutput::CueChunkWriter& QLWriteAudioOutput::cueChunkWriter()
{
    static CueChunkWriter writer;
    return writer;
}

int QLWriteAudioOutput::ringFramesFor (double rate) noexcept
{
    const double wanted = std::ceil (juce::jmax (0.0, rate) * ringSeconds);
    // Far beyond any sound card's rate; keeps a nonsense rate from asking for gigabytes.
    constexpr double largest = 384000.0 * ringSeconds;
    return juce::jmax (minimumRingFrames, (int) juce::jmin (wanted, largest));
}

QLWriteAudioOutput::QLWriteAudioOutput (const juce::File& file, double rate, const juce::ValueTree&,
                                        bool shouldWaitForStart, int bitsPerSample, int numStemChannels,
                                        std::function<void()> hook)
    : juce::Thread ("audiowriter"),
      pcmWriter (std::make_unique<PCMAudioWriter>()),
      // One frame more than asked: a ring keeps one free to tell full from empty. The ring clears
      // its audio, so its pages are in memory before the audio thread first writes them.
      mainRing (std::make_unique<QLAudioRingBuffer> (2, ringFramesFor (rate) + 1)),
      scratch (2, minimumRingFrames),
      stemTail (stemBlocks.before_begin()),
      waitForStart (shouldWaitForStart),
      path (file),
      sampleRate (rate),
      stemChannels (juce::jmax (0, numStemChannels)),
      drainHook (std::move (hook))
{
    if (stemChannels > 0)
        stemRing = std::make_unique<QLAudioRingBuffer> (stemChannels, ringFramesFor (rate) + 1);

    auto stream = writeOutputOpenFresh (path);
    if (! stream->openedOk())
    {
        juce::Logger::writeToLog ("Failed to create interleaved output stream:" + path.getFullPathName()
                                  + " - " + stream->getStatus().getErrorMessage());
    }
    else
    {
        const auto metadata = juce::WavAudioFormat::createBWAVMetadata ({}, "Quillon", juce::Uuid().toString(),
                                                                        juce::Time::getCurrentTime(), 0, {});
        juce::WavAudioFormat wav;
        if (auto* writer = wav.createWriterFor (stream.get(), sampleRate, 2, (unsigned int) bitsPerSample, metadata, 0))
        {
            stream.release();   // the writer owns it now
            pcmWriter->addWriter (writer);
        }
    }
    pcmWriter->prepareToWrite (minimumRingFrames);

    // Started here rather than on the first block, so the audio thread never creates a thread.
    startThread (juceThreadPriority (5));
}

QLWriteAudioOutput::~QLWriteAudioOutput()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);

    drainMain();
    drainStems();
    logDroppedBlocks();
    pcmWriter.reset();   // completes the main file
    if (const auto message = lostAudioMessage(); message.isNotEmpty())
        juce::Logger::writeToLog (message);

    if (! cuePositions.isEmpty() && cueChunkWriter())
        cueChunkWriter() (path, cuePositions);

    if (stemRing != nullptr && stemChannels > 0 && ! stemBlocks.empty() && writeStems)
        writeStemFiles();
}

float QLWriteAudioOutput::getLengthInSeconds() const noexcept
{
    return sampleRate == 0.0 ? 0.0f : (float) (framesWritten.load() / sampleRate);
}

double QLWriteAudioOutput::getLostSeconds() const noexcept
{
    return sampleRate <= 0.0 ? 0.0 : (double) lostFrames.load() / sampleRate;
}

double QLWriteAudioOutput::getLostStemSeconds() const noexcept
{
    return sampleRate <= 0.0 ? 0.0 : (double) lostStemFrames.load() / sampleRate;
}

juce::String QLWriteAudioOutput::lostAudioMessage() const
{
    if (lostFrames.load() == 0 && lostStemFrames.load() == 0)
        return {};

    // Rounded up to a tenth, so a loss is never shown as "0.0 s".
    auto tenths = [] (double seconds) { return juce::String (std::ceil (seconds * 10.0) / 10.0, 1); };
    juce::String text;
    if (lostFrames.load() > 0)
        text << tenths (getLostSeconds()) << " s of audio were lost while the disk was busy: the recording "
             << path.getFileName() << " skips over them.";
    if (lostStemFrames.load() > 0)
        text << (text.isEmpty() ? "" : " ") << tenths (getLostStemSeconds())
             << " s of the sampler's separate outputs were lost from its stems.";
    return text;
}

bool QLWriteAudioOutput::writeOutput (const float* const* channels, int frames, int numSourceChannels)
{
    if (isWaiting())
        return true;

    const bool written = mainRing->writeChannels (channels, frames, juce::jmin (2, numSourceChannels));
    if (! written)
    {
        ++droppedBlocks;   // logged by the writer thread: logging allocates and may block
        lostFrames += frames;
    }
    framesWritten += frames;
    return written;
}

bool QLWriteAudioOutput::writeStemBlock (const juce::AudioBuffer<float>& buffer, int frames)
{
    if (waitForStart && started && stemRing != nullptr)
    {
        // A full ring drops the block, counted: the caller cannot do anything better with it.
        if (! stemRing->write (buffer, frames))
            lostStemFrames += frames;
    }
    return true;
}

void QLWriteAudioOutput::run()
{
    while (! threadShouldExit())
    {
        if (drainHook)
            drainHook();
        logDroppedBlocks();
        const bool main = drainMain();
        const bool stems = drainStems();
        if (! main && ! stems)
            wait (writeOutputPollMs);
    }
}

void QLWriteAudioOutput::logDroppedBlocks()
{
    for (int n = droppedBlocks.exchange (0); n > 0; --n)
        juce::Logger::writeToLog ("writing to record buffer too fast");
}

bool QLWriteAudioOutput::drainMain()
{
    // In pieces of the scratch's size: after a stall the ring may hold seconds.
    bool any = false;
    for (int n = mainRing->getNumReady(); n > 0; n = mainRing->getNumReady())
    {
        n = juce::jmin (n, scratch.getNumSamples());
        scratch.setNotClear();
        float* destination[] = { scratch.getWritePointer (0), scratch.getWritePointer (1) };
        mainRing->read (destination, n, 2);
        if (pcmWriter->hasWriters())
            pcmWriter->write (scratch, n, 0);
        any = true;
    }
    return any;
}

bool QLWriteAudioOutput::drainStems()
{
    if (stemRing == nullptr || stemChannels <= 0)
        return false;
    const int n = stemRing->getNumReady();
    if (n <= 0)
        return false;

    auto block = std::make_shared<juce::AudioBuffer<float>> (stemChannels, n);
    std::vector<float*> destination;
    for (int c = 0; c < stemChannels; ++c)
        destination.push_back (block->getWritePointer (c));
    stemRing->read (destination.data(), n, stemChannels);
    stemTail = stemBlocks.insert_after (stemTail, std::move (block));
    return true;
}

void QLWriteAudioOutput::writeStemFiles()
{
    // A pair is used when any stored block has sound in either of its channels; an odd last
    // channel has no partner and is never written.
    std::vector<int> usedPairs;
    for (int p = 0; p < stemChannels / 2; ++p)
    {
        bool used = false;
        for (const auto& block : stemBlocks)
        {
            if (block->hasBeenCleared())
                continue;
            if (block->getMagnitude (2 * p, 0, block->getNumSamples()) > 0.0f
                || block->getMagnitude (2 * p + 1, 0, block->getNumSamples()) > 0.0f)
            {
                used = true;
                break;
            }
        }
        if (used)
            usedPairs.push_back (p);
    }
    if (usedPairs.empty())
        return;

    // Each stem is named by the format written into it: FLAC for "flac" (or nothing chosen),
    // WAV for any other choice. The sampler's "Stem Record Format" menu keeps the choice with the
    // sampler's other settings.
    const auto choice = QLApplication::getInstance()->ferritePrefs.getProperty ("stemfmt", "flac").toString();
    const bool flac = choice.isEmpty() || choice == "flac";
    const juce::String extension = flac ? ".flac" : ".wav";

    const auto folder = path.getSiblingFile ("STEMS");
    folder.createDirectory();

    juce::FlacAudioFormat flacFormat;
    juce::WavAudioFormat wavFormat;
    juce::AudioFormat& format = flac ? static_cast<juce::AudioFormat&> (flacFormat) : wavFormat;

    std::vector<std::unique_ptr<juce::AudioFormatWriter>> writers;
    for (size_t k = 0; k < usedPairs.size(); ++k)
    {
        const auto file = folder.getChildFile (path.getFileNameWithoutExtension() + "-stem" + juce::String ((int) k + 1) + extension);
        auto stream = writeOutputOpenFresh (file);
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (stream->openedOk())
        {
            writer.reset (format.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 5));
            if (writer != nullptr)
                stream.release();
        }
        writers.push_back (std::move (writer));   // a stem that cannot be created is skipped
    }

    for (const auto& block : stemBlocks)
    {
        for (size_t k = 0; k < usedPairs.size(); ++k)
        {
            if (writers[k] == nullptr)
                continue;
            const int first = 2 * usedPairs[k];
            const float* pair[] = { block->getReadPointer (first), block->getReadPointer (first + 1), nullptr };
            QLSampleConversion::writeFloats (*writers[k], pair, 2, block->getNumSamples());
        }
    }
}
