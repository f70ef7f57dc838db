#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>

#include <cmath>
#include <memory>

/*  The program's own small animation family. An animation (QLAnimatable<T>) moves one or more
    float properties of a target of type T from where they stand to end values over a duration,
    shaped by an easing curve; one shared driver per target type (QLAnimatableJuggler<T>) steps
    every running animation of that type from a single timer by measured wall-clock time, so a
    late tick makes a larger step instead of stretching the animation, and it deletes each
    animation as it completes. Everything here runs on the message thread. */

/** The easing curves the program hands to animations: each maps the linear time fraction (0 to
    1) to the eased fraction. */
namespace QLEasing
{
    inline double linear (double x)        { return x; }
    inline double cubicIn (double x)       { return x * x * x; }
    inline double cubicOut (double x)      { const double y = x - 1.0; return y * y * y + 1.0; }
    inline double cubicInOut (double x)
    {
        if (x < 0.5)
        {
            const double y = 2.0 * x;
            return 0.5 * y * y * y;
        }
        const double y = 2.0 * (x - 0.5) - 1.0;
        return 0.5 * (y * y * y + 1.0) + 0.5;
    }
    inline double power8In (double x)      { const double x2 = x * x, x4 = x2 * x2; return x4 * x4; }
}

/** The same curves under the names the widgets and their animating owners use, on floats (each
    maps 0 to 0 and 1 to 1). One set: these forward to QLEasing. */
inline float easeInOutCubic (float t)  { return (float) QLEasing::cubicInOut (t); }
inline float easeLinear (float t)      { return (float) QLEasing::linear (t); }
inline float easeOutCubic (float t)    { return (float) QLEasing::cubicOut (t); }
inline float easeInPow8 (float t)      { return (float) QLEasing::power8In (t); }
inline float easeInCubic (float t)     { return (float) QLEasing::cubicIn (t); }

/** One float property being animated; the animation owns it. The base accessors are never meant
    to be called: a subclass reaches the real value. */
template <typename T>
class QLTweenedProperty
{
public:
    virtual ~QLTweenedProperty() = default;
    virtual float getValue()          { jassertfalse; return 0.0f; }
    virtual void setValue (float)     { jassertfalse; }

    float startValue = 0.0f;
    float endValue = 0.0f;
};

/** A property of a target that may go away while the animation runs: it reaches the target
    through a weak reference, so once the target is deleted it reads 0 and ignores writes. T must
    declare JUCE_DECLARE_WEAK_REFERENCEABLE. */
template <typename V, typename T>
class QLTweenedPropertyImpl : public QLTweenedProperty<T>
{
public:
    QLTweenedPropertyImpl (T* t, boost::function<void (float)> set, boost::function<float()> get, float end)
        : target (t), setter (std::move (set)), getter (std::move (get))
    {
        this->endValue = end;
    }

    float getValue() override
    {
        return (getter && target.get() != nullptr) ? getter() : 0.0f;
    }

    void setValue (float v) override
    {
        if (setter && target.get() != nullptr)
            setter (v);
    }

    juce::WeakReference<T> target;
    boost::function<void (float)> setter;
    boost::function<float()> getter;
};

/** A property reached through its two functions alone, for animations of plain values
    (QLAnimatable<float>). */
template <typename V>
class QLSimpleTweenedPropertyImpl : public QLTweenedProperty<V>
{
public:
    QLSimpleTweenedPropertyImpl (boost::function<void (float)> set, boost::function<float()> get, float end)
        : setter (std::move (set)), getter (std::move (get))
    {
        this->endValue = end;
    }

    float getValue() override         { return getter ? getter() : 0.0f; }
    void setValue (float v) override  { if (setter) setter (v); }

    boost::function<void (float)> setter;
    boost::function<float()> getter;
};

template <typename T> class QLAnimatableJuggler;

/** One animation of the properties of one target. Made by its user, configured (callbacks, loop
    mode, repeats) and handed to the juggler of its type, which owns and deletes it. */
template <typename T>
class QLAnimatable
{
public:
    enum LoopMode { playOnce = 0, repeat = 1, alternate = 2 };

    QLAnimatable (T* targetObject, double durationSeconds, boost::function<double (double)> easingCurve)
        : target (targetObject),
          duration (durationSeconds <= 0.0001 ? 0.0001 : durationSeconds),
          easing (std::move (easingCurve))
    {
    }

    virtual ~QLAnimatable() = default;

    /** Adds a property that runs from its value at the start of each cycle to `end`. */
    void addProperty (boost::function<void (float)> setter, boost::function<float()> getter, float end)
    {
        if constexpr (std::is_same<T, float>::value)
        {
            properties.add (new QLSimpleTweenedPropertyImpl<float> (std::move (setter), std::move (getter), end));
        }
        else
        {
            // A property of no target is a programming error; it is still added, and since its
            // weak reference is empty it reads 0 and writes nothing.
            jassert (target != nullptr);
            properties.add (new QLTweenedPropertyImpl<float, T> (target, std::move (setter), std::move (getter), end));
        }
    }

    /** One frame of `dt` seconds. A frame that crosses the end of a cycle finishes that cycle
        exactly on its end values and, when the animation loops, carries the time left over into
        the next cycle within the same call. An animation given no easing curve is a programming
        error: it is logged once and the animation eases linearly rather than throwing out of a
        timer callback. */
    void advance (double dt)
    {
        if (dt == 0.0)
            return;

        if (! easing)
        {
            jassertfalse;   // no easing curve
            easing = QLEasing::linear;
        }

        for (;;)
        {
            if (loopMode == playOnce && elapsed == duration)
                return;

            if (elapsed == duration)
            {
                elapsed = 0.0;
                ++cycle;
                --repeatsLeft;
            }

            const double prev = elapsed;
            const double leftover = dt > duration - prev ? dt - (duration - prev) : 0.0;
            elapsed = juce::jmin (prev + dt, duration);

            if (elapsed <= 0.0)
                return;

            if (prev <= 0.0 && cycle == 0 && onStart)
                onStart (dt);

            const float t = (float) (elapsed / duration);
            const bool reverse = loopMode == alternate && (cycle % 2) != 0;

            for (auto* p : properties)
            {
                if (prev <= 0.0)
                {
                    const float v = p->getValue();
                    p->startValue = std::isnan (v) ? 0.0f : v;
                }

                const double e = reverse ? 1.0 - easing (1.0 - t) : easing (t);
                p->setValue ((float) (p->startValue + e * (p->endValue - p->startValue)));
            }

            if (onFrame)
                onFrame();

            if (prev < duration && elapsed == duration)
            {
                if (loopMode == repeat)
                {
                    for (auto* p : properties)
                        p->setValue (p->startValue);
                }
                else if (loopMode == alternate)
                {
                    // The next cycle reads its start from where this one ended, so swapping the
                    // end for the start sends it back to where this cycle began.
                    for (auto* p : properties)
                    {
                        p->setValue (p->endValue);
                        p->endValue = p->startValue;
                    }
                }
            }

            dt = leftover;
            if (dt == 0.0)
                return;
        }
    }

    /** Done in play-once mode at the end of its cycle, in repeat mode once its repeats are used;
        an alternating animation runs until it is removed. */
    bool isComplete() const noexcept
    {
        return (loopMode == playOnce && elapsed >= duration) || (loopMode == repeat && repeatsLeft < 0);
    }

    boost::function<void (double)> onStart;
    boost::function<void()> onComplete;
    boost::function<void()> onFrame;
    /** Emitted by the juggler when the animation completes or is removed, right before it is
        deleted; its handlers are dropped then. */
    boost::signals2::signal<void()> finished;
    juce::OwnedArray<QLTweenedProperty<T>> properties;
    T* target = nullptr;
    double duration = 0.0001;
    double elapsed = 0.0;
    int loopMode = playOnce;
    int cycle = 0;
    int repeatsLeft = 0;
    boost::function<double (double)> easing;
};

/** The one driver of all running animations of type T: its timer steps them by measured time
    and deletes each as it completes. One instance per type exists while anybody holds a
    reference; getInstance makes a new one after the last reference went. */
template <typename T>
class QLAnimatableJuggler : public juce::ReferenceCountedObject,
                            private juce::Timer
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLAnimatableJuggler>;

    static Ptr getInstance()
    {
        if (instance() == nullptr)
            instance() = new QLAnimatableJuggler();
        return Ptr (instance());
    }

    ~QLAnimatableJuggler() override
    {
        stopTimer();
        if (instance() == this)
            instance() = nullptr;
    }

    /** Takes ownership (null is ignored). A running timer is caught up to now first, so the
        running animations do not absorb the time the new one was not there; a stopped timer
        stays stopped until restart. An animation already listed is a programming error: it is
        logged and not listed twice, which would delete it twice. */
    void add (QLAnimatable<T>* animation)
    {
        if (animation == nullptr)
            return;

        {
            const juce::ScopedLock sl (lock);
            if (animations.contains (animation))
            {
                jassertfalse;   // already running
                return;
            }
            animations.add (animation);
        }

        if (isTimerRunning())
        {
            stopTimer();
            timerCallback();
            lastTickTime = steadyMilliseconds();
            startTimerAtRate();
        }
    }

    /** Catches running animations up to now, then restarts the clock and the timer. */
    void restart()
    {
        if (isTimerRunning())
        {
            stopTimer();
            timerCallback();
        }
        lastTickTime = steadyMilliseconds();
        startTimerAtRate();
    }

    /** One last tick (animations completing in it get their callbacks), then every remaining
        animation, the newest first, emits its finished signal and is deleted without its
        onComplete; last the juggler emits allFinished. */
    void removeAll()
    {
        stopTimer();
        timerCallback();

        juce::OwnedArray<QLAnimatable<T>> remaining;
        {
            const juce::ScopedLock sl (lock);
            remaining.swapWith (animations);
        }

        // Outside the lock, so that a handler may start a new animation.
        for (int i = remaining.size(); --i >= 0;)
            remaining.getUnchecked (i)->finished();
        for (auto* a : remaining)
            a->finished.disconnect_all_slots();
        remaining.clear();

        allFinished();
        allFinished.disconnect_all_slots();
    }

    /** Ends the animations of one target (one about to be deleted) and no other: each is taken
        off the list and deleted without a tick, without onFrame, onComplete or its finished
        signal, since those may reach the target. Returns how many were ended; an empty list
        left behind stops the timer and emits allFinished as a step would. */
    int removeAnimationsOf (const T* target)
    {
        if (target == nullptr)
            return 0;

        juce::OwnedArray<QLAnimatable<T>> ended;
        bool empty;
        {
            const juce::ScopedLock sl (lock);
            for (int i = animations.size(); --i >= 0;)
                if (animations.getUnchecked (i)->target == target)
                    ended.add (animations.removeAndReturn (i));
            empty = animations.isEmpty();
        }

        for (auto* a : ended)
            a->finished.disconnect_all_slots();
        const int count = ended.size();
        ended.clear();

        if (count > 0 && empty)
        {
            stopTimer();
            allFinished();
            allFinished.disconnect_all_slots();
        }
        return count;
    }

    /** Advances every animation by `dt` seconds, the newest first. The list is read under the
        lock and each animation advanced outside it, so a callback may add or remove animations. */
    void step (double dt)
    {
        int i;
        {
            const juce::ScopedLock sl (lock);
            i = animations.size() - 1;
        }

        for (; i >= 0; --i)
        {
            QLAnimatable<T>* a;
            {
                const juce::ScopedLock sl (lock);
                if (i >= animations.size())
                    continue;
                a = animations.getUnchecked (i);
            }

            a->advance (dt);

            if (a->isComplete())
            {
                if (a->onComplete)
                {
                    if (a->onFrame)
                        a->onFrame();
                    a->onComplete();
                }

                {
                    const juce::ScopedLock sl (lock);
                    const int index = animations.indexOf (a);
                    if (index >= 0)
                        animations.remove (index, false);
                    else
                        continue;   // a callback removed it already
                }
                a->finished();
                a->finished.disconnect_all_slots();
                delete a;
            }
        }

        bool empty;
        {
            const juce::ScopedLock sl (lock);
            empty = animations.isEmpty();
        }
        if (empty)
        {
            stopTimer();
            allFinished();
            allFinished.disconnect_all_slots();
        }
    }

    int getNumRunning() const
    {
        const juce::ScopedLock sl (lock);
        return animations.size();
    }

    bool isRunning() const  { return isTimerRunning(); }
    int getTimerIntervalMs() const  { return getTimerInterval(); }

    /** Emitted when a step leaves the list empty and by removeAll; its handlers are dropped then. */
    boost::signals2::signal<void()> allFinished;
    float frameRate = 30.0f;
    /** The timer's period: 1000 / frameRate ms, truncated (33 ms at 30 frames a second). */
    int getFramePeriodMs() const noexcept  { return juce::jmax (1, (int) (1000.0f / frameRate)); }

private:
    QLAnimatableJuggler() = default;

    static QLAnimatableJuggler*& instance()
    {
        static QLAnimatableJuggler* current = nullptr;
        return current;
    }

    // Steps advance by measured time, so the period sets smoothness and load, not durations.
    void startTimerAtRate()  { startTimer (getFramePeriodMs()); }

    void timerCallback() override
    {
        const juce::int64 now = steadyMilliseconds();
        step ((double) (now - lastTickTime) / 1000.0);
        lastTickTime = now;
    }

    // Steps are measured on a steady clock: a wall clock set back or forward would stall or
    // jump every running animation.
    static juce::int64 steadyMilliseconds() noexcept  { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }

    juce::int64 lastTickTime = steadyMilliseconds();
    juce::CriticalSection lock;
    juce::OwnedArray<QLAnimatable<T>> animations;

    JUCE_DECLARE_NON_COPYABLE (QLAnimatableJuggler)
};
