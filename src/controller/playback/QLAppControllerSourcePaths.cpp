#include "controller/QLAppController.h"

#include "app/preferences/QLApplication.h"
#include "network/http/QLURLGenerator.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/relink/QLFileLinker.h"

// Where a stored path can be read on this machine now: the audition and the transfers both
// start from the path kept in the library, which is often that of another computer.

bool QLAppController::isRemoteAudio() const
{
    const auto& v5Prefs = QLApplication::getInstance()->v5Prefs;
    return (bool) v5Prefs.getProperty ("useHTTP", false) || (bool) v5Prefs.getProperty ("useS3", false);
}

juce::String QLAppController::lookupSourcePath (const juce::String& storedPath, bool asURL)
{
    juce::ignoreUnused (asURL);
    if (storedPath.isEmpty())
        return {};

    // Streamed audition asks the server for an audition URL of the path first; while the URL
    // generator makes none, the relinked local file is the only source.
    if (isRemoteAudio())
    {
        if (const auto url = QLURLGenerator::current().makeAuditionURL (storedPath, false, streamUserName, streamPassword, false, true); url.contains ("http"))
            return url;

        const auto file = fileLinkOptionsInstance().resolveFile (storedPath);
        return file.existsAsFile() ? file.getFullPathName() : juce::String();
    }

    if (storedPath.startsWith ("http"))
        return storedPath;

    const auto located = QLAutoLookup::locateFile (storedPath);
    if (located != juce::File() && located.existsAsFile())
        return located.getFullPathName();

    const auto resolved = fileLinkOptionsInstance().resolveFile (storedPath);
    return resolved.existsAsFile() ? resolved.getFullPathName() : juce::String();
}
