/*
 * Builds the disk name of an artwork thumbnail, admitting a hash only after a length and character
 * check.
 */
#include "app/results/QLArtworkThumbnails.h"

#include "app/preferences/QLApplication.h"

#include <atomic>

namespace
{
std::atomic<bool> qlThumbnailHashLogged { false };
}

juce::File QLArtworkThumbnails::getFolder()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("LaunchPad").getChildFile ("Thumbs");
}

bool QLArtworkThumbnails::isSafeHash (const juce::String& hash)
{
    const auto length = hash.length();
    if (length < 1 || length > 128)
        return false;

    for (auto c : hash)
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-'))
            return false;

    return true;
}

juce::File QLArtworkThumbnails::fileFor (const juce::File& folder, const juce::String& hash, int size)
{
    if (! isSafeHash (hash))
    {
        // exchange returns the old value, so one caller logs even when several threads get here
        // together.
        if (! qlThumbnailHashLogged.exchange (true))
            juce::Logger::writeToLog ("Artwork hash unusable as a file name, thumbnail kept in memory: " + hash.substring (0, 64).quoted());
        return {};
    }

    // The edge size is written twice, as width and height: hash ab12 at 54 gives ab125454.png.
    return folder.getChildFile (hash + juce::String (size) + juce::String (size) + ".png");
}
