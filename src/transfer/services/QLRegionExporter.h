#pragma once

#include "QLJuce.h"
#include "controller/services/playerAttributes.h"

#include <functional>
#include <memory>

/**
    Exports the regions of a sound as slices for a drag into a DAW, in the background; the
    additional overview's export button makes one at each press, polls it while the mouse drags
    and drags its files once it has finished. This is its face: until the region export is built
    it finishes at once with no files, so a drag from the button starts nothing.
*/
class QLRegionExporter
{
public:
    /** `owner`: the component the export belongs to (the button). */
    explicit QLRegionExporter (juce::Component* owner);
    virtual ~QLRegionExporter();

    /** Makes the exporter for a press: the installed factory's, else this face. */
    using Factory = std::function<std::unique_ptr<QLRegionExporter> (juce::Component* owner)>;
    static Factory& factory();
    static std::unique_ptr<QLRegionExporter> create (juce::Component* owner);

    virtual void startExport (const playerAttributes& sound);
    virtual bool isFinished() const  { return finished; }
    virtual juce::StringArray getExportedFiles() const  { return files; }
    /** Runs just before the files are dragged (brings the DAW forward). */
    virtual void prepareDrag() {}
    virtual void cancel()  { finished = true; files.clear(); }

protected:
    juce::Component* owner = nullptr;
    bool finished = false;
    juce::StringArray files;

    JUCE_DECLARE_NON_COPYABLE (QLRegionExporter)
};
