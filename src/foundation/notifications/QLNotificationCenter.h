#pragma once

#include "foundation/notifications/QLNotificationListener.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/shared_ptr.hpp>
#include <map>

/** One notification on its way through the JUCE message queue; it keeps the record alive until
    it has been delivered. */
class QLMessage : public juce::Message
{
public:
    QLMessage (const juce::String& n, boost::shared_ptr<QLCFDictionary> r) : name (n), record (std::move (r)) {}

    juce::String name;
    boost::shared_ptr<QLCFDictionary> record;
};

/** The listeners of one notification name, in registration order (not owned). */
class QLNotificationListenerList : public juce::MessageListener
{
public:
    QLNotificationListenerList() = default;
    ~QLNotificationListenerList() override = default;

    void addListener (QLNotificationListener* listener);
    void removeListener (QLNotificationListener* listener);

    /** Calls the listeners, last registered first; message thread only. */
    void deliver (const juce::String& name, CFDictionaryRef dictionary);

    /** Posts the notification unless one of this name is already on its way (the later post is
        dropped and the listeners receive the first one's record) or no one listens. */
    void postCoalesced (const juce::String& name, boost::shared_ptr<QLCFDictionary> record);

    void handleMessage (const juce::Message& message) override;

    int size() const;

private:
    juce::Array<QLNotificationListener*> listeners;
    juce::CriticalSection lock;
    bool pending = false;

    JUCE_DECLARE_NON_COPYABLE (QLNotificationListenerList)
};

/** Holds the listener list of one name; shared by the centre's map. */
class QLNotificationBroadcaster
{
public:
    virtual ~QLNotificationBroadcaster() = default;
    QLNotificationListenerList listeners;
};

/**
    The process-wide registry of named notifications. Any thread may register, unregister and
    post; listeners are always called on the JUCE message thread, last registered first.
    A synchronous post from the message thread is delivered before postNotification returns;
    every other post goes through the message queue and coalesces with one already pending.
*/
class QLNotificationCenter : public juce::DeletedAtShutdown
{
public:
    QLNotificationCenter() = default;
    ~QLNotificationCenter() override;

    JUCE_DECLARE_SINGLETON (QLNotificationCenter, false)

    void addListener (QLNotificationListener* listener, const juce::String& name);
    void removeListener (QLNotificationListener* listener);
    void postNotification (const juce::String& name, boost::shared_ptr<QLCFDictionary> record, bool asynchronous);

private:
    juce::CriticalSection lock;
    std::map<juce::String, boost::shared_ptr<QLNotificationBroadcaster>> broadcasters;

    JUCE_DECLARE_NON_COPYABLE (QLNotificationCenter)
};
