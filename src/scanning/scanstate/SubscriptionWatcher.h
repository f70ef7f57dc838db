#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    Watches the watched-folder subscriptions (the "subscribe" tree of extraPrefs: one "item" per
    database with "source", "folder" and "valid") and tells the application controller, its
    owner, when the entry of the current database changes its folder (rescan it now) or goes
    (stop the scanner). Entries of other databases never disturb a running scan. The owner sets
    both callbacks right after making it. Message thread only.
*/
class SubscriptionWatcher : private juce::ValueTree::Listener
{
public:
    /** Attaches to the "subscribe" tree of the application's extraPrefs. */
    SubscriptionWatcher();
    ~SubscriptionWatcher() override;

    /** The current database's entry got a new folder: its name. */
    boost::function<void (const juce::String&)> onFolderChanged;
    /** The current database's entry was removed. */
    boost::function<void()> onSubscriptionRemoved;

    const juce::ValueTree& getSubscriptions() const noexcept  { return subscriptions; }

private:
    void valueTreePropertyChanged (juce::ValueTree& entry, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& entry, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    juce::ValueTree subscriptions;

    JUCE_DECLARE_NON_COPYABLE (SubscriptionWatcher)
};
