/*
 * Runs the tag browser panel as a cycle between the selected tags and a tag tree. setProvider
 * builds the child components and loads the first tree; after that a change of selection goes
 * through reload, which empties the tree, copies the selection and starts the worker. The worker
 * fills the tree in loadSelection, and loadingFinished passes it to refreshFamilies, which
 * rebuilds the family rows. Both threads use the same tree, so the lists are disabled while the
 * worker has it.
 */
#include "tags/browser/QLMultiTagBrowserStandAlone.h"

#include "app/branding/QLCustomization.h"
#include "network/metrics/QLMetrics.h"
#include "tags/browser/FacetFilterHolder.h"
#include "tags/browser/QLMultiTagBrowserWindow.h"
#include "tags/browser/QLMultiTagsMainList.h"
#include "tags/browser/SideListBoxModel.h"
#include "widgets/components/indicators/QLProgressIndicator.h"

namespace
{
// Milliseconds reload waits for the worker; past a positive limit JUCE ends the thread by force,
// whereas the -1 used elsewhere waits until it returns.
constexpr int stopWaitMs = 3000;

QLMultiTagBrowserWindow* enclosingWindow (juce::Component* start)
{
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
        if (auto* window = dynamic_cast<QLMultiTagBrowserWindow*> (c))
            return window;
    return nullptr;
}
}

QLMultiTagBrowserStandAlone::QLMultiTagBrowserStandAlone (const juce::StringArray& order)
{
    familyOrder = order;
    setWantsKeyboardFocus (true);

    // Arguments are minimum, maximum and preferred size, and negative values are fractions of the
    // whole. Item 1 (the lists) asks for 65% of the height but at least 80 pixels, item 3 is the
    // holder and item 4 the strip for the buttons.
    verticalLayout.setItemLayout (0, 5, 5, 5);
    verticalLayout.setItemLayout (1, 80, -1.0, -0.65);
    verticalLayout.setItemLayout (2, 5, 5, 5);
    verticalLayout.setItemLayout (3, 70, 200, 110);
    verticalLayout.setItemLayout (4, 45, 45, 45);

    horizontalLayout.setItemLayout (0, 120, 220, -0.3);
    horizontalLayout.setItemLayout (1, 150, -1.0, -0.7);
}

QLMultiTagBrowserStandAlone::~QLMultiTagBrowserStandAlone()
{
    // The worker writes to tree and reads loadingSelection, so it has to end before any member
    // goes; an update still pending is cancelled next.
    stopThread (-1);
    cancelPendingUpdate();
    removeAllChildren();
    familyConnection.disconnect();
    // familyModel is declared after familyList and so is destroyed first; the list must let go of
    // its raw model pointer before that.
    if (familyList != nullptr)
        familyList->setModel (nullptr);
}

juce::StringArray QLMultiTagBrowserStandAlone::defaultFamilyOrder()
{
    return { "Category", "Library", "Mood", "Usage", "Instrumentation", "Show", "Tempo", "Time", "Key", "ReleaseYear" };
}

void QLMultiTagBrowserStandAlone::setProvider (boost::shared_ptr<MultiTagDBProvider> newProvider)
{
    // Swapping providers tears everything down and builds it again. The worker goes first, as it
    // may be calling into the old provider, then the update it may have left pending.
    stopThread (-1);
    cancelPendingUpdate();
    // A stopped load may not reach loadingFinished, and a flag left at 1 would keep the spinner
    // hidden during the next load.
    busy = 0;

    removeAllChildren();
    familyConnection.disconnect();
    if (familyList != nullptr)
        familyList->setModel (nullptr);
    familyModel.reset();
    holder.reset();
    tagList.reset();
    familyList.reset();
    rebuildButton.reset();
    clearButton.reset();
    searchButton.reset();
    countLabel.reset();
    progress.reset();

    provider = newProvider;

    if (provider == nullptr)
    {
        resized();
        return;
    }

    if (provider->loadTree)
        provider->loadTree (tree);
    if (! tree.isArray())
        tree = juce::var (juce::Array<juce::var>());

    auto customisation = QLCustomization::getInstance();
    const auto background = customisation->getCustomColour ("ResultsBackgroundColour", juce::Colours::white);

    familyList = std::make_unique<juce::ListBox> ("sidelb", nullptr);
    familyList->setRowHeight (22);
    familyList->setColour (juce::ListBox::backgroundColourId,
                           juce::Colour::fromFloatRGBA (background.getFloatRed() / 1.3f, background.getFloatGreen() / 1.3f,
                                                        background.getFloatBlue() / 1.3f, background.getFloatAlpha()));
    familyList->getViewport()->setScrollBarsShown (false, false, true, false);
    addAndMakeVisible (*familyList);

    tagList = std::make_unique<QLMultiTagsMainList> (juce::var (juce::Array<juce::var>()),
                                                     [this] (const juce::var& tag) { tagListClicked (tag); });
    addAndMakeVisible (*tagList);

    if (tree.isArray())
    {
        holder = std::make_unique<FacetFilterHolder> (provider->hasLocalTags);
        addAndMakeVisible (*holder);

        // The count's band reaches under the search button: it sits behind and lets clicks through.
        countLabel = std::make_unique<juce::Label> ("recordcount");
        countLabel->setJustificationType (juce::Justification::centred);
        countLabel->setFont (juce::Font (15.0f, juce::Font::bold));
        countLabel->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*countLabel);
        countLabel->setColour (juce::Label::textColourId, customisation->getCustomColour ("ResultsTextColour", juce::Colours::black));

        rebuildButton = std::make_unique<juce::TextButton> (TRANS ("Rebuild"));
        addAndMakeVisible (*rebuildButton);
        rebuildButton->addListener (this);

        clearButton = std::make_unique<juce::TextButton> (TRANS ("Clear"));
        addAndMakeVisible (*clearButton);
        clearButton->addListener (this);

        searchButton = std::make_unique<juce::TextButton> (TRANS ("Search"));
        addAndMakeVisible (*searchButton);
        searchButton->addListener (this);


        progress = std::make_unique<QLProgressIndicator>();
        addChildComponent (*progress);

        refreshFamilies();
        familyList->selectRow (0);
    }

    resized();
}

// Rebuilds the rows from tree while trying to stay on the family that was selected, then updates
// the record count. Must run on the message thread with the worker finished.
void QLMultiTagBrowserStandAlone::refreshFamilies()
{
    jassert (tree.isArray());
    auto* families = tree.getArray();
    if (families == nullptr || familyList == nullptr)
        return;

    auto& order = processFamilyOrder();
    if (order.isEmpty())
        order = familyOrder;

    // Must come before the model copies the families: a row number is later used as an index into
    // tree.
    sortFamilies (*families, order);

    const int previousRow = familyList->getSelectedRow();
    const auto remembered = familyModel != nullptr ? familyModel->getFamilyName (previousRow) : juce::String();

    familyConnection.disconnect();
    auto model = std::make_unique<SideListBoxModel> (*families);
    // The list gets the new model while the old one still exists; the move below deletes the old
    // one, so the list never holds a dangling pointer.
    familyList->setModel (model.get());
    familyModel = std::move (model);
    // Connected after setModel, so a selection change caused by the swap itself does not reach
    // showFamily.
    familyConnection = familyModel->rowSelected.connect ([this] (int row) { showFamily (row); });
    familyList->updateContent();

    int found = -1;
    for (int i = 0; i < families->size() && remembered.isNotEmpty(); ++i)
    {
        const auto items = families->getReference (i)["items"];
        jassert (items.isArray());
        if (items.isArray() && items.size() > 0 && items[0]["tag_type"].toString() == remembered)
        {
            found = i;
            break;
        }
    }

    // With "Mood" remembered from row 2 and now at row 1, selectRow emits rowSelected and
    // showFamily (1) follows. If it is still at row 2, selectRow would see no change and emit
    // nothing, so showFamily is called directly below to show the new tags.
    if (found >= 0 && found != previousRow)
        familyList->selectRow (found);

    if (familyList->getSelectedRow() < 0 || familyList->getSelectedRow() >= families->size())
        familyList->selectRow (0);
    else if (found >= 0 && found == previousRow)
        showFamily (previousRow);

    if (countLabel != nullptr && provider != nullptr && provider->countRecords && holder != nullptr)
        countLabel->setText (juce::String (provider->countRecords (holder->getSelection())) + " " + TRANS ("Records"),
                             juce::dontSendNotification);
}

// Row -1, sent when the selection is cleared, leaves the shown tags alone. Other rows must be
// inside tree, since var's index operator only asserts the range.
void QLMultiTagBrowserStandAlone::showFamily (int row)
{
    if (row < 0 || tagList == nullptr)
        return;

    const auto family = tree[row];
    const auto items = family["items"];
    jassert (items.isArray());
    tagList->setItems (items.isArray() ? items : juce::var (juce::Array<juce::var>()));
}

void QLMultiTagBrowserStandAlone::tagListClicked (const juce::var& tag)
{
    if (auto* object = tag.getDynamicObject())
        object->setProperty ("root", 1);

    if (provider != nullptr && provider->tagClicked)
    {
        auto* message = new juce::DynamicObject();
        message->setProperty ("tag", tag);
        provider->tagClicked (juce::var (message));
    }
}

void QLMultiTagBrowserStandAlone::setListsEnabled (bool enabled)
{
    if (familyList != nullptr)
        familyList->setEnabled (enabled);
    if (tagList != nullptr)
        tagList->setEnabled (enabled);
}

void QLMultiTagBrowserStandAlone::addSelectedTag (const juce::var& tag)
{
    if (holder == nullptr)
        return;

    // A tag counts as a duplicate when both name and family match: "Bark" in "Animals" is refused
    // a second time, without a reload, while "Bark" in another family is added.
    const auto selection = holder->getSelection();
    for (const auto& selected : *selection.getArray())
        if (selected["tag_name"] == tag["tag_name"] && selected["tag_type"] == tag["tag_type"])
            return;

    setListsEnabled (false);
    holder->addTag (tag);
    reload();
}

void QLMultiTagBrowserStandAlone::removeSelectedTag (const juce::var& tag)
{
    if (holder == nullptr)
        return;

    setListsEnabled (false);
    holder->removeTag (tag);
    reload();
}

void QLMultiTagBrowserStandAlone::clearSelection()
{
    if (holder == nullptr)
        return;

    holder->clearTags();
    reload();
}

void QLMultiTagBrowserStandAlone::resultsChanged (boost::shared_ptr<juce::BigInteger>)
{
    clearSelection();
}

void QLMultiTagBrowserStandAlone::reload()
{
    jassert (! isThreadRunning());
    stopThread (stopWaitMs);

    if (provider == nullptr)
        return;

    if (tree.isArray())
        tree.getArray()->clear();

    loadingSelection = holder != nullptr ? holder->getSelection() : juce::var();
    // Disables the lists and shows the spinner before the worker can touch the tree; a click on a
    // row would otherwise index the emptied array.
    loadingStarted();
    startThread();
}

void QLMultiTagBrowserStandAlone::loadSelection()
{
    jassert (provider != nullptr && provider->loadTreeForSelection && loadingSelection.isArray());
    if (provider == nullptr || ! provider->loadTreeForSelection || ! loadingSelection.isArray())
        return;

    provider->loadTreeForSelection (loadingSelection, tree);
}

void QLMultiTagBrowserStandAlone::loadingStarted()
{
    setListsEnabled (false);

    // Only the call that moves busy from 0 to 1 shows the spinner; loadingFinished sets it back to
    // 0.
    int idle = 0;
    if (progress != nullptr && busy.compare_exchange_strong (idle, 1))
        progress->setVisible (true);   // its timer steps while it is shown
}

void QLMultiTagBrowserStandAlone::loadingFinished()
{
    setListsEnabled (true);
    if (! tree.isArray())
        tree = juce::var (juce::Array<juce::var>());
    refreshFamilies();
    if (progress != nullptr)
        progress->setVisible (false);
    busy.exchange (0);
}

void QLMultiTagBrowserStandAlone::runSearch()
{
    if (provider != nullptr && provider->hasLocalTags)
    {
        const auto selection = holder != nullptr ? holder->getSelection() : juce::var();
        jassert (provider->recordIdsForSelection);
        auto ids = provider->recordIdsForSelection ? provider->recordIdsForSelection (selection)
                                                   : boost::shared_ptr<juce::BigInteger>();

        if (! selection.isVoid())
        {
            jassert (provider->showRecords);
            // showRecords gets a bare pointer, which may be null; ids holds its reference only
            // until this block ends.
            if (provider->showRecords)
                provider->showRecords (ids.get(), true);
        }

        if (auto* metrics = QLMetrics::getInstance())
            metrics->logSearch ("[MultiTag=" + (holder != nullptr ? holder->getTagNames() : juce::String()) + "]",
                                ids != nullptr ? ids->countNumberOfSetBits() : 0, false);
    }
    else if (provider != nullptr)
    {
        jassert (provider->searchTags);
        if (provider->searchTags)
            provider->searchTags (holder != nullptr ? holder->getSelection() : juce::var());
    }

    // Keep this last: the owner's handler decides what closing means and may destroy this panel.
    if (auto* window = enclosingWindow (getParentComponent()))
        window->closeRequested();
}

void QLMultiTagBrowserStandAlone::rebuildClicked()
{
    jassert (provider != nullptr && provider->rebuild);
    if (provider != nullptr && provider->rebuild)
    {
        // Without this copy, setProvider could release the last reference to the provider while
        // its rebuild function is still running.
        auto keep = provider;   // rebuild hands this panel a new provider
        keep->rebuild();
    }
}

void QLMultiTagBrowserStandAlone::buttonClicked (juce::Button* button)
{
    if (button == clearButton.get())
        clearSelection();
    else if (button == searchButton.get())
        runSearch();
    else if (button == rebuildButton.get())
        rebuildClicked();
}

// Return is consumed in every case. Escape is consumed only inside a tag browser window; elsewhere
// it is passed on so that a parent can handle it.
bool QLMultiTagBrowserStandAlone::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        runSearch();
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        if (auto* window = enclosingWindow (getParentComponent()))
        {
            window->closeRequested();
            return true;
        }
        return false;
    }

    return false;
}

void QLMultiTagBrowserStandAlone::resized()
{
    const int w = getWidth(), h = getHeight();

    // Only the holder is placed here; the null entries still take their space, and the lists are
    // then laid out side by side inside item 1.
    juce::Component* vertical[] = { nullptr, nullptr, nullptr, holder.get(), nullptr };
    verticalLayout.layOutComponents (vertical, 5, 0, 0, w, h, true, true);

    if (familyList != nullptr && tagList != nullptr)
    {
        const int top = verticalLayout.getItemCurrentPosition (1);
        const int height = verticalLayout.getItemCurrentAbsoluteSize (1);
        juce::Component* horizontal[] = { familyList.get(), tagList.get() };
        horizontalLayout.layOutComponents (horizontal, 2, 0, top, w, height, false, true);
    }

    if (clearButton != nullptr)   clearButton->setBounds (15, h - 30, 75, 25);
    if (searchButton != nullptr)  searchButton->setBounds (100, h - 30, 190, 25);
    if (countLabel != nullptr)    countLabel->setBounds (210, h - 35, w - 325, 30);
    if (rebuildButton != nullptr) rebuildButton->setBounds (w - 110, h - 25, 90, 20);
    if (progress != nullptr)      progress->setBounds (w - 35, h - 35, 30, 30);
}
