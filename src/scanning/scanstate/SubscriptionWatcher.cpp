/*
 * Listens on the "subscribe" tree of extraPrefs and passes on two kinds of change, a new "folder"
 * value and a removed entry, when the entry's "source" is the default database at that moment.
 * Both callbacks have to be set before the tree changes.
 */
#include "scanning/scanstate/SubscriptionWatcher.h"

#include "app/preferences/QLApplication.h"

SubscriptionWatcher::SubscriptionWatcher()
{
    auto app = QLApplication::getInstance();
    subscriptions = app->extraPrefs.getOrCreateChildWithName ("subscribe", nullptr);
    // JUCE keeps listeners per ValueTree object, so this same member must add the listener and
    // later remove it.
    subscriptions.addListener (this);
}

SubscriptionWatcher::~SubscriptionWatcher()
{
    subscriptions.removeListener (this);
}

void SubscriptionWatcher::valueTreePropertyChanged (juce::ValueTree& entry, const juce::Identifier& property)
{
    jassert (! onFolderChanged.empty());

    // The tree's own properties, or a deeper tree's, are no subscription entries.
    if (entry.getParent() != subscriptions)
        return;

    if (property != juce::Identifier ("folder") || onFolderChanged.empty())
        return;

    const auto current = QLApplication::getInstance()->getDefaultDatabaseName();

    if (entry["source"].toString() == current)
        onFolderChanged (current);
}

void SubscriptionWatcher::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& entry, int)
{
    jassert (! onSubscriptionRemoved.empty());

    if (parent != subscriptions || onSubscriptionRemoved.empty())
        return;

    // The removed entry is detached by now but keeps its properties, so its source can still be
    // compared.
    if (entry["source"].toString() == QLApplication::getInstance()->getDefaultDatabaseName())
        onSubscriptionRemoved();
}
