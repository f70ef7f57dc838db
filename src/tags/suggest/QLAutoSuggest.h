#pragma once

#include "QLJuce.h"
#include "tags/suggest/AutoSuggestDelegate.h"

#include <boost/signals2.hpp>
#include <atomic>
#include <memory>

class JuceThreadQueue;
class SuggestCallout;
class QLAutoSuggestTreeViewItemHeader;

/**
    Search suggestions under the main window's search box. When the text stops changing for
    800 ms it asks its delegate, on the thread of the queue "suggestqueue", for playlists and
    facet values that match, flattens them into a list under section headers ("Playlists" first,
    then each facet field, "Category" before the rest) and shows it in a bubble window below the
    box; a choice closes the bubble and goes to the delegate.

    The main content owns it (with its delegate) and connects the box's text changes to
    requestSuggestions, the box's commands and every change of database to dismiss. Every call
    but the query runs on the message thread; the query holds the lock, so a message-thread call
    that needs the lock waits for a running query.
*/
class QLAutoSuggest : private juce::Timer
{
public:
    explicit QLAutoSuggest (AutoSuggestDelegate& delegate);
    ~QLAutoSuggest() override;

    /** Hides the list and (re)starts the 800 ms delay. */
    void requestSuggestions();
    /** Cancels a waiting or queued query and hides the list. */
    void dismiss();
    /** Closes the list when neither it nor the search field has the keyboard focus. */
    void checkFocus();

    /** Filled by the owner with a connection that must end with this object. */
    boost::signals2::scoped_connection ownerConnection;

    static constexpr int delayMilliseconds = 800;

    SuggestCallout& getCallout() const noexcept  { return *callout; }
    juce::TreeView& getTreeView() const noexcept { return *tree; }
    bool isShowing() const;
    /** A request waits for its delay or its query. */
    bool isRequestPending() const noexcept       { return pending.load() != 0; }

    /** The message that carries a built list to the message thread. */
    class SuggestionCallback : public juce::CallbackMessage
    {
    public:
        boost::signals2::signal<void()> signal;
        void messageCallback() override  { signal(); }
    };

private:
    void timerCallback() override;
    void buildSuggestions (const juce::String& text);
    void showSuggestions();
    void itemChosen (const juce::var& message);
    void applyChoice (const juce::var& message);
    void clearList();

    /** Fires its signal on every tick; started while the list shows. */
    class KestrelMonitor : public juce::Timer
    {
    public:
        boost::signals2::signal<void()> tick;
        void timerCallback() override  { tick(); }
    };

    boost::signals2::scoped_connection resultConnection;
    std::atomic<int> pending { 0 };
    std::unique_ptr<JuceThreadQueue> queue;
    AutoSuggestDelegate* delegate;
    std::unique_ptr<SuggestCallout> callout;
    std::unique_ptr<juce::TreeView> tree;
    std::unique_ptr<QLAutoSuggestTreeViewItemHeader> root;
    juce::SpinLock lock;
    double requestedAtMs = 0.0;   // when the last request came (high-resolution millisecond counter)
    KestrelMonitor monitor;
    boost::signals2::scoped_connection monitorConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLAutoSuggest)
    JUCE_DECLARE_NON_COPYABLE (QLAutoSuggest)
};
