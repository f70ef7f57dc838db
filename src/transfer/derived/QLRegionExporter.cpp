#include "transfer/derived/QLRegionExporter.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/threads/QLProcessorCount.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/hosting/QLPlugInSupport.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "transfer/conversion/QLFileConversion.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <mutex>

#if JUCE_LINUX
 #include <sched.h>
#endif

namespace
{
    constexpr int regionExportPollMs = 33;
    constexpr int regionExportBlinkMs = 100;

    /** The processors the program may run on: its affinity, which a container or a launcher
        may narrow below the machine's count. */
    int regionExportProcessors()
    {
       #if JUCE_LINUX
        cpu_set_t allowed;
        CPU_ZERO (&allowed);
        if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
            return juce::jmax (1, CPU_COUNT (&allowed));
       #endif
        return juce::jmax (1, qlUsableProcessorCount());
    }

    /** The (in, out) fractions of each region, from the first of the sources that has any. */
    std::vector<std::pair<float, float>> regionExportRanges (const playerAttributes& sound, const QLCFDictionary& metadata)
    {
        std::vector<std::pair<float, float>> ranges;
        const auto collect = [&ranges] (const juce::ValueTree& tree, const char* in, const char* out)
        {
            for (const auto& region : tree)
                ranges.emplace_back ((float) region.getProperty (in, 0.0), (float) region.getProperty (out, 1.0));
        };

        auto temp = QLApplication::getInstance()->temp.getOrCreateChildWithName ("regions", nullptr);
        if (temp.getNumChildren() > 0)
        {
            juce::Logger::writeToLog ("Exporting TempPrefs Ferrite Regions as Slices");
            collect (temp, "in", "out");
        }
        else if (sound.regions.isValid() && sound.regions.getNumChildren() > 0)
        {
            juce::Logger::writeToLog ("Exporting Ferrite Regions as Slices");
            collect (sound.regions, "in", "out");
        }
        else if (sound.ident.isValid() && sound.ident.getNumChildren() > 0)
        {
            juce::Logger::writeToLog ("Exporting Identified Regions as Slices");
            collect (sound.ident, "inpoint", "outpoint");
        }
        else if (metadata.hasKey ("InPoint") && metadata.hasKey ("OutPoint"))
        {
            ranges.emplace_back (metadata.getFloat ("InPoint", 0.0f), metadata.getFloat ("OutPoint", 1.0f));
        }
        else
        {
            ranges.emplace_back (0.0f, 1.0f);
        }
        return ranges;
    }
}

/** One region's conversion and how its run ended (the frames written; 0 for a failed run, -1 for
    a cancelled one or one that never ran). */
struct QLRegionExporter::Slice
{
    std::unique_ptr<QLFileConversion> conversion;
    std::atomic<juce::int64> result { -1 };
};

QLRegionExporter::QLRegionExporter (juce::Component* exportOwner)
    : owner (exportOwner)
{
    if (exportOwner != nullptr)
        savedColour = exportOwner->findColour (juce::TextButton::textColourOnId);
}

QLRegionExporter::~QLRegionExporter()
{
    stopTimer();
    if (owner != nullptr && blinking)
    {
        owner->setColour (juce::TextButton::textColourOnId, savedColour);
        owner->repaint();
    }

    const juce::ScopedLock sl (slicesLock);
    for (auto& slice : slices)
        slice->conversion->cancelled = true;
    pool.removeAllJobs (true, -1);
    slices.clear();
}

QLRegionExporter::Factory& QLRegionExporter::factory()
{
    static Factory installed;
    return installed;
}

std::unique_ptr<QLRegionExporter> QLRegionExporter::create (juce::Component* exportOwner)
{
    if (factory())
        if (auto made = factory() (exportOwner))
            return made;
    return std::make_unique<QLRegionExporter> (exportOwner);
}

bool QLRegionExporter::isIdle() const
{
    const juce::ScopedLock sl (slicesLock);
    return slices.empty();
}

bool QLRegionExporter::isBusy() const
{
    return pool.getNumJobs() > 0;
}

juce::StringArray QLRegionExporter::getExportedFiles() const
{
    const juce::ScopedLock sl (lock);
    return exportedFiles;
}

void QLRegionExporter::addWrittenFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    exportedFiles.add (path);
}

void QLRegionExporter::clearExportedFiles()
{
    const juce::ScopedLock sl (lock);
    exportedFiles.clear();
    exportedFiles.minimiseStorageOverheads();
}

void QLRegionExporter::exportRegions (const playerAttributes& newSound)
{
    clearExportedFiles();
    const juce::ScopedLock sl (lock);
    if (! isIdle())
        return;

    sound = newSound;
    auto app = QLApplication::getInstance();
    transferPath = app->valuePrefs.getProperty ("xferPath").toString();
    if (! juce::File::isAbsolutePath (transferPath) || ! juce::File (transferPath).isDirectory())
    {
        // The user picks a new transfer folder and presses again: nothing is exported this time.
        QLChooserRequest request;
        request.title = "Invalid Transfer Path.  Please choose your new transfer path and then try again.";
        request.mode = QLChooserRequest::Mode::openFolders;
        const auto chosen = QLChooserPresenter::chooseOne (request);
        if (chosen != juce::File())
        {
            transferPath = chosen.getFullPathName();
            app->valuePrefs.setProperty ("xferPath", transferPath, nullptr);
        }
        return;
    }

    auto options = app->valuePrefs.createCopy();
    options.setProperty ("spotAsRegion", false, nullptr);
    options.setProperty ("handleSize", 0.0, nullptr);
    options.setProperty ("referenceOriginal", false, nullptr);
    options.setProperty ("extractMarkers", true, nullptr);

    if (sound.sourceFile == juce::File() && sound.sourcePath.isNotEmpty() && ! sound.sourcePath.startsWith ("http")
        && juce::File::isAbsolutePath (sound.sourcePath))
        sound.sourceFile = juce::File (sound.sourcePath);

    if (sound.url.isEmpty() && ! sound.sourceFile.existsAsFile())
    {
        QLAlertPresenter::showMessage ("File not found error", "The file you have tried to transfer does not exist.");
        return;
    }
    if (sound.metadata == nullptr)
    {
        QLAlertPresenter::showMessage ("Program Error", "No metadata passed in.");
        return;
    }

    const boost::shared_ptr<QLCFDictionary> metadata (sound.metadata->clone().release());
    const auto source = sound.url.isNotEmpty() ? sound.url : sound.sourceFile.getFullPathName();

    // Every slice sounds as the rack plays at the press; an empty chain is not kept. The chain is
    // taken once, so a rack changed while copies are made (which runs the message loop) cannot
    // give the slices of one export different sounds.
    std::shared_ptr<QLPlugInSupport> rackChain;
    if (auto rack = QLVSTHQController::getInstanceIfCreated())
        rackChain = rack->makePlugInSupport (false);

    // Without background copies ("bgdsp" off) each slice renders through the rack's own plug-in
    // instances: a slice prepares them as it opens its source and releases them as it ends, and
    // one instance cannot process two streams at once. Such slices therefore run one at a time;
    // with copies of their own they run side by side.
    std::shared_ptr<std::mutex> sharedChainTurn;
    if (rackChain != nullptr && ! (bool) options.getProperty ("bgdsp", true))
        sharedChainTurn = std::make_shared<std::mutex>();

    // Slices that run side by side on every processor there is write their files on their own
    // threads: a writer thread per slice would only take turns with the slices.
    const auto ranges = regionExportRanges (sound, *metadata);
    const bool slicesFillTheProcessors = juce::jmin ((int) ranges.size(), pool.getNumThreads()) >= regionExportProcessors();

    std::vector<std::shared_ptr<Slice>> prepared;
    for (const auto& range : ranges)
    {
        metadata->setFloat (range.first, "InPoint");
        metadata->setFloat (range.second, "OutPoint");

        auto slice = std::make_shared<Slice>();
        slice->conversion = std::make_unique<QLFileConversion> (true, options);
        slice->conversion->writesOnRunningThread = slicesFillTheProcessors;
        if (rackChain != nullptr)
            slice->conversion->setPlugIns (rackChain);
        // Each conversion keeps its own copy of the metadata with its own in and out points.
        const boost::shared_ptr<QLCFDictionary> own (metadata->clone().release());
        const auto setUp = slice->conversion->setupSound (source, own, transferPath, 0);
        if (setUp.isNotEmpty())
        {
            QLAlertPresenter::showMessage ("ERROR", setUp);
            return;   // the prepared conversions go with `prepared`: nothing of this export runs
        }
        prepared.push_back (std::move (slice));
    }

    {
        const juce::ScopedLock held (slicesLock);
        slices = prepared;
    }
    slicesToRun = (int) prepared.size();
    for (auto& slice : prepared)
    {
        // The pool's jobs end before the exporter goes (its destructor and cancel wait for them).
        pool.addJob ([this, slice, sharedChainTurn]
        {
            {
                std::unique_lock<std::mutex> turn;
                if (sharedChainTurn != nullptr)
                    turn = std::unique_lock<std::mutex> (*sharedChainTurn);
                if (! slice->conversion->cancelled)
                    slice->result = slice->conversion->runOnCallingThread();
            }
            // The last slice tells the message thread at once: the timer would notice the end up
            // to a period later, a large share of a short export.
            if (--slicesToRun == 0)
                triggerAsyncUpdate();
        });
    }
    startTimer (regionExportPollMs);
}

void QLRegionExporter::handleAsyncUpdate()
{
    if (blinking)
        return;
    const juce::ScopedLock sl (lock);
    // Every slice has run even when the pool has not yet let go of the last job.
    if (slicesToRun.load() > 0 || isIdle())
        return;
    stopTimer();
    collectFinishedSlices();
}

void QLRegionExporter::timerCallback()
{
    if (blinking)
    {
        if (owner == nullptr)
            return;
        blinkOn = ! blinkOn;
        owner->setColour (juce::TextButton::textColourOnId,
                          blinkOn ? savedColour.overlaidWith (juce::Colours::red.withAlpha (0.6f)) : savedColour);
        owner->repaint();
        return;
    }

    const juce::ScopedLock sl (lock);
    if (isBusy() || isIdle())
        return;
    stopTimer();
    collectFinishedSlices();
}

void QLRegionExporter::collectFinishedSlices()
{
    exportedFiles.clear();
    bool failed = false;
    {
        const juce::ScopedLock held (slicesLock);
        for (auto& slice : slices)
        {
            exportedFiles.addArray (slice->conversion->getTransferredFiles());
            failed = failed || slice->result.load() <= 0;
        }
        slices.clear();
    }

    if (failed)
    {
        // Half an export is no use in the DAW: every slice goes.
        deleteWrittenFiles();
        return;
    }

    blinking = true;
    blinkOn = false;
    startTimer (regionExportBlinkMs);
}

void QLRegionExporter::deleteWrittenFiles()
{
    for (const auto& path : exportedFiles)
        juce::File (path).deleteFile();
    exportedFiles.clear();
}

void QLRegionExporter::cancelExport()
{
    const juce::ScopedLock sl (lock);
    stopTimer();
    {
        const juce::ScopedLock held (slicesLock);
        if (! slices.empty())
        {
            for (auto& slice : slices)
                slice->conversion->cancelled = true;
            pool.removeAllJobs (true, -1);
            exportedFiles.clear();
            for (int i = (int) slices.size(); --i >= 0;)
                exportedFiles.addArray (slices[(size_t) i]->conversion->getTransferredFiles());
            deleteWrittenFiles();
            slices.clear();
        }
    }
    if (blinking && owner != nullptr)
        owner->setColour (juce::TextButton::textColourOnId, savedColour);
    blinking = false;
    exportedFiles.clear();
}

void QLRegionExporter::activateDAW()
{
    auto choice = QLApplication::getInstance()->valuePrefs.getPropertyAsValue ("daw", nullptr);
    selectRunningDAW (choice);
    if (choice.getValue().isVoid() || choice.toString().isEmpty())
        return;

    const auto name = choice.toString();
    juce::MessageManager::callAsync ([name]
    {
        if (auto spotter = QLDAWSpot::createSpotter (name))
            spotter->activate();
    });
}
