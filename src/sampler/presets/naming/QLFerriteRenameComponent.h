#pragma once

#include "QLJuce.h"
#include "platform/flex/QLFlexNode.h"

#include <memory>

class QLInterfaceButton;

/** The field of a naming entry ("src"), with a small arrow; a click offers the naming panel's
    fields, the entry's own ticked and every field another entry uses disabled. */
class FieldChooser : public juce::Component
{
public:
    explicit FieldChooser (const juce::ValueTree& entry);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** The menu the chooser offers, or none without a naming panel above it and its fields. */
    std::unique_ptr<juce::PopupMenu> buildMenu() const;
    /** A menu result: above 0 picks that field (1-based), 0 (dismissed) changes nothing. */
    void applyChoice (int result);

private:
    juce::ValueTree entry;
    juce::Font font { 14.0f };
    juce::Path arrow;
};

/** One row of the naming panel: the entry's switch, its field, its text and a delete button
    that asks first. Edits the entry tree directly. */
class QLFerriteRenameComponent : public juce::Component
{
public:
    QLFerriteRenameComponent (const juce::ValueTree& entry, juce::UndoManager* undoManager);
    ~QLFerriteRenameComponent() override;

    juce::ToggleButton& getToggle() noexcept       { return toggle; }
    FieldChooser& getFieldChooser() noexcept       { return *chooser; }
    juce::Label& getValueLabel() noexcept          { return valueLabel; }
    QLInterfaceButton& getDeleteButton() noexcept  { return *deleteButton; }

    /** Asks "Remove this entry" and removes the entry from its list on OK. */
    void removeEntry();

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    struct FreeLayout { void operator() (QLFlexNode* node) const { QLFlexNode::freeRecursive (node); } };

    juce::ToggleButton toggle;
    std::unique_ptr<FieldChooser> chooser;
    juce::Label valueLabel { "val" };
    std::unique_ptr<QLInterfaceButton> deleteButton;
    juce::ValueTree entry;
    juce::UndoManager* undoManager;
    std::unique_ptr<QLFlexNode, FreeLayout> layout;

    JUCE_DECLARE_NON_COPYABLE (QLFerriteRenameComponent)
};
