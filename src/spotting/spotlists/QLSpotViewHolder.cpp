#include "spotting/spotlists/QLSpotViewHolder.h"

#include "foundation/values/QLCFDictionary.h"
#include "spotting/spotlists/QLSpotItems.h"
#include "spotting/spotlists/QLSpotManager.h"

namespace
{
void holderAssertion (const char* what, int line)
{
    juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLSpotViewHolder.cpp:") + juce::String (line) + ": " + what);
}
}

juce::ValueTree QLSpotViewHolder::getTree (int recordId) const
{
    const auto found = trees.find (recordId);
    return found != trees.end() ? found->second : juce::ValueTree();
}

void QLSpotViewHolder::setTree (int recordId, const juce::ValueTree& tree)
{
    trees[recordId] = tree;
}

void QLSpotViewHolder::clear()
{
    trees.clear();
}

boost::shared_ptr<QLCFDictionary> QLSpotViewHolder::spotItemMetadataForRecord (int recordId) const
{
    const auto tree = getTree (recordId);

    if (! tree.isValid())
    {
        holderAssertion ("no spot item for the record", __LINE__);
        return {};
    }

    return tree["mduuid"].toString().isNotEmpty() ? spotItemToMetadata (tree) : nullptr;
}

void QLSpotViewHolder::reloadSpotItemsForRecord (int recordId, const boost::shared_ptr<QLCFDictionary>& record)
{
    auto tree = getTree (recordId);

    if (! tree.isValid() || record == nullptr)
    {
        holderAssertion (record == nullptr ? "no record to reload from" : "no spot item for the record", __LINE__);
        return;
    }

    // The asset keeps its mduuid: the record is merged into what the store holds for it.
    // Record edits come in runs (a batch edit reaches here once a record): the asset rows go to
    // the file within the second rather than with a synced commit each.
    if (auto* manager = QLSpotManager::getInstanceWithoutCreating())
    {
        QLSpotManager::BatchedWrites batch (QLSpotManager::BatchedWrites::End::linger);
        manager->updateAssetMetadata (tree["mduuid"].toString(), record, true);
    }

    if (record->hasKey ("SuperNote"))
        tree.setProperty ("supernote", record->getString ("SuperNote"), nullptr);

    const auto path = record->getString ("FilePath");

    if (path != tree["sourcefile"].toString())
        tree.setProperty ("sourcefile", path, nullptr);

    tree.setProperty ("reload", juce::Time::currentTimeMillis(), nullptr);
}
