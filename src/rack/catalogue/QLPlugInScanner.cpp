/*
 * Walks the plug-in folders on a worker thread, sends each file the catalogue does not know to a
 * bridge process, and writes the answer back as rows or as a dead file. Each request runs as an
 * asynchronous task, so the run can stop waiting for a slow file, park it with its bridge in the
 * waiting list and go on with a fresh bridge. Parked answers are collected before each further
 * file and once more at the end. The tasks only talk to their bridge; results reach the catalogue
 * through record, which runs on the scan thread.
 */
#include "rack/catalogue/QLPlugInScanner.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/catalogue/QLPlugInDatabase.h"

#include <boost/make_shared.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>

namespace
{
    /** The folders of a format: its environment variable (VST_PATH, VST3_PATH; ':' or ';'
        between folders) when set, else the hosting library's defaults. */
    juce::FileSearchPath defaultLocationsOf (const juce::String& formatName)
    {
        // A variable that is set replaces the defaults entirely, even when none of its folders is
        // usable. Relative entries are dropped, because a juce::File needs an absolute path.
        const auto variable = juce::SystemStats::getEnvironmentVariable (formatName + "_PATH", {});
        if (variable.isNotEmpty())
        {
            juce::FileSearchPath fromVariable;
            juce::StringArray folders;
            folders.addTokens (variable, ":;", "");
            folders.trim();
            folders.removeEmptyStrings();
            for (auto& folder : folders)
                if (juce::File::isAbsolutePath (folder))
                    fromVariable.add (juce::File (folder));
            return fromVariable;
        }

        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        for (auto* format : formats.getFormats())
            if (format->getName() == formatName)
                return format->getDefaultLocationsToSearch();
        return {};
    }

    void addOnce (juce::FileSearchPath& path, const juce::File& folder)
    {
        for (int i = 0; i < path.getNumPaths(); ++i)
            if (path[i] == folder)
                return;
        path.add (folder);
    }

    // Adds the plug-in files below a folder to found. The visited set holds resolved paths, so a
    // link that points back to a parent folder ends the recursion instead of looping. A folder
    // that cannot be resolved sets the error code and is skipped without an exception.
    void collectPlugInFiles (const juce::File& folder, juce::Array<juce::File>& found, std::set<std::string>& visited)
    {
        std::error_code error;
        const auto canonical = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
        if (error || ! visited.insert (canonical.string()).second)
            return;

        auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::yes);
        // Natural order compares numbers by value, so "Synth 2" comes before "Synth 10".
        std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName()) < 0;
        });

        for (auto& child : children)
        {
            const auto name = child.getFileName();
            // This test must come before the directory test: a bundle is a directory and would
            // otherwise be entered, and the .so inside it listed as a plug-in of its own.
            if (name.endsWithIgnoreCase (".vst3"))
                found.add (child);   // a VST 3 bundle goes to the bridge whole
            else if (child.isDirectory())
                collectPlugInFiles (child, found, visited);
            else if (name.endsWithIgnoreCase (".so"))
                found.add (child);
        }
    }
}

namespace
{
    /** What one scan request came back with. */
    struct ScanAnswer
    {
        boost::shared_ptr<QLCFArray> descriptions;
        bool endedFromOutside = false;
    };

    // The task holds the bridge by reference, so the bridge object must outlive the returned
    // future. The file is copied. The async policy starts the work at once, and destroying the
    // future blocks until the task is done.
    std::future<ScanAnswer> askBridge (QLPlugInHostBridge& bridge, const juce::File& file)
    {
        return std::async (std::launch::async, [&bridge, file]
        {
            ScanAnswer answer;
            answer.descriptions = bridge.scanPlugInFile (file);
            // Asked only after an empty result, and here inside the task, because the check may
            // itself wait for the process to end.
            if (answer.descriptions == nullptr)
                answer.endedFromOutside = bridge.wasEndedFromOutside();
            return answer;
        });
    }
}

/** A file whose bridge has not answered within the patience, with that bridge, which ends by
    its own time limit if the plug-in hangs. */
struct QLPlugInScanner::WaitingFile
{
    // Declared before the answer so that it is destroyed after it: the future's destructor waits
    // for a task that still uses this bridge.
    std::unique_ptr<QLPlugInHostBridge> bridge;
    juce::String path;
    std::future<ScanAnswer> answer;
};

QLPlugInScanner::QLPlugInScanner (bool keepCatalogue)
    : QLPlugInScanner (keepCatalogue, Options())
{
}

QLPlugInScanner::QLPlugInScanner (bool keepCatalogue, Options scanOptions)
    : juce::ThreadWithProgressWindow (TRANS ("PlugIn Scanner"), true, false),
      options (std::move (scanOptions))
{
    // Read once here and kept as text, so that the worker thread does not have to touch the
    // preferences.
    rackPathsText = options.rackPaths.has_value()
                        ? *options.rackPaths
                        : QLApplication::getInstance()->v5Prefs.getProperty ("rackPaths", juce::String()).toString();

    catalogue = std::make_unique<QLPlugInDatabase>();
    if (! keepCatalogue)
    {
        catalogue->clearAll();
        juce::Thread::sleep (100);
    }
    // A value outside 0 to 1 makes the progress bar show activity without a percentage; the number
    // of files is not known in advance.
    setProgress (-1.0);
}

QLPlugInScanner::~QLPlugInScanner()
{
    // Waits without a time limit, since run uses the catalogue until its last answer is recorded.
    stopThread (-1);
    catalogue.reset();
}

void QLPlugInScanner::removeWavesShellEntries()
{
    catalogue->removeWavesShellEntries();
}

bool QLPlugInScanner::isExcludedPath (const juce::String& path)
{
    // The match is case-sensitive and covers the whole path, so a folder named "Harmor" excludes
    // everything below it, while "harmor.so" is still scanned.
    return path.contains ("Maschine") || path.contains ("Harmor");
}

juce::FileSearchPath QLPlugInScanner::buildSearchPath (const juce::String& rackPaths)
{
    juce::FileSearchPath path;
    for (auto* format : { "VST", "VST3" })
    {
        const auto defaults = defaultLocationsOf (format);
        for (int i = 0; i < defaults.getNumPaths(); ++i)
            addOnce (path, defaults[i]);
    }

    juce::StringArray pieces;
    pieces.addTokens (rackPaths, ";\r\n", "");
    pieces.trim();
    pieces.removeEmptyStrings();
    for (auto& piece : pieces)
        if (juce::File::isAbsolutePath (piece))
            addOnce (path, juce::File (piece));

    // A nested folder would be walked twice, since the memory of visited folders lasts for one
    // starting folder only.
    path.removeRedundantPaths();
    return path;
}

juce::Array<juce::File> QLPlugInScanner::findPlugInFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    std::set<std::string> visited;
    if (folder.isDirectory())
        collectPlugInFiles (folder, found, visited);
    return found;
}

void QLPlugInScanner::record (const juce::String& path, const boost::shared_ptr<QLCFArray>& descriptions, bool endedFromOutside)
{
    if (descriptions == nullptr)
    {
        // A bridge killed from outside tells nothing of the file: it is tried again by the next
        // scan rather than hidden until a full rescan.
        if (endedFromOutside)
        {
            ++filesSpared;
            juce::Logger::writeToLog ("The plugin bridge was ended from outside; not recorded as dead:" + path);
            return;
        }

        catalogue->addDeadPlugIn (path);
        juce::Logger::writeToLog ("Dead VST File:" + path);
        return;
    }

    for (int i = 0; i < descriptions->count(); ++i)
    {
        const auto value = descriptions->getValueAt (i);
        // Elements that are not dictionaries are skipped, so an array of three with one other
        // value stores two descriptions.
        if (value != nullptr && CFGetTypeID (value) == CFDictionaryGetTypeID())
            catalogue->addPlugInDescription (boost::make_shared<QLCFDictionary> ((CFDictionaryRef) CFRetain (value)));
    }
}

// With all false this only polls and leaves unfinished files in the list; with all true it blocks
// on each one in turn.
void QLPlugInScanner::collectWaiting (bool all)
{
    for (auto it = waiting.begin(); it != waiting.end();)
    {
        if (! all && it->answer.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
        {
            ++it;
            continue;
        }

        if (all)
            setStatusMessage (TRANS ("Waiting for") + " " + it->path);
        auto answer = it->answer.get();
        record (it->path, answer.descriptions, answer.endedFromOutside);
        // The answer can be taken only once, so the entry has to go now. Erasing it also destroys
        // its bridge and yields the next position, which is why the loop header has no increment.
        it = waiting.erase (it);
    }
}

void QLPlugInScanner::run()
{
    filesSent = 0;
    filesSpared = 0;
    filesWaitedFor = 0;
    bridgesStarted = 1;
    lostBridge = false;
    waiting.clear();

    auto bridge = std::make_unique<QLPlugInHostBridge> (options.bridge);
    if (! bridge->isConnected())
    {
        juce::Logger::writeToLog ("jassert: the plugin bridge is not connected; nothing is scanned");
        return;
    }

    const auto searchPath = buildSearchPath (rackPathsText);
    // Grows through the whole run, so a channel name such as "QLPlugIn-1" is not used again while
    // an earlier bridge may still hold it.
    int channelSerial = 0;

    for (int f = 0; f < searchPath.getNumPaths() && ! lostBridge; ++f)
    {
        const auto folder = searchPath[f];
        juce::Logger::writeToLog ("Looking for Path:" + folder.getFullPathName());

        for (auto& file : findPlugInFiles (folder))
        {
            if (threadShouldExit())
                break;

            collectWaiting (false);

            // The pointer is null after the previous bridge was parked with a slow file, and
            // unconnected after a bridge has died.
            if (bridge == nullptr || ! bridge->isConnected())
            {
                // The channel of the same name must be free before a new bridge joins it, so the
                // old client (whose bridge has gone) is closed first. While other bridges still
                // examine a file, the new one gets a channel of its own.
                bridge.reset();
                auto settings = options.bridge;
                if (! waiting.empty())
                    settings.channelName << "-" << ++channelSerial;
                bridge = std::make_unique<QLPlugInHostBridge> (settings);
                ++bridgesStarted;
                if (! bridge->isConnected())
                {
                    juce::Logger::writeToLog ("The plugin bridge could not be restarted; the scan ends here");
                    lostBridge = true;
                    break;
                }
            }

            const auto path = file.getFullPathName();
            if (isExcludedPath (path))
                continue;

            juce::Logger::writeToLog ("Scanning:" + path);
            setStatusMessage (path);

            if (catalogue->isKnownPlugIn (path))
                continue;

            ++filesSent;
            auto answer = askBridge (*bridge, file);
            if (answer.wait_for (std::chrono::milliseconds (options.patienceMilliseconds)) == std::future_status::ready)
            {
                const auto result = answer.get();
                record (path, result.descriptions, result.endedFromOutside);
                continue;
            }

            // A plug-in that hangs would hold the whole scan for the bridge's time limit: the
            // bridge is left to it, its answer recorded when it comes, and the scan goes on.
            ++filesWaitedFor;
            juce::Logger::writeToLog ("Still examining, the scan goes on meanwhile:" + path);
            // Moving the pointer leaves the bridge object where it is, so the task's reference
            // stays valid. The null pointer left behind makes the next file start a new bridge.
            waiting.push_back ({ std::move (bridge), path, std::move (answer) });

            // With a limit of 4, the fourth parked file holds the scan until the oldest has
            // answered, so at most three remain when it goes on. The lower bound of 1 keeps
            // front() from being called on an empty list.
            while ((int) waiting.size() >= juce::jmax (1, options.maxWaitingBridges))
            {
                waiting.front().answer.wait();
                collectWaiting (false);
            }
        }

        if (threadShouldExit())
        {
            juce::Logger::writeToLog ("Thread should exit");
            break;
        }
    }

    // Reached after a cancel or a lost bridge too, so answers still pending are recorded before
    // the run ends, and a cancelled scan may take a while to finish.
    collectWaiting (true);
    bridge.reset();
}
