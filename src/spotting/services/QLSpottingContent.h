#pragma once

#include "QLJuce.h"

#include <memory>

class QLTreeBase;

/** The "Spotting" tab: the spot-list tree (folders and spotted items) under the spot manager's
    root. Owned by the browser tabs of the main window. */
class QLSpottingContent : public juce::Component
{
public:
    QLSpottingContent (std::shared_ptr<QLTreeBase> root, const juce::ValueTree& colours,
                       const juce::ValueTree& hqprefs);
    ~QLSpottingContent() override;

    juce::TreeView& getTreeView() noexcept  { return tree; }
    std::shared_ptr<QLTreeBase> getRoot() const  { return root; }

    /** Restores the open and selected items from a saved state (the tree view's XML text); a
        text that does not parse leaves the tree as it is and answers false. */
    bool restoreState (const juce::String& xmlText);
    juce::String saveState() const;

    void resized() override;

private:
    std::shared_ptr<QLTreeBase> root;
    juce::ValueTree colours, hqprefs;
    juce::TreeView tree;
    std::unique_ptr<juce::TreeViewItem> rootItem;

    JUCE_DECLARE_NON_COPYABLE (QLSpottingContent)
};
