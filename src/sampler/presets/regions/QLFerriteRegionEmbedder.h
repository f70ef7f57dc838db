#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

class QLCFDictionary;

/**
    Keeps the regions of the loaded sound written into its file: pointed at a file and its
    regions tree (setTarget), it writes the whole tree as XML under "_Regions" into the file's
    metadata one second after the last change. Children added or removed while the tree's
    "recall" property is set are a refill from stored data, not an edit, and are not written.
    Pointing it at another file first writes what is pending for the previous one; clearTarget
    drops a pending change; destruction writes it.

    A member of the application controller; message thread only. Reading and writing a file's
    metadata belong to scanning_gateway and transfer_embedding, which the controller installs as
    `metadataReader` and `metadataWriter`; without a reader a change cannot be written.
*/
class QLFerriteRegionEmbedder : private juce::ValueTree::Listener,
                                private juce::Timer
{
public:
    /** The file's metadata dictionary, or null when it cannot be read. */
    using MetadataReader = boost::function<boost::shared_ptr<QLCFDictionary> (const juce::String& path)>;
    /** Writes the dictionary into the file; an error text, empty on success. */
    using MetadataWriter = boost::function<juce::String (const juce::String& path, const QLCFDictionary& metadata)>;

    QLFerriteRegionEmbedder() = default;
    ~QLFerriteRegionEmbedder() override;

    void setTarget (const juce::String& path, juce::ValueTree regionsTree);
    void clearTarget();
    /** Writes the tree now when a change is pending. */
    void embedRegions();

    bool isDirty() const noexcept  { return dirty; }
    const juce::String& getFilePath() const noexcept  { return filePath; }

    MetadataReader metadataReader;
    MetadataWriter metadataWriter;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void timerCallback() override;
    void markDirty();

    static constexpr int writeDelayMs = 1000;

    juce::ValueTree regions;
    bool dirty = false;
    juce::String filePath;
    double lastChange = 0.0;

    JUCE_DECLARE_NON_COPYABLE (QLFerriteRegionEmbedder)
};
