/*
 * Resolves a stored path to a file on disk by trying the linker's location, then a sibling with
 * another extension, then the relink presets. Each later step runs only while no existing file has
 * been found, and a step that fails hands back the file it was given. The result may therefore not
 * exist, and callers have to test it. Nothing is cached here, so each call checks the disk again.
 */
#include "tags/filelookup/QLAutoLookup.h"

#include "app/preferences/QLApplication.h"
#include "audition/chain/QLReadChainStages.h"
#include "transfer/relink/QLFileLinker.h"

namespace QLAutoLookup
{
// The order of each list is the order of preference, since the first existing file wins. The
// relation is not symmetric: ".mp3" may fall back to ".ogg", but ".ogg" has no alternates.
juce::StringArray otherExtensionsFor (const juce::String& extension)
{
    // Compared exactly: ".WAV" has no alternates.
    if (extension == ".wav")   return { ".flac", ".ogg", ".mp3" };
    if (extension == ".flac")  return { ".wav" };
    if (extension == ".mp3")   return { ".wav", ".flac", ".ogg" };
    return {};
}

juce::File findAlternateExtension (const juce::File& file)
{
    if (file == juce::File() || file.existsAsFile() || ! file.getParentDirectory().isDirectory())
        return file;

    for (const auto& extension : otherExtensionsFor (file.getFileExtension()))
        if (const auto other = file.withFileExtension (extension); other.existsAsFile())
            return other;
    return file;
}

juce::File applyRelinkPresets (const juce::File& file, const juce::String& storedPath)
{
    if (file.existsAsFile())
        return file;

    // Called on pool and converter threads: the model's copy, never the live tree.
    const auto presets = QLApplication::getInstance()->getRelinkPresets();
    if (! presets.isValid())
        return file;

    if (storedPath.isEmpty())
    {
        juce::Logger::writeToLog ("JUCE Assertion failure in QLAutoLookup.cpp:" + juce::String (__LINE__) + ": an empty stored path");
        return file;
    }

    const int slash = storedPath.lastIndexOfChar ('/');
    // "/Lib/SFX/a.wav" gives folder "/Lib/SFX" and name "a.wav"; "/a.wav" keeps "/" as its folder.
    // Without a slash, folder and name are both the whole text.
    const auto folder = slash >= 0 ? (slash == 0 ? juce::String ("/") : storedPath.substring (0, slash)) : storedPath;
    const auto name = slash >= 0 ? storedPath.substring (slash + 1) : storedPath;

    for (const auto& preset : presets)
    {
        const auto source = preset["source"].toString();
        // A preset without a "state" property counts as enabled. An empty source must be skipped
        // because every folder starts with it.
        if ((int) preset.getProperty ("state", 1) != 1 || source.isEmpty() || ! folder.startsWith (source))
            continue;

        // A destination of another system's form ("E:\Library") is read with "/" separators.
        const auto newFolder = folder.replace (source, preset["dest"].toString()).replaceCharacter ('\\', '/');
        // With source "/Vol/A" and destination "E:\Library", "/Vol/A/SFX" becomes
        // "E:/Library/SFX", which is skipped where drive letters are not absolute paths.
        if (! juce::File::isAbsolutePath (newFolder))
            continue;

        const auto candidate = juce::File::isAbsolutePath (name) ? juce::File (name) : juce::File (newFolder).getChildFile (name);
        if (candidate.existsAsFile())
            return candidate;
        // A failed search returns the candidate itself, hence the second existence test.
        if (const auto other = findAlternateExtension (candidate); other.existsAsFile())
            return other;
    }
    return file;
}

juce::File locateFile (const juce::String& storedPath)
{
    // Remote files are streamed by their address; the file object carries the text unchanged.
    if (storedPath.startsWith ("http"))
        return juce::File::createFileWithoutCheckingPath (storedPath);

    auto result = fileLinkOptionsInstance().lookupLinkedPath (storedPath);
    if (! result.existsAsFile())
        result = findAlternateExtension (result);
    // The presets rewrite the stored path, not the linker's result, which serves only as the
    // fallback.
    if (! result.existsAsFile())
        result = applyRelinkPresets (result, storedPath);
    return result;
}

void install()
{
    readChainStages().lookUpFile = &locateFile;
}
}
