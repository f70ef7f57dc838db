/*
 * Maps a stored path to a local one in layers: lookupLinkedPath does the volume mapping,
 * locateFile trims and filters the text before it, and resolveFile adds the test for existence.
 */
#include "transfer/services/QLFileLinker.h"

#include "platform/volumes/QLVolumeTable.h"

juce::File QLFileLinker::lookupLinkedPath (const juce::String& storedPath) const
{
    if (! juce::File::isAbsolutePath (storedPath))
        return {};

    // Records name files on removable and extra drives "/Volumes/<label>/...", as the Mac does;
    // here that drive is mounted wherever the system put it.
    if (storedPath.startsWith ("/Volumes/"))
    {
        const auto local = QLVolumeTable::localPathForPortable (storedPath.toStdString());
        if (! local.empty())
            return juce::File (juce::String::fromUTF8 (local.c_str()));
    }

    return juce::File (storedPath);
}

juce::String QLFileLinker::locateFile (const juce::String& storedPath, juce::String* details) const
{
    const auto text = storedPath.trim();
    // Turns away relative paths and drive-letter forms alike, before a juce::File is made from
    // them.
    if (! text.startsWithChar ('/'))
    {
        if (details != nullptr)
            *details = "no drive table";
        return {};
    }

    const auto file = lookupLinkedPath (text);
    // Judged by the outcome: a "/Volumes/" path whose volume is not found comes back unchanged and
    // also reads "as stored".
    if (details != nullptr)
        *details = file.getFullPathName() == text ? "as stored" : "volume table";
    return file.getFullPathName();
}

QLFileLinker& fileLinkOptionsInstance()
{
    static QLFileLinker linker;
    return linker;
}

juce::File QLFileLinker::resolveFile (const juce::String& storedPath) const
{
    const auto local = locateFile (storedPath);
    if (local.isEmpty() || ! juce::File::isAbsolutePath (local))
        return {};

    const juce::File file (local);
    // Folders pass this test as well as files.
    return file.exists() ? file : juce::File();
}
