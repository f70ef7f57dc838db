/*
 * Finds the local file behind a stored path, trying silent lookups first and the user last.
 * QLFileLinker decides the order and holds the asking state, while the one QLFileLinkerImpl behind
 * every linker knows the drives and tests candidates. mapDrives() fills the name tables, a drive
 * search adds names as it walks the roots, and lookups copy what they need under the shared lock
 * before touching the disk. A manual search runs a folder pool behind a modal window and stores a
 * relink preset when it succeeds.
 */
#include "transfer/relink/QLFileLinker.h"

#include "app/preferences/QLApplication.h"
#include "foundation/files/search/FolderSearchPool.h"
#include "foundation/files/FileNameHelpers.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/volumes/QLFileSystemRoots.h"
#include "platform/volumes/QLVolumeTable.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>
#include <mutex>

namespace
{
// A label of "AUDIO" gives "audio", and an unlabelled root with serial -5 gives "-5". With
// neither, the flag chooses between "0" and an empty name.
juce::String linkerVolumeName (const QLFileLinkerImpl::Root& root, bool serialZeroIsNamed)
{
    if (root.label.isNotEmpty())
        return root.label.toLowerCase();
    if (root.serial == 0 && ! serialZeroIsNamed)
        return {};
    return juce::String (root.serial);
}

// juce::File expects an absolute path, so a relative text becomes the empty file that callers test
// for.
juce::File linkerFileAt (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

}

//==============================================================================
QLFileLinkerImpl::QLFileLinkerImpl (bool linkOthers)
    : linkToOtherTypes (linkOthers)
{
    mapDrives();
}

std::vector<QLFileLinkerImpl::Root> QLFileLinkerImpl::fileSystemRoots()
{
    std::vector<Root> roots;
    auto addRoot = [&roots] (const std::string& path, const std::string& label, std::int32_t serial)
    {
        const auto text = QLUTF8Text::toString (path.c_str());
        for (const auto& r : roots)
            if (r.path == text)
                return;
        roots.push_back ({ text, QLUTF8Text::toString (label.c_str()), serial });
    };

    // Overrides first, so that one declared on a mount point names it.
    for (const auto& v : QLVolumeTable::overrideVolumes())
        addRoot (v.mountPoint, v.label, v.serial);
    for (const auto& r : QLFileSystemRoots::list())
        addRoot (r.mountPoint, r.label, r.serial);

    std::stable_sort (roots.begin(), roots.end(),
                      [] (const Root& a, const Root& b) { return a.path.compareIgnoreCase (b.path) < 0; });
    return roots;
}

// Rest must come without a leading slash: "/" with "Show/a.wav" gives "/Show/a.wav", and
// "/Volumes/A/" gives "/Volumes/A/Show/a.wav".
juce::String QLFileLinkerImpl::joinRoot (const juce::String& root, const juce::String& rest)
{
    return (root == "/" ? juce::String() : root.trimCharactersAtEnd ("/")) + "/" + rest;
}

void QLFileLinkerImpl::registerVolume (const juce::String& name, const juce::String& root, std::int32_t serial)
{
    const auto key = name.toStdString();
    const auto value = root.toStdString();
    {
        const std::shared_lock<std::shared_mutex> reading (lock);
        const auto found = volumeMap.find (key);
        if (found != volumeMap.end() && found->second == value)
            return;
    }

    const std::unique_lock<std::shared_mutex> writing (lock);
    auto& slot = volumeMap[key];
    // Another thread may have written the same root between the two locks, so the slot is read
    // again before logging. A different root replaces the old one: the last registration of a name
    // wins.
    if (slot == value)
        return;
    juce::Logger::writeToLog ("Adding driveVolume:" + name + " Drive Letter:" + root + " Serial:" + juce::String (serial));
    slot = value;
}

// Replaces driveTable whole but only adds to or overwrites volumeMap, so a name keeps its root
// there after the volume has gone. Two roots with the same label both stay in driveTable, while
// volumeMap keeps the later one in path order.
void QLFileLinkerImpl::mapDrives()
{
    juce::Logger::writeToLog ("::mapDrives");
    const auto roots = fileSystemRoots();

    std::vector<DriveEntry> table;
    for (const auto& root : roots)
        table.push_back ({ root.path, linkerVolumeName (root, true) });

    {
        const std::unique_lock<std::shared_mutex> writing (lock);
        driveTable = table;
    }

    // registerVolume() locks for itself and a std::shared_mutex must not be taken twice by one
    // thread, so the exclusive lock above has to be released first. table and roots share their
    // indices.
    for (size_t i = 0; i < roots.size(); ++i)
        registerVolume (table[i].volumeName, roots[i].path, roots[i].serial);
}

juce::File QLFileLinkerImpl::findFileOrSibling (const juce::String& candidate) const
{
    const auto file = linkerFileAt (candidate);
    if (file == juce::File())
        return {};
    if (file.existsAsFile())
        return file;
    if (! linkToOtherTypes.load())
        return {};

    // For "/Show/a.wav" the pattern is "a.*", so "/Show/a.aif" can stand in; subfolders are not
    // entered.
    const auto base = baseNameOf (candidate);
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return {};

    const auto siblings = folder.findChildFiles (juce::File::findFiles, false, base + ".*");
    if (siblings.isEmpty() || siblings.getFirst().getFileExtension().equalsIgnoreCase (".aaf"))
        return {};
    return siblings.getFirst();
}

// Labels are stored in lower case, so the key is lowered too. Every driveTable root of that name
// is tried first and the one in volumeMap last, which covers names a drive search registered since
// the table was built.
juce::File QLFileLinkerImpl::findOnVolume (const juce::String& volumeName, const juce::String& rest) const
{
    const auto key = volumeName.toLowerCase();
    juce::StringArray candidates;
    {
        // Copies of their own, not shares of the table's texts: threads that look up at once
        // would otherwise all count references on the same few texts.
        const std::shared_lock<std::shared_mutex> reading (lock);
        for (const auto& entry : driveTable)
            if (entry.volumeName == key)
                candidates.add (juce::String (entry.root.getCharPointer()));
        const auto mapped = volumeMap.find (key.toStdString());
        if (mapped != volumeMap.end())
            candidates.add (QLUTF8Text::toString (mapped->second.c_str()));
    }

    // A candidate that exists implies its root does: one file-system test per root.
    for (const auto& root : candidates)
        if (const auto found = findFileOrSibling (joinRoot (root, rest)); found != juce::File())
            return found;
    return {};
}

// "Show/a.wav" is tested as "/Show/a.wav", then as "/Volumes/A/Show/a.wav", until a root holds it;
// roots after the hit are neither tested nor registered. The roots are read afresh, so a volume
// mounted since mapDrives() can be found.
juce::File QLFileLinkerImpl::searchAllDrives (const juce::String& rest)
{
    const auto components = juce::StringArray::fromTokens (rest, "/", "");
    const auto joined = components.joinIntoString ("/");

    for (const auto& root : fileSystemRoots())
    {
        registerVolume (linkerVolumeName (root, false), root.path, root.serial);
        if (const auto found = findFileOrSibling (joinRoot (root.path, joined)); found != juce::File())
            return found;
    }
    return {};
}

juce::File QLFileLinkerImpl::mapVolumePath (const juce::String& volumeName, const juce::String& rest) const
{
    {
        const std::shared_lock<std::shared_mutex> reading (lock);
        const auto mapped = volumeMap.find (volumeName.toLowerCase().toStdString());
        if (mapped != volumeMap.end())
            return linkerFileAt (joinRoot (QLUTF8Text::toString (mapped->second.c_str()), rest));
    }

    // A labelled root is registered under its label alone, so a path naming it by serial number is
    // matched here against the current roots. Serial 0 is left out because a Root holds it when
    // none was set.
    for (const auto& root : fileSystemRoots())
        if (root.serial != 0 && juce::String (root.serial) == volumeName)
            return linkerFileAt (joinRoot (root.path, rest));
    return {};
}

// The name is looked up as given, without lowering its case, so "AUDIO" misses the key "audio".
juce::String QLFileLinkerImpl::rootForVolume (const juce::String& name) const
{
    const std::shared_lock<std::shared_mutex> reading (lock);
    const auto mapped = volumeMap.find (name.toStdString());
    return mapped == volumeMap.end() ? juce::String() : QLUTF8Text::toString (mapped->second.c_str());
}

std::vector<QLFileLinkerImpl::DriveEntry> QLFileLinkerImpl::drives() const
{
    const std::shared_lock<std::shared_mutex> reading (lock);
    return driveTable;
}

juce::File QLFileLinkerImpl::searchFromFolder (const juce::String& storedPath, const juce::File& folder)
{
    const auto name = posixFileName (storedPath);
    // The found flag is shared by all pools, so an earlier search's hit has to be cleared before
    // the new pool starts, or the wait below would be skipped.
    FolderSearchPool::clearFound();
    auto pool = std::make_unique<FolderSearchPool> (storedPath, linkToOtherTypes.load() ? 1 : 0);
    pool->searchFolder (folder);

    const auto message = "Searching For:" + name;
    auto window = std::make_unique<juce::AlertWindow> ("Relinking", message, juce::MessageBoxIconType::NoIcon);
    // Made where its layout puts it, over the window it belongs to, when it shows.
    QLDialogPlacement::keepWhereLaidOut (*window, true);
    window->addButton ("Cancel", 0);
    double progress = -1.0;   // indeterminate
    window->addProgressBarComponent (progress);
    window->enterModalState (true, nullptr, false);
    if (onSearchWindowShown)
        onSearchWindowShown (*window, message);

    if (! FolderSearchPool::isFound())
    {
        for (;;)
        {
            // The button ends the modal state without a callback, so the loop notices it by asking
            // which component is modal.
            if (juce::Component::getCurrentlyModalComponent() != window.get())
                break;   // "Cancel"
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            if (pool->getNumJobs() < 10)
                pool->queuePendingFolders();
            // Jobs first: a job adds its subfolders before it ends, so no jobs and then no
            // pending folders means the whole tree was searched.
            if (pool->getNumJobs() == 0 && pool->getNumPendingFolders() == 0)
                break;
            if (FolderSearchPool::isFound())
                break;
        }
    }

    // The window goes first, since its progress bar refers to the local variable and it should not
    // stay up behind the box below. After a cancel, a result already in hand is still used;
    // otherwise the "File not found" box shows.
    window = nullptr;
    const auto result = pool->getResult();
    if (result.existsAsFile())
    {
        learnRelinkPreset (storedPath, result);
        pool = nullptr;
        return result;
    }

    QLAlertPresenter::current().ask ({ "File not found", "Unable to find this file", { "OK" }, QLAlert::Icon::none });
    pool = nullptr;
    return {};
}

//==============================================================================
void learnRelinkPreset (const juce::String& storedPath, const juce::File& found)
{
    // With "/Volumes/Old/Show/Day1/a.wav" stored and "/Media/New/Show/Day1/a.wav" found, both lose
    // the file name without a comparison, then "Day1" and "Show" because they match, and the walk
    // stops at "/Volumes/Old" and "/Media/New".
    auto source = storedPath;
    auto dest = found;
    do
    {
        source = posixParentPath (source);
        dest = dest.getParentDirectory();
    }
    while (posixFileName (source).equalsIgnoreCase (dest.getFileName())
           && source != "/" && source.containsChar ('/') && dest != dest.getParentDirectory());

    if (source.isEmpty() || source == "/" || ! source.containsChar ('/'))
        return;

    auto app = QLApplication::getInstance();
    auto presets = app->extraPrefs.getChildWithName ("relinkpresets");
    if (! presets.isValid())
    {
        presets = juce::ValueTree ("relinkpresets");
        app->extraPrefs.appendChild (presets, nullptr);
    }

    for (const auto& item : presets)
        if (item["source"].toString() == source)
        {
            // Removing a child shifts the ones behind it, so the loop has to stop right after.
            presets.removeChild (item, nullptr);
            break;
        }

    auto destPath = dest.getFullPathName();
    const auto cut = destPath.indexOf ("/" + dest.getFileName() + "/");
    if (cut >= 0 && dest.getFileName().isNotEmpty())
        destPath = destPath.substring (0, cut);

    juce::ValueTree item ("item");
    item.setProperty ("source", source, nullptr);
    item.setProperty ("dest", destPath, nullptr);
    item.setProperty ("state", 1, nullptr);
    presets.addChild (item, 0, nullptr);
}

//==============================================================================
namespace
{
std::shared_ptr<QLFileLinkerImpl> sharedLinkerImpl (bool linkToOtherTypes)
{
    // One implementation for every linker: created with the first holder, gone with the last.
    static std::mutex lock;
    static std::weak_ptr<QLFileLinkerImpl> shared;
    // The lock spans both the test and the making, so two threads cannot each build one. The
    // argument counts only for the call that builds it.
    const std::lock_guard<std::mutex> guard (lock);
    if (auto existing = shared.lock())
        return existing;
    auto made = std::make_shared<QLFileLinkerImpl> (linkToOtherTypes);
    shared = made;
    return made;
}
}

// impl is built from linkToMP3, which relies on linkToMP3 being declared before it in the class.
// QLApplication must exist by then.
QLFileLinker::QLFileLinker()
    : linkToMP3 (QLApplication::getInstance()->getBoolPreference ("linkToMP3", false)),
      impl (sharedLinkerImpl (linkToMP3))
{
    // An implementation that already existed ignored the constructor argument, so the flag is set
    // again, and it then applies to every linker sharing it.
    impl->linkToOtherTypes = linkToMP3;
}

QLFileLinker::~QLFileLinker() = default;

void QLFileLinker::mapDrives()
{
    impl->mapDrives();
}

void QLFileLinker::setLinkToOtherTypes (bool link)
{
    linkToMP3 = link;
    impl->linkToOtherTypes = link;
}

juce::File QLFileLinker::lookupLinkedPath (const juce::String& storedPath) const
{
    if (! juce::File::isAbsolutePath (storedPath))
        return {};

    if (storedPath.startsWith ("/Volumes/"))
    {
        const auto mapped = impl->mapVolumePath (volumeNameOfPath (storedPath),
                                                 pathWithinVolume (storedPath));
        if (mapped != juce::File())
            return mapped;

        // A volume mounted since the drives were read.
        const auto local = QLVolumeTable::localPathForPortable (storedPath.toStdString());
        if (! local.empty())
            return juce::File (QLUTF8Text::toString (local.c_str()));
    }

    return juce::File (storedPath);
}

// The named volume is tried before the full drive search, so a file at the same relative path on
// another drive is not taken while the named volume has it. details receives "volume", "as
// stored", "drive search" or "not found".
juce::String QLFileLinker::locateFile (const juce::String& storedPath, juce::String* details) const
{
    const auto text = storedPath.trim();
    auto say = [details] (const char* how) { if (details != nullptr) *details = how; };

    // A drive-letter path names a drive of another machine: only the user's search finds it.
    if (! text.startsWithChar ('/'))
    {
        say ("not found");
        return {};
    }

    // What the implementation finds exists (it answers an empty file otherwise).
    auto found = impl->findOnVolume (volumeNameOfPath (text), pathWithinVolume (text));
    if (found != juce::File())
    {
        say ("volume");
        return found.getFullPathName();
    }

    found = impl->searchAllDrives (pathWithinVolume (text));
    if (found != juce::File())
    {
        say (found.getFullPathName() == text ? "as stored" : "drive search");
        return found.getFullPathName();
    }

    say ("not found");
    return {};
}

juce::File QLFileLinker::resolveFile (const juce::String& storedPath)
{
    if (storedPath.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (storedPath) && juce::File (storedPath).existsAsFile())
        return juce::File (storedPath);

    const auto located = locateFile (storedPath);
    if (located.isNotEmpty())
        return juce::File (located);

    return askUserToRelink (storedPath);
}

namespace
{
std::atomic<bool> linkerPromptsAllowed { true };
}

void QLFileLinker::setPromptsAllowed (bool allowed) noexcept
{
    linkerPromptsAllowed = allowed;
}

juce::File QLFileLinker::askUserToRelink (const juce::String& storedPath)
{
    if (! askUser || ! linkerPromptsAllowed)
        return {};

    QLAlert alert;
    alert.title = "File not found error";
    alert.text = posixFileName (storedPath) + " was not found.  Its previous path was "
               + posixParentPath (storedPath) + ". Would you like to look for it now?";
    alert.buttons = { "Yes", "No", "Suppress until relaunch" };
    alert.icon = QLAlert::Icon::none;
    alert.fields.push_back (QLAlertField::toggle ("linkToMP3", "Link to other file types(aif/mp3/wav/etc)", linkToMP3, 280, 25));

    const auto button = QLAlertPresenter::current().askForm (alert);

    const auto* toggle = alert.field ("linkToMP3");
    // The tick is applied and saved before the button is looked at, so it holds after "No" as
    // well, and the search below already sees the new value. A missing field counts as off.
    setLinkToOtherTypes (toggle != nullptr && toggle->on);
    QLApplication::getInstance()->setIntPreference ("linkToMP3", linkToMP3 ? 1 : 0);

    if (button == 2)
    {
        // Nothing here sets it back, so this linker stops asking for the rest of its life, while
        // its silent lookups go on.
        askUser = false;   // "Suppress until relaunch"
        return {};
    }
    if (button != 0)
        return {};         // "No", or the box closed

    QLChooserRequest request;
    request.title = "Link Media.  Please choose the starting point to search for this file.";
    request.mode = QLChooserRequest::Mode::openFolders;
    const auto folder = QLChooserPresenter::chooseOne (request);
    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    return impl->searchFromFolder (storedPath, folder);
}

// Built on the first call, which reads a preference and the drives, so QLApplication must exist by
// then. It also keeps the shared implementation alive until the process exits.
QLFileLinker& fileLinkOptionsInstance()
{
    static QLFileLinker linker;
    return linker;
}
