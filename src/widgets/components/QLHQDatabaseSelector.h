#pragma once

#include "QLJuce.h"

#include <functional>

/** The database chooser in the row above the results: it shows the open database's name and,
    when clicked, a menu of the databases; the chosen entry's text goes to the chooser callback
    (the main content opens that database). Owned by the main content, which fills the menu. */
class QLHQDatabaseSelector : public juce::Component
{
public:
    QLHQDatabaseSelector() = default;

    void setMenu (const juce::PopupMenu& menu);
    void setText (const juce::String& text);
    juce::String getText() const  { return text; }

    /** Chooses entry number `entry` (1 to 9) of the menu as if the user had picked it; an entry
        that does not exist changes nothing. */
    void selectDatabase (int entry);

    std::function<void (const juce::String&)> chooser;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void entryChosen (const juce::String& entryText);

    juce::PopupMenu menu;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (QLHQDatabaseSelector)
};
