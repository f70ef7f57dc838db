#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/** One row of a QLReOrderModel list: a grip at its left that starts a drag of the row's
    "source" text through the nearest drag-and-drop container, the row's name, a click callback
    and a right-click menu ("MOVE TO TOP", and on editable lists "Rename" and "Delete"). A row
    of type "divider" draws a rule with a caption instead. Made and owned by the list box. */
class QLReOrderComponent : public juce::Component
{
public:
    QLReOrderComponent (juce::UndoManager* undoManager, bool allowRenameAndDelete);
    ~QLReOrderComponent() override;

    std::function<void (juce::ValueTree)> onRowClicked;
    std::function<void (juce::ValueTree)> onRename;

    void setRow (const juce::ValueTree& row);
    juce::ValueTree getRow() const  { return row; }

    /** Starts dragging the row with its "source" as description; nothing without a container. */
    void startRowDrag (juce::Component* source);

    /** The right-click menu: 1 "MOVE TO TOP"; on editable lists also 2 "Rename <name>", a
        separator and 3 "Delete <name>". */
    juce::PopupMenu buildRowMenu() const;
    /** What the menu items do: 1 move to top, 2 rename, 3 delete after confirmation (through
        the undo manager, so it can be undone). */
    void performMenuItem (int itemId);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    static constexpr const char* dividerCaption = "ITEMS BELOW THIS WILL SHOW UP IN ALPHA ORDER";

private:
    class Grip;

    juce::ValueTree row;
    std::unique_ptr<Grip> grip;
    juce::GlyphArrangement caption;      // a divider's caption, laid out once per setRow
    juce::Rectangle<float> captionBox;
    juce::UndoManager* undoManager = nullptr;
    bool allowRenameAndDelete = false;

    JUCE_DECLARE_NON_COPYABLE (QLReOrderComponent)
};
