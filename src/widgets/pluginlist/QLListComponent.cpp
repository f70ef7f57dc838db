/*
 * Shows a tree's entries as a column of buttons that a search text, a category and a toggle narrow
 * down. The buttons are held only as child components, and their visibility is the filter's
 * result. setItems builds them, applyFilter decides which ones show, and updateLayout places
 * those, sets the list's height and reports the count. Typing and switching the toggle on both
 * lead into applyFilter. A button must leave the animator before it is deleted or hidden.
 */
#include "widgets/pluginlist/QLListComponent.h"

#include "widgets/pluginlist/QLAlphanumericMatch.h"

QLListComponent::QLListComponent() = default;

QLListComponent::~QLListComponent()
{
    setSearchEditor (nullptr);
    setMultiToggle (nullptr);
    // The animator lets go of the buttons before clear deletes them. clear ends in updateLayout,
    // so countChanged, if set, is still called from here, with 0.
    animator.cancelAllAnimations (false);
    clear();
}

void QLListComponent::setSearchEditor (juce::TextEditor* editor)
{
    if (searchEditor != nullptr)
        searchEditor->removeListener (this);
    searchEditor = editor;
    if (searchEditor != nullptr)
        searchEditor->addListener (this);
}

void QLListComponent::setMultiToggle (juce::Button* toggle)
{
    if (multiToggle != nullptr)
        multiToggle->removeListener (this);
    multiToggle = toggle;
    if (multiToggle != nullptr)
        multiToggle->addListener (this);
}

// Gives a separate array of the children, so a caller can delete buttons while looping over it.
juce::Array<QLVSTRoundedTextButton*> QLListComponent::getItemButtons() const
{
    juce::Array<QLVSTRoundedTextButton*> buttons;
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<QLVSTRoundedTextButton*> (child))
            buttons.add (button);
    return buttons;
}

int QLListComponent::getNumVisibleItems() const
{
    int n = 0;
    for (auto* button : getItemButtons())
        n += button->isVisible() ? 1 : 0;
    return n;
}

void QLListComponent::clear()
{
    for (auto* button : getItemButtons())
    {
        animator.cancelAnimation (button, false);
        // A deleted component takes itself out of its parent, so no separate removal is needed.
        delete button;
    }
    updateLayout (false);
}

void QLListComponent::setItems (const juce::ValueTree& tree)
{
    items = tree;
    for (auto* button : getItemButtons())
    {
        animator.cancelAnimation (button, false);
        delete button;
    }
    updateLayout (false);
    addItemsFrom (items);

    // Gathered from all items before any filtering, so categories whose items are hidden are
    // listed too.
    categories.clear();
    for (auto* button : getItemButtons())
        categories.insert (button->getCategory());

    // Without an editor no filter runs here, and the new items all stay visible until applyFilter
    // is called.
    if (searchEditor != nullptr)
        applyFilter (searchEditor->getText());
}

void QLListComponent::addItemsFrom (const juce::ValueTree& tree)
{
    // Groups are searched to any depth, but what lies inside an entry is not.
    for (const auto& child : tree)
    {
        if (child.hasType ("entry"))
            addItem (child.hasProperty ("name") ? child.getProperty ("name").toString() : juce::String ("INVALID"), child);
        else
            addItemsFrom (child);
    }
}

// The filter is not applied to an item added on its own; it shows until the next applyFilter.
void QLListComponent::addItem (const juce::String& name, const juce::ValueTree& item)
{
    auto* button = new QLVSTRoundedTextButton (name, item);
    button->setSize (button->getIdealWidth(), 18);
    addAndMakeVisible (button);
    button->setAlpha (1.0f);
    updateLayout (false);
}

void QLListComponent::setMargin5()
{
    setMargin (5);
}

// Only stores the category; the items change at the next applyFilter.
void QLListComponent::setCategoryFilter (const juce::String& category)
{
    categoryFilter = category;
}

bool QLListComponent::multiToggleOn() const
{
    return multiToggle != nullptr && multiToggle->getToggleState();
}

void QLListComponent::applyFilter (const juce::String& text)
{
    const auto buttons = getItemButtons();
    for (int i = buttons.size(); --i >= 0;)
    {
        auto* button = buttons.getUnchecked (i);
        const auto name = button->getName();
        // The letters-and-digits form first; a name of punctuation only reduces to nothing and
        // can match only as typed.
        auto shown = containsAlphanumeric (name, text) || name.containsIgnoreCase (text);
        shown = shown && (categoryFilter.isEmpty() || categoryFilter == button->getCategory());
        // An item with 2 outputs is hidden while the toggle is on; one with 3 stays.
        if (shown && multiToggleOn() && button->getNumOutputChannels() < 3)
            shown = false;

        if (shown)
        {
            button->setVisible (true);
        }
        else
        {
            // A running animation would go on changing the button's alpha and bounds, so it is
            // stopped first. The alpha of 0 makes updateLayout place the button anew when it comes
            // back, even at an unchanged position, and lets it fade in.
            animator.cancelAnimation (button, false);
            button->setAlpha (0.0f);
            button->setVisible (false);
        }
    }
    updateLayout (true);
}

// Ignores the search text and the category; both count again at the next applyFilter.
void QLListComponent::showAllItems()
{
    for (auto* button : getItemButtons())
        button->setVisible (true);
    updateLayout (true);
}

void QLListComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == searchEditor)
        applyFilter (editor.getText());
}

void QLListComponent::buttonClicked (juce::Button* button)
{
    if (button != multiToggle)
        return;
    // An empty text passes every name, through the plain comparison in applyFilter, so the
    // category and the toggle alone decide.
    if (multiToggleOn())
        applyFilter (searchEditor != nullptr ? searchEditor->getText() : juce::String());
    else
        showAllItems();
}

void QLListComponent::updateLayout (bool animate)
{
    // Sends running slides to their end positions, so the new ones start from settled places.
    if (animate)
        animator.cancelAllAnimations (true);

    const int x = margin;
    int y = margin;
    int count = 0;

    // Inside a scrolling view only the items the user can see slide; the others (thousands in
    // a long plug-in list) are put in place at once, which looks the same and keeps a
    // keystroke within a frame.
    juce::Rectangle<int> seen = getLocalBounds();
    // The visible area is converted into this list's own coordinates, in which the buttons' bounds
    // are given.
    if (auto* view = findParentComponentOfClass<juce::Viewport>())
        if (auto* viewed = view->getViewedComponent())
            seen = getLocalArea (viewed, view->getViewArea());

    for (auto* button : getItemButtons())
    {
        if (! button->isVisible())
            continue;

        // Compared with the stored target, not the current bounds, which differ during a slide.
        // Visible buttons that already have the right target are left alone.
        if (button->getTargetX() != x || button->getTargetY() != y || button->getAlpha() == 0.0f)
        {
            const juce::Rectangle<int> target (x, y, button->getWidth(), button->getHeight());

            // Either end of the move being in view is enough, so items also slide in from outside
            // and out again.
            if (animate && (seen.intersects (target) || seen.intersects (button->getBounds())))
            {
                animator.animateComponent (button, target, 1.0f, 150, false, 0.5, 0.5);
            }
            else
            {
                button->setAlpha (1.0f);
                button->setBounds (target);
            }

            button->setTargetX (x);
            button->setTargetY (y);
        }

        ++count;
        // With a margin of 5 and buttons 18 high, the tops are at 5, 28 and 51.
        y += button->getHeight() + 5;
    }

    // For y = 100, heights from 110 to 130 are kept and any other becomes 125. setSize comes back
    // here through resized, with the targets already stored; that inner pass finds 100 - 125 + 20
    // = -5 and does not resize again.
    if (std::abs (y - getHeight() + 20) > 10)
        setSize (getWidth(), y + 25);

    // Called at the end of each layout, whether or not the count has changed.
    if (countChanged)
        countChanged (count);

    repaint();
}

void QLListComponent::resized()
{
    updateLayout (false);
}

void QLListComponent::paint (juce::Graphics& g)
{
    const juce::Colour base (0xff555555);
    g.fillAll (base.withMultipliedAlpha (0.3f));
}
