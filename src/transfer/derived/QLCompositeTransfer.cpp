/*
 * Lays several sounds end to end in one buffer and writes that buffer as a single new file, on a
 * thread of its own. start() fills the item list and launches run(), which settles one rate and
 * depth, loads each usable item at them, then calls writeBufferToDisk(), which has
 * collectRegionsAndMarkers() build the audio before the conversion engine is set up. The item list
 * and the loaded sounds are shared by these steps without a lock, so they belong to the thread
 * while it runs. The loads go through loadSoundIntoMemory, whose body installSoundMemoryLoader()
 * has to install first.
 */
#include "transfer/derived/QLCompositeTransfer.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/loading/QLSoundLoader.h"
#include "transfer/conversion/QLFileConversion.h"

#include <boost/make_shared.hpp>

namespace
{
// The combined length is a multiple of this many frames.
constexpr int compositeBlockRounding = 512;

/** The conversion options of a load into memory: the sound as it is, at the asked rate and depth. */
juce::ValueTree memoryLoadOptions (const juce::ValueTree& requested)
{
    // Starts from a new tree, so only the rate and depth come from the request and no other option
    // of the caller leaks into the load.
    juce::ValueTree options ("valuePrefs");
    options.setProperty ("fileType", "memory", nullptr);
    // The fallbacks of 48000 and 24 serve a property that is missing; one that is present with the
    // value 0 is passed on as 0.
    options.setProperty ("sampleRate", requested.getProperty ("sampleRate", 48000.0), nullptr);
    options.setProperty ("bitDepth", requested.getProperty ("bitDepth", 24), nullptr);
    options.setProperty ("interleaved", true, nullptr);
    options.setProperty ("useSourceRateDepth", false, nullptr);
    options.setProperty ("referenceOriginal", false, nullptr);
    options.setProperty ("embedMetadataOnXfers", false, nullptr);
    options.setProperty ("sumToMono", false, nullptr);
    options.setProperty ("decodeMS", false, nullptr);
    options.setProperty ("spotAsRegion", false, nullptr);
    options.setProperty ("handleSize", 0.0, nullptr);
    options.setProperty ("xferOption", 0, nullptr);
    options.setProperty ("filenameScheme", "<Filename:1>", nullptr);
    options.setProperty ("filenameLimit", 255, nullptr);
    return options;
}

// Has one conversion leave its result in memory and returns that buffer. An error text, a run
// without frames and a thrown juce::String all end the same way: a log line and a null buffer,
// which run() takes as a reason to skip the sound.
QLSoundBuffer convertSoundIntoMemory (const juce::String& source, boost::shared_ptr<QLCFDictionary> metadata,
                                      boost::shared_ptr<QLCFDictionary>& extra, const juce::ValueTree& requested,
                                      std::function<void (float)> progressFunction)
{
    try
    {
        QLFileConversion conversion (false, memoryLoadOptions (requested));
        conversion.progressCallback = std::move (progressFunction);
        const auto error = conversion.setupSound (source, metadata != nullptr ? metadata : boost::make_shared<QLCFDictionary>(),
                                                  juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName(), 0);
        if (error.isNotEmpty())
        {
            juce::Logger::writeToLog ("loadSoundIntoMemory: " + error);
            return {};
        }
        if (conversion.runOnCallingThread() <= 0 || conversion.getMemoryResult() == nullptr)
        {
            juce::Logger::writeToLog ("loadSoundIntoMemory: nothing converted from " + source);
            return {};
        }
        // Assigned on success alone; after a failure the caller's pointer still holds what it held
        // before.
        extra = conversion.getMetadata();
        return conversion.getMemoryResult();
    }
    catch (const juce::String& text)
    {
        juce::Logger::writeToLog ("loadSoundIntoMemory: " + text);
        return {};
    }
}
}

void installSoundMemoryLoader()
{
    setSoundMemoryLoader (convertSoundIntoMemory);
}

//==============================================================================
QLCompositeTransfer::QLCompositeTransfer (double* progressValue, const juce::ValueTree& compositeOptions)
    : juce::Thread ("compositeXfer"), progress (progressValue),
      options (compositeOptions.isValid() ? compositeOptions.createCopy() : juce::ValueTree ("composite"))
{
    // These go into the copy made above. A ValueTree is a handle to shared data, so setting them
    // on the tree passed in would change the dialog's own options.
    options.setProperty ("interleaved", true, nullptr);
    options.setProperty ("useSourceRateDepth", true, nullptr);
    options.setProperty ("embedMetadataOnXfers", true, nullptr);
    // The combined sounds are plain channels: decoding them as mid/side would mix a stereo
    // sound's channels and empty the right channel of a mono one.
    options.setProperty ("decodeMS", false, nullptr);
}

QLCompositeTransfer::~QLCompositeTransfer()
{
    // Must happen here and not be left to the base class: the members run() works on are destroyed
    // before juce::Thread's destructor is reached. The -1 waits without a time limit.
    stopThread (-1);
}

void QLCompositeTransfer::start (const juce::Array<playerAttributes>& newItems)
{
    jassert (! isThreadRunning());
    // The assertion speaks in debug builds only; this return keeps a release build from replacing
    // the lists under a running thread.
    if (isThreadRunning())
        return;
    loaded.clear();
    items = newItems;
    if (! items.isEmpty())
        startThread (juce::Thread::Priority::highest);   // the old scale's 10
}

boost::shared_ptr<QLCFDictionary> QLCompositeTransfer::getFirstMetadata() const
{
    // Hands out the loaded record itself, not a copy, so what writeBufferToDisk() and
    // collectRegionsAndMarkers() set through it is seen by later callers too.
    return loaded.empty() || loaded.front().item == nullptr ? nullptr : loaded.front().item->metadata;
}

void QLCompositeTransfer::chooseRateAndDepth()
{
    // Needs at least one item, which start() ensures by not launching the thread for an empty
    // list. The choice is made before loading, so an item that is skipped later still has its say.
    const auto& first = items.getReference (0);
    double rate = first.metadata != nullptr ? first.metadata->getFloat ("SampleRate", 0.0f) : 0.0;
    int depth = first.metadata != nullptr ? first.metadata->getInt ("BitDepth", 0) : 0;
    const auto policy = options.getProperty ("active", "m").toString();

    // With 48000/24 and 96000/16, "l" gives 48000/16 and "u" gives 96000/24. With another policy
    // the first item's values stay, and a differing item trips the assertion in debug builds.
    // Items without metadata have no vote.
    for (int i = 1; i < items.size(); ++i)
    {
        const auto& metadata = items.getReference (i).metadata;
        if (metadata == nullptr)
            continue;
        const double itemRate = metadata->getFloat ("SampleRate", 0.0f);
        const int itemDepth = metadata->getInt ("BitDepth", 0);
        // Rate and depth are decided apart: "l" may take one file's rate and another's depth.
        if (itemRate != rate)
        {
            if (policy == "l")      rate = juce::jmin (rate, itemRate);
            else if (policy == "u") rate = juce::jmax (rate, itemRate);
            else                    jassertfalse;
        }
        if (itemDepth != depth)
        {
            if (policy == "l")      depth = juce::jmin (depth, itemDepth);
            else if (policy == "u") depth = juce::jmax (depth, itemDepth);
            else                    jassertfalse;
        }
    }
    overrides.setProperty ("sampleRate", rate, nullptr);
    overrides.setProperty ("bitDepth", depth, nullptr);
}

void QLCompositeTransfer::run()
{
    chooseRateAndDepth();
    if (progress != nullptr)
        *progress = 0.0;

    for (const auto& item : items)
    {
        if (item.sourceFile == juce::File() && item.sourcePath.isEmpty() && item.url.isEmpty())
        {
            juce::Logger::writeToLog ("No Audio to load");
            jassertfalse;
            continue;
        }
        if (threadShouldExit())
            return;

        auto copy = std::make_shared<playerAttributes> (item);
        // A loaded item has a dictionary of its own, empty if need be. The writing step changes
        // the first one without touching the caller's, and collectRegionsAndMarkers() can read it
        // without a null check.
        copy->metadata = item.metadata != nullptr ? boost::make_shared<QLCFDictionary> (*item.metadata)
                                                  : boost::make_shared<QLCFDictionary>();
        if (copy->sourcePath.isEmpty() && copy->sourceFile.existsAsFile())
            copy->sourcePath = copy->sourceFile.getFullPathName();

        auto source = copy->sourcePath;
        // The url steps in when the path is neither a web address nor an existing file, for
        // example a path whose file has been moved. isAbsolutePath is asked first because
        // juce::File asserts on relative paths. Without a url the path goes to the loader as it
        // is.
        if (copy->url.isNotEmpty() && ! source.startsWith ("http")
            && ! (juce::File::isAbsolutePath (source) && juce::File (source).existsAsFile()))
            source = copy->url;

        // The loader's conversion completes the record it is given; the item keeps its own.
        boost::shared_ptr<QLCFDictionary> extra;
        auto buffer = loadSoundIntoMemory (source, boost::make_shared<QLCFDictionary> (*copy->metadata), extra, overrides);
        if (buffer == nullptr || buffer->getNumSamples() == 0)
        {
            // A sound the loader could not convert has no place in the combined file.
            juce::Logger::writeToLog ("No Audio to load");
            continue;
        }
        // Keeps the order of the items. If the first item was skipped, the next one that loads
        // supplies the new file's metadata.
        loaded.push_back ({ std::move (buffer), std::move (copy) });
        if (progress != nullptr)
            *progress = (double) loaded.size() / (double) items.size();
    }
    // Catches a stop request that came during the last load, after the loop's own check.
    if (threadShouldExit())
        return;

    const double spacing = (double) options.getProperty ("spacing", 0.2);
    const auto written = writeBufferToDisk (juce::File (options.getProperty ("xferPath").toString()), spacing);

    if (completionCallback && ! threadShouldExit())
    {
        // An empty juce::File is the sign for "nothing written".
        const juce::File result = written.isEmpty() || ! juce::File::isAbsolutePath (written[0]) ? juce::File() : juce::File (written[0]);
        // The message holds its own copies of the callback and the file, so it does not need this
        // object when it is delivered.
        juce::MessageManager::callAsync ([callback = completionCallback, result] { callback (result); });
    }
}

juce::StringArray QLCompositeTransfer::writeBufferToDisk (const juce::File& destination, double spacingSeconds)
{
    juce::Logger::writeToLog ("Writing Buffer to Disk");
    auto metadata = getFirstMetadata();
    jassert (metadata != nullptr);
    if (metadata == nullptr)
        return {};

    // The record still describes the first sound as it was; it has to carry the rate and depth the
    // buffer was really loaded at.
    const double rate = (double) overrides.getProperty ("sampleRate", 0.0);
    const int depth = (int) overrides.getProperty ("bitDepth", 0);
    metadata->setFloat ((float) rate, "SampleRate");
    metadata->setInt (depth, "BitDepth");
    metadata->setInt ((int) options.getProperty ("maxchannels", 1), "Channels");
    jassert (rate > 0.0);

    // Comes before setupSound() so that the regions and markers are already in the metadata when
    // the conversion receives it. At 48000 Hz, 0.2 seconds make 9600 frames.
    auto combined = collectRegionsAndMarkers ((int) (rate * spacingSeconds));
    if (combined == nullptr)
        return {};

    const auto folder = destination.isDirectory() ? destination : destination.getParentDirectory();
    try
    {
        QLFileConversion conversion (true, options.createCopy());
        const auto error = conversion.setupSound ("samplebuffer", metadata, folder.getFullPathName(), 0);
        jassert (error.isEmpty());
        if (error.isNotEmpty())
        {
            juce::Logger::writeToLog ("Compositing: " + error);
            return {};
        }
        // setupSound() was given a name in place of a path; the audio itself is handed over here,
        // before the run.
        conversion.setSourceBuffer (combined, rate);
        if (conversion.runAndWait (nullptr) > 0)
            return conversion.getTransferredFiles();
    }
    catch (const juce::String& text)
    {
        juce::Logger::writeToLog ("Compositing: " + text);
    }
    return {};
}

std::shared_ptr<juce::AudioBuffer<float>> QLCompositeTransfer::collectRegionsAndMarkers (int spacingFrames)
{
    if (loaded.empty())
        return nullptr;

    juce::int64 total = 0;
    // A gap is counted before each sound but the first. Two sounds of 48000 frames with gaps of
    // 9600 need 105600, which the rounding below raises to 105984; a need of exactly 1024 becomes
    // 1536.
    for (const auto& sound : loaded)
        total += (total > 0 ? spacingFrames : 0) + sound.buffer->getNumSamples();
    // Whole blocks, and always at least one frame more than the sounds need.
    total += compositeBlockRounding - total % compositeBlockRounding;

    const int channels = juce::jmax (1, (int) options.getProperty ("maxchannels", 1));
    auto combined = std::make_shared<juce::AudioBuffer<float>> (channels, (int) total);
    combined->clear();

    juce::ValueTree regions ("regions"), marks ("markerlist");
    juce::int64 position = 0;
    for (const auto& sound : loaded)
    {
        const auto& buffer = *sound.buffer;
        const int length = buffer.getNumSamples();
        // The sound's own channels: a loader may hand a mono sound back in a wider buffer.
        const int ownChannels = sound.item->metadata->getInt ("Channels", 0);
        const int soundChannels = ownChannels > 0 ? juce::jmin (ownChannels, buffer.getNumChannels()) : buffer.getNumChannels();
        jassert (soundChannels <= channels);
        // A mono sound fills each channel with its channel 0; a stereo one in four channels lands
        // as 0, 1, 0, 1.
        for (int c = 0; c < channels && soundChannels > 0; ++c)
            combined->copyFrom (c, (int) position, buffer, soundChannels < channels ? c % soundChannels : c, 0, length);

        // Positions are fractions of the padded length, so the last region ends just below 1. In
        // the example of 105984 frames the second sound runs from 57600 to 105600, about 0.543 to
        // 0.996.
        regions.appendChild (juce::ValueTree ("region", { { "in", (double) position / (double) total },
                                                          { "out", (double) (position + length) / (double) total } }), nullptr);
        // "kick.01.wav" gives the marker "kick"; a name without a dot is used whole.
        const auto name = sound.item->metadata->getString ("Filename");
        marks.appendChild (juce::ValueTree ("mark", { { "id", name.upToFirstOccurrenceOf (".", false, false) },
                                                      { "inpoint", (double) position / (double) total } }), nullptr);
        // The gap is silent already: the buffer was cleared when it was made.
        position += length + spacingFrames;
    }

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    auto metadata = getFirstMetadata();
    // Both trees are built in any case; each is stored only when its option is on, and a missing
    // option counts as off.
    if ((bool) options.getProperty ("ferriteregions", false))
        metadata->setString (regions.toXmlString (format), "_Regions");
    if ((bool) options.getProperty ("markers", false))
        metadata->setString (marks.toXmlString (format), "_MarkerList");
    return combined;
}
