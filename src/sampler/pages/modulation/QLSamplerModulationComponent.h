#pragma once

#include "QLJuce.h"

#include <memory>

class QLInterfaceButton;
class QLModulationTreeViewItem;

/**
    The modulation page of one sampler layer: a header (the power switch of the layer's whole
    modulation, the column headings, a gear button with the copy, paste and clear commands and a
    plus button that adds a routing) over the list of the layer's routings, one row each. The
    page edits only the layer's "modsettings" tree, without undo; the engine listens to that tree.
    Routings are added, copied, pasted and cleared through the main page's commands, whose
    manager the host passes in. Message thread only.
*/
class QLSamplerModulationComponent : public juce::Component
{
public:
    /** The main page's commands the header uses. */
    enum CommandIds { copyModulationCommand = 16419, pasteModulationCommand = 16420,
                      clearModulationCommand = 16421, newModulationItemCommand = 16433 };

    QLSamplerModulationComponent (const juce::ValueTree& modulationTree, juce::ApplicationCommandManager* commandManager);
    ~QLSamplerModulationComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The gear button's menu: the copy, paste and clear commands, run through the manager. */
    juce::PopupMenu createCommandMenu() const;

    juce::TreeView& getTreeView() const noexcept              { return *treeView; }
    QLModulationTreeViewItem& getRootItem() const noexcept    { return *rootItem; }
    QLInterfaceButton& getPowerSwitch() const noexcept        { return *bypassButton; }
    QLInterfaceButton& getAddButton() const noexcept          { return *addButton; }
    QLInterfaceButton& getCommandsButton() const noexcept     { return *copyButton; }

private:
    std::unique_ptr<QLInterfaceButton> bypassButton;
    std::unique_ptr<QLInterfaceButton> addButton;
    std::unique_ptr<juce::TreeView> treeView;
    std::unique_ptr<QLModulationTreeViewItem> rootItem;
    std::unique_ptr<QLInterfaceButton> copyButton;
    juce::UndoManager undoManager;
    juce::ValueTree modTree;
    juce::Path logoPath;
    juce::ApplicationCommandManager* commandManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerModulationComponent)
};
