/*
 * Stacks the slot strips and ties their selection to currentSlot. A clicked strip reports through
 * slotSelectionChanged, which writes its index to currentSlot; valueChanged then marks that strip
 * and unmarks the rest without notifying, so the change does not circle back. A 33 ms timer has
 * the strips poll their meter levels.
 */
#include "sampler/pages/slots/QLSlotHolder.h"

QLSlotHolder::QLSlotHolder()
{
    currentSlot.addListener (this);
}

QLSlotHolder::~QLSlotHolder()
{
    stopTimer();
    currentSlot.removeListener (this);
}

void QLSlotHolder::addTrack (QLSlotTrack* strip)
{
    if (strip == nullptr)
        return;

    strips.add (strip);
    addAndMakeVisible (strip);
    strip->addListener (this);
    resized();

    if (! isTimerRunning() && getWidth() > 10)
        startTimer (33);
}

void QLSlotHolder::removeTrack (int index)
{
    if (! juce::isPositiveAndBelow (index, strips.size()))
        return;
    removeChildComponent (strips[index]);
    strips.remove (index);
    resized();
}

void QLSlotHolder::clearTracks()
{
    stopTimer();
    for (auto* strip : strips)
        removeChildComponent (strip);
    strips.clear();
    resized();
}

void QLSlotHolder::refreshTracks()
{
    for (auto* strip : strips)
        strip->refreshToggles();
    // Called directly because strips start unselected and the value itself may not have changed.
    valueChanged (currentSlot);
    repaint();
}

void QLSlotHolder::setMetersRunning (bool running)
{
    if (running)
        startTimer (33);
    else
        stopTimer();
}

void QLSlotHolder::handleTrackMenuResult (int result)
{
    auto& signal = result == 1 ? duplicateSlot : removeSlot;
    if (result != 1 && result != 2)
        return;
    jassert (! signal.empty());
    signal ((int) currentSlot.getValue());
}

void QLSlotHolder::timerCallback()
{
    for (auto* strip : strips)
        strip->updateMeters();
}

void QLSlotHolder::resized()
{
    for (int i = 0; i < strips.size(); ++i)
        strips[i]->setBounds (0, 88 * i, getWidth(), 85);

    // Three strips give 88 * 3 - 3 = 261, with no gap after the last; an empty list would give -3,
    // hence the clamp. setSize calls resized again, and that second pass finds the height already
    // right and stops.
    const auto height = juce::jmax (0, 88 * strips.size() - 3);
    if (getHeight() != height)
        setSize (getWidth(), height);

    if (! isTimerRunning() && ! strips.isEmpty() && getWidth() > 10)
        startTimer (33);
}

void QLSlotHolder::valueChanged (juce::Value&)
{
    const int n = (int) currentSlot.getValue();
    // An index past the last strip leaves the present selection as it is.
    if (strips.isEmpty() || n >= strips.size())
        return;
    for (int i = 0; i < strips.size(); ++i)
        strips[i]->setSelected (i == n, false);
}

void QLSlotHolder::slotSelectionChanged (QLSlotTrack* strip, bool selected)
{
    if (! selected)
        return;
    for (int i = strips.size(); --i >= 0;)
        if (strips[i] == strip)
        {
            currentSlot = i;
            return;
        }
}

void QLSlotHolder::slotDropHighlightChanged (QLSlotTrack* strip, bool highlighted)
{
    for (int i = strips.size(); --i >= 0;)
        strips[i]->setDropHighlight (strips[i] == strip ? highlighted : false);
}
