/*
 * Reaches the program's commands and its current selection through functions installed in hooks(),
 * and does without those that aren't set. Selected records leave as JSON-ready values, which
 * recordToJson builds from filtered copies.
 */
#include "network/QLHTTPCommandDelegate.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

QLHTTPCommandDelegate::Hooks& QLHTTPCommandDelegate::hooks()
{
    static Hooks installed;
    return installed;
}

void QLHTTPCommandDelegate::invokeCommand (int commandId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* target = hooks().commandTarget ? hooks().commandTarget (commandId) : nullptr;
    // Invoked asynchronously, so the caller returns before the command has run.
    if (target != nullptr)
        target->invoke (juce::ApplicationCommandTarget::InvocationInfo (commandId), true);
}

juce::var QLHTTPCommandDelegate::getSelectedMetadata()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return recordToJson (hooks().collectSelectedRecords ? hooks().collectSelectedRecords() : nullptr);
}

juce::var QLHTTPCommandDelegate::recordToJson (boost::shared_ptr<QLCFArray> records)
{
    // No record list gives a void var, while a list without any dictionary gives an empty array.
    if (records == nullptr)
        return {};

    juce::Array<juce::var> objects;

    for (int i = 0; i < records->count(); ++i)
    {
        auto value = records->getValueAt (i);
        // The cast below holds only for a dictionary, so other entries are skipped after a look at
        // their type id.
        if (value == nullptr || CFGetTypeID (value) != CFDictionaryGetTypeID())
            continue;

        // A copy of our own: the record itself stays as the selection holds it.
        CFRetain (value);
        const QLCFDictionary shared ((CFDictionaryRef) value);
        const auto copy = shared.clone();

        // recid goes only when RecID is there too: RecID, recid, _a and Title leave RecID and
        // Title, while a record with recid alone keeps it.
        const bool hasRecID = copy->hasKey ("RecID");
        for (auto& key : copy->getAllKeys())
            if (key.startsWithChar ('_') || key == "Picture" || (hasRecID && key == "recid"))
                copy->removeValue (key);

        objects.add (copy->toVar());
    }

    return objects;
}

bool QLHTTPCommandDelegate::assignUcsCategory (const juce::StringPairArray& fields)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return hooks().applyMetadataToSelection && hooks().applyMetadataToSelection (fields);
}

void QLHTTPCommandDelegate::assignToFerriteSlot()
{
    // The sampler's slot assignment from a web page is not part of this program yet.
    juce::Logger::writeToLog ("QLHTTPCommandDelegate::assignToFerriteSlot: not implemented (" + juce::String (__FILE__) + ":"
                              + juce::String (__LINE__) + ")");
}
