/*
 * Routes a named post to the listeners registered under that name, by direct call or through the
 * JUCE message queue. The centre maps each name to a shared broadcaster whose list has its own
 * lock and pending flag; a queued post returns through handleMessage and ends in deliver like a
 * direct one. Where both locks are needed, the centre's is taken before the list's, and this code
 * holds neither while a listener runs.
 */
#include "foundation/notifications/QLNotificationCenter.h"

namespace
{
// Takes no reference of its own, so the record must outlive the delivery: postNotification holds
// it by its parameter, handleMessage through the message.
CFDictionaryRef dictionaryOf (const boost::shared_ptr<QLCFDictionary>& record)
{
    return record != nullptr ? record->getDictionaryRef() : nullptr;
}
}

//==============================================================================
void QLNotificationListenerList::addListener (QLNotificationListener* listener)
{
    jassert (listener != nullptr);
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    // Registering twice under one name leaves a single entry, so one removal is enough.
    listeners.addIfNotAlreadyThere (listener);
}

void QLNotificationListenerList::removeListener (QLNotificationListener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.removeFirstMatchingValue (listener);
}

int QLNotificationListenerList::size() const
{
    const juce::ScopedLock sl (lock);
    return listeners.size();
}

void QLNotificationListenerList::deliver (const juce::String& name, CFDictionaryRef dictionary)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    int index = 0;
    {
        const juce::ScopedLock sl (lock);
        // Cleared before the first call, so that a post made by a listener during the walk is
        // queued instead of being dropped as a duplicate.
        pending = false;
        index = listeners.size();
    }

    // Listeners may remove themselves or others while being called: the index is pulled back
    // to the current end before every call, so the walk never leaves the array.

    for (;;)
    {
        QLNotificationListener* listener = nullptr;
        {
            const juce::ScopedLock sl (lock);
            // With three listeners the first call uses index 2. If that listener removes itself,
            // index 1 is next as usual; if it empties the list, the index becomes -1 and the walk
            // ends.
            if (--index >= listeners.size())
                index = listeners.size() - 1;

            if (index < 0)
                break;

            listener = listeners.getUnchecked (index);
        }

        listener->handleNotification (name, dictionary);
    }
}

void QLNotificationListenerList::postCoalesced (const juce::String& name, boost::shared_ptr<QLCFDictionary> record)
{
    const juce::ScopedLock sl (lock);

    if (pending || listeners.isEmpty())
        return;

    postMessage (new QLMessage (name, std::move (record)));
    // Set under the lock that deliver needs to clear it. Otherwise the message thread could
    // deliver first, and the flag would then stay set and block later posts of this name.
    pending = true;
}

void QLNotificationListenerList::handleMessage (const juce::Message& message)
{
    auto* notification = dynamic_cast<const QLMessage*> (&message);
    jassert (notification != nullptr);

    if (notification != nullptr)
        deliver (notification->name, dictionaryOf (notification->record));
}

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (QLNotificationCenter)

QLNotificationCenter::~QLNotificationCenter()
{
    {
        const juce::ScopedLock sl (lock);
        broadcasters.clear();
    }
    // JUCE's singleton pattern needs this in the destructor, or the static pointer would still
    // name the deleted centre.
    clearSingletonInstance();
}

void QLNotificationCenter::addListener (QLNotificationListener* listener, const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    // A new name gets a null entry from operator[], filled just below. Entries stay in the map
    // until the centre is destroyed, even when their lists become empty.
    auto& broadcaster = broadcasters[name];

    if (broadcaster == nullptr)
        broadcaster = boost::make_shared<QLNotificationBroadcaster>();

    broadcaster->listeners.addListener (listener);
}

void QLNotificationCenter::removeListener (QLNotificationListener* listener)
{
    jassert (listener != nullptr);
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // A listener may be registered under several names, so every list is searched.
    for (auto& entry : broadcasters)
        if (entry.second != nullptr)
            entry.second->listeners.removeListener (listener);
}

void QLNotificationCenter::postNotification (const juce::String& name, boost::shared_ptr<QLCFDictionary> record,
                                             bool asynchronous)
{
    // The list is taken under the lock but called outside it, so a listener that waits for
    // another thread never holds up that thread's own posts.
    boost::shared_ptr<QLNotificationBroadcaster> broadcaster;
    {
        const juce::ScopedLock sl (lock);
        const auto found = broadcasters.find (name);
        if (found == broadcasters.end() || found->second == nullptr)
            return;
        // The copied pointer keeps the broadcaster alive after the lock is released.
        broadcaster = found->second;
    }

    if (! asynchronous && juce::MessageManager::getInstance()->isThisTheMessageThread())
        broadcaster->listeners.deliver (name, dictionaryOf (record));
    else
        broadcaster->listeners.postCoalesced (name, std::move (record));
}
