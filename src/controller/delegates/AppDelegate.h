#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <vector>

class QLCFArray;

/**
    How the main window, its content and the results list report to the application
    controller: searches typed or picked, selection and playback requests, sort changes, files
    dropped and metadata edits. The application controller is the one implementation; the
    results list model and the main content hold it as a plain pointer (the controller outlives
    both). The order of the operations is part of the interface.
*/
class AppDelegate
{
public:
    virtual void searchForTerms (const juce::String& text) = 0;
    virtual void selectionChanged (int row) = 0;
    virtual void loadRowAndPlay (int row) = 0;
    virtual void playRowFrom (int row, double position) = 0;
    virtual void startPlaybackVisualisation() = 0;
    virtual void playWholeFile() = 0;
    virtual void reservedOperation1() = 0;
    virtual void reservedOperation2() = 0;
    virtual void addFacetFilter (const juce::String& facet, const juce::var& value, bool direct) = 0;
    virtual void setFacetFilter (const juce::String& facet, const juce::var& value) = 0;
    virtual void advancedSearch (const juce::String& field, const juce::String& text) = 0;
    virtual void sortOrderChanged (const juce::String& orderField, int direction) = 0;
    virtual void creationDateQuery (const juce::String& text) = 0;
    virtual void entryDateQuery (int time) = 0;
    virtual void filesDropped (const juce::StringArray& paths) = 0;
    virtual bool playlistPillActive() = 0;
    virtual void metadataChanged (int recordId, const juce::var& oldValue, const juce::var& newValue) = 0;
    /** The overview channel blocks of a remote sound. */
    virtual std::vector<boost::shared_ptr<juce::MemoryBlock>> fetchRemoteOverview (const juce::String& path) = 0;
    /** The overview blocks of a path kept on the shared server; none without one. Any thread may ask. */
    virtual juce::Array<boost::shared_ptr<juce::MemoryBlock>> getServerWaveformData (const juce::String& path) = 0;

protected:
    ~AppDelegate() = default;
};
