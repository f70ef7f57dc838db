#include "transfer/conversion/QLFileConversion.h"

#include "app/preferences/QLApplication.h"
#include "audition/writers/MemoryAudioWriter.h"
#include "platform/files/QLCheckedFileOutputStream.h"
#include "audition/writers/QLPCMHeaderWriter.h"
#include "audition/chain/SampleRateProcessor.h"
#include "audition/decoders/QTAudioProcessor.h"
#include "audition/writers/ThreadedPCMWriter.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "rack/hosting/QLVSTSource.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "transfer/conversion/QLConversionHooks.h"
#include "transfer/conversion/QLFileTransfer.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace
{
/** The broadcast-wave fields of a transferred WAV file. The origination time comes from
    "BWDate" (its ":" read as "-") and "BWTime" when both have their full length and parse to a
    time after 1970 (a year past 3000 does not); otherwise it is the current time. Interleaved and
    split files follow the same rule. The time reference is the written file's own (the record's
    counts samples of the source, at the source's rate). */
juce::StringPairArray qlWritingBroadcastFields (const QLCFDictionary& record, juce::int64 timeReference)
{
    auto originator = record.getString ("BWOriginator");
    if (originator.isEmpty())
        originator = "Quillon";

    auto reference = record.getString ("BWOriginatorRef");
    if (reference.isEmpty())
        reference = juce::Uuid().toString();

    auto origination = juce::Time::getCurrentTime();
    const auto date = record.getString ("BWDate").replaceCharacter (':', '-');
    const auto time = record.getString ("BWTime");
    if (date.length() == 10 && time.length() == 8)
    {
        const auto parsed = QLCFDate::parse (date + " " + time);
        if (parsed.isValid())
        {
            const auto converted = parsed.toTime (true);
            if (converted.toMilliseconds() > 0)
                origination = converted;
        }
    }

    return juce::WavAudioFormat::createBWAVMetadata (record.getString ("Description"), originator, reference, origination,
                                                      timeReference, {});
}

std::unique_ptr<QLCheckedFileOutputStream> qlWritingOpenStream (const juce::String& path, std::shared_ptr<QLWriteStatus> status,
                                                                juce::String& error)
{
    // A quarter of a megabyte at a time: at 32 kB the system calls of a long transfer's writes
    // took about a fifth of its time.
    auto stream = std::make_unique<QLCheckedFileOutputStream> (juce::File (path), 1 << 18, status);
    if (! stream->openedOk())
    {
        error = status->getError();
        return nullptr;
    }
    return stream;
}

/** The format writer of one file for the type, or null (the stream is then still the caller's).
    32 bits of integer samples make an integer WAV file (the framework's writer alone makes every
    32-bit WAV floating point); WAV and AIFF headers are completed as the formats say. */
juce::AudioFormatWriter* qlWritingCreateFormatWriter (const juce::String& fileType, juce::OutputStream* stream, double rate,
                                                      int channels, int depth, const juce::StringPairArray& fields,
                                                      const juce::String& path, bool integerSamples,
                                                      std::shared_ptr<QLWriteStatus> status)
{
    if (fileType == "wav")
    {
        auto* writer = juce::WavAudioFormat().createWriterFor (stream, rate, (unsigned int) channels, depth, fields, 0);
        if (writer != nullptr && depth == 32 && integerSamples)
            return new QLPCMHeaderWriter (writer, juce::File (path), true, status);
        return writer;
    }
    if (fileType == "aif")
    {
        auto* writer = juce::AiffAudioFormat().createWriterFor (stream, rate, (unsigned int) channels, depth, {}, 0);
        return writer != nullptr ? new QLPCMHeaderWriter (writer, juce::File (path), false, status) : nullptr;
    }
    if (fileType == "flac")
        return juce::FlacAudioFormat().createWriterFor (stream, rate, (unsigned int) channels, juce::jmin (depth, 24), {}, 5);
    if (fileType == "ogg")
        return juce::OggVorbisAudioFormat().createWriterFor (stream, rate, (unsigned int) channels, 32, {}, 5);
    return nullptr;
}

const char* const qlSplitChannelOrder[] = { "L", "Lc", "C", "Rc", "R", "S", "Lss", "Rss", "Lsr", "Rsr", "Ls", "Lb", "Rs", "Rb", "LFE", "Lf" };

int qlSplitChannelPosition (const juce::String& name)
{
    for (int i = 0; i < (int) std::size (qlSplitChannelOrder); ++i)
        if (name.equalsIgnoreCase (qlSplitChannelOrder[i]))
            return i;
    return -1;
}
}

bool QLFileConversion::compareSplitChannelNames (const std::pair<juce::String, juce::String>& a,
                                                 const std::pair<juce::String, juce::String>& b)
{
    return qlSplitChannelPosition (a.second) < qlSplitChannelPosition (b.second);
}

//==============================================================================
void QLFileConversion::writeLoop (AudioWriter& writer)
{
    const int B = blockSize;
    juce::int64 tail = 0, latency = 0;
    float threshold = 0.0f;

    auto* rack = readChain->getRackSource();
    if (rack != nullptr && rack->hasActivePlugIn())
    {
        tail = (juce::int64) ((double) options.getProperty ("vstTail", 0.0) * (double) sampleRate);
        threshold = std::pow (10.0f, -4.8f);
        latency = rack->getTotalLatencySamples();
    }

    writer.prepareToWrite (B);

    const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    // Looked up once: the framework finds the calling thread under a process-wide spin lock,
    // which conversions running side by side took against one another at every block.
    auto* const runningThread = juce::Thread::getCurrentThread();
    const auto shouldStop = [this, runningThread]
    {
        return (runningThread != nullptr && runningThread->threadShouldExit()) || cancelled;
    };
    const auto rangeEnd = readChain->getEndOffset() > 0 ? readChain->getEndOffset() : readChain->getSourceLength();
    // A decoder that finds its sound ends before the length it gave (an MP3 whose header counts
    // a frame too many) moves its end frame back: the range ends there.
    const auto soundEnd = [this, rangeEnd]
    {
        const auto end = readChain->getSourceEndFrame();
        return end > 0 ? juce::jmin (rangeEnd, end) : rangeEnd;
    };

    // The file holds the sound whole and then the plug-in tail: the first `latency` frames the
    // plug-ins render are skipped, so as many are rendered after the source's end, and the tail
    // follows them (ending early at the first block that falls silent). The rate converter's
    // held-back frames are the chain's own business: it counts them as the sound's.
    juce::int64 skip = latency;
    juce::int64 latencyToMakeUp = latency;
    bool sourceEnded = false;

    for (;;)
    {
        if (shouldStop())
        {
            result = -1;
            break;
        }

        readChain->readBlock (B);
        const auto& block = readChain->getOutputBuffer();
        const int last = readChain->getLastBlockLength();
        // The decoders notice their end one block after the last of their material; without
        // resampling a short block that took the decoder to the end of the range is that last
        // one already, so nothing after it is padding. (A short block before the end, a
        // decoder that fell behind, is not.)
        const bool finished = readChain->isFinished()
                              || (last < B && readChain->getRateConverter()->getRatio() == 1.0f
                                  && readChain->getNumSources() > 0
                                  && readChain->getReadPosition() >= soundEnd());

        // The block's frames that go to the file before the skip: all of them while the sound
        // lasts, then its real frames and what is owed of latency and tail.
        int frames = B;
        int beyondEnd = 0;
        if (finished)
        {
            const int real = sourceEnded ? 0 : juce::jlimit (0, B, last);
            sourceEnded = true;
            beyondEnd = (int) juce::jlimit ((juce::int64) 0, (juce::int64) (B - real), latencyToMakeUp + juce::jmax ((juce::int64) 0, tail));
            frames = real + beyondEnd;
        }

        if (skip > 0 && frames <= skip)
        {
            skip -= frames;
        }
        else
        {
            const int first = (int) skip;
            skip = 0;
            // 32-bit integers read straight from the source go on as integers, which floats
            // would round.
            if (frames - first > 0)
            {
                const auto* integers = bitDepth == 32 ? readChain->getDirectIntegers() : nullptr;
                const int taken = integers != nullptr ? writer.writeIntegers (integers, block.getNumChannels(), frames - first, first)
                                                      : writer.write (block, frames - first, first);
                if (taken < frames - first)
                {
                    // A full disk or a failed file: what follows could never make the file whole.
                    writer.finishWriting();
                    readChain->releaseResources();
                    throw juce::String ("The transfer could not be written: ") + writer.close();
                }
            }
        }

        progress = readChain->getProgress();
        if (! onMessageThread)
            sendChangeMessage();
        if (progressCallback != nullptr)
            progressCallback (progress);

        if (finished && beyondEnd > 0)
        {
            // The latency is made up first; what comes after it is the tail.
            const auto madeUp = juce::jmin ((juce::int64) beyondEnd, latencyToMakeUp);
            latencyToMakeUp -= madeUp;
            const auto tailFrames = (juce::int64) beyondEnd - madeUp;
            if (tailFrames > 0)
            {
                tail -= tailFrames;
                if (threshold > 0.0f && tail > 0)
                {
                    float peak = 0.0f;
                    const int from = frames - (int) tailFrames;
                    for (int c = 0; c < block.getNumChannels(); ++c)
                        peak = juce::jmax (peak, block.getMagnitude (c, from, (int) tailFrames));
                    if (peak <= threshold)
                        tail = 0;
                }
            }
        }

        if (shouldStop())
        {
            result = -1;
            break;
        }

        if (finished && latencyToMakeUp <= 0 && tail <= 0)
            break;
    }

    writer.finishWriting();
    readChain->releaseResources();

    // A source that holds less sound than it claims gave silence for the rest of its range;
    // such a file is no copy of it.
    if (result != -1)
        if (const auto shortfall = readChain->describeShortSource(); shortfall.isNotEmpty())
            throw shortfall;
}

void QLFileConversion::closeWriter (std::unique_ptr<AudioWriter>& writer, const juce::String& destination)
{
    if (writer == nullptr)
        return;
    const auto error = writer->close();
    writer.reset();
    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Writing the transfer failed: " + destination + " - " + error);
        throw juce::String ("The transfer could not be written: ") + error;
    }
}

std::unique_ptr<AudioWriter> QLFileConversion::createInterleavedWriter (const juce::String& destination, int channels)
{
    const auto fileType = options.getProperty ("fileType").toString();
    jassert (fileType.isNotEmpty());

    if (fileType == "memory")
    {
        memoryBufferRate = (double) readChain->getSourceSampleRate();
        jassert (readChain->getSourceLength() >= readChain->getTransferLength());

        // Room for what the chain delivers at the output rate, a plug-in tail and the rounding of
        // the rate converter, in whole blocks.
        const double ratio = memoryBufferRate > 0.0 ? (double) sampleRate / memoryBufferRate : 1.0;
        auto frames = (juce::int64) std::ceil ((double) readChain->getTransferLength() * ratio / pitch);
        frames += (juce::int64) ((double) options.getProperty ("vstTail", 0.0) * (double) sampleRate) + 2 * blockSize;
        frames += frames % blockSize;

        auto writer = std::make_unique<MemoryAudioWriter>();
        writer->allocate (channels, (int) juce::jmin (frames, (juce::int64) std::numeric_limits<int>::max()));
        return writer;
    }

    if (fileType == "aaf")
    {
        // Written under its temporary name like every output: whatever is at the destination
        // stays until the finished file replaces it (an overwrite) or takes another name.
        juce::StringPairArray pairs;
        for (auto& key : avidFields)
            if (metadata->hasKey (key) && metadata->getString (key).isNotEmpty())
                pairs.set (key, metadata->getString (key));

        juce::String encoder = "Quillon";
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            encoder = application->getApplicationName() + " build " + application->getApplicationVersion();
        pairs.set ("Encoder", encoder);

        juce::String error;
        auto writer = QLConversionHooks::createAAFWriter (beginOutput (destination), juce::File (destination).getFileNameWithoutExtension(),
                                                          pairs, channels, (int) sampleRate, bitDepth, error);
        if (writer == nullptr)
            juce::Logger::writeToLog ("Exception thrown by AAF " + error);
        return writer;
    }

    if (fileType != "wav" && fileType != "aif" && fileType != "flac" && fileType != "ogg")
    {
        jassertfalse;
        return nullptr;
    }

    juce::String error;
    auto status = std::make_shared<QLWriteStatus>();
    auto stream = qlWritingOpenStream (beginOutput (destination), status, error);
    if (stream == nullptr)
    {
        juce::Logger::writeToLog ("Failed to create interleaved output stream:" + destination + " - " + error);
        throw juce::String ("Failed to create interleaved output stream:" + destination + " - " + error);
    }

    juce::StringPairArray fields;
    if (fileType == "wav" && (bool) options.getProperty ("embedMetadataOnXfers", false))
        fields = qlWritingBroadcastFields (*metadata, outputTimeReference);

    auto* formatWriter = qlWritingCreateFormatWriter (fileType, stream.get(), (double) sampleRate, channels, bitDepth, fields,
                                                      workingPathOf (destination), readChain->sourceHas32BitIntegers(), status);
    if (formatWriter == nullptr)
        return nullptr;
    stream.release();   // the format writer owns it now

    auto writer = std::make_unique<ThreadedPCMWriter> (writesOnRunningThread);
    writer->addWriter (formatWriter, workingPathOf (destination), status);
    return writer;
}

juce::int64 QLFileConversion::writeInterleavedFile (int mode)
{
    transferredFiles.clear();
    memoryBuffer.reset();
    const auto destination = destinationBase + channelSuffix + extension;
    const juce::File target (destination);

    // Mode 0 reserved the name without a file; whatever is there now is not this conversion's
    // and is replaced only once the new file is whole.
    if (mode != uniqueName && target.existsAsFile() && (mode == reuseIfIdentical || mode == keepExisting || mode == updateMetadata))
    {
        transferredFiles.add (destination);
        if (mode == updateMetadata)
        {
            if (extension.equalsIgnoreCase (".aaf") || extension.equalsIgnoreCase (".mxf"))
                throw juce::String ("Updating metadata not supported for this filetype");
            return embedTransferMetadata (true);
        }
        return QLAudioScanner (target).getTotalFrames();
    }

    const auto fileType = options.getProperty ("fileType").toString();
    const int channels = sumToMono ? 1 : outputChannels;
    auto writer = createInterleavedWriter (destination, channels);

    if (writer == nullptr)
    {
        // Nothing was written: nothing is listed, logged or announced.
        DBG ("Unable to create a writer.");
        juce::Logger::writeToLog ("Unable to create a writer. " + destination);
        return 0;
    }

    if (! monitorMatrix.isIdentity())
    {
        juce::StringArray layoutNames, trackNames;
        for (int i = 0; i < channels; ++i)
            layoutNames.add (channelNameForLayout (i, channels, {}).removeCharacters ("."));

        const auto tracks = metadata->getString ("ixmlTrackLayout");
        const auto names = tracks.isNotEmpty() ? juce::StringArray::fromTokens (tracks, ",", {})
                                               : juce::StringArray::fromTokens (metadata->getString ("ChannelLayout"), "/", {});
        for (int output = 0; output < channels; ++output)
        {
            int row = 0;
            for (int c = 0; c <= channelMask.getHighestBit(); ++c)
                if (channelMask[c] && row++ == output)
                {
                    const int leg = monitorMatrix.findLegForChannel (c);
                    const int source = leg >= 0 ? leg : c;
                    trackNames.add (juce::isPositiveAndBelow (source, names.size()) && names[source].isNotEmpty()
                                        ? names[source].trim() : "Track(" + juce::String (source + 1) + ")");
                    break;
                }
        }
        metadata->setString (layoutNames.joinIntoString ("/"), "ChannelLayout");
        metadata->setString (trackNames.joinIntoString (", "), "ixmlTrackLayout");
    }

    writeLoop (*writer);

    if (fileType == "memory")
    {
        auto* memory = static_cast<MemoryAudioWriter*> (writer.get());
        memoryBuffer = memory->getBuffer();
        closeWriter (writer, destination);

        if (memoryBuffer == nullptr)
            return 0;

        auto notice = boost::make_shared<QLCFDictionary>();
        notice->setString (metadata->getString ("Filename"), "destFilename");
        notice->setString (destination, "transferredFilePath");
        notice->setString (metadata->getString ("_XferUmid"), "umid");
        notice->setBool (true, "mainStem");
        notice->setDictionary (*metadata, "metadata");
        if (auto* metrics = QLMetrics::getInstance())
            metrics->logFileTransfer (metadata->getString ("Filename"), ":sampler:", metadata->getString ("_XferUmid"), true, metadata);
        announceFile (notice);
        return memoryBuffer->getNumSamples();
    }

    closeWriter (writer, destination);
    transferredFiles.add (destination);
    return embedTransferMetadata();
}

juce::int64 QLFileConversion::writeSplitFiles (int mode)
{
    transferredFiles.clear();
    bool anyExisted = false;

    for (int i = 0; i < filesToWrite; ++i)
    {
        channelSuffix = channelNameForLayout (i, filesToWrite, {});
        const auto path = destinationBase + channelSuffix + extension;
        transferredFiles.add (path);
        anyExisted = anyExisted || (mode != uniqueName && juce::File (path).existsAsFile());
    }

    if (anyExisted && (mode == reuseIfIdentical || mode == keepExisting || mode == updateMetadata) && ! transferredFiles.isEmpty())
    {
        if (mode == updateMetadata)
        {
            if (extension.equalsIgnoreCase (".aaf") || extension.equalsIgnoreCase (".mxf"))
                throw juce::String ("Updating metadata not supported for this filetype");
            return embedTransferMetadata (true);
        }
        return QLAudioScanner (juce::File (transferredFiles[0])).getTotalFrames();
    }

    const auto fileType = options.getProperty ("fileType").toString();
    if (fileType == "aaf")
    {
        DBG ("Unable(won't!) create a  split AAF writer.");
        juce::Logger::writeToLog ("Unable(won't!) create a  split AAF writer.");
        transferredFiles.clear();
        return -1;
    }
    if (fileType != "wav" && fileType != "aif" && fileType != "flac")
    {
        jassertfalse;
        DBG ("Unable to create a writer.");
        throw juce::String ("Unable to create a writer.");
    }

    juce::StringPairArray fields;
    if (fileType == "wav" && (bool) options.getProperty ("embedMetadataOnXfers", false))
        fields = qlWritingBroadcastFields (*metadata, outputTimeReference);

    {
        // Every file is closed, before the files are embedded. A file that cannot be made fails
        // the whole set: a split sound missing a channel is no copy of it.
        std::unique_ptr<AudioWriter> writer;
        auto* files = new ThreadedPCMWriter (writesOnRunningThread);
        writer.reset (files);
        juce::String failure;
        for (auto& path : transferredFiles)
        {
            juce::String error;
            auto status = std::make_shared<QLWriteStatus>();
            auto stream = qlWritingOpenStream (beginOutput (path), status, error);
            if (stream == nullptr)
            {
                juce::Logger::writeToLog ("Unable to create split audio stream:" + path);
                if (failure.isEmpty())
                    failure = "Unable to create split audio stream:" + path + " - " + error;
                continue;
            }
            if (auto* formatWriter = qlWritingCreateFormatWriter (fileType, stream.get(), (double) sampleRate, 1, bitDepth, fields,
                                                                  workingPathOf (path), readChain->sourceHas32BitIntegers(), status))
            {
                stream.release();
                files->addWriter (formatWriter, workingPathOf (path), status);
            }
        }
        if (failure.isNotEmpty())
            throw failure;

        if (files->hasWriters())
            writeLoop (*files);
        closeWriter (writer, destinationBase + extension);
    }

    if (! monitorMatrix.isIdentity())
    {
        const auto tracks = metadata->getString ("ixmlTrackLayout");
        const auto names = tracks.isNotEmpty() ? juce::StringArray::fromTokens (tracks, ",", {})
                                               : juce::StringArray::fromTokens (metadata->getString ("ChannelLayout"), "/", {});
        juce::StringArray trackNames;
        int output = 0;
        for (int c = 0; c <= channelMask.getHighestBit() && output < filesToWrite; ++c)
            if (channelMask[c])
            {
                const int leg = monitorMatrix.findLegForChannel (c);
                const int source = leg >= 0 ? leg : c;
                trackNames.add (juce::isPositiveAndBelow (source, names.size()) && names[source].isNotEmpty()
                                    ? names[source].trim() : "Track(" + juce::String (source + 1) + ")");
                ++output;
            }
        metadata->setString (trackNames.joinIntoString (", "), "ixmlTrackLayout");
        metadata->removeValue ("ChannelLayout");
    }

    return embedTransferMetadata();
}
