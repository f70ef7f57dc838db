/*
 * Serialises the metatag tree to JSON and writes it whole, noting each outcome in one shared
 * failure notice that `lastSaveFailed` reads back.
 */
#include "search/metatags/QLMetatagFile.h"

#include "platform/files/FileReplacement.h"
#include "platform/files/QLSaveFailureNotice.h"
#include "search/documents/QLMetatagTree.h"

namespace
{
QLSaveFailureNotice& saveFailure()
{
    // One instance for the process, so `save` and `lastSaveFailed` see the same state.
    static QLSaveFailureNotice failure { "The metatags" };
    return failure;
}
}

bool QLMetatagFile::lastSaveFailed()
{
    return saveFailure().isFailing();
}

juce::File QLMetatagFile::inFolder (const juce::File& supportFolder)
{
    return supportFolder.getChildFile ("metatags.json");
}

bool QLMetatagFile::save (const juce::ValueTree& metatags, const juce::File& target)
{
    // Without a target nothing is noted: `lastSaveFailed` keeps its previous answer.
    if (target == juce::File())
        return false;

    auto& failure = saveFailure();
    const auto text = metatagsToJSON (metatags);
    return failure.note (writeFileWhole (target, [&text] (juce::OutputStream& out)
    {
        return out.writeText (text, false, false, "\n");
    }));
}

std::function<void (const juce::ValueTree&)> QLMetatagFile::makeChangeHandler (const juce::File& target)
{
    // The target is captured by value, so the handler can outlive the caller's file object.
    return [target] (const juce::ValueTree& metatags)
    {
        if (! save (metatags, target))
            juce::Logger::writeToLog ("Unable to save metatags to " + target.getFullPathName());
    };
}
