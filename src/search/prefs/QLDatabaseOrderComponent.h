#pragma once

#include "QLJuce.h"
#include "platform/flex/QLFlexNode.h"
#include "widgets/lists/QLReOrderModel.h"

#include <functional>
#include <memory>

class QLHelpButton;

/**
    A preferences page on which the user orders names by dragging them above a divider row:
    the names above it are the chosen ones, in their order, and only they are stored. The page
    works on its own copy (chosen names starred, the divider, then the other available names)
    and rewrites the stored tree from it while it is showing. The available names are an array
    property of the application's state tree and are followed as they change. Used twice by the
    preferences window ("Database Order" over "dbOrder"/"dbList", "Field Order" over
    "fieldOrder"/"fieldList"), which owns it. Message thread only.
*/
class QLDatabaseOrderComponent : public juce::Component,
                                 public juce::DragAndDropContainer,
                                 public juce::DragAndDropTarget,
                                 public juce::ValueTree::Listener,
                                 public juce::AsyncUpdater
{
public:
    static constexpr const char* dividerSource = "--divider--";

    QLDatabaseOrderComponent (const juce::ValueTree& storedTree, const juce::ValueTree& stateTree,
                              const juce::String& namesProperty, const juce::String& title);
    ~QLDatabaseOrderComponent() override;

    /** Called after the stored tree was rewritten. */
    std::function<void()> onChange;

    /** The list as shown: starred names, the divider, the other names. */
    const juce::ValueTree& getWorkingTree() const noexcept  { return working; }
    juce::ListBox& getListBox() noexcept  { return listBox; }

    /** Makes the list again from the stored names and the available ones. */
    void rebuild (const juce::StringArray& availableNames);

    /** Moves the dragged names to where a drag at this list-box position would put them. */
    void moveDraggedNames (const juce::var& description, juce::Point<int> positionInListBox);

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void handleAsyncUpdate() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Whether the list is scrolling on by itself (the mouse of a drag near its edge). */
    bool isAutoScrolling() const  { return autoScroller.isTimerRunning(); }

private:
    /* Repeats the list's auto-scroll every 5 ms while the drag stays near its edge. */
    struct AutoScroller : public juce::Timer
    {
        explicit AutoScroller (QLDatabaseOrderComponent& ownerPage) : owner (ownerPage) {}
        void timerCallback() override;
        QLDatabaseOrderComponent& owner;
        juce::Point<int> position;   // of the drag's mouse, in the page
    };

    bool autoScrollAt (juce::Point<int> position);
    void applyDividerRule();
    int dividerIndex() const;

    QLReOrderModel model { false };
    juce::ListBox listBox { "reorder" };
    std::unique_ptr<QLHelpButton> helpButton;
    juce::ValueTree working, stored, state;
    juce::Identifier namesProperty;
    juce::String title;
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layoutRoot;
    juce::Font titleFont;
    AutoScroller autoScroller { *this };

    JUCE_DECLARE_NON_COPYABLE (QLDatabaseOrderComponent)
};
