/*
 * Sorts a block's MIDI into what each slot plays and replays. The secondary input's thread puts
 * messages into a FIFO; on the audio thread, handleIncomingMidi empties it into secondaryDrained
 * and then filters the main input into slotMidi, updating the held-note sets, velocities and
 * retrigger flags on the way. buildSlotMidi and the retrigger methods read that shared state slot
 * by slot, so handleIncomingMidi has to run before them in a block. Controllers that address the
 * program rather than the sound are posted to the message thread or, for solo, left in
 * pendingSolo. Recording hands a sequence over through an atomic pointer and returns it as a MIDI
 * file in memory.
 */
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/processor/QLSamplerProcessorIds.h"

#include "sampler/engine/slot/QLLayerParameterHolder.h"

// The processor's MIDI: the main input's notes and fixed controllers, the secondary input's
// queue, the slots' share of a block's MIDI and the retriggers, and the MIDI recording.

using qlsamplerprocessor::ids;
using qlsamplerprocessor::isPlainNote;

//==============================================================================
void QLSamplerAudioProcessor::pushSecondaryMidi (const juce::MidiMessage& message)
{
    jassert (message.getRawDataSize() > 0);
    if (message.getRawDataSize() <= 0)
        return;

    // Counted before the space check, so dropped messages are included in getNumSecondaryMessages.
    ++secondaryMessages;
    // AbstractFifo keeps one place unused, so a capacity of 100 holds at most 99 waiting messages.
    if (secondaryQueue.getFreeSpace() == 0)
    {
        // Only the audio thread empties the queue: the new message is the one that goes.
        jassertfalse;
        return;
    }

    SecondaryRecord record;
    // Target 0 reaches every slot in buildSlotMidi; a target n above 0 would reach slot n - 1
    // only.
    record.target = 0;
    record.length = (juce::uint8) juce::jmin (3, message.getRawDataSize());
    std::memcpy (record.bytes, message.getRawData(), record.length);

    // The write is published when this scope object is destroyed, after the record has been
    // stored, so the reader cannot see a half-filled entry.
    const auto scope = secondaryQueue.write (1);
    secondaryStore[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = record;
}

// Picks the constructor by the stored length, because a message of one or two bytes must not come
// back with extra data bytes. pushSecondaryMidi stores lengths of 1 to 3.
juce::MidiMessage QLSamplerAudioProcessor::rebuildSecondary (const SecondaryRecord& r) const
{
    switch (r.length)
    {
        case 3:  return juce::MidiMessage (r.bytes[0], r.bytes[1], r.bytes[2]);
        case 2:  return juce::MidiMessage (r.bytes[0], r.bytes[1]);
        case 1:  return juce::MidiMessage (r.bytes[0]);
        default: jassertfalse; return juce::MidiMessage();
    }
}

//==============================================================================
int QLSamplerAudioProcessor::getSlotMidiMode (int slot) const
{
    // An index outside the array gives a null slot, which counts as mode 0. Mode 0 takes both
    // inputs, 1 the main input only and 2 the secondary only.
    auto* s = getSlot (slot);
    return s != nullptr ? (int) s->getHolder().getRawParameterValue (ids().midi) : 0;
}

// Emits the chosen signal on the message thread with the slot's load history depth. The depth is
// read at delivery, not when the controller arrived, and nothing is emitted if the processor or
// the slot has gone by then.
void QLSamplerAudioProcessor::postHistorySignal (boost::signals2::signal<void (int)> QLSamplerAudioProcessor::* signal, int slot)
{
    juce::WeakReference<QLSamplerAudioProcessor> self (this);
    (new BoostVoidSignalMessage ([self, slot, signal]
    {
        if (auto* p = self.get())
            if (auto* s = p->getSlot (slot))
                (p->*signal) ((int) s->getHolder().loadHistoryDepth.getValue());
    }))->post();
}

void QLSamplerAudioProcessor::handleIncomingMidi (juce::MidiBuffer& midi)
{
    // Cleared before any event is read, so a block without MIDI leaves no events of the previous
    // block for the slots.
    slotMidi.clear();
    rackControlMidi.clear();
    drainSecondaryMidiQueue();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        const int position = metadata.samplePosition;

        if ((message.isNoteOn() || message.isNoteOff()) && ! isPlainNote (message))
            continue;   // data bytes above 127 name no note

        if (message.isNoteOn())
        {
            // A note-on on any channel raises the retrigger flag and reaches slotMidi, but only
            // channel 1 notes are recorded as held. JUCE reports a note-on with velocity 0 as a
            // note-off, so it takes the branch below.
            retriggerMain = true;
            if (message.getChannel() == 1)
            {
                heldNotesMain.setBit (message.getNoteNumber());
                velocitiesMain[message.getNoteNumber()] = message.getVelocity();
            }
            slotMidi.addEvent (message, position);
        }
        else if (message.isNoteOff())
        {
            if (message.getChannel() == 1)
                heldNotesMain.clearBit (message.getNoteNumber());
            slotMidi.addEvent (message, position);
        }
        else if (message.isAllNotesOff())
        {
            // All-notes-off is itself a controller message, so it has to be tested before the
            // general controller branch. On any channel it empties the whole main held set.
            heldNotesMain.clear();
            slotMidi.addEvent (message, position);
        }
        else if (message.isAftertouch() || message.isChannelPressure() || message.isPitchWheel())
        {
            // Placed at the start of the block: a bend that arrived at sample 300 already applies
            // to a note at sample 100.
            slotMidi.addEvent (message, 0);
        }
        else if (message.isController())
        {
            const int number = message.getControllerNumber();
            const int value = message.getControllerValue();
            if (number == 64)
            {
                // The sustain pedal is passed on before the checks below, so neither a missing
                // slot nor a target controller set to 64 holds it back.
                slotMidi.addEvent (message, 0);
                continue;
            }
            if (slots.isEmpty())
                continue;

            // Comes before the load controller and the fixed numbers: a target controller set to
            // 20 moves its parameter and no longer toggles solo.
            if (number == targetController.load() && hasControlTarget.load())
            {
                // The slot and parameter are looked up when the move runs on the message thread.
                juce::WeakReference<QLSamplerAudioProcessor> self (this);
                const float normalised = (float) value / 127.0f;
                (new BoostVoidSignalMessage ([self, normalised]
                {
                    if (auto* p = self.get())
                        p->moveControlTarget (normalised);
                }))->post();
                continue;
            }

            const int channel = message.getChannel();
            // Channel 1 addresses the current slot and channel n slot n - 1. With 8 slots, channel
            // 3 means slot 2, while channel 9 gives index 8 and is dropped, even for controllers
            // that have no fixed role.
            const int target = channel == 1 ? currentSlotIndex.load() : channel - 1;
            if (! juce::isPositiveAndBelow (target, slots.size()))
                continue;

            // Only the value 127 acts here and for the fixed controllers below, so a button that
            // sends 0 on release does not trigger twice.
            if (number == loadController.load())
            {
                // From the slot's load history after controller 108 stepped into it, else the
                // program's current sound, as the LOAD buttons do.
                if (value == 127)
                {
                    juce::WeakReference<QLSamplerAudioProcessor> self (this);
                    (new BoostVoidSignalMessage ([self, target]
                    {
                        if (auto* p = self.get())
                            p->loadControllerPressed (target);
                    }))->post();
                }
            }
            else if (number == 20)
            {
                // pendingSolo has 16 places; further toggles are ignored while it is full, which
                // avoids allocating on the audio thread.
                if (value == 127 && numPendingSolo < (int) pendingSolo.size())
                {
                    static const juce::Identifier solo ("layer_solo");
                    const bool soloed = (double) slots[target]->getHolder().audioTree.getProperty (solo, 0.0) >= 0.5;
                    pendingSolo[(size_t) numPendingSolo++] = { (int32_t) target, (int32_t) ids().soloHash, soloed ? 0.0f : 1.0f, 1 };
                }
            }
            else if (number == 104 || number == 105)
            {
                if (value == 127)
                    postHistorySignal (number == 104 ? &QLSamplerAudioProcessor::controller104Signal
                                                     : &QLSamplerAudioProcessor::controller105Signal, target);
            }
            else if (number == 108)
            {
                if (value == 127)
                {
                    juce::WeakReference<QLSamplerAudioProcessor> self (this);
                    (new BoostVoidSignalMessage ([self, target]
                    {
                        if (auto* p = self.get())
                            if (auto* s = p->getSlot (target))
                                s->getHolder().increaseLoadHistory();
                    }))->post();
                }
            }
            else
            {
                // Every other controller goes into the buffer shared by all slots, with its
                // channel unchanged; the target slot worked out above does not narrow who receives
                // it.
                slotMidi.addEvent (message, 0);
            }
        }
    }
}

void QLSamplerAudioProcessor::drainSecondaryMidiQueue()
{
    // Takes everything waiting, in two runs when the data wraps: 5 messages starting at index 98
    // are read from 98 and 99, then from 0 to 2. The copy lets buildSlotMidi replay them for each
    // slot after the queue's places are free again.
    const auto scope = secondaryQueue.read (secondaryQueue.getNumReady());
    numSecondaryDrained = 0;
    for (int i = 0; i < scope.blockSize1; ++i)  secondaryDrained[(size_t) numSecondaryDrained++] = secondaryStore[(size_t) (scope.startIndex1 + i)];
    for (int i = 0; i < scope.blockSize2; ++i)  secondaryDrained[(size_t) numSecondaryDrained++] = secondaryStore[(size_t) (scope.startIndex2 + i)];

    // The flag describes this drain only, whereas the held notes and velocities below last across
    // blocks.
    retriggerSecondary = false;
    for (int i = 0; i < numSecondaryDrained; ++i)
    {
        const auto message = rebuildSecondary (secondaryDrained[(size_t) i]);
        if ((message.isNoteOn() || message.isNoteOff()) && ! isPlainNote (message))
            continue;
        if (message.isNoteOn())
        {
            retriggerSecondary = true;
            heldNotesSecondary.setBit (message.getNoteNumber());
            velocitiesSecondary[message.getNoteNumber()] = message.getVelocity();
        }
        else if (message.isNoteOff())
        {
            heldNotesSecondary.clearBit (message.getNoteNumber());
        }
        else if (message.isAllNotesOff())
        {
            heldNotesSecondary.clear();
        }
    }
}

// Rebuilds perSlotMidi from nothing for one slot, so its content has to be used before the next
// slot's call. A mode other than 0, 1 or 2 leaves it empty.
void QLSamplerAudioProcessor::buildSlotMidi (int slot)
{
    perSlotMidi.clear();
    const int mode = getSlotMidiMode (slot);
    if (mode == 0 || mode == 1)
        perSlotMidi.addEvents (slotMidi, 0, -1, 0);

    if (mode == 0 || mode == 2)
    {
        // Secondary records carry no sample time, so they get positions 0, 1, 2 and so on, in
        // order of arrival.
        int position = 0;
        for (int i = 0; i < numSecondaryDrained; ++i)
        {
            const auto& r = secondaryDrained[(size_t) i];
            if (r.target != 0 && r.target != slot + 1)
                continue;
            const auto message = rebuildSecondary (r);
            if ((message.isNoteOn() || message.isNoteOff()) && ! isPlainNote (message))
                continue;
            perSlotMidi.addEvent (message, position++);
        }
    }
}

bool QLSamplerAudioProcessor::slotHasHeldNotes (int slot) const
{
    if (heldNotesMain.isZero() && heldNotesSecondary.isZero())
        return false;
    switch (getSlotMidiMode (slot))
    {
        // The early return has ruled out both sets being empty, so a slot listening to both inputs
        // has a held note for certain.
        case 0:  return true;
        case 1:  return ! heldNotesMain.isZero();
        case 2:  return ! heldNotesSecondary.isZero();
        default: return false;
    }
}

bool QLSamplerAudioProcessor::isRetriggerPending (int slot) const
{
    if (! retriggerMain && ! retriggerSecondary)
        return false;
    switch (getSlotMidiMode (slot))
    {
        case 0:  return true;
        case 1:  return retriggerMain;
        case 2:  return retriggerSecondary;
        default: return false;
    }
}

// Reads the mode from retriggerModes, which must be set for this slot beforehand. When it returns
// false, retriggerMidi still holds whatever an earlier call built, so the result decides whether
// the buffer may be used.
bool QLSamplerAudioProcessor::prepareRetriggerMidi (int slot)
{
    if (! juce::isPositiveAndBelow (slot, slots.size()) || ! slotHasHeldNotes (slot))
        return false;
    const int mode = retriggerModes[slot];
    if (mode != 1 && mode != 2)
        return false;
    buildRetriggerMidi (slot, mode);
    return true;
}

// Mode 1 writes a note-off for each held note; otherwise it writes note-ons with the velocities
// the notes were played at.
void QLSamplerAudioProcessor::buildRetriggerMidi (int slot, int mode)
{
    retriggerMidi.clear();
    auto* s = getSlot (slot);
    if (s == nullptr)
        return;

    // The choice is stored as a fraction: 0.0, also used when the property is missing, takes both
    // inputs, 0.5 the main one and 1.0 the secondary one.
    const double midiValue = (double) s->getHolder().effectTree.getProperty ("layer_midi", 0.0);
    juce::BigInteger notes;
    if (midiValue < 0.25)
    {
        notes = heldNotesMain;
        notes |= heldNotesSecondary;
    }
    else if (midiValue < 0.75)
        notes = heldNotesMain;
    else
        notes = heldNotesSecondary;

    int position = 0;
    // Ascending note order, one sample apart: held notes 60, 64 and 67 land at positions 0, 1 and
    // 2. The limit of 128 keeps the velocity lookups inside their arrays.
    for (int note = notes.findNextSetBit (0); note >= 0 && note < 128; note = notes.findNextSetBit (note + 1))
    {
        if (mode == 1)
        {
            retriggerMidi.addEvent (juce::MidiMessage::noteOff (1, note), position++);
            continue;
        }

        juce::uint8 velocity = 100;
        // A note held on both inputs replays with the main input's velocity.
        if (heldNotesMain[note])
            velocity = velocitiesMain[note];
        else if (heldNotesSecondary[note])
            velocity = velocitiesSecondary[note];
        else
            jassertfalse;
        retriggerMidi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), position++);
    }
}

//==============================================================================
void QLSamplerAudioProcessor::startMidiRecording()
{
    auto* sequence = new juce::MidiMessageSequence();
    // 500000 microseconds per quarter note is 120 bpm; with the 960 ticks per quarter set in
    // stopMidiRecording, a tick lasts about 0.52 ms, in line with millisecondsPerTick.
    sequence->addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    // Set before the exchange publishes the sequence, so a block that picks up the new sequence
    // finds its start time in place.
    midiRecordingStart = juce::Time::getMillisecondCounterHiRes();
    auto* previous = midiRecording.exchange (sequence);
    // A block may still be adding to the old sequence, so it is deleted only once the flag drops.
    // Starting again during a recording discards the earlier one.
    while (recordingInUse.load())
        juce::Thread::yield();
    delete previous;
}

std::shared_ptr<juce::MemoryBlock> QLSamplerAudioProcessor::stopMidiRecording()
{
    std::unique_ptr<juce::MidiMessageSequence> sequence (midiRecording.exchange (nullptr));
    // A block that took the sequence before the exchange finishes with it first.
    while (recordingInUse.load())
        juce::Thread::yield();
    // No recording was running; the caller gets null rather than an empty file.
    if (sequence == nullptr)
        return nullptr;

    // Events were added without links, so the note-ons are paired with their note-offs before the
    // track is written.
    sequence->updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (*sequence);

    auto block = std::make_shared<juce::MemoryBlock>();
    juce::MemoryOutputStream stream (*block, false);
    file.writeTo (stream, 1);
    // The stream may reserve more memory than it has written; flushing trims the block to the real
    // length of the file.
    stream.flush();
    return block;
}
