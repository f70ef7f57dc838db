#include "spotting/spotlists/QLSpotManager.h"
#include "platform/files/FileReplacement.h"

#include "foundation/formats/QLJuceXml.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/volumes/QLFileTimes.h"
#include "spotting/spotlists/QLTreeBase.h"

#include <algorithm>

// The spot tree's backups: one XML file per manager lifetime, written when the manager goes,
// kept for 14 days, and restorable as a new top-level folder.

namespace
{
    constexpr juce::int64 backupKeepMs = (juce::int64) 14 * 86400 * 1000;
    constexpr int listedBackups = 12;

    juce::File backupFolderOf (const juce::File& spottingFolder)
    {
        return spottingFolder.getChildFile ("Backups");
    }

    /** When the file was made: its birth time where the file system keeps one, else when it
        was last written. */
    juce::int64 madeAtMs (const juce::File& file)
    {
        return (juce::int64) QLFileTimes::creationTimeMs (file.getFullPathName().toStdString());
    }
}

juce::String QLSpotManager::backupFileName (juce::Time time) const
{
    return juce::SystemStats::getLogonName() + "_" + time.formatted ("%Y-%m-%d %H %M %S") + ".xml";
}

std::unique_ptr<juce::XmlElement> QLSpotManager::backupDocument() const
{
    return rootTree.isValid() ? rootTree.createXml() : nullptr;
}

juce::File QLSpotManager::writeBackup (juce::Time now)
{
    const juce::ScopedLock sl (lock);

    const auto folder = backupFolderOf (spottingFolder);
    folder.createDirectory();

    const auto target = folder.getChildFile (backupFileName (now));
    target.deleteFile();

    bool written = false;
    if (const auto document = backupDocument())
    {
        // Written beside the target and moved into place, so a failed write leaves no half file.
        written = writeFileWhole (target, [&document] (juce::OutputStream& out)
        {
            document->writeTo (out, juce::XmlElement::TextFormat());
            return true;
        }).wasOk();
    }

    pruneBackups (folder, now);
    return written && target.existsAsFile() ? target : juce::File();
}

void QLSpotManager::pruneBackups (const juce::File& backupFolder, juce::Time now)
{
    const auto files = backupFolder.findChildFiles (juce::File::findFiles, false, "*");
    const auto oldest = now.toMilliseconds() - backupKeepMs;

    for (int i = files.size(); --i >= 0;)
        if (madeAtMs (files[i]) < oldest)
            files[i].deleteFile();
}

juce::Array<juce::File> QLSpotManager::listBackups (const juce::File& spottingFolder)
{
    auto files = backupFolderOf (spottingFolder).findChildFiles (juce::File::findFiles, false, "*.xml");

    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getLastModificationTime() > b.getLastModificationTime();
    });

    if (files.size() > listedBackups)
        files.removeRange (listedBackups, files.size() - listedBackups);

    return files;
}

void QLSpotManager::restoreBackup (const juce::File& backup, const MetadataProvider& provider)
{
    const juce::ScopedLock sl (lock);

    if (! rootTree.isValid())
        return;

    juce::ValueTree folder ("f");
    folder.setProperty ("title", backup.getFileNameWithoutExtension(), nullptr);
    rootTree.addChild (folder, 0, nullptr);

    const auto xml = parseJuceXml (backup);
    if (xml == nullptr)
        return;

    auto loaded = juce::ValueTree::fromXml (*xml);
    if (! loaded.isValid())
        return;

    // Every restored sound gets its metadata afresh, as a new asset; without it, the asset the
    // backup names is kept.
    std::function<void (juce::ValueTree)> refetch = [&] (juce::ValueTree node)
    {
        if (node.hasType ("i") && provider != nullptr)
        {
            if (auto metadata = provider (node))
            {
                node.removeProperty ("recid", nullptr);
                node.removeProperty ("assetrecid", nullptr);
                node.setProperty ("assetrecid", addAssetFromDictionary (node, metadata), nullptr);
            }
            else
            {
                juce::Logger::writeToLog ("Restore metadata failed for:"
                                          + node.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
            }
        }

        for (auto child : node)
            refetch (child);
    };
    refetch (loaded);

    for (int i = 0; i < loaded.getNumChildren(); ++i)
        insertTree (loaded.getChild (i).createCopy(), folder, i);
}
