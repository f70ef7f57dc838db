#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

#include <memory>

/**
    The database chooser in the row above the results: a shaded panel with the database icon,
    the current database's name and a drop-down arrow; a press shows a menu of the databases,
    and the chosen item (id = the database's 1-based position, text = its name) goes to
    `onDatabaseChosen`, also when it is the current one. The main content owns it, binds the
    callback to the controller and refills names and text on every database change; the
    keyboard commands choose the first entries through selectDatabase().
*/
class QLHQDatabaseSelector : public juce::Component
{
public:
    QLHQDatabaseSelector();

    boost::function<void (const juce::PopupMenu::Item&)> onDatabaseChosen;

    /** One item per name, id = position + 1, enabled and unticked; no names give an empty menu. */
    void setDatabaseNames (std::shared_ptr<juce::StringArray> names);
    void setMenu (const juce::PopupMenu& menu);
    const juce::PopupMenu& getMenu() const noexcept  { return menu; }

    void setText (const juce::String& text);
    juce::String getText() const  { return text; }

    /** Chooses the menu item with this id as if the user had picked it; an id no item has (0, or
        past the list) does nothing. */
    void selectDatabase (int itemId);

    const juce::Image& getIcon() const noexcept  { return icon; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::String text;
    juce::PopupMenu menu;
    juce::Image icon;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLHQDatabaseSelector)
    JUCE_DECLARE_NON_COPYABLE (QLHQDatabaseSelector)
};
