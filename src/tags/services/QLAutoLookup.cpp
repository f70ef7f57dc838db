/*
 * Resolves a stored path to a file to open, trying the linked location first and the relink
 * presets second. Both go through existingOrVariant, which also accepts the same name with a
 * related extension. install hands locateFile to the read chain as its lookup function.
 */
#include "tags/services/QLAutoLookup.h"

#include "app/services/QLApplication.h"
#include "audition/chain/QLReadChainStages.h"
#include "foundation/files/FileNameHelpers.h"
#include "transfer/services/QLFileLinker.h"

namespace QLAutoLookup
{
juce::StringArray otherExtensionsFor (const juce::String& extension)
{
    // Case is ignored, so ".WAV" matches; the list order is the order of preference.
    const auto lower = extension.toLowerCase();
    if (lower == ".wav")   return { ".flac", ".ogg", ".mp3" };
    if (lower == ".flac")  return { ".wav" };
    if (lower == ".mp3")   return { ".wav", ".flac", ".ogg" };
    return {};
}

static juce::File existingOrVariant (const juce::File& file)
{
    if (file == juce::File())
        return {};
    if (file.existsAsFile())
        return file;
    // With the folder gone, no variant can exist either, so the extension checks are skipped.
    if (! file.getParentDirectory().isDirectory())
        return {};
    for (const auto& extension : otherExtensionsFor (file.getFileExtension()))
        if (const auto other = file.withFileExtension (extension); other.existsAsFile())
            return other;
    return {};
}

juce::File applyRelinkPresets (const juce::String& storedPath)
{
    auto app = QLApplication::getInstance();
    const auto presets = app->extraPrefs.getChildWithName ("relinkpresets");
    if (! presets.isValid())
        return {};

    const auto folder = posixParentPath (storedPath);
    const auto name = posixFileName (storedPath);

    for (const auto& item : presets)
    {
        const auto source = item["source"].toString();
        // A preset without a "state" property counts as switched on.
        if ((int) item.getProperty ("state", 1) != 1 || source.isEmpty() || ! folder.startsWith (source))
            continue;

        // With source "/Old" and dest "/New", "/Old/FX/hit.wav" becomes "/New/FX/hit.wav".
        const auto candidatePath = folder.replace (source, item["dest"].toString()) + "/" + name;
        // juce::File expects an absolute path, which an unsuitable dest may not give.
        if (! juce::File::isAbsolutePath (candidatePath))
            continue;
        if (const auto found = existingOrVariant (juce::File (candidatePath)); found != juce::File())
            return found;
    }
    return {};
}

juce::File locateFile (const juce::String& storedPath)
{
    // Remote files are streamed by their address; a file object carries the text unchanged.
    if (storedPath.startsWith ("http"))
        return juce::File::getCurrentWorkingDirectory().getChildFile (storedPath);

    const auto linked = fileLinkOptionsInstance().lookupLinkedPath (storedPath);
    if (const auto found = existingOrVariant (linked); found != juce::File())
        return found;

    if (const auto relinked = applyRelinkPresets (storedPath); relinked != juce::File())
        return relinked;

    return linked;
}

void install()
{
    readChainStages().lookUpFile = &locateFile;
}
}
