#pragma once

#include "QLJuce.h"
#include "controller/loadedsound/playerAttributes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    Exports the regions of a sound as slices into the transfer folder ("xferPath"), in the
    background, for a drag into a DAW. The additional overview's export button makes one at each
    press, polls it while the mouse drags and drags its files once it has finished; a release
    before then cancels the export and deletes what was written.

    Each slice is one QLFileConversion of the source from the region's in to its out fraction,
    named by the transfer naming and run through the rack's current plug-in chain (when the rack
    exists) on the exporter's pool of 4 threads; slices that share the rack's own plug-in
    instances ("bgdsp" off) take turns. When the slices running at once are as many as the
    processors the program may use, each slice writes its file on its own pool thread rather than
    a writer thread of its own. The regions are the temporary preferences' "regions"
    when there are any, else the sound's regions, else its identified regions, else the
    metadata's InPoint/OutPoint or the whole sound. A 33 ms timer notices the end of the jobs, and
    so does the message thread at once when the last slice ends:
    it keeps the written files (all of them are deleted when any slice failed or was cancelled)
    and makes the owner blink every 100 ms between its recorded text-button on colour overlaid
    with red at 0.6 and that colour, until the exporter goes, which gives the colour back.

    The list of written files is read and changed under the exporter's lock. Message thread,
    apart from the slice jobs.
*/
class QLRegionExporter : private juce::Timer,
                         private juce::AsyncUpdater
{
public:
    /** `owner`: the component the export belongs to (the button); may be null. */
    explicit QLRegionExporter (juce::Component* owner = nullptr);
    ~QLRegionExporter() override;

    /** Makes the exporter for a press: the installed factory's, else a real one. */
    using Factory = std::function<std::unique_ptr<QLRegionExporter> (juce::Component* owner)>;
    static Factory& factory();
    static std::unique_ptr<QLRegionExporter> create (juce::Component* owner);

    /** Starts converting the sound's regions; returns at once. Ignored while an export runs. */
    virtual void exportRegions (const playerAttributes& sound);
    /** True when no conversion is pending, also before any export was started. */
    virtual bool isIdle() const;
    /** True while the pool still has slice jobs. */
    bool isBusy() const;
    /** A copy of the written files of the finished export, taken under the lock. */
    virtual juce::StringArray getExportedFiles() const;
    /** Empties the list and releases its storage, under the lock. An export calls it first. */
    void clearExportedFiles();
    /** Stops a running export (its jobs are interrupted) and deletes what it wrote. */
    virtual void cancelExport();

    /** Brings the DAW of the preference "daw" (or the first running one, when that one is not
        running) to the front, asynchronously; nothing when no DAW is chosen. */
    static void activateDAW();

    /** True while the owner blinks for a finished export. */
    bool isBlinking() const noexcept  { return blinking; }
    /** The lock that the list, the export, the cancel and the timer take. */
    juce::CriticalSection& getLock() const noexcept  { return lock; }

protected:
    /** Adds a written file to the list, under the lock (exporters made for tests fill it). */
    void addWrittenFile (const juce::String& path);

private:
    struct Slice;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void collectFinishedSlices();
    void deleteWrittenFiles();

    mutable juce::CriticalSection lock;
    juce::StringArray exportedFiles;
    juce::String transferPath;
    playerAttributes sound;
    juce::CriticalSection slicesLock;
    std::vector<std::shared_ptr<Slice>> slices;
    std::atomic<int> slicesToRun { 0 };
    juce::ThreadPool pool { 4 };
    juce::Component::SafePointer<juce::Component> owner;
    juce::Colour savedColour;
    bool blinking = false, blinkOn = false;

    JUCE_DECLARE_NON_COPYABLE (QLRegionExporter)
};
