#pragma once

#include "widgets/pluginlist/QLVSTRoundedTextButton.h"

#include <boost/signals2.hpp>

#include <functional>
#include <set>

/**
    The filterable, animated one-column list of plug-in names (the rack's plug-in list, the
    workflow toolbar's actions): one QLVSTRoundedTextButton per "entry" of the item tree, groups
    flattened in document order. Typing in the owner's search editor hides the items whose name
    does not match by letters and digits (or, failing that, ignoring case), outside the
    category filter, or with fewer than three outputs while the "multitoggle" button is on; the
    others slide into place. The list takes the height of what it shows and reports the count
    through countChanged. It owns its items; the editor and the toggle are the owner's.
*/
class QLListComponent : public juce::Component,
                        public juce::TextEditor::Listener,
                        public juce::Button::Listener
{
public:
    QLListComponent();
    ~QLListComponent() override;

    /** The owner's search editor and "multitoggle" button (null detaches); not owned. */
    void setSearchEditor (juce::TextEditor* editor);
    void setMultiToggle (juce::Button* toggle);

    /** Rebuilds the items from the tree (kept, not copied) and filters by the editor's text. */
    void setItems (const juce::ValueTree& tree);
    const juce::ValueTree& getItems() const noexcept  { return items; }
    void addItem (const juce::String& name, const juce::ValueTree& item);
    /** Deletes every item. */
    void clear();

    void setMargin5();
    void setMargin (int newMargin)  { margin = newMargin; updateLayout (false); }
    int getMargin() const noexcept  { return margin; }

    /** Only items of this category pass the filter; empty lets all through. */
    void setCategoryFilter (const juce::String& category);
    const std::set<juce::String>& getCategories() const noexcept  { return categories; }

    /** Hides what does not match the text (see the class comment) and lays out with animation. */
    void applyFilter (const juce::String& text);
    /** Makes every item visible again and lays them out with animation. */
    void showAllItems();

    /** Lays the visible items out in one column (animated moves only when animate is set, and
        in a scrolling view only for the items in view), resizes to fit when far off and reports
        the count. */
    void updateLayout (bool animate);

    juce::Array<QLVSTRoundedTextButton*> getItemButtons() const;
    int getNumVisibleItems() const;

    std::function<void (int visibleItems)> countChanged;
    boost::signals2::signal<void (const juce::String&)> itemDoubleClicked;
    juce::ComponentAnimator animator;

    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void addItemsFrom (const juce::ValueTree& tree);
    bool multiToggleOn() const;

    // Held safely: the owner may delete either control before this list, and detaching from it
    // then must not touch a destroyed component.
    juce::Component::SafePointer<juce::TextEditor> searchEditor;
    juce::Component::SafePointer<juce::Button> multiToggle;
    juce::ValueTree items;
    int margin = 0;
    std::set<juce::String> categories;
    juce::String categoryFilter;

    JUCE_DECLARE_NON_COPYABLE (QLListComponent)
};
