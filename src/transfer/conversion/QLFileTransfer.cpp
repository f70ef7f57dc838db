#include "transfer/conversion/QLFileTransfer.h"

#include "audition/chain/FadeAudioSource.h"
#include "audition/chain/SampleRateProcessor.h"
#include "audition/decoders/JUCEReader.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/threads/QLProcessorCount.h"
#include "rack/hosting/QLVSTSource.h"
#include "sampler/engine/output/QLMonitorMatrix.h"
#include "sampler/engine/effectbase/QLScopedDenormalFlush.h"
#include "transfer/conversion/QLFinalAudioSource.h"
#include "transfer/conversion/SplitAudioSource.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// libsamplerate's fastest band-limited sinc converter.
constexpr int qlTransferConverterType = 2;

// The rate converter's threads in a transfer, each converting a group of its channels: half
// the processors the transfer may use (its own thread, which reads and renders, the writer
// thread and transfers beside it want the rest), at most one a channel and four in all; none
// on a single processor, where the transfer's own thread converts.
int qlTransferConverterThreads (int channels)
{
    const int processors = qlUsableProcessorCount();
    return processors < 2 ? 0 : juce::jlimit (1, juce::jmin (4, channels), processors / 2);
}

// Shorter ranges convert on the transfer's own thread: a batch of short effects would spend
// more on starting threads and designing a converter for each group than they save.
constexpr juce::int64 qlConverterThreadsMinimumFrames = 65536;

// The order channels are put in when a source's layout names them; several names may denote the
// same loudspeaker (L and Fl), and each one found takes the next output position.
const char* const qlCanonicalChannelOrder[] = {
    "L", "Fl", "R", "Fr", "C", "Fc", "LFE", "LF", "Lb", "Ls", "Bl", "Rb", "Rs", "Br", "Lc", "FLC", "Rc",
    "FRC", "S", "Bc", "Cs", "Sl", "Lss", "Sr", "Rss", "Tfl", "Tfc", "Lts", "Tfr", "Rts", "Tbl", "Tbr",
    "Lsr", "Lcs", "Rls", "Rsr", "Rcs", "Rrs"
};

// Layouts with height channels ("Lts") take this ten-channel order instead.
const char* const qlHeightChannelOrder[] = { "L", "R", "C", "LFE", "Lsr", "Rsr", "Lss", "Rss", "Lts", "Rts" };

// The direct reader reads through a buffer of the decoders' size.
constexpr int qlDirectReadBuffer = 1 << 18;
}

std::atomic<bool> QLFileTransfer::directReadingAllowed { true };
std::atomic<bool> QLFileTransfer::parallelConversionAllowed { true };

/** The framework's reader on the source file with the range the reference decoder was given. */
struct QLFileTransfer::DirectSource
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::HeapBlock<int> storage;
    juce::HeapBlock<int*> channels;
    /** The source channel of each output channel (the channel map's set bits in order), or -1
        for an output the map leaves silent. */
    std::vector<int> outputSources;
    /** The samples of each output channel as read (a 32-bit integer source's), with silence
        for an output the map leaves silent. */
    std::vector<const int*> outputIntegers;
    juce::HeapBlock<int> silence;
    int silenceFrames = 0;
    bool exactIntegers = false;
    int capacity = 0;
    juce::int64 position = 0, end = 0;
    int delivered = 0;
    bool finished = false;
    /** The reader's short-read flag (WAV, AIFF), and whether a read found the file short. */
    const std::atomic<bool>* shortRead = nullptr;
    bool failed = false;
};

QLFileTransfer::QLFileTransfer (int outputs, int processing)
    : numOutputChannels (outputs),
      numProcessingChannels (processing)
{
    jassert (outputs > 0 && processing > 0);
    if (numOutputChannels <= 0)
    {
        juce::Logger::writeToLog ("QLFileTransfer: output channel count " + juce::String (outputs) + " is not above 0");
        numOutputChannels = 1;
    }
    if (numProcessingChannels <= 0)
    {
        juce::Logger::writeToLog ("QLFileTransfer: processing channel count " + juce::String (processing) + " is not above 0");
        numProcessingChannels = 1;
    }
    jassert (numOutputChannels <= numProcessingChannels);

    splitSource = std::make_unique<SplitAudioSource>();
    rateConverter = std::make_unique<SampleRateProcessor> (splitSource.get(), false, numProcessingChannels, qlTransferConverterType);
    monitorMatrix = std::make_unique<QLMonitorMatrix> (rateConverter.get());
    // Legs feed the outputs through the channel map. The matrix keeps the identity settings, so
    // leg k carries source channel k: the map picks source channels (setChannelMap), and the
    // transfer's own settings only decide whether mid/side decoding applies.
    monitorMatrix->useChannelMap = true;
    activeChannels.setRange (0, numProcessingChannels, true);

    layoutRemapper = std::make_unique<juce::ChannelRemappingAudioSource> (monitorMatrix.get(), false);
    layoutRemapper->setNumberOfChannelsToProduce (numProcessingChannels);
    for (int i = 0; i < numProcessingChannels; ++i)
        layoutRemapper->setOutputChannelMapping (i, i);

    fadeSource = std::make_unique<FadeAudioSource> (layoutRemapper.get());
    rackSource = std::make_unique<QLVSTSource> (fadeSource.get(), false);

    postRackRemapper = std::make_unique<juce::ChannelRemappingAudioSource> (rackSource.get(), false);
    postRackRemapper->setNumberOfChannelsToProduce (numProcessingChannels);
    for (int i = 0; i < numProcessingChannels; ++i)
        postRackRemapper->setOutputChannelMapping (i, i);

    finalSource = std::make_unique<QLFinalAudioSource> (postRackRemapper.get(), false);
    // Loudspeaker protection guards the listener during audition; a transfer must deliver the
    // sound as it is, so a loud file is never silenced on its way to disk.
    finalSource->processingOn = false;
}

QLFileTransfer::~QLFileTransfer()
{
    if (splitSource != nullptr)
        splitSource->removeAllSources();
    decoders.clear();

    splitSource.reset();
    rackSource.reset();
    fadeSource.reset();
    monitorMatrix.reset();
    postRackRemapper.reset();
    layoutRemapper.reset();
    finalSource.reset();
    rateConverter.reset();
}

//==============================================================================
void QLFileTransfer::addDecoder (std::unique_ptr<QTAudioProcessor> decoder)
{
    auto* added = decoder.release();
    decoders.add (added);
    splitSource->addSource (added);
}

void QLFileTransfer::addSourceFile (const juce::String& pathOrUrl)
{
    auto decoder = QTManager::createProcessor (pathOrUrl, false, 0,
                                               [this] (const juce::String& message) { reportDecoderError (message); });
    if (decoder == nullptr)
        throw juce::String ("unable to open file");
    addDecoder (std::move (decoder));
    sourcePaths.add (pathOrUrl);
}

void QLFileTransfer::addSourceBuffer (std::shared_ptr<juce::AudioBuffer<float>> buffer, double sampleRate)
{
    if (buffer == nullptr || buffer->getNumSamples() <= 0 || buffer->getNumChannels() <= 0)
        throw juce::String ("unable to open file");

    auto decoder = QTManager::createProcessorForBuffer (std::move (buffer), sampleRate);
    if (decoder == nullptr)
        throw juce::String ("unable to open file");
    addDecoder (std::move (decoder));
    sourcePaths.add ({});
}

void QLFileTransfer::addSourceBuffer (boost::shared_ptr<juce::AudioBuffer<float>> buffer, double sampleRate)
{
    std::shared_ptr<juce::AudioBuffer<float>> shared;
    if (buffer != nullptr)
        shared = std::shared_ptr<juce::AudioBuffer<float>> (buffer.get(), [buffer] (juce::AudioBuffer<float>*) {});
    addSourceBuffer (std::move (shared), sampleRate);
}

juce::int64 QLFileTransfer::getSourceLength() const
{
    auto* reference = referenceDecoder();
    return reference != nullptr ? reference->getTotalLength() : 0;
}

juce::int64 QLFileTransfer::getSourceEndFrame() const
{
    auto* reference = referenceDecoder();
    return reference != nullptr ? reference->getEndFrame() : 0;
}

int QLFileTransfer::getSourceSampleRate() const
{
    auto* reference = referenceDecoder();
    return reference != nullptr ? reference->getSampleRate() : 0;
}

void QLFileTransfer::reportDecoderError (const juce::String& message)
{
    int expected = 0;
    if (decoderErrorShown.compare_exchange_strong (expected, 1))
        QLAlertPresenter::showMessage ("ERROR", message);
}

//==============================================================================
void QLFileTransfer::setMidSideDecode (bool shouldDecode)
{
    midSideRequested = shouldDecode;
    monitorMatrix->decodeMS = midSideRequested && monitorSettingsAreIdentity;
}

void QLFileTransfer::setMonitorSettings (const QLMonitorMatrixSettings& settings)
{
    monitorSettingsAreIdentity = settings.isIdentity();
    monitorMatrix->decodeMS = midSideRequested && monitorSettingsAreIdentity;
}

void QLFileTransfer::setChannelMap (const juce::BigInteger& channels)
{
    jassert (! channels.isZero());
    if (channels.isZero())
        return;
    activeChannels = channels;
    monitorMatrix->clearActiveOutputs();
    monitorMatrix->setActiveOutputs (activeChannels);
}

void QLFileTransfer::setSumToMono (bool shouldSum)
{
    finalSource->foldToMono = shouldSum;
}

void QLFileTransfer::setFadeOutLength (float seconds)
{
    fadeOutSeconds = seconds;
}

void QLFileTransfer::setSpeedRatio (float ratio)
{
    speedRatio = ratio;
}

//==============================================================================
void QLFileTransfer::setStartOffset (juce::int64 frames)
{
    startOffset = juce::jmax ((juce::int64) 0, frames);
}

void QLFileTransfer::seekSources (juce::int64 frames)
{
    // The decoders move at prepare, and only when the blocks come through them: a seek empties a
    // decoder's ring, which a direct read never touches.
    pendingSeek = juce::jmax ((juce::int64) 0, frames);
}

void QLFileTransfer::applyPendingSeek()
{
    if (pendingSeek < 0)
        return;
    for (auto* decoder : decoders)
        decoder->setNextReadPosition (pendingSeek);
    pendingSeek = -1;
}

void QLFileTransfer::setSourcesStartPoint (juce::int64 frames)
{
    for (auto* decoder : decoders)
        decoder->setStartFrame (juce::jmax ((juce::int64) 0, frames));
}

void QLFileTransfer::setEndOffset (juce::int64 frames)
{
    endOffset = juce::jmin (frames, getSourceLength());
}

void QLFileTransfer::setSourcesEndPoint (juce::int64 frames)
{
    for (auto* decoder : decoders)
        decoder->setEndFrame (juce::jmax ((juce::int64) 0, frames));
}

//==============================================================================
bool QLFileTransfer::mapChannelLayout (const juce::String& layout)
{
    if (layout.isEmpty() || layout.equalsIgnoreCase ("L/R/C/Lsr/Rsr/Lss/Rss/LFE/Lts/Rts") || layout.equalsIgnoreCase ("ATMOS"))
        return false;

    juce::StringArray inputs;
    inputs.addTokens (layout, "/", {});

    juce::StringArray order;
    if (layout.containsIgnoreCase ("Lts"))
        for (auto* name : qlHeightChannelOrder)
            order.add (name);
    else
        for (auto* name : qlCanonicalChannelOrder)
            order.add (name);

    juce::Logger::writeToLog ("Input Channel Layout:" + inputs.joinIntoString (","));

    bool changed = false;
    int output = 0;
    // Only names of channels the chain carries count: a layout naming more channels than the
    // source has would otherwise push the named ones past the last output, where they vanish.
    const int named = juce::jmin (inputs.size(), numProcessingChannels);
    for (const auto& name : order)
    {
        int k = 0;
        while (k < named && ! inputs[k].equalsIgnoreCase (name))
            ++k;
        if (k == named)
            continue;

        layoutRemapper->setOutputChannelMapping (k, output);
        changed = changed || k != output;
        ++output;
    }
    return changed;
}

juce::Array<int> QLFileTransfer::getChannelMapping() const
{
    juce::Array<int> mapping;
    for (int k = 0; k < numProcessingChannels; ++k)
        mapping.add (layoutRemapper->getRemappedOutputChannel (k));
    return mapping;
}

void QLFileTransfer::resetChannelMapping()
{
    for (int i = 0; i < numProcessingChannels; ++i)
        layoutRemapper->setOutputChannelMapping (i, i);
}

//==============================================================================
void QLFileTransfer::prepare (int blockSize, double targetSampleRate)
{
    auto* reference = referenceDecoder();
    jassert (reference != nullptr);
    if (reference == nullptr)
    {
        juce::Logger::writeToLog ("QLFileTransfer::prepare without a source");
        return;
    }

    const int c = splitSource->getNumChannels();
    if (rackSource != nullptr)
        rackSource->setInputChannelsAll (juce::jmax (c, 2));

    // The converter and the matrix carry every channel the split source gives, and at least the
    // processing channels (a mono file fills all of them).
    const int carried = juce::jlimit (1, QLMonitorMatrixSettings::numLegs, juce::jmax (c, numProcessingChannels));
    if (rateConverter->getNumChannels() != carried)
        rateConverter->setNumChannels (carried);
    monitorMatrix->setNumInputChannels (carried);
    // A release empties the matrix's channel map; it is given again before every run.
    monitorMatrix->clearActiveOutputs();
    monitorMatrix->setActiveOutputs (activeChannels);

    rateConverter->setRatio ((float) ((double) speedRatio * ((double) reference->getSampleRate() / targetSampleRate)));
    targetRate = targetSampleRate;

    // Sized as readBlock wants them, so that a first block of the prepared size allocates
    // nothing either.
    outputBuffer.setSize (numOutputChannels, blockSize);

    direct.reset();
    if (directReadingAllowed && stagesLeaveSamplesUnchanged())
        direct = openDirectSource (blockSize);
    if (direct != nullptr)
        return;

    applyPendingSeek();
    processingBuffer.setSize (numProcessingChannels, blockSize);
    // The converter may convert on threads of its own, reading the decoders chunks ahead of the
    // blocks, unless something wants them read block by block (the fade-out is placed by their
    // read position, the skip of leading silence drops whole reads) or the range is short.
    const bool readInBlocks = fadeOutSeconds > 0.0f || splitSource->isSkippingSilence() || ! parallelConversionAllowed
                              || reference->getEndFrame() - reference->getNextReadPosition() < qlConverterThreadsMinimumFrames;
    rateConverter->setConverterThreads (readInBlocks ? 0 : qlTransferConverterThreads (carried));
    finalSource->prepareToPlay (blockSize, targetSampleRate);

    // The length the range has at the target rate, from the exact rates rather than the
    // converter's single-precision speed, so that long sounds come out at their length too.
    converting = SampleRateProcessor::ratioForSpeed (rateConverter->getSpeed()) != 1.0;
    outputFramesPerSourceFrame = targetSampleRate / ((double) reference->getSampleRate() * (double) speedRatio);
    rangeEndFrame = reference->getEndFrame();
    rangeFrames = juce::jmax ((juce::int64) 0, rangeEndFrame - reference->getNextReadPosition());
    outputFramesWanted = (juce::int64) std::llround ((double) rangeFrames * outputFramesPerSourceFrame);
    sourceFramesDelivered = outputFramesRendered = 0;
    realFramesPending = 0;
    reference->takeDeliveredCount();
}

bool QLFileTransfer::sourceHas32BitIntegers() const
{
    auto* reference = referenceDecoder();
    auto* reader = reference != nullptr ? dynamic_cast<JUCEReader*> (reference->getImplementation()) : nullptr;
    return reader != nullptr && reader->bitsPerSample == 32 && ! reader->decodesFloatingPoint();
}

const int* const* QLFileTransfer::getDirectIntegers() const noexcept
{
    return direct != nullptr && direct->exactIntegers ? direct->outputIntegers.data() : nullptr;
}

bool QLFileTransfer::stagesLeaveSamplesUnchanged() const
{
    if (decoders.size() != 1 || sourcePaths.size() != 1)
        return false;

    const auto& path = sourcePaths[0];
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path)
        || ! (path.endsWithIgnoreCase (".wav") || path.endsWithIgnoreCase (".aif") || path.endsWithIgnoreCase (".aiff")
              || path.endsWithIgnoreCase (".flac")))
        return false;

    auto* reference = referenceDecoder();
    if (dynamic_cast<JUCEReader*> (reference->getImplementation()) == nullptr)
        return false;

    // Every processing channel is a source channel; the channel map picks the outputs among them
    // and the layout leaves their order.
    const int channels = reference->getNumChannels();
    if (channels != numProcessingChannels || numOutputChannels > channels || splitSource->isSkippingSilence())
        return false;
    if (activeChannels.isZero() || activeChannels.getHighestBit() >= channels)
        return false;
    for (int k = 0; k < channels; ++k)
        if (layoutRemapper->getRemappedOutputChannel (k) != k || postRackRemapper->getRemappedOutputChannel (k) != k)
            return false;

    return rateConverter->getRatio() == 1.0f && ! monitorMatrix->decodeMS.load() && fadeOutSeconds <= 0.0f
           && ! finalSource->foldToMono && ! finalSource->processingOn && ! rackSource->hasActivePlugIn();
}

std::unique_ptr<QLFileTransfer::DirectSource> QLFileTransfer::openDirectSource (int blockSize) const
{
    auto* reference = referenceDecoder();
    auto* formats = JUCEReader::getSharedFormatManager();
    if (formats == nullptr)
        return nullptr;

    // The format is chosen as the decoder chose it: the first one that takes the file's name.
    const juce::File file (sourcePaths[0]);
    auto source = std::make_unique<DirectSource>();
    source->reader.reset (JUCEReader::createBufferedReader (*formats, file, qlDirectReadBuffer, &source->shortRead));

    auto* reader = source->reader.get();
    if (reader == nullptr || (int) reader->numChannels != reference->getNumChannels()
        || reader->lengthInSamples != reference->getTotalLength() || (int) reader->sampleRate != reference->getSampleRate())
        return nullptr;

    const int channels = (int) reader->numChannels;
    source->capacity = juce::jmax (1, blockSize);
    source->storage.malloc ((size_t) channels * (size_t) source->capacity);
    source->channels.calloc ((size_t) channels + 1);
    for (int c = 0; c < channels; ++c)
        source->channels[c] = source->storage.get() + (size_t) c * (size_t) source->capacity;

    for (int bit = activeChannels.findNextSetBit (0); bit >= 0 && (int) source->outputSources.size() < numOutputChannels;
         bit = activeChannels.findNextSetBit (bit + 1))
        source->outputSources.push_back (bit);
    source->outputSources.resize ((size_t) numOutputChannels, -1);

    source->exactIntegers = ! reader->usesFloatingPointData && reader->bitsPerSample == 32;
    source->outputIntegers.assign ((size_t) numOutputChannels + 1, nullptr);

    source->position = pendingSeek >= 0 ? pendingSeek : juce::jmax ((juce::int64) 0, reference->getNextReadPosition());
    source->end = juce::jmin (reference->getEndFrame(), reader->lengthInSamples);
    return source;
}

void QLFileTransfer::readDirectBlock (int n)
{
    auto& source = *direct;
    const int channels = (int) source.reader->numChannels;

    if (n > source.capacity)
    {
        // Only a block longer than the prepared size allocates.
        source.capacity = n;
        source.storage.malloc ((size_t) channels * (size_t) n);
        for (int c = 0; c < channels; ++c)
            source.channels[c] = source.storage.get() + (size_t) c * (size_t) n;
    }

    // The decoder hands out what is left of its range; a block that finds nothing left ends it.
    int frames = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, source.end - source.position);
    if (frames > 0 && (! source.reader->read (source.channels.get(), channels, source.position, frames, false)
                       || (source.shortRead != nullptr && source.shortRead->load())))
    {
        juce::Logger::writeToLog ("Decoding failed: the sound ends at the last frame read");
        source.end = source.position;
        source.failed = true;
        frames = 0;
    }

    const bool floats = source.reader->usesFloatingPointData;
    for (int c = 0; c < outputBuffer.getNumChannels(); ++c)
    {
        float* out = outputBuffer.getWritePointer (c);
        const int from = source.outputSources[(size_t) c];
        const int* in = from >= 0 ? source.channels[from] : nullptr;
        if (frames > 0 && in != nullptr)
        {
            if (floats)
            {
                // The stages add every sample to silence with denormals flushed: zeros of either
                // sign and denormals come out as +0, quiet NaNs as they are.
                const QLScopedDenormalFlush flushDenormals;
                juce::FloatVectorOperations::clear (out, frames);
                juce::FloatVectorOperations::addWithMultiply (out, reinterpret_cast<const float*> (in), 1.0f, frames);
            }
            else
            {
                JUCEReader::convertIntegerSamples (in, out, frames);
            }
        }
        if (in == nullptr)
            juce::FloatVectorOperations::clear (out, n);
        else if (frames < n)
            juce::FloatVectorOperations::clear (out + frames, n - frames);
    }

    if (source.exactIntegers)
    {
        if (n > source.silenceFrames)
        {
            source.silenceFrames = juce::jmax (n, source.capacity);
            source.silence.calloc ((size_t) source.silenceFrames);
        }
        for (int c = 0; c < outputBuffer.getNumChannels(); ++c)
        {
            const int from = source.outputSources[(size_t) c];
            int* in = from >= 0 ? source.channels[from] : nullptr;
            if (in != nullptr && frames < n)
                std::fill (in + juce::jmax (0, frames), in + n, 0);
            source.outputIntegers[(size_t) c] = in != nullptr ? in : source.silence.get();
        }
    }

    source.position += frames;
    source.delivered += frames;
    if (frames == 0)
        source.finished = true;
}

void QLFileTransfer::readBlock (int n)
{
    if (outputBuffer.getNumChannels() != numOutputChannels || outputBuffer.getNumSamples() != n)
        outputBuffer.setSize (numOutputChannels, n, false, false, true);
    if (direct != nullptr)
    {
        readDirectBlock (n);
        return;
    }

    if (processingBuffer.getNumChannels() != numProcessingChannels || processingBuffer.getNumSamples() != n)
        processingBuffer.setSize (numProcessingChannels, n, false, false, true);

    channelInfo = juce::AudioSourceChannelInfo (&processingBuffer, 0, n);

    auto* reference = referenceDecoder();
    if (reference != nullptr && fadeOutSeconds > 0.0f && fadeSource != nullptr)
    {
        const double ratio = rateConverter->getRatio();
        // What is left up to the end point, from the decoder's end and read position (its own
        // remaining count is taken before a delivery moves the position, one block late).
        const auto remaining = juce::jmax ((juce::int64) 0, reference->getEndFrame() - reference->getNextReadPosition());
        const auto fadeFrames = (juce::int64) (fadeOutSeconds * targetRate);

        if ((double) (juce::int64) ((double) fadeFrames * ratio) > (double) remaining - (double) n * ratio
            && ! fadeSource->fadeOut)
        {
            const auto left = (juce::int64) ((double) remaining / ratio);
            if (left >= 1)
            {
                const auto offset = left - fadeFrames;
                if (offset >= 0)
                    fadeSource->arm ((int) fadeFrames, 0, (int) offset);
                else
                    fadeSource->arm ((int) fadeFrames, (int) -offset, 0);
            }
        }
    }

    finalSource->getNextAudioBlock (channelInfo);

    for (int c = 0; c < numOutputChannels; ++c)
        outputBuffer.copyFrom (c, 0, processingBuffer, c, 0, n);

    if (converting && reference != nullptr)
    {
        // Past the decoders' end the converter is fed silence, which pushes out the frames its
        // filter held back: they belong to the sound as much as any other.
        sourceFramesDelivered += reference->takeDeliveredCount();
        if (const auto end = reference->getEndFrame(); end < rangeEndFrame)
        {
            // The decoder found the sound ends sooner than its header said, cleanly (its end
            // frame moves back to the last frame it holds): the range ends there.
            rangeFrames = juce::jmax ((juce::int64) 0, rangeFrames - (rangeEndFrame - end));
            rangeEndFrame = end;
            outputFramesWanted = juce::jmax (outputFramesRendered, (juce::int64) std::llround ((double) rangeFrames * outputFramesPerSourceFrame));
        }
        if (splitSource->isFinished() && sourceFramesDelivered < rangeFrames)
        {
            // A source that ended before its range did (a decoding failure) makes what it gave.
            outputFramesWanted = juce::jmax (outputFramesRendered,
                                             (juce::int64) std::llround ((double) sourceFramesDelivered * outputFramesPerSourceFrame));
        }
        realFramesPending += (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, outputFramesWanted - outputFramesRendered);
        outputFramesRendered += n;
    }
}

juce::String QLFileTransfer::describeShortSource() const
{
    for (int i = 0; i < decoders.size(); ++i)
        if (decoders.getUnchecked (i)->hasDecodingFailed())
            return "The sound file holds less than its length: " + sourcePaths[i];
    if (direct != nullptr && direct->failed)
        return "The sound file holds less than its length: " + sourcePaths[0];
    if (converting && direct == nullptr && splitSource->isFinished() && sourceFramesDelivered < rangeFrames)
        return "The sound file ended " + juce::String (rangeFrames - sourceFramesDelivered) + " frames before its range: "
               + sourcePaths.joinIntoString (", ");
    return {};
}

int QLFileTransfer::getLastBlockLength()
{
    auto* reference = referenceDecoder();
    if (reference == nullptr)
        return 0;

    if (direct != nullptr)
        return std::exchange (direct->delivered, 0);
    if (converting)
        return std::exchange (realFramesPending, 0);

    const double ratio = rateConverter->getRatio();
    const int delivered = reference->takeDeliveredCount();
    return (int) std::ceil ((double) delivered / (ratio > 0.0 ? ratio : 1.0));
}

bool QLFileTransfer::isFinished() const
{
    if (direct != nullptr)
        return direct->finished;
    if (converting)
        return outputFramesRendered >= outputFramesWanted;
    return splitSource == nullptr || splitSource->isFinished();
}

juce::int64 QLFileTransfer::getReadPosition() const
{
    if (direct != nullptr)
        return direct->position;
    auto* reference = referenceDecoder();
    if (reference == nullptr)
        return 0;
    return pendingSeek >= 0 ? pendingSeek : reference->getNextReadPosition();
}

float QLFileTransfer::getProgress() const
{
    if (referenceDecoder() == nullptr)
        return 0.0f;
    const auto length = getTransferLength();
    if (length <= 0)
        return 0.0f;
    const auto position = direct != nullptr ? direct->position : splitSource->getNextReadPosition();
    return (float) ((double) (position - startOffset) / (double) length);
}

juce::int64 QLFileTransfer::getTransferLength() const
{
    if (referenceDecoder() == nullptr)
        return 0;
    return endOffset > 0 ? endOffset - startOffset : getSourceLength();
}

void QLFileTransfer::releaseResources()
{
    finalSource->releaseResources();
    processingBuffer.setSize (processingBuffer.getNumChannels(), 0);
    outputBuffer.setSize (outputBuffer.getNumChannels(), 0);
}
