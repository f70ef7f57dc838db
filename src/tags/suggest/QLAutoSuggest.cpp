#include "tags/suggest/QLAutoSuggest.h"

#include "foundation/threads/JuceThreadQueue.h"
#include "tags/suggest/QLAutoSuggestItems.h"
#include "tags/suggest/SuggestCallout.h"

#include <algorithm>
#include <cmath>
#include <vector>

QLAutoSuggest::QLAutoSuggest (AutoSuggestDelegate& suggestDelegate)
    : queue (std::make_unique<JuceThreadQueue> ("suggestqueue", 1)),
      delegate (&suggestDelegate)
{
    monitorConnection = monitor.tick.connect ([this] { checkFocus(); });

    callout = std::make_unique<SuggestCallout>();
    callout->setSize (250, 300);
    callout->getProperties().set ("disableAsyncLayerBackedView", true);
    // A window of its own that never takes the keyboard: one the window manager keeps would be
    // given the focus as it shows, and the next letters typed into the search box went nowhere.
    callout->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    callout->setVisible (false);

    tree = std::make_unique<juce::TreeView>();
    tree->setComponentID ("sg");
    tree->setColour (juce::TreeView::backgroundColourId, juce::Colours::white);
    tree->getViewport()->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffe0e0e0));
    tree->getViewport()->getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (0xffe0e0e0));
    tree->setRootItemVisible (false);
    tree->setIndentSize (0);
    callout->addAndMakeVisible (*tree);
    callout->resized();
}

QLAutoSuggest::~QLAutoSuggest()
{
    dismiss();
    callout->removeFromDesktop();
    monitorConnection.disconnect();
    // The queue goes before the list it builds: a job still queued finds the request cancelled,
    // and none can run once the components are gone.
    queue = nullptr;
    tree->setRootItem (nullptr);
    root = nullptr;
    tree = nullptr;
    callout = nullptr;
    resultConnection.disconnect();
    ownerConnection.disconnect();
}

bool QLAutoSuggest::isShowing() const
{
    return callout->isVisible();
}

void QLAutoSuggest::clearList()
{
    callout->setVisible (false);
    tree->setRootItem (nullptr);
    root = nullptr;
}

void QLAutoSuggest::requestSuggestions()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    clearList();
    pending.exchange (1);
    requestedAtMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (delayMilliseconds);
}

void QLAutoSuggest::timerCallback()
{
    // The framework's timer can fire early after its thread was held up (it counts the time that
    // went by before a restart too): the query waits the whole delay after the last keystroke.
    double requestedAt = 0.0;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        requestedAt = requestedAtMs;
    }
    const auto waited = juce::Time::getMillisecondCounterHiRes() - requestedAt;
    if (waited < delayMilliseconds)
    {
        startTimer (juce::jmax (1, (int) std::ceil (delayMilliseconds - waited)));
        return;
    }
    stopTimer();
    const auto text = delegate->getSearchText();
    queue->addCall ([this, text] { buildSuggestions (text); });
}

void QLAutoSuggest::buildSuggestions (const juce::String& text)
{
    int expected = 1;
    if (! pending.compare_exchange_strong (expected, 0))
        return;

    const juce::SpinLock::ScopedLockType sl (lock);
    // Built here, handed to the tree view only on the message thread.
    root = std::make_unique<QLAutoSuggestTreeViewItemHeader> ("root");

    const auto suggestions = delegate->getSuggestions (text);
    if (! suggestions.isValid())
        return;

    auto addSuggestion = [this] (juce::DynamicObject* record)
    {
        auto* item = new QLAutoSuggestTreeViewItem (juce::var (record));
        item->chosen.connect ([this] (const juce::var& message) { itemChosen (message); });
        root->addSubItem (item);
    };

    bool anyPlaylist = false;
    const auto playlists = suggestions.getChildWithName ("playlists");
    if (playlists.isValid() && playlists.getNumChildren() > 0)
    {
        anyPlaylist = true;
        root->addSubItem (new QLAutoSuggestTreeViewItemHeader ("Playlists"));
        for (const auto& playlist : playlists)
        {
            auto* record = new juce::DynamicObject();
            record->setProperty ("id", playlist.getProperty ("name"));
            record->setProperty ("recid", playlist.getProperty ("recid"));
            record->setProperty ("type", "playlist");
            addSuggestion (record);
        }
    }

    const auto facetsTree = suggestions.getChildWithName ("facets");
    const bool anyFacet = facetsTree.isValid() && facetsTree.getNumChildren() > 0;
    if (anyFacet)
    {
        std::vector<juce::ValueTree> facets (facetsTree.begin(), facetsTree.end());
        // "Category" leads; the rest go by character code, capitals before small letters.
        std::sort (facets.begin(), facets.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            const auto fa = a.getProperty ("field").toString(), fb = b.getProperty ("field").toString();
            if ((fa == "Category") != (fb == "Category"))
                return fa == "Category";
            return fa.compare (fb) < 0;
        });

        for (const auto& facet : facets)
        {
            const auto field = facet.getProperty ("field").toString();
            if (field.isEmpty() || facet.getNumChildren() == 0)
                jassertfalse;
            if (field == "Pathname")
                continue;
            root->addSubItem (new QLAutoSuggestTreeViewItemHeader (field));
            for (const auto& value : facet)
            {
                auto* record = new juce::DynamicObject();
                record->setProperty ("id", value.getProperty ("value"));
                record->setProperty ("field", field);
                record->setProperty ("type", "facet");
                addSuggestion (record);
            }
        }
    }

    if (anyPlaylist || anyFacet)
    {
        auto* message = new SuggestionCallback();
        // Replacing the connection leaves an older message still queued without effect.
        resultConnection = message->signal.connect ([this] { showSuggestions(); });
        message->post();
    }
}

void QLAutoSuggest::showSuggestions()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    if (callout == nullptr || tree == nullptr || root == nullptr)
        return;

    tree->setRootItem (root.get());
    if (root->getNumSubItems() > 0)
    {
        const auto corner = delegate->getPopupPosition (tree->getNumRowsInTree());
        callout->setTopLeftPosition (corner);
        callout->resized();
        callout->toFront (false);
        callout->setAlpha (1.0f);
        callout->setVisible (true);
        monitor.startTimer (200);
    }
    else
    {
        callout->setVisible (false);
    }
}

void QLAutoSuggest::itemChosen (const juce::var& message)
{
    // The item fires from inside its own selection change, and the dismissal deletes it: the
    // list is hidden now and dropped, with the choice handed on, once that call has returned.
    callout->setVisible (false);
    juce::WeakReference<QLAutoSuggest> self (this);
    juce::MessageManager::callAsync ([self, message]
    {
        if (auto* controller = self.get())
            controller->applyChoice (message);
    });
}

void QLAutoSuggest::applyChoice (const juce::var& chosen)
{
    dismiss();

    if (chosen.getProperty ("facet", {}).isString())
        delegate->facetChosen (chosen.getProperty ("facet", {}).toString(), chosen.getProperty ("value", {}).toString());
    else if (chosen.hasProperty ("playlist"))
    {
        const auto playlist = chosen.getProperty ("playlist", {});
        delegate->playlistChosen ((int) playlist.getProperty ("recid", 0), playlist.getProperty ("id", {}).toString());
    }
}

void QLAutoSuggest::dismiss()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    stopTimer();
    monitor.stopTimer();
    pending.exchange (0);
    clearList();
}

void QLAutoSuggest::checkFocus()
{
    if (callout->hasKeyboardFocus (true))
        return;
    if (! delegate->searchFieldHasFocus())
        dismiss();
}
