#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"

#include <functional>
#include <memory>

/**
    Exports the regions of a sound as slices for a drag into a DAW, in the background; the
    additional overview's export button makes one at each press, polls it while the mouse drags
    and drags its files once it has finished.

    It keeps the list of files its last export wrote (the outputs of its finished slice
    conversions, in conversion order) under its main lock, which its timer, its export, its
    cancel and the list's accessors take, so that nobody sees a half-written or half-cleared
    list. Until the region export itself is built this face finishes at once with no files, so a
    drag from the button starts nothing.
*/
class QLRegionExporter
{
public:
    /** `owner`: the component the export belongs to (the button); may be null. */
    explicit QLRegionExporter (juce::Component* owner = nullptr);
    virtual ~QLRegionExporter();

    /** Makes the exporter for a press: the installed factory's, else this face. */
    using Factory = std::function<std::unique_ptr<QLRegionExporter> (juce::Component* owner)>;
    static Factory& factory();
    static std::unique_ptr<QLRegionExporter> create (juce::Component* owner);

    virtual void startExport (const playerAttributes& sound);
    virtual bool isFinished() const  { return finished; }
    /** The files of the finished export (the written files). */
    virtual juce::StringArray getExportedFiles() const  { return getWrittenFiles(); }
    /** Runs just before the files are dragged (brings the DAW forward). */
    virtual void prepareDrag() {}
    virtual void cancel();

    /** A copy of the written files, taken under the main lock. */
    juce::StringArray getWrittenFiles() const;

    /** Empties the list and releases its storage, under the main lock. An export calls it first,
        a cancel last (after deleting the files). */
    void clearWrittenFiles();

    /** The main lock. */
    juce::CriticalSection& getLock() const noexcept  { return lock; }

protected:
    /** Adds a finished slice's output, under the main lock. */
    void addWrittenFile (const juce::String& path);

    juce::Component* owner = nullptr;
    bool finished = false;

private:
    mutable juce::CriticalSection lock;
    juce::StringArray exportedFiles;

    JUCE_DECLARE_NON_COPYABLE (QLRegionExporter)
};
