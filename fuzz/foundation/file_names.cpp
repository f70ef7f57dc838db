// The file-name parsers: extensions, channel tokens of split multi-mono sets, track and index
// numbers, POSIX and volume paths.
#include "FuzzSupport.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/values/QLCFDictionary.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const auto text = qlfuzz::text (data, size);

    nameWithoutKnownExtension (text);
    makeReadableName (text);
    juce::String base, suffix, extension;
    splitChannelSuffix (text, base, suffix, extension);
    QLCFDictionary record;
    parseTrackAndIndexFromName (text, record);
    knownAudioExtensionOf (text);
    isMediaFileOrURL (text);
    changeExtension (text, "wav");
    extensionOf (text);
    baseNameOf (text);
    channelTokenOf (text);
    posixParentPath (text);
    posixFileName (text);
    volumeNameOfPath (text);
    pathWithinVolume (text);
    stripControlCharacters (text);
    csvQuoted (text);

    // Name-only helpers that take a file: a path under a folder that does not exist, so no
    // sibling search touches the disk's contents.
    if (! text.containsChar (0) && ! text.containsChar ('/'))
    {
        const juce::File file ("/nonexistent-ql-fuzz/" + text);
        aChannelToken (file);
        hasAChannelToken (file);
        hasKnownAudioExtension (file);
    }
    return 0;
}
