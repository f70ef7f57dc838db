#pragma once

#include "QLJuce.h"

#include "controller/services/playerAttributes.h"
#include "spotting/services/QLTreeView.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <functional>
#include <memory>

class QLCFArray;
class QLCFDictionary;
class QLFileConversion;
class QLTreeBase;

/** The "Spotting" tab: the spot-list tree (folders and spotted items) under the spot manager's
    root. Owned by the browser tabs of the main window. */
class QLSpottingContent : public juce::Component
{
public:
    QLSpottingContent (std::shared_ptr<QLTreeBase> root, const juce::ValueTree& colours,
                       const juce::ValueTree& hqprefs);
    ~QLSpottingContent() override;

    QLTreeView& getTreeView() noexcept  { return tree; }
    std::shared_ptr<QLTreeBase> getRoot() const  { return root; }

    /** Restores the open and selected items from a saved state (the tree view's XML text); a
        text that does not parse leaves the tree as it is and answers false. */
    bool restoreState (const juce::String& xmlText);
    juce::String saveState() const;

    // What the panel asks of the window, set by the main content; unset answers null.
    /** The library record of a spot item's tree. */
    std::function<boost::shared_ptr<QLCFDictionary> (juce::ValueTree item)> recordLookup;
    /** A new conversion for one spot transfer. */
    std::function<std::shared_ptr<QLFileConversion>()> conversionFactory;
    /** The selected results' records, as a spot list takes them. */
    std::function<boost::shared_ptr<QLCFArray>()> selectedRecords;
    /** The spot database was changed: the library is read again (the flag is not used). */
    boost::signals2::signal<void (bool)> reloadRequested;
    boost::signals2::signal<void()> stopRequested;
    /** The sound of the item the user chose, to be loaded and played. */
    boost::signals2::signal<void (const playerAttributes&)> itemChosen;

    void resized() override;

private:
    std::shared_ptr<QLTreeBase> root;
    juce::ValueTree colours, hqprefs;
    QLTreeView tree;
    std::unique_ptr<juce::TreeViewItem> rootItem;

    JUCE_DECLARE_NON_COPYABLE (QLSpottingContent)
};
