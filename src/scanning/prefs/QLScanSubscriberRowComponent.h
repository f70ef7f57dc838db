#pragma once

#include "QLJuce.h"

#include <memory>

class QLFlexNode;
class QLInterfaceButton;

/**
    One subscription row of the Watched Folders page: the library's name, the watched folder,
    a button to pick the folder and one to remove the entry. Its edits go through the page's undo
    manager. Made by the row's tree item and owned by the tree view.
*/
class QLScanSubscriberRowComponent : public juce::Component
{
public:
    QLScanSubscriberRowComponent (const juce::ValueTree& entry, juce::UndoManager* undoManager);
    ~QLScanSubscriberRowComponent() override;

    /** Asks for the folder ("Choose where the folder now exists"); a choice makes the entry
        valid, then sets its folder. A cancel changes nothing. */
    void pickFolder();
    /** Asks "Remove this entry"; OK removes the entry from its list. */
    void removeEntry();

    juce::Label& getSourceLabel() noexcept   { return sourceLabel; }
    juce::Label& getFolderLabel() noexcept   { return destLabel; }
    QLInterfaceButton& getPickButton() noexcept;
    QLInterfaceButton& getDeleteButton() noexcept;

    void resized() override;

private:
    struct FreeLayout { void operator() (QLFlexNode*) const; };

    juce::Label sourceLabel { "src" }, destLabel { "dest" };
    std::unique_ptr<QLInterfaceButton> pickButton, deleteButton;
    juce::ValueTree entry;
    juce::UndoManager* undoManager = nullptr;
    std::unique_ptr<QLFlexNode, FreeLayout> layout;

    JUCE_DECLARE_NON_COPYABLE (QLScanSubscriberRowComponent)
};
