/*
 * Supplies the tag trees, mouse events and recording data source that tag browser tests feed to
 * components. The builders make dynamic objects, and the provider's lambdas write what they are
 * asked into lists and counters that a test reads back. Loads for a selection run under a mutex
 * and can be parked: a test sets holdLoads, starts the load, and calls release to let it finish.
 * The lambdas hold the struct's address, so the struct must outlive every use of its provider.
 */
#pragma once

#include "QLTestSupport.h"

#include "tags/multitags/MultiTagDBProvider.h"

#include <boost/make_shared.hpp>

#include <condition_variable>
#include <mutex>

namespace qltest
{
inline int countAssertionLines (const LogCapture& log)
{
    int n = 0;
    for (auto& line : log.lines())
        if (line.startsWith ("JUCE Assertion failure"))
            ++n;
    return n;
}

/** A tag object as the trees give them. */
inline juce::var tagObject (const juce::String& name, const juce::String& family, int count = 0, const juce::var& items = {})
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("tag_name", name);
    object->setProperty ("tag_type", family);
    object->setProperty ("keypath", name);
    /* A count of 0 leaves the property out altogether instead of storing a 0. */
    if (count > 0)
        object->setProperty ("recordcount", count);
    /* An empty array is not void, so a tag can still carry an items list with nothing in it. */
    if (! items.isVoid())
        object->setProperty ("items", items);
    return juce::var (object);
}

inline juce::var familyObject (const juce::String& family, const juce::StringArray& tags)
{
    juce::Array<juce::var> items;
    for (auto& tag : tags)
        items.add (tagObject (tag, family, 3));
    auto* object = new juce::DynamicObject();
    object->setProperty ("tag_type", family);
    object->setProperty ("items", items);
    return juce::var (object);
}

/** A provider whose calls are recorded; loads can be held until the test lets them go. */
struct RecordingProvider
{
    RecordingProvider()
    {
        provider->hasLocalTags = true;
        /* Hands out a deep copy, so what the receiver does to its tree leaves the template as it
           was. */
        provider->loadTree = [this] (juce::var& tree) { tree = initialTree.clone(); };
        provider->loadTreeForSelection = [this] (const juce::var& selection, juce::var& tree)
        {
            std::unique_lock<std::mutex> guard (lock);
            /* Counted before the wait, so numLoads already includes a load that is being held. */
            ++loads;
            lastSelection = selection;
            started.notify_all();
            /* The wait gives up the lock while parked, which lets release and numLoads take it.
               With holdLoads false the load passes straight through. */
            gate.wait (guard, [this] { return ! holdLoads; });
            tree = selectionTree.clone();
        };
        provider->countRecords = [this] (const juce::var&) { return count; };
        provider->recordIdsForSelection = [this] (const juce::var&)
        {
            calls.add ("ids");
            return boost::make_shared<juce::BigInteger> (ids);
        };
        provider->showRecords = [this] (juce::BigInteger* shown, bool order)
        {
            /* A null set is recorded as -1, which keeps it apart from an empty set: "show -1"
               against "show 0". */
            calls.add ("show " + juce::String (shown != nullptr ? shown->countNumberOfSetBits() : -1) + (order ? " ordered" : ""));
        };
        provider->searchTags = [this] (const juce::var& selection) { calls.add ("searchTags " + juce::String (selection.size())); };
        provider->suggestTags = [this] (const juce::var& tree, const juce::String& text)
        {
            suggested.add (text);
            return suggestAnswer.isVoid() ? juce::var() : suggestAnswer;
        };
        provider->rebuild = [this] { calls.add ("rebuild"); };
    }

    void release()
    {
        std::lock_guard<std::mutex> guard (lock);
        holdLoads = false;
        gate.notify_all();
    }

    int numLoads()
    {
        std::lock_guard<std::mutex> guard (lock);
        return loads;
    }

    boost::shared_ptr<MultiTagDBProvider> provider = boost::make_shared<MultiTagDBProvider>();
    juce::var initialTree { juce::Array<juce::var> {} }, selectionTree { juce::Array<juce::var> {} };
    juce::var suggestAnswer;
    juce::BigInteger ids;
    int count = 0;
    juce::StringArray calls, suggested;

    std::mutex lock;
    std::condition_variable gate, started;
    bool holdLoads = false;
    int loads = 0;
    juce::var lastSelection;
};

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    /* One click without a drag; the component is both target and originator, so the position is in
       its own coordinates. */
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, position, now, 1, false);
}
}
