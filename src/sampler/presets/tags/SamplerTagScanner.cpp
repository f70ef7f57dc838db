/*
 * Walks a preset library on a background thread and gives the message thread copies of the growing
 * tree. startScan resets the end flags and starts run, which publishes the root and lets
 * scanFolder descend; each node added through appendSorted sets changed and posts an update.
 * handleAsyncUpdate turns that flag into a fresh resultTree and reports the end once finished is
 * set.
 */
#include "sampler/presets/tags/SamplerTagScanner.h"

#include "foundation/threads/ThreadPriority.h"
#include "sampler/presets/tags/QLSamplerTagUtils.h"

SamplerTagScanner::SamplerTagScanner()
    : juce::Thread ("tag_scanner")
{
}

SamplerTagScanner::~SamplerTagScanner()
{
    // The thread goes first: while it runs, it could post another update after the cancel. The -1
    // waits without a time limit.
    stopThread (-1);
    cancelPendingUpdate();
}

void SamplerTagScanner::startScan (const juce::File& folder)
{
    // The old scan reads libraryFolder and sets finished without a lock, so it must have ended
    // before they change.
    stopThread (-1);
    libraryFolder = folder;
    finished = false;
    finishReported = false;
    startThread (juceThreadPriority (3));   // below the normal 5
}

int SamplerTagScanner::compareNames (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return first["name"].toString().toLowerCase().compare (second["name"].toString().toLowerCase());
}

void SamplerTagScanner::appendSorted (juce::ValueTree& parent, const juce::ValueTree& node)
{
    const juce::ScopedLock sl (presetInfos.getLock());

    // The place after every child that does not sort after the node: the order a full sort of
    // the children would give, without sorting them all again.
    int low = 0, high = parent.getNumChildren();
    // With children a, c, c, e and a new c, middle is 2, the names tie and low becomes 3; then c
    // sorts before e, high becomes 3, and the node goes in after both equals.
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (compareNames (node, parent.getChild (middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }

    parent.addChild (node, low, nullptr);
}

void SamplerTagScanner::run()
{
    juce::ValueTree root ("1");
    root.setProperty ("path", libraryFolder.getFullPathName(), nullptr);
    root.setProperty ("name", libraryFolder.getFileName(), nullptr);
    {
        const juce::ScopedLock sl (presetInfos.getLock());
        scanTree = root;
    }

    if (! libraryFolder.isDirectory())
        return;

    scanFolder (root, libraryFolder);

    if (! threadShouldExit())
    {
        finished = true;
        // Set even when nothing was found, so that an empty library replaces the tree of an
        // earlier scan.
        changed = true;
        triggerAsyncUpdate();
    }
}

void SamplerTagScanner::scanFolder (juce::ValueTree& parent, const juce::File& folder)
{
    jassert (folder.isDirectory());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (threadShouldExit())
            return;

        const auto file = entry.getFile();

        // A link is an entry of its own, never followed: a linked folder counts as a file.
        if (! entry.isDirectory() || file.isSymbolicLink())
        {
            const auto name = file.getFileName();
            if (name.startsWithChar ('.') || QLSamplerTagUtils::kindOf (file) == QLSamplerTagUtils::PresetKind::none)
                continue;

            juce::ValueTree node ("0");
            node.setProperty ("name", name, nullptr);

            PresetInfo info;
            info.tags = QLSamplerTagUtils::readTagsFromPresetFile (file, info.uuid);
            presetInfos.set (file.getFullPathName(), info);

            if (info.uuid.isNotEmpty())
            {
                node.setProperty ("uuid", info.uuid, nullptr);
                node.setProperty ("tags", info.tags, nullptr);
            }

            appendSorted (parent, node);
            changed = true;
            triggerAsyncUpdate();

            if (onPresetRead)
                onPresetRead (file);
        }
        else
        {
            juce::ValueTree node ("1");
            node.setProperty ("name", file.getFileName(), nullptr);
            // The folder is filled while still detached, so it appears in the tree complete, and a
            // stopped scan never attaches a half-read one.
            scanFolder (node, file);

            if (threadShouldExit())
                return;

            appendSorted (parent, node);
            changed = true;
            triggerAsyncUpdate();
        }
    }
}

void SamplerTagScanner::handleAsyncUpdate()
{
    // Read the end first: an update that sees it has every change of the scan.
    const bool ended = finished.load();

    // The flag is cleared before the copy: a change that arrives meanwhile sets it again and gets
    // an update of its own.
    if (changed.exchange (false) || ! resultTree.isValid())
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const juce::ScopedLock sl (presetInfos.getLock());
        resultTree = scanTree.createCopy();
        copyMilliseconds += juce::Time::getMillisecondCounterHiRes() - started;
    }

    ++updates;
    jassert (onTreeChanged != nullptr);
    if (onTreeChanged)
        onTreeChanged();

    if (ended && ! finishReported)
    {
        finishReported = true;
        // The update was posted at the end of run(); let it return before reporting the end.
        waitForThreadToExit (-1);
        if (onScanFinished)
            onScanFinished();
    }
}
