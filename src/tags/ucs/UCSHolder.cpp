/*
 * Connects the header controls, the tile grid and the preferences, and turns a chosen "id" node
 * into a dictionary for onCategoryChosen. A chip press arrives through assign, a field suggestion
 * or chooseCategory through assignFromTypeAhead; both copy the node's entries, start the flash,
 * then call back without waiting for it to end. The language box, the zoom keys and Escape all end
 * in calls on the grid, and the first two also write v5Prefs. Animation frames reach the panel
 * through a weak reference and a generation number, so they skip a deleted panel or a replaced
 * flash.
 */
#include "tags/ucs/UCSHolder.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/mainstate/QLLua.h"
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "tags/suggest/UCSTypeAheadEditor.h"
#include "tags/ucs/UCSCatHolder.h"
#include "waveform/animation/QLAnimatable.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <boost/make_shared.hpp>

namespace
{
// Gives an empty path when there is no customisation object, so callers test isEmpty() before
// using the shape.
juce::Path ucsHolderShape (const juce::String& name)
{
    auto customisation = QLCustomization::getInstance();
    return customisation != nullptr ? customisation->getPath (name) : juce::Path();
}

float ucsNotificationOpacity (float p)
{
    return p < 0.3f ? 0.3f + (p / 0.3f) * 0.7f : 1.0f - (p - 0.3f) / 0.7f;
}

// Around a press point: grows away from an edge it would cross, else centred on it.
int ucsNotificationStart (int at, int size, int limit)
{
    // 100 is half the flash's largest side of 200. With size 200 and limit 800, a press at 50
    // spans 50 to 250, one at 750 spans 550 to 750, and one at 400 spans 300 to 500. If both edges
    // are too near, this first test wins.
    if (at - 100 < 0)
        return at;
    if (at + 100 > limit)
        return at - size;
    return at - size / 2;
}
}

//==============================================================================
UCSAssignNotification::UCSAssignNotification()
    : shape (ucsHolderShape ("ucs_transparent"))
{
    // Clicks pass through to the tiles and controls under the flash while it plays.
    setInterceptsMouseClicks (false, false);
}

void UCSAssignNotification::paint (juce::Graphics& g)
{
    if (getWidth() < 5 || shape.isEmpty())
        return;

    g.setColour (juce::Colours::black);
    g.fillPath (shape, shape.getTransformToScaleToFit (getLocalBounds().toFloat(), true));
}

//==============================================================================
UCSHolder::UCSHolder (const juce::ValueTree& catidTree, const juce::String& categoryKey)
    : catids (catidTree)
{
    auto application = QLApplication::getInstance();
    // Binds the value to the preference itself, so a later assignment to zoomValue also stores
    // "ucszoom".
    zoomValue.referTo (application->v5Prefs.getPropertyAsValue ("ucszoom", nullptr));

    menuButton = std::make_unique<QLInterfaceButton> ("spotoptions", false);
    QLInterfaceButtonStyle style;
    style.normalPath = ucsHolderShape ("menu");
    style.width = style.height = 20;
    if (! style.normalPath.isEmpty())   // no customisation shapes (tests): a blank button
        menuButton->setStyle (style, false);
    menuButton->onClick = [this] { showMenu(); };
    addAndMakeVisible (*menuButton);

    grid = std::make_unique<UCSCatHolder> (catids, categoryKey);
    grid->onChipPressed = [this] (const juce::ValueTree& id, juce::Point<int> where)
    {
        // The press point is in grid coordinates, which move with scrolling; assign needs it
        // relative to this panel.
        assign (id, getLocalPoint (grid.get(), where));
    };
    // The viewport only borrows the grid (false), because the unique_ptr owns it; the destructor
    // detaches it again.
    viewport.setViewedComponent (grid.get(), false);
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::black.brighter (0.2f));
    addAndMakeVisible (viewport);

    addAndMakeVisible (languageBox);
    typeAhead = std::make_unique<UCSTypeAheadEditor> (UCSTypeAheadEditor::Placement::inlinePopup, juce::String());
    typeAhead->onChosen = [this] (const juce::ValueTree& id) { assignFromTypeAhead (id); };
    // Escape in the field, with no suggestions open, closes the window as its close button does.
    typeAhead->onEscape = [this]
    {
        // Without a parent the top-level component is this panel itself, and then there is no
        // window to close.
        if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
            window->userTriedToCloseWindow();
    };
    addAndMakeVisible (*typeAhead);

    languageBox.addItem ("English", 1);
    int itemId = 2, selected = 1;
    const auto stored = application->v5Prefs.getProperty ("ucslang", "Category").toString();
    // "Category_xx" yields "xx"; plain "Category" has no underscore and yields an empty code. A
    // code that matches no language leaves item 1, English, selected.
    const auto storedCode = stored.containsChar ('_') ? stored.fromFirstOccurrenceOf ("_", false, false) : juce::String();

    for (auto& [name, code] : grid->getLanguages())
    {
        if (code == storedCode)
            selected = itemId;
        languageBox.addItem (name, itemId++);
    }

    languageBox.addListener (this);
    // The asynchronous notification runs comboBoxChanged after construction, which is how the
    // stored language reaches the type-ahead field as well as the grid.
    languageBox.setSelectedId (selected, juce::sendNotificationAsync);

    // A preference that was never stored reads as 0 and becomes zoom 1. The grid is set directly
    // here, so opening the panel does not write the preference.
    const auto zoom = (float) (double) zoomValue.getValue();
    grid->setZoom (zoom > 0.0f ? zoom : 1.0f);
    setWantsKeyboardFocus (true);
}

UCSHolder::~UCSHolder()
{
    stopTimer();
    languageBox.removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

bool UCSHolder::chooseCategory (const juce::String& catID)
{
    // Searches the full tree, not what the grid currently shows. The comparison is case-sensitive
    // and the first match wins.
    for (const auto& id : catids)
        if (id.hasType ("id") && id["name"].toString() == catID)
        {
            assignFromTypeAhead (id);
            return true;
        }

    return false;
}

void UCSHolder::grabFocus()
{
    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (isShowing())
        typeAhead->getTextEditor().grabKeyboardFocus();
}

void UCSHolder::comboBoxChanged (juce::ComboBox*)
{
    auto application = QLApplication::getInstance();
    const auto name = languageBox.getText();

    if (languageBox.getSelectedId() == 1)
    {
        // Hands over the full tree, so a grid narrowed by timerCallback shows every category
        // again.
        grid->setCategoryKey (catids, "Category");
        application->v5Prefs.setProperty ("ucslang", "Category", nullptr);
        typeAhead->setLanguageCode ({});
        return;
    }

    const auto found = grid->getLanguages().find (name);
    if (found == grid->getLanguages().end())
        return;

    // Stored in the same form the constructor takes apart at the underscore, so the two must
    // change together.
    const auto key = "Category_" + found->second;
    grid->setCategoryKey (catids, key);
    application->v5Prefs.setProperty ("ucslang", key, nullptr);
    typeAhead->setLanguageCode (found->second);
}

void UCSHolder::applyZoom (float zoom)
{
    // Clamps before storing, so the preference and the grid receive the same value.
    zoom = juce::jlimit (0.5f, 4.0f, zoom);
    zoomValue = (double) zoom;
    grid->setZoom (zoom);
    resized();
}

bool UCSHolder::keyPressed (const juce::KeyPress& key)
{
    const auto character = key.getTextCharacter();

    // The stored zoom is rounded to tenths so that forty steps land on the limit exactly.
    if (character == '+' || character == '=')
        applyZoom ((float) std::round (((double) zoomValue.getValue() + 0.1) * 10.0) / 10.0f);
    else if (character == '-')
        applyZoom ((float) std::round (((double) zoomValue.getValue() - 0.1) * 10.0) / 10.0f);
    else if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        filterText.clear();
        timerCallback();
    }

    // Reports every key as handled, including those without an action here, so none travels on to
    // a parent component.
    return true;
}

void UCSHolder::timerCallback()
{
    // Makes a timer tick one-shot, and cancels a pending one when keyPressed calls this directly.
    stopTimer();
    juce::ValueTree matching ("catids");

    for (const auto& id : catids)
    {
        juce::String category;
        for (const auto& entry : id)
            if (entry["name"].toString() == "Category")
                category = entry["value"].toString();

        // An empty filter matches every id. A ValueTree node can have only one parent, so a copy
        // is added; appending the original would take it out of catids.
        if (category.containsIgnoreCase (filterText))
            matching.appendChild (id.createCopy(), nullptr);
    }

    // With no match the whole tree is shown rather than an empty grid. The language box and
    // "ucslang" are not touched here.
    grid->setCategoryKey (matching.getNumChildren() > 0 ? matching : catids, "Category");
    filterText.clear();
}

void UCSHolder::assign (const juce::ValueTree& idNode, juce::Point<int> where)
{
    // Copied by value into the placement function, which is called on later frames, after this
    // method has returned.
    const int width = getWidth(), height = getHeight();
    auto dictionary = boost::make_shared<QLCFDictionary>();

    // Only "entry" children are copied; setString receives the value first and the name second.
    for (const auto& entry : idNode)
        if (entry.hasType ("entry"))
            dictionary->setString (entry["value"].toString(), entry["name"].toString());

    startNotification ([where, width, height] (juce::Point<int> size)
    {
        return juce::Rectangle<int> (ucsNotificationStart (where.x, size.x, width), ucsNotificationStart (where.y, size.y, height),
                                     size.x, size.y);
    });

    if (onCategoryChosen)
        onCategoryChosen (dictionary);
}

void UCSHolder::assignFromTypeAhead (const juce::ValueTree& idNode)
{
    typeAhead->dismissSuggestions();
    auto dictionary = boost::make_shared<QLCFDictionary>();

    for (const auto& entry : idNode)
        if (entry.hasType ("entry"))
            dictionary->setString (entry["value"].toString(), entry["name"].toString());

    // Read once, so the growing flash stays centred on where the field was when the category was
    // chosen.
    const auto centre = typeAhead->getBounds().getCentre();
    startNotification ([centre] (juce::Point<int> size)
    {
        return juce::Rectangle<int> (size.x, size.y).withCentre (centre);
    });

    typeAhead->selectAll();

    if (onCategoryChosen)
        onCategoryChosen (dictionary);
}

void UCSHolder::startNotification (std::function<juce::Rectangle<int> (juce::Point<int> size)> placement)
{
    // At most one flash exists: a new choice drops the running one before starting its own.
    if (notification != nullptr)
    {
        juggler->removeAll();
        removeChildComponent (notification.get());
        notification.reset();
    }

    notification = std::make_unique<UCSAssignNotification>();
    notification->setAlpha (0.3f);
    notification->setSize (200, 200);
    // Added hidden; the first frame places it before making it visible, so it never shows at its
    // initial bounds.
    addChildComponent (*notification);

    const int generation = ++notificationGeneration;
    // Shared by the property's setter and getter and by onFrame, all of which outlive this call.
    auto progress = std::make_shared<float> (0.0f);
    auto* animation = new QLAnimatable<float> (nullptr, 0.5, QLEasing::cubicInOut);
    animation->addProperty ([progress] (float v) { *progress = v; }, [progress] { return *progress; }, 1.0f);

    juce::WeakReference<UCSHolder> weak (this);
    animation->onFrame = [weak, generation, progress, placement]
    {
        // Frames stop here if the panel is gone or a newer flash has raised the generation.
        if (weak == nullptr || weak->notificationGeneration != generation || weak->notification == nullptr)
            return;

        auto& shown = *weak->notification;
        const float p = *progress;
        shown.progress = p;
        // Grows from 100 x 20 at p = 0 through 150 x 110 at p = 0.5 to 200 x 200 at p = 1.
        shown.setBounds (placement ({ (int) (p * 100.0f + 100.0f), (int) (p * 180.0f + 20.0f) }));
        shown.setAlpha (ucsNotificationOpacity (p));
        shown.setVisible (true);
        shown.toFront (false);
        shown.repaint();
    };
    animation->onComplete = [weak, generation]
    {
        // The generation check keeps an old animation's end from removing a newer flash.
        if (weak != nullptr && weak->notificationGeneration == generation && weak->notification != nullptr)
        {
            weak->removeChildComponent (weak->notification.get());
            weak->notification.reset();
        }
    };

    juggler->add (animation);
    juggler->restart();
}

void UCSHolder::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Pull down latest Universal Category List(Sound Effects)"));
    menu.addItem (2, TRANS ("Pull down latest Music Category List(n/a yet)"), false);

    juce::WeakReference<UCSHolder> weak (this);
    // The menu returns at once and answers later, possibly after the panel is deleted, hence the
    // weak reference. Dismissing it gives 0, which does nothing.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuButton.get()), [weak] (int result)
    {
        if (weak != nullptr && result == 1)
            weak->pullDownCategoryList();
    });
}

void UCSHolder::pullDownCategoryList()
{
    if (! QLAlertPresenter::askOkCancel (TRANS ("Overwrite Warning"),
                                         TRANS ("This will overwrite the _categorylist.csv file.  This is safe to do only if you "
                                                "haven't customized this file, do you want to continue?")))
        return;

    // Reached only after the user agrees to the overwrite. Neither catids nor the grid is reloaded
    // here, which is why success asks for a relaunch.
    const auto result = QLMasterCategoryLuaList::downloadCategoryList (QLLua::getInstance()->getLuaState());

    if (result.wasOk())
        QLAlertPresenter::showMessage (TRANS ("Relaunch"), TRANS ("Relaunch the program for the changes to take affect"));
    else
        QLAlertPresenter::showMessage (TRANS ("Network error"), TRANS ("Unable to pull down the master list from google sheets."));
}

void UCSHolder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void UCSHolder::resized()
{
    // A header row (5 all round, 30 high: the menu button, the growing field, the language box)
    // above the viewport, which takes the rest after a 10-pixel gap.
    auto header = getLocalBounds().reduced (5).removeFromTop (30);
    menuButton->setBounds (header.removeFromLeft (20).withSizeKeepingCentre (20, 20));
    languageBox.setBounds (header.removeFromRight (130).withSizeKeepingCentre (130, 20));
    header.removeFromLeft (5);
    header.removeFromRight (5);
    // At a panel width of 600 the field gets 590 - 20 - 130 - 10 = 430; it reaches its minimum of
    // 100 at a width of 270.
    typeAhead->setBounds (header.withWidth (juce::jmax (100, header.getWidth())));

    viewport.setBounds (getLocalBounds().withTrimmedTop (5 + 30 + 5 + 10));
    // Must follow the viewport's setBounds, since the visible width depends on it. Matching that
    // width suits a viewport whose horizontal scroll bar is turned off.
    grid->setSize (viewport.getMaximumVisibleWidth(), 100);
}
