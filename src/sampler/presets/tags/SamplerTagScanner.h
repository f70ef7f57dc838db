#pragma once

#include "sampler/presets/tags/PresetInfo.h"

#include <atomic>
#include <functional>

/**
    Walks the sampler's preset library on its own thread ("tag_scanner", priority 3) into a tree
    of folders (type "1", "name"; the root also "path") and preset files (type "0", "name", and
    "uuid" and "tags" when the file has a uuid), each folder's children sorted by lower-cased name,
    and records the tags and uuid of every ".fe88" and ".ferrite" file in presetInfos.

    The scan thread builds a tree of its own; the message thread sees it only as the snapshot
    resultTree, which handleAsyncUpdate copies under the map's lock before it calls
    onTreeChanged, so the two never touch one tree. Every preset found and every finished folder
    posts an update (posts merge while the message thread is busy). onScanFinished runs exactly
    once, after `run` has returned, for a scan that ended by itself; a stopped scan and a library
    folder that is not a folder post nothing.

    Entries whose names begin with "." are hidden; symbolic links count as files and are never
    followed. The browser makes one scanner per scan and deletes it to stop it: the scan ends
    after the entry in progress.
*/
class SamplerTagScanner : public juce::Thread,
                          private juce::AsyncUpdater
{
public:
    SamplerTagScanner();
    ~SamplerTagScanner() override;

    /** Stops a running scan (waiting for its thread) and scans the folder. */
    void startScan (const juce::File& folder);

    /** Message thread, after progress; must be set before the scan starts. */
    std::function<void()> onTreeChanged;
    /** Message thread, once the scan has ended; may be empty. */
    std::function<void()> onScanFinished;
    /** Scan thread, after each preset file was read and recorded (for observers of the scan). */
    std::function<void (const juce::File&)> onPresetRead;

    /** Keyed by full path; insertions and lookups take its lock, and so must walks over it. */
    PresetInfoMap presetInfos { 101 };
    /** The scanned tree as of the last update; message thread only. Invalid until then. */
    juce::ValueTree resultTree;
    juce::File libraryFolder;

    /** The number of updates delivered, and how many of them copied the tree. */
    int getUpdateCount() const noexcept  { return updates; }
    /** Total time the message thread spent copying the scan's tree, in milliseconds. */
    double getCopyMilliseconds() const noexcept  { return copyMilliseconds; }

    /** Orders tree nodes by lower-cased "name", by code point. */
    static int compareNames (const juce::ValueTree& first, const juce::ValueTree& second);

private:
    void run() override;
    void handleAsyncUpdate() override;

    void scanFolder (juce::ValueTree& parent, const juce::File& folder);
    /** Adds the node at its sorted place among the parent's children, under the map's lock. */
    void appendSorted (juce::ValueTree& parent, const juce::ValueTree& node);

    juce::ValueTree scanTree;   // the scan thread's; changed and copied under the map's lock
    std::atomic<bool> changed { false }, finished { false };
    bool finishReported = false;
    int updates = 0;
    double copyMilliseconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE (SamplerTagScanner)
};
