/*
 * Applies changes in the watched preference trees and values to the live widgets, and passes
 * header and focus events on to the content. Two small watcher objects register themselves when
 * built and unregister when destroyed; connectDropsAndMenus creates them and the content holds
 * them. valueTreePropertyChanged picks the tree first and the property second, while valueChanged
 * tells its values apart by their source. The header callbacks hand column work to a short-lived
 * QLResultsColumns and sort requests to the model's delegate. Widgets may be absent when a change
 * arrives, so the handlers test for them before use.
 */
#include "app/content/TrellisContent.h"

#include "app/startup/HQInitializer.h"
#include "app/smallcomponents/QLContentLookAndFeel.h"
#include "app/results/QLListboxModel.h"
#include "app/window/TopToolbarComponent.h"
#include "app/results/QLResultsColumns.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/CantarMode.h"
#include "app/preferences/FlacInterop.h"
#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "controller/delegates/AppDelegate.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/browser/QLMetadataView.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/components/editors/EditLabel.h"
#include "widgets/components/browsing/QLFilterBrowser.h"

/*
    The content follows its preference trees (v5Prefs, the colours, miniPrefs "mini"), the DAW
    choice and the overview's mid/side switch, and turns the results header's changes into sort
    requests, column preferences and row heights. The constructor calls the property handler once
    per watched property, so the stored values apply at start as well.
*/

namespace
{
// Size and weight are read from QLListboxModel's shared settings at the time of the call, so a
// caller that changes the size must store it there before asking for the font.
juce::Font listenerResultsFont (const juce::String& name)
{
    // As for the default look-and-feel: a family this system lacks (or the placeholder
    // "<Sans-Serif>") would draw no glyphs, so the results keep JUCE's own sans-serif then.
    const bool usable = name.isNotEmpty() && name != juce::Font::getDefaultSansSerifFontName()
                     && juce::Font::findAllTypefaceNames().contains (name);
    // The family name must match an installed one exactly, including case: "arial" does not match
    // "Arial" and gives the default sans-serif. An empty name does the same.
    return juce::Font (usable ? name : juce::Font::getDefaultSansSerifFontName(), QLListboxModel::resultsFontSize(),
                       QLListboxModel::resultsFontBold() ? juce::Font::bold : juce::Font::plain);
}

/** Sets a colour on the filter browser; with relook its look-and-feel change goes to it and its
    children (the colour ids a look-and-feel reads when it draws). */
void listenerColourFilterBrowser (QLFilterBrowser* browser, int colourId, juce::Colour colour, bool relook)
{
    // The callers pass filterBrowser.get() untested, so this is the one null check for all the
    // filter browser colours.
    if (browser == nullptr)
        return;

    browser->setColour (colourId, colour);
    // Setting a colour notifies only the browser itself, not its children. The look-and-feel
    // change reaches the children too, and it must follow setColour so that they read the new
    // colour.
    if (relook)
        browser->sendLookAndFeelChange();
    browser->repaint();
}

/** Forwards the results header's changes to the content while both exist. */
class ContentHeaderWatcher : public juce::TableHeaderComponent::Listener
{
public:
    // Registers with the header at once, so header changes can reach the content as soon as the
    // watcher exists.
    ContentHeaderWatcher (TrellisContent& owner, juce::TableHeaderComponent& headerToWatch)
        : content (owner), header (&headerToWatch)
    {
        header->addListener (this);
    }

    ~ContentHeaderWatcher() override
    {
        // The header may be deleted before the watcher. The safe pointer is null by then, and
        // there is nothing left to unregister from.
        if (header != nullptr)
            header->removeListener (this);
    }

    void tableColumnsChanged (juce::TableHeaderComponent* changed) override   { content.tableColumnsChanged (changed); }
    void tableColumnsResized (juce::TableHeaderComponent* changed) override   { content.tableColumnsResized (changed); }
    void tableSortOrderChanged (juce::TableHeaderComponent* changed) override { content.tableSortOrderChanged (changed); }

private:
    // A plain reference: the content must outlive the watcher, since each callback goes straight
    // through it.
    TrellisContent& content;
    juce::Component::SafePointer<juce::TableHeaderComponent> header;
};

/** Tells the content of every keyboard focus change on the desktop. */
class ContentFocusWatcher : public juce::FocusChangeListener
{
public:
    // The desktop keeps a bare pointer to this listener, so the destructor has to take it off
    // again, or the next focus change would call a dead object.
    explicit ContentFocusWatcher (TrellisContent& owner) : content (owner)
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    ~ContentFocusWatcher() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);
    }

    // The component is null when nothing has the focus, and it is forwarded like that, so the
    // content's handler must accept null.
    void globalFocusChanged (juce::Component* focused) override  { content.globalFocusChanged (focused); }

private:
    TrellisContent& content;
};
}

// The results table has to exist before this call; without it no header watcher is made and sort,
// resize and column changes do not reach the content. Calling again replaces the watchers, and the
// old ones unregister as they are destroyed.
void TrellisContent::connectDropsAndMenus()
{
    if (resultsTable != nullptr)
        headerWatcher = std::make_unique<ContentHeaderWatcher> (*this, resultsTable->getHeader());

    focusWatcher = std::make_unique<ContentFocusWatcher> (*this);
    connectDatabaseMenus();
}

//==============================================================================
void TrellisContent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Trees compare by identity, not by content, so a change in a child of v5Prefs, such as
    // "mini", does not enter this branch. That is why the "mini" height can be written below
    // without coming back to the row height code.
    if (tree == v5Prefs)
    {
        const auto value = v5Prefs[property];

        if (property == juce::Identifier ("tableFont"))
        {
            // A configuration font of its own keeps the results as they are.
            if (QLCustomization::getInstance()->setDefaultFont (value.toString()) && resultsModel != nullptr)
            {
                // The model gets its font first, so that the refresh and the repaint after it
                // already work with the new one.
                resultsModel->setFont (listenerResultsFont (value.toString()));
                refreshResults();
                repaint();
            }
        }
        else if (property == juce::Identifier ("spectrumColour"))
        {
            if (resultsTable != nullptr)
                resultsTable->repaint();
        }
        else if (property == juce::Identifier ("tableFontSize"))
        {
            if (resultsModel != nullptr)
            {
                // The size is stored through the returned reference before listenerResultsFont
                // reads it; in the other order the font would keep the old size. The cast through
                // int drops fractions: a stored 12.7 becomes 12.
                QLListboxModel::resultsFontSize() = (float) (int) value;
                resultsModel->setFont (listenerResultsFont (v5Prefs["tableFont"].toString()));
                refreshResults();
                repaint();
            }
        }
        else if (property == juce::Identifier ("tableRowHeight"))
        {
            // A missing or non-numeric value converts to 0, and the lower bound turns it into 1,
            // so neither the table nor "height" gets a zero or negative row height.
            const auto rowHeight = juce::jmax (1, (int) value);
            // miniPrefs is not bound yet when the constructor applies the stored height.
            v5Prefs.getOrCreateChildWithName ("mini", nullptr).setProperty ("height", rowHeight, nullptr);
            jassert (resultsModel != nullptr || resultsTable == nullptr);
            // Pending model work is dropped before the table takes its new row height.
            if (resultsModel != nullptr)
                resultsModel->cancelPendingWork();
            if (resultsTable != nullptr)
                resultsTable->setRowHeight (rowHeight);
        }
        else if (property == juce::Identifier ("cantarMode"))
        {
            cantarMode = (bool) value;
        }
        else if (property == juce::Identifier ("flacInterop"))
        {
            flacInterop = (bool) value;
        }
        // Ends the handling for properties of v5Prefs without a branch as well, so the tests for
        // the other trees are not reached.
        return;
    }

    if (tree == colours)
    {
        // Every icon colour, also an empty one, fills the toolbar again: the factory reads the
        // colour afresh for each item.
        if (property == juce::Identifier ("toolbarIconColor") && topToolbar != nullptr)
            topToolbar->refillToolbar();

        // A removed or empty colour leaves the widgets with the colour they last had. The toolbar
        // refill above has to stay ahead of this return, because it must run for an empty colour
        // too.
        const auto text = colours[property].toString();
        if (text.isEmpty())
            return;

        // The text is read as hexadecimal with alpha first: "ff336699" is opaque, while "336699"
        // has alpha 0 and is fully transparent.
        const auto colour = juce::Colour::fromString (text);

        if (property == juce::Identifier ("waveColor"))
        {
            if (overviewArea != nullptr)
                overviewArea->setWaveColour (colour);
        }
        else if (property == juce::Identifier ("waveBGColor"))
        {
            if (overviewArea != nullptr)
                overviewArea->setBackgroundColour (colour);
        }
        else if (property == juce::Identifier ("mainWinBGColor"))
        {
            auto* window = findParentComponentOfClass<juce::ResizableWindow>();
            jassert (window != nullptr);
            if (window != nullptr)
            {
                window->setColour (juce::ResizableWindow::backgroundColourId, colour);
                window->repaint();
            }
        }
        else if (property == juce::Identifier ("controlTextColor"))
        {
            // These colours go to the look-and-feel object, so they reach the components that use
            // it and have no colour of their own for the id.
            if (contentLookAndFeel != nullptr)
            {
                contentLookAndFeel->setColour (juce::Label::textColourId, colour);
                contentLookAndFeel->setColour (juce::ToggleButton::textColourId, colour);
                contentLookAndFeel->setColour (juce::Slider::trackColourId, colour);
                // Selected text is moved halfway towards black or white, away from the control
                // text's brightness: a light colour gives a darker one, a dark colour a lighter
                // one.
                contentLookAndFeel->setColour (juce::TextEditor::highlightedTextColourId, colour.contrasting (0.5f));
            }
            // Covers the child components as well, which draw with the colours just stored.
            repaint();
        }
        else if (property == juce::Identifier ("tableScrollbarColour"))
        {
            if (resultsTable != nullptr)
            {
                resultsTable->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colour);
                resultsTable->getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, colour);
                resultsTable->repaint();
            }
        }
        else if (property == juce::Identifier ("mdPanelBGColor"))
        {
            jassert (browserTabs != nullptr);
            if (browserTabs != nullptr)
            {
                // While the metadata view is popped out its tab is not in the bar.
                const auto index = browserTabs->getTabNames().indexOf ("Metadata");
                // indexOf gives -1 for a tab that is not there, and that must not be passed on as
                // an index.
                if (index >= 0)
                    browserTabs->setTabBackgroundColour (index, colour);
                browserTabs->repaint();
            }
            // Done apart from the tab, so a popped-out metadata view still takes the new colour.
            if (metadataView != nullptr)
                metadataView->setBackgroundColour (colour);
        }
        else if (property == juce::Identifier ("mdPanelTextColor") || property == juce::Identifier ("mdPanelLabelColor"))
        {
            // The metadata panel takes its text and label colours from these ids of the default look.
            const int colourId = property == juce::Identifier ("mdPanelTextColor") ? 0x2000002 : 0x2000001;
            // The default look-and-feel is shared by the whole application, so the colour is
            // stored even while there is no browser or metadata view; a view drawn later picks it
            // up from there.
            juce::LookAndFeel::getDefaultLookAndFeel().setColour (colourId, colour);
            if (browserTabs != nullptr)
                browserTabs->repaint();
        }
        else if (property == juce::Identifier ("mdPanelScrollbarColor"))
        {
            if (metadataView != nullptr)
            {
                metadataView->setScrollbarColour (colour);
                metadataView->repaint();
            }
        }
        else if (property == juce::Identifier ("toolbarBGColor"))
        {
            if (topToolbar != nullptr)
                topToolbar->getToolbar().setColour (juce::Toolbar::backgroundColourId, colour);
            repaint();
        }
        else if (property == juce::Identifier ("toolbarTextColor"))
        {
            if (topToolbar != nullptr)
                topToolbar->setLabelColour (colour);
        }
        else if (property == juce::Identifier ("fbScrollbarColour"))
            listenerColourFilterBrowser (filterBrowser.get(), juce::ScrollBar::thumbColourId, colour, true);
        else if (property == juce::Identifier ("fbBackgroundColour"))
            listenerColourFilterBrowser (filterBrowser.get(), juce::ListBox::backgroundColourId, colour, true);
        else if (property == juce::Identifier ("fbTextColour"))
            listenerColourFilterBrowser (filterBrowser.get(), juce::ListBox::textColourId, colour, false);
        else if (property == juce::Identifier ("fbSelectionColour"))
            listenerColourFilterBrowser (filterBrowser.get(), juce::TextEditor::highlightColourId, colour, false);
        else if (property == juce::Identifier ("fbOutlineColour"))
            listenerColourFilterBrowser (filterBrowser.get(), juce::GroupComponent::outlineColourId, colour, true);
        else if (property == juce::Identifier ("fbHeadingColour"))
            listenerColourFilterBrowser (filterBrowser.get(), juce::GroupComponent::textColourId, colour, true);
        return;
    }

    // Other "mini" properties, such as the "height" written above or the "width" kept by the
    // results columns, need no action here.
    if (tree == miniPrefs && property == juce::Identifier ("waveformColour"))
    {
        if (resultsModel != nullptr)
            resultsModel->cancelPendingWork();
        if (resultsTable != nullptr)
            refreshResults();
    }
}

void TrellisContent::valueChanged (juce::Value& value)
{
    // refersToSameSourceAs compares the underlying source, not the content, so another value that
    // happens to hold the same text is not mistaken for the label's. Edits of the label's text
    // need nothing more here.
    if (editTextLabel != nullptr && value.refersToSameSourceAs (editTextLabel->getTextValue()))
        return;

    if (value.refersToSameSourceAs (dawValue))
    {
        const auto spotter = QLDAWSpot::createSpotter (dawValue.toString());
        // The answer is stored before the command manager is told, so a command that looks at
        // dawCanSpot while its status is refreshed sees the state for the newly chosen DAW.
        dawCanSpot = spotter->canSpot();
        if (auto* commands = HQInitializer::getCommandManager())
            commands->commandStatusChanged();
        return;
    }

    if (value.refersToSameSourceAs (overviewValue))
    {
        const bool decode = (bool) overviewValue.getValue();
        // The player may not exist yet; the preference is stored in either case, so the choice is
        // not lost.
        if (auto* player = getPlayer())
            player->setMidSideDecode (decode ? 1 : 0);
        QLApplication::getInstance()->valuePrefs.setProperty ("decodeMS", decode, nullptr);
    }
}

//==============================================================================
void TrellisContent::tableSortOrderChanged (juce::TableHeaderComponent* header)
{
    if (header == nullptr)
        return;

    // These start values describe an unsorted header: an empty field and direction 0.
    juce::String field;
    bool forwards = false;

    // Column ids are non-zero in JUCE, so 0 means that no column is sorted.
    if (const auto id = header->getSortColumnId(); id != 0)
    {
        field = QLApplication::getInstance()->delocalise (header->getColumnName (id));
        forwards = header->isSortedForwards();
    }

    // The delegate gets 1 for ascending and 0 for descending. With no sorted column it is still
    // called, with the empty field, so it hears that the sorting was removed.
    if (auto* delegate = resultsModel != nullptr ? resultsModel->getDelegate() : nullptr)
        delegate->sortOrderChanged (field, forwards ? 1 : 0);
}

void TrellisContent::tableColumnsResized (juce::TableHeaderComponent* header)
{
    // The table is dereferenced for the helper below, so both pointers are needed; the model is
    // handed over as it is.
    if (header == nullptr || resultsTable == nullptr)
        return;

    // The results columns keep miniPrefs "width" at the waveform column's width.
    QLResultsColumns (*resultsTable, resultsModel, [this] { refreshResults(); }).columnsResized();
}

void TrellisContent::tableColumnsChanged (juce::TableHeaderComponent* header)
{
    jassert (resultsModel != nullptr);
    if (header == nullptr || resultsTable == nullptr)
        return;

    // The results columns keep the field list, the spectrogram height and the model in step.
    QLResultsColumns (*resultsTable, resultsModel, [this] { refreshResults(); }).columnsChanged();

    // Runs after columnsChanged, so the column map is built from the header as that call leaves
    // it. Pending work is cancelled first, so that none queued for the old columns waits across
    // the rebuild.
    if (resultsModel != nullptr)
    {
        resultsModel->cancelPendingWork();
        resultsModel->rebuildColumnMap (*header);
    }
}
