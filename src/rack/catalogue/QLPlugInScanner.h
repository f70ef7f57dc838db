#pragma once

#include "QLJuce.h"

#include "rack/catalogue/QLPlugInHostBridge.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>
#include <boost/shared_ptr.hpp>

class QLPlugInDatabase;

/**
    Brings the plug-in catalogue up to date with the plug-in files on the machine, under a modal
    progress window ("PlugIn Scanner") with a worker thread.

    It walks the plug-in folders (the VST 2 and VST 3 defaults, then the preference "rackPaths"),
    skips what the catalogue already knows (plug-in rows and dead files), hands every new file to
    the bridge program through a bridge client and stores what comes back; a file that gave
    nothing, or whose examination crashed the bridge or ran into its time limit, is recorded as
    dead and never tried again until a full rescan ("Rescan all plugins" in the rack's menu).
    A file whose bridge was ended from outside (QLPlugInHostBridge::wasEndedFromOutside) is not
    recorded, so the next scan tries it again. No plug-in is ever loaded in this process. A bridge that died is
    replaced before the next file; when the replacement does not connect, the run ends there
    rather than record every remaining file as dead.

    Three scans: new files (keepCatalogue true), a full rescan (false: the constructor empties
    the catalogue) and a Waves shell rescan (true, then removeWavesShellEntries before the run).
    The caller constructs it on the message thread, runs it with runThread (priority 5) and
    deletes it; the catalogue changes row by row, so an early end keeps what was stored.
*/
class QLPlugInScanner : public juce::ThreadWithProgressWindow
{
public:
    struct Options
    {
        QLPlugInHostBridge::Settings bridge = QLPlugInHostBridge::defaultSettings();
        /** The "rackPaths" text; unset reads the preference (v5Prefs) at construction. */
        std::optional<juce::String> rackPaths;
        /** How long a file may keep its bridge before the scan goes on with a further bridge
            (on a channel of its own) and records that file when its answer comes. */
        int patienceMilliseconds = 10000;
        /** At most this many files waited for at once; the scan waits for the oldest beyond. */
        int maxWaitingBridges = 4;
    };

    explicit QLPlugInScanner (bool keepCatalogue);
    QLPlugInScanner (bool keepCatalogue, Options options);
    ~QLPlugInScanner() override;

    void removeWavesShellEntries();

    void run() override;

    /** The folders to walk: the VST 2 format's default folders, the VST 3 format's, then the
        "rackPaths" folders (cut at ';', CR and LF, trimmed, empty ones dropped), each once, and
        without the folders that lie inside another. */
    static juce::FileSearchPath buildSearchPath (const juce::String& rackPaths);

    /** The plug-in files below the folder, depth first in name order: "*.so" files and
        "*.vst3" bundles (handed on like files, never entered); a folder reached twice through
        links is walked once. */
    static juce::Array<juce::File> findPlugInFiles (const juce::File& folder);

    /** True for paths the scan never sends nor records. */
    static bool isExcludedPath (const juce::String& path);

    /** What the last run did, for its caller and the tests. */
    int getNumFilesSent() const noexcept     { return filesSent; }
    int getNumBridgesStarted() const noexcept { return bridgesStarted; }
    /** Files left unrecorded because their bridge was ended from outside. */
    int getNumFilesSpared() const noexcept   { return filesSpared; }
    /** Files whose answer took longer than the patience, so that the scan went on meanwhile. */
    int getNumFilesWaitedFor() const noexcept { return filesWaitedFor; }
    bool endedForLostBridge() const noexcept { return lostBridge; }

private:
    Options options;
    juce::String rackPathsText;
    std::unique_ptr<QLPlugInDatabase> catalogue;
    std::atomic<int> filesSent { 0 }, filesSpared { 0 }, filesWaitedFor { 0 }, bridgesStarted { 0 };
    struct WaitingFile;
    std::vector<WaitingFile> waiting;

    void record (const juce::String& path, const boost::shared_ptr<QLCFArray>& descriptions, bool endedFromOutside);
    void collectWaiting (bool all);
    std::atomic<bool> lostBridge { false };

    JUCE_DECLARE_NON_COPYABLE (QLPlugInScanner)
};
