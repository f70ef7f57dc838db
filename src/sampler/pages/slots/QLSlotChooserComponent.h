#pragma once

#include "QLJuce.h"

#include <memory>

/** The green "SLOT n" display of a slot chooser, following a slot-index value (0-based). */
class QLSlotDisplayComponent : public juce::Component,
                               private juce::Value::Listener
{
public:
    QLSlotDisplayComponent();
    ~QLSlotDisplayComponent() override;

    juce::Value& getSlotValue() noexcept  { return slot; }
    /** "SLOT " and the slot's number counted from 1. */
    juce::String getText() const;
    /** Steps the value by one either way; the owner of the value keeps it in range. */
    void increment();
    void decrement();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}

private:
    void valueChanged (juce::Value&) override  { repaint(); }

    juce::Value slot;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE (QLSlotDisplayComponent)
};

/** A "<" or ">" text button of the slot chooser; takes no keyboard focus. */
class QLSlotChooserButton : public juce::TextButton
{
public:
    explicit QLSlotChooserButton (const juce::String& text);
};

/**
    "<", the slot display and ">" over a slot-index value the sound controls bind; the buttons
    step the value without bounds.
*/
class QLSlotChooserComponent : public juce::Component,
                               private juce::Button::Listener
{
public:
    QLSlotChooserComponent();
    ~QLSlotChooserComponent() override;

    void bindSlotValue (juce::Value& value);

    QLSlotDisplayComponent& getDisplay() const noexcept  { return *display; }
    QLSlotChooserButton& getPreviousButton() const noexcept  { return *previous; }
    QLSlotChooserButton& getNextButton() const noexcept  { return *next; }

    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    void buttonClicked (juce::Button*) override;

    std::unique_ptr<QLSlotDisplayComponent> display;
    std::unique_ptr<QLSlotChooserButton> previous, next;

    JUCE_DECLARE_NON_COPYABLE (QLSlotChooserComponent)
};
