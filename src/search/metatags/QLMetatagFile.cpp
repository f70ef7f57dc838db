#include "search/metatags/QLMetatagFile.h"

#include "search/documents/QLMetatagTree.h"

juce::File QLMetatagFile::inFolder (const juce::File& supportFolder)
{
    return supportFolder.getChildFile ("metatags.json");
}

bool QLMetatagFile::save (const juce::ValueTree& metatags, const juce::File& target)
{
    if (target == juce::File())
        return false;

    const auto text = metatagsToJSON (metatags);
    const auto temporary = target.getSiblingFile (target.getFileName() + ".tmp");
    temporary.deleteFile();

    if (! temporary.replaceWithText (text, false, false, "\n") || temporary.getSize() != (juce::int64) text.getNumBytesAsUTF8())
    {
        temporary.deleteFile();
        return false;
    }

    if (! temporary.moveFileTo (target))
    {
        temporary.deleteFile();
        return false;
    }

    return true;
}

std::function<void (const juce::ValueTree&)> QLMetatagFile::makeChangeHandler (const juce::File& target)
{
    return [target] (const juce::ValueTree& metatags)
    {
        if (! save (metatags, target))
            juce::Logger::writeToLog ("Unable to save metatags to " + target.getFullPathName());
    };
}
