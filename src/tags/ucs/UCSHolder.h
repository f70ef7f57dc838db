#pragma once

#include "waveform/animation/QLAnimatable.h"

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class QLCFDictionary;
class QLInterfaceButton;
class UCSCatHolder;
class UCSTypeAheadEditor;
class UCSAssignNotification;

/**
    The UCS category chooser of the "UCS Tagger" window, over the CatID tree start-up keeps as
    temp "catids": a header with the menu button (refreshing the category list), the UCS
    type-ahead field and the language box, and below it the grid of category tiles. A chosen
    category (a chip, a suggestion of the field, or chooseCategory) goes to onCategoryChosen as
    a dictionary of every entry of its "id" node, after a short notification animation.

    "+" and "-" zoom the grid (0.5 to 4, kept in v5Prefs "ucszoom"); the language choice is kept
    in "ucslang" as the category key ("Category" or Category_<code>); Escape on the panel shows
    every category under its English name again, and in the field, with no suggestions open,
    closes the panel's window. Owned by the controller; message thread only.
*/
class UCSHolder : public juce::Component,
                  private juce::ComboBox::Listener,
                  private juce::Timer
{
public:
    UCSHolder (const juce::ValueTree& catids, const juce::String& categoryKey);
    ~UCSHolder() override;

    /** The assign callback: the chosen category's fields. */
    std::function<void (boost::shared_ptr<QLCFDictionary>)> onCategoryChosen;

    /** Assigns the category of that CatID as the type-ahead field would; false for a CatID the
        tree does not hold. */
    bool chooseCategory (const juce::String& catID);

    /** When showing, gives the type-ahead field the keyboard focus. */
    void grabFocus();

    void assign (const juce::ValueTree& idNode, juce::Point<int> where);
    void assignFromTypeAhead (const juce::ValueTree& idNode);

    /** Runs the menu's "Pull down latest Universal Category List" item: asks, downloads into
        the main Lua state and tells the outcome. */
    void pullDownCategoryList();

    UCSTypeAheadEditor& getTypeAheadEditor() noexcept  { return *typeAhead; }
    UCSCatHolder& getGrid() noexcept                  { return *grid; }
    juce::ComboBox& getLanguageBox() noexcept         { return languageBox; }
    juce::Viewport& getViewport() noexcept            { return viewport; }
    UCSAssignNotification* getNotification() const noexcept  { return notification.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback() override;
    void showMenu();
    void applyZoom (float zoom);
    void startNotification (std::function<juce::Rectangle<int> (juce::Point<int> size)> placement);

    QLAnimatableJuggler<float>::Ptr juggler = QLAnimatableJuggler<float>::getInstance();
    juce::ValueTree catids;
    juce::Value zoomValue;
    std::unique_ptr<QLInterfaceButton> menuButton;
    std::unique_ptr<UCSCatHolder> grid;
    juce::Viewport viewport;
    juce::ComboBox languageBox;
    std::unique_ptr<UCSTypeAheadEditor> typeAhead;
    std::unique_ptr<UCSAssignNotification> notification;
    juce::String filterText;
    int notificationGeneration = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UCSHolder)
    JUCE_DECLARE_NON_COPYABLE (UCSHolder)
};

/** The flash over the panel when a category is assigned: the UCS mark, growing and fading. */
class UCSAssignNotification : public juce::Component
{
public:
    UCSAssignNotification();

    float progress = 0.0f;

    void paint (juce::Graphics&) override;

private:
    juce::Path shape;
};
