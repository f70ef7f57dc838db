#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <map>

class QLCFDictionary;

/**
    The spot items behind the records of a swapped-in spot folder: for each record id of the
    library controller that shows the folder, the spot item tree (type "i") the record was made
    from. The trees are the spot list's own, shared and never copied, so an edit of a record in
    the browser can be carried back into the list and its store.

    Owned by the SQLite controller that shows the folder; it has no lock of its own, so its
    callers keep to one thread (the message thread).
*/
class QLSpotViewHolder
{
public:
    /** The tree registered for the id; an invalid tree when there is none. */
    juce::ValueTree getTree (int recordId) const;
    /** Registers the tree, replacing whatever the id held. */
    void setTree (int recordId, const juce::ValueTree& tree);
    void clear();
    int size() const noexcept  { return (int) trees.size(); }

    /** The registered item as a record (its asset's metadata with the spot's own values); empty
        when no item is registered for the id or the item has no asset. */
    boost::shared_ptr<QLCFDictionary> spotItemMetadataForRecord (int recordId) const;

    /** Carries an updated record back into its item: the record becomes the asset's stored
        metadata (merged), "SuperNote" replaces the item's super note when the record has one,
        the record's "FilePath" becomes the item's source file (cleared when the record has
        none), and "reload" is stamped so the item's cached spot dictionary is rebuilt. An id
        without an item, or a missing record, is a caller error and changes nothing. */
    void reloadSpotItemsForRecord (int recordId, const boost::shared_ptr<QLCFDictionary>& record);

private:
    std::map<int, juce::ValueTree> trees;
};
