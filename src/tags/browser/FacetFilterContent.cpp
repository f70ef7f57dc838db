/*
 * Keeps the pills and the text field in one flowing layout and runs the suggestion lookup behind
 * the field. Adding, removing or clearing pills and resizing all end in layoutPills, which may
 * enlarge the component and so run once more. Typing arms suggestTimer, whose callback asks the
 * enclosing browser and passes the answer to showSuggestions. The suggestion list lives in the
 * standalone panel, not in this component, so it exists only after parentHierarchyChanged has
 * found such a panel.
 */
#include "tags/browser/FacetFilterContent.h"

#include "tags/browser/QLMultiTagBrowserStandAlone.h"
#include "tags/multitags/QLMultiTagBrowserBase.h"
#include "tags/suggest/SuggestCallout.h"

namespace
{
// Walks up from start, which is itself tested first, to the nearest component of type Target.
// Gives null when there is none or start is null.
template <typename Target>
Target* enclosing (juce::Component* start)
{
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
        if (auto* found = dynamic_cast<Target*> (c))
            return found;
    return nullptr;
}
}

FacetFilterContent::FacetFilterContent (bool canRemove)
    : removable (canRemove)
{
    textField.setTextToShowWhenEmpty (TRANS ("Type a tag"), juce::Colours::grey);
    textField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    textField.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    textField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffa3bcee));
    textField.addListener (this);
    addAndMakeVisible (textField);
    suggestTimer.resultHandler = [this] (const juce::var& suggestions) { showSuggestions (suggestions); };
}

FacetFilterContent::~FacetFilterContent()
{
    suggestTimer.stopTimer();
    suggestTimer.suggestList.reset();
    textField.removeListener (this);
}

// The pill starts transparent and with the target (-1, -1), so layoutPills sees it as not yet
// placed and fades it in. It must be visible before that call, which asserts it.
void FacetFilterContent::addTag (const juce::var& tag, HoverSlot hoverSlot)
{
    auto* pill = pills.add (new FacetFilterComponent (tag, removable));
    pill->removeRequested.connect ([this] (FacetFilterComponent* p) { removePill (p); });
    if (hoverSlot)
        pill->hovered.connect (hoverSlot);

    pill->setSize (pill->getPreferredWidth(), 18);
    addAndMakeVisible (pill);
    pill->setAlpha (0.0f);
    layoutPills (true);

    textField.clear();
    // Run directly so that the emptied field cancels a pending query and hides the list at once.
    textEditorTextChanged (textField);
}

// Reports the tag first, while the pill is still in place, then takes the pill out of the
// component, the animator and the array. The array gives up ownership without deleting.
void FacetFilterContent::removePill (FacetFilterComponent* pill)
{
    const auto tag = pill->getTag();
    removed (tag);

    if (auto* browser = enclosing<QLMultiTagBrowserBase> (getParentComponent()))
        browser->removeSelectedTag (tag);

    jassert (getIndexOfChildComponent (pill) >= 0);
    removeChildComponent (pill);
    animator.cancelAnimation (pill, false);
    pills.removeObject (pill, false);
    layoutPills (true);

    // The pill's own remove button is still inside its click: delete the pill afterwards.
    juce::MessageManager::callAsync ([pill] { delete pill; });
}

// Unlike removePill, this deletes the pills at once, so it must not run inside a pill's own
// callback. It does not emit removed.
void FacetFilterContent::clearTags()
{
    for (auto* pill : pills)
    {
        animator.cancelAnimation (pill, false);
        removeChildComponent (pill);
    }
    pills.clear();
    layoutPills (false);
    textField.clear();
}

void FacetFilterContent::layoutPills (bool animate)
{
    // Jumps running animations to their end, so that the alpha test below sees finished pills as
    // opaque and leaves them alone.
    if (animate)
        animator.cancelAllAnimations (true);

    const int w = getWidth();
    int x = 0, y = 0;
    int lowest = getHeight();
    FacetFilterComponent* previous = nullptr;

    // Runs backwards, so the last pill added is placed first.
    for (int i = pills.size(); --i >= 0;)
    {
        auto* pill = pills.getUnchecked (i);
        juce::Point<int> position;

        if (previous != nullptr)
        {
            // Positions build on the previous pill's target, because its real bounds lag behind
            // while it is moving. With w = 300 and a first pill 200 wide, x becomes 205; a next
            // pill 100 wide needs 310, so it wraps to x = 0, y = 23.
            x = previous->getTarget().x + previous->getWidth() + 5;
            if (x + 5 + pill->getWidth() > w)
            {
                x = 0;
                y += pill->getHeight() + 5;
            }
            lowest = juce::jmax (lowest, y + pill->getHeight());
        }

        position = { x, y };

        if (position != pill->getTarget() || pill->getAlpha() != 1.0f)
        {
            const auto bounds = pill->getBounds().withPosition (position);
            if (animate)
            {
                jassert (pill->isVisible());
                animator.animateComponent (pill, bounds, 1.0f, pillMoveMs, false, 0.5, 0.5);
            }
            else
            {
                pill->setBounds (bounds);
                pill->setAlpha (1.0f);
            }
            pill->setTarget (position);
        }

        previous = pill;
    }

    const int fieldX = previous != nullptr ? previous->getTarget().x + previous->getWidth() + 5 : 0;
    textField.setBounds (fieldX, y, w - fieldX, 20);

    // Setting the size calls resized and thus layoutPills again; that pass finds enough height and
    // stops there. Height only grows here, and FacetFilterHolder::resized sets it back to the
    // viewport's.
    if (lowest > getHeight())
        setSize (w, lowest + 5);

    repaint();
}

void FacetFilterContent::textEditorTextChanged (juce::TextEditor& field)
{
    const auto text = field.getText();

    if (text.length() < 3)
    {
        suggestTimer.stopTimer();
        hideSuggestions();
        return;
    }

    auto* browser = enclosing<QLMultiTagBrowserBase> (getParentComponent());
    if (browser == nullptr)
        return;

    // The lambda keeps its own copy of the text. Each further change restarts the wait: changes at
    // 0, 200 and 400 ms lead to one query at about 900 ms.
    suggestTimer.query = [browser, text] { return browser->suggestFor (text); };
    suggestTimer.startTimer (suggestDelayMs);
}

void FacetFilterContent::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    suggestTimer.stopTimer();
    // Selects the text, up to 1000 characters, so that the next typing replaces it.
    field.setHighlightedRegion ({ 0, 1000 });
    hideSuggestions();
}

void FacetFilterContent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    suggestTimer.stopTimer();
    hideSuggestions();
}

void FacetFilterContent::textEditorFocusLost (juce::TextEditor&)
{
    suggestTimer.stopTimer();
    hideSuggestions();
}

void FacetFilterContent::hideSuggestions()
{
    if (suggestTimer.suggestList != nullptr)
        suggestTimer.suggestList->hide();
}

void FacetFilterContent::showSuggestions (const juce::var& suggestions)
{
    auto* list = suggestTimer.suggestList.get();
    if (list == nullptr)
        return;

    if (suggestions.isVoid())
    {
        list->hide();
        return;
    }

    // Under the text field, kept inside the panel.
    if (auto* callout = list->getCallout())
        if (auto* panel = callout->getParentComponent())
        {
            const auto field = panel->getLocalArea (this, textField.getBounds());
            // The inner jmax keeps the upper limit from going negative when the panel is smaller
            // than the callout. With a panel 600 wide and a callout 350 wide, x is at most 250.
            const int x = juce::jlimit (0, juce::jmax (0, panel->getWidth() - callout->getWidth()), field.getX());
            const int y = juce::jlimit (0, juce::jmax (0, panel->getHeight() - callout->getHeight()), field.getBottom());
            callout->setTopLeftPosition (x, y);
        }

    list->show (suggestions);
}

// The list's callout is a child of the panel, so moving to another panel needs a new list. The old
// one is destroyed first, which takes its callout off the old panel. Without an enclosing panel
// the current list stays as it is.
void FacetFilterContent::parentHierarchyChanged()
{
    if (auto* panel = enclosing<QLMultiTagBrowserStandAlone> (getParentComponent()))
    {
        if (suggestTimer.suggestList == nullptr || suggestTimer.suggestList->getCallout()->getParentComponent() != panel)
        {
            suggestTimer.suggestList.reset();
            suggestTimer.suggestList = std::make_unique<MultiTagSuggest> (panel);
        }
    }
}

void FacetFilterContent::SuggestTimer::timerCallback()
{
    // Makes the timer fire once per pause; without this the query would repeat every 500 ms.
    stopTimer();

    if (query)
    {
        const auto result = query();
        if (resultHandler)
            resultHandler (result);
    }
}
