/*
 * Hosts one plug-in as a unit of the chain and hands it between threads. The message thread
 * creates and prepares an instance and publishes it in pending; the next prepare or process adopts
 * it into current. Unloading runs the other way: the plug-in is marked in retiring, and the next
 * prepare, reset or process lets it go. A separate thread writes three macro values into the
 * plug-in, under the lock that also covers release and adoption in process, while rampLock guards
 * the macro ramps alone.
 */
#include "sampler/fx/chain/QLSamplerPluginEffect.h"

#include "foundation/formats/QLJuceXml.h"
#include "platform/capture/QLWindowCapture.h"
#include "platform/displays/QLDisplays.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/hosting/QLVSTEffect.h"
#include "rack/editors/QLVSTPCWindow.h"

#include <boost/shared_ptr.hpp>

#include <cmath>

namespace
{
/** The rate and block size a plug-in is made and first prepared at: never below 48 kHz and 256. */
double pluginSetupRate (double rate)  { return juce::jmax (48000.0, rate); }
int pluginSetupBlock (int size)       { return juce::jmax (256, size); }

/** The format of that name ("VST3", else VST 2) among the manager's; JUCE's VST 2 host is
    compiled into the JUCE library alone, so the formats are reached through the manager's
    defaults. Null when the build hosts neither. */
juce::AudioPluginFormat* pluginFormatNamed (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    // The guard keeps the default formats from being added twice to the same manager.
    if (formats.getNumFormats() == 0)
        formats.addDefaultFormats();
    const juce::String wanted = name == "VST3" ? "VST3" : "VST";
    for (auto* format : formats.getFormats())
        if (format->getName() == wanted)
            return format;
    jassertfalse;
    return nullptr;
}
}

// Moves one step and returns the new value; run calls it with rampLock held. The last step lands
// on the target itself, so rounding in the earlier additions leaves no remainder. From 0 to 1 in 4
// steps the calls return 0.25, 0.5, 0.75 and 1, and later calls go on returning 1.
float QLSamplerPluginEffect::MacroRamp::next() noexcept
{
    if (countdown <= 0)
        return target;
    if (--countdown <= 0)
        current = target;
    else
        current += step;
    return current;
}

QLSamplerPluginEffect::QLSamplerPluginEffect()
    : QLSamplerProcessor (numPluginParameters), juce::Thread ("pluginsetter")
{
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i] = 0.0f;
    // -1 marks a window position that was never stored; openEditor then keeps its default
    // placement.
    parameters[xPosIndex] = parameters[yPosIndex] = -1.0f;
    parameters[8] = 1.0f;
    // -1 marks a macro that drives no plug-in parameter.
    parameters[macro1TargetIndex] = parameters[macro2TargetIndex] = parameters[macro3TargetIndex] = -1.0f;
    parameters[midiIndex] = 1.0f;
    parameters[smoothingIndex] = 3.0f;
    emptyMidi.ensureSize (256);
}

// Must run on the message thread, as unloadPlugin does. That call stops the macro thread and
// closes the editor, but leaves an adopted plug-in in retiring for a next block. No block follows
// here, so its references are dropped directly: first the one held by retiring, then the one held
// by current.
QLSamplerPluginEffect::~QLSamplerPluginEffect()
{
    stopTimer();
    unloadPlugin();
    if (auto* p = pending.exchange (nullptr))
        p->decReferenceCount();
    if (auto* r = retiring.exchange (nullptr))
        r->decReferenceCount();
    currentPlugin.store (nullptr);
    current = nullptr;
}

//==============================================================================
QLVSTEffect* QLSamplerPluginEffect::usablePlugin() const noexcept
{
    // The pending plug-in is asked first because during a replacement it is the new one, while
    // current may still hold the old one on its way out. With nothing pending and a retiring
    // plug-in set, there is none to use.
    if (auto* p = pending.load())
        return p;
    if (retiring.load() != nullptr)
        return nullptr;
    return currentPlugin.load();
}

bool QLSamplerPluginEffect::isPluginLoaded() const noexcept
{
    return pending.load() != nullptr || (currentPlugin.load() != nullptr && retiring.load() == nullptr);
}

void QLSamplerPluginEffect::releaseRetiring()
{
    // Checked without the lock, so a block with nothing to release does not touch the lock at all.
    if (retiring.load() == nullptr)
        return;

    // The macro thread uses currentPlugin under this same lock, so the plug-in cannot be deleted
    // in the middle of one of its parameter writes.
    const ScopedHandOverLock held (lock);
    if (auto* r = retiring.exchange (nullptr))
    {
        // Two references are outstanding at this point: the one current holds and the extra one
        // unloadPlugin took. Clearing current drops the first, the call below the second.
        if (current.get() == r)
        {
            jassert (editorWindow == nullptr);   // unloading closes the editor first
            currentPlugin.store (nullptr);
            current = nullptr;
        }
        r->decReferenceCount();   // the last reference: the plug-in goes here
    }
}

// Brings a plug-in to the unit's present rate and block length. The settings are changed between
// unprepare and prepare, so the plug-in is not prepared while they move. The rate loses its
// fraction, so 44100.5 becomes 44100.
void QLSamplerPluginEffect::configure (QLVSTEffect& plugin)
{
    const double rate = sampleRate > 0.0 ? sampleRate : QLVSTEffect::creationSampleRate;
    plugin.unprepare();
    plugin.sampleRate = (double) (int) rate;
    plugin.blockSize = lastBlockLength;
    if (plugin.getFormatName() == "VST")
        plugin.setChannelCounts (-1, -1);
    else
        plugin.setChannelCounts (2, 2);
    plugin.prepare();
    // Sized for the plug-in's channel count, which can be larger than the chain's. Old contents
    // are not kept and memory is reused where it suffices, so process clears the buffer before
    // filling it.
    workBuffer.setSize (plugin.getMaxChannelCount(), lastBlockLength, false, false, true);
}

// Moves the pending plug-in into current. process passes true to keep the macro thread out during
// the change; prepare passes false.
void QLSamplerPluginEffect::adoptPending (bool underLock)
{
    if (pending.load() == nullptr)
        return;

    auto adopt = [this]
    {
        // Read again, because unloadPlugin may have withdrawn the plug-in since the first check.
        auto* p = pending.load();
        if (p == nullptr)
            return;
        jassert (current == nullptr);   // the retiring one was released first
        current = p;                    // takes its own reference
        configure (*p);
        // Published before pending is cleared, so that usablePlugin, which looks at pending first,
        // finds the plug-in in one place or the other during the change.
        currentPlugin.store (p);
        pending.store (nullptr);
        // Drops the reference that pending held. Current took its own above, so the count goes
        // from 2 to 1 and nothing is deleted.
        p->decReferenceCountWithoutDeleting();
    };

    if (underLock)
    {
        const ScopedHandOverLock held (lock);
        adopt();
    }
    else
    {
        adopt();   // the macro thread leaves the plug-in alone while one is pending
    }
}

// The rate argument is not used here; configure reads the sampleRate member.
void QLSamplerPluginEffect::prepare (double, int size)
{
    {
        const juce::SpinLock::ScopedLockType rampHeld (rampLock);
        // steps and inverseSteps change together under the lock, because a move takes its
        // countdown from one and its step size from the other.
        for (auto& r : ramps)
        {
            r.steps = defaultRampSteps;
            r.inverseSteps = 1.0f / (float) defaultRampSteps;
        }
    }
    // Set before the hand-over, since configure takes the block length from here.
    lastBlockLength = juce::jmax (1, size);
    releaseRetiring();
    adoptPending (false);
    // Also covers a plug-in adopted earlier, which has to be prepared again for the new length.
    if (current != nullptr)
        configure (*current);
}

void QLSamplerPluginEffect::reset()
{
    // Only the retiring plug-in is dealt with; a pending one stays where it is until the next
    // prepare or process.
    releaseRetiring();
    if (current != nullptr)
        current->unprepare();
}

void QLSamplerPluginEffect::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext)
{
    const int n = buffer.getNumSamples();
    // The new length is stored before adoption, so a plug-in adopted in this very block is
    // configured for it.
    if (n != lastBlockLength)
    {
        lastBlockLength = n;
        workBuffer.setSize (workBuffer.getNumChannels(), n, false, false, true);
    }

    // The hand-over runs before the on switch is looked at, so a unit that is switched off still
    // releases and adopts. The retiring plug-in goes first, because adoption expects current to be
    // empty.
    releaseRetiring();
    adoptPending (true);

    auto* plugin = current.get();
    // Written as a negated comparison so that a NaN switch value counts as off. The buffer then
    // passes through unchanged.
    if (plugin == nullptr || ! (parameters[onIndex] > 0.5f) || n <= 0)
        return;

    // Emptied for each processed block, so nothing left in it from an earlier one reaches the
    // plug-in while MIDI is off.
    emptyMidi.clear();
    workBuffer.clear();
    // Only the channels both sides have are copied. A stereo buffer with a four-channel plug-in
    // fills channels 0 and 1, leaves 2 and 3 silent, and takes back 0 and 1.
    const int shared = juce::jmin (buffer.getNumChannels(), workBuffer.getNumChannels());
    for (int c = 0; c < shared; ++c)
        workBuffer.copyFrom (c, 0, buffer, c, 0, n);
    plugin->process (workBuffer, parameters[midiIndex] > 0.5f ? midi : emptyMidi,
                     static_cast<juce::AudioPlayHead*> (playContext));
    for (int c = 0; c < shared; ++c)
        buffer.copyFrom (c, 0, workBuffer, c, 0, n);
}

void QLSamplerPluginEffect::parametersChanged (int index)
{
    auto* plugin = current.get();
    // Only an adopted plug-in that is staying is acted on.
    if (plugin == nullptr || retiring.load() != nullptr)
        return;

    if (index == onIndex)
    {
        // Held so that the macro thread is not writing a parameter while the plug-in is prepared
        // or unprepared.
        const ScopedHandOverLock held (lock);
        if (parameters[onIndex] > 0.5f)
            plugin->prepare();
        else
            plugin->unprepare();
    }
    else if (index >= macro1Index && index <= macro3Index)
    {
        auto& r = ramps[index - macro1Index];
        const float value = parameters[(size_t) index];
        bool moved = false;
        {
            const juce::SpinLock::ScopedLockType rampHeld (rampLock);
            if (parameters[(size_t) (8 + index)] != -1.0f && value != r.target)
            {
                // The step is measured from where the ramp stands, so a move made during a ramp
                // bends it without a jump. From 0.2 to 1.0 in 4 steps, each step is 0.2.
                r.step = (value - r.current) * r.inverseSteps;
                r.countdown = r.steps;
                r.target = value;
                moved = true;
            }
        }
        // The macro thread sleeps without a time limit when no ramp is running, so a move has to
        // wake it. This happens after rampLock is released, since the thread takes that lock
        // itself.
        if (moved)
            notify();
    }
    else if (index == smoothingIndex)
    {
        const float v = parameters[smoothingIndex];
        // Fractions are dropped and the count is held to 0..1000: 3.7 gives 3, -5 gives 0, and NaN
        // gives 0.
        const int steps = std::isfinite (v) ? juce::jlimit (0, 1000, (int) v) : 0;
        const juce::SpinLock::ScopedLockType rampHeld (rampLock);
        // A ramp already running keeps its step and countdown; the new count applies from the next
        // move.
        for (auto& r : ramps)
        {
            r.steps = steps;
            // No steps: a move reaches its target at once.
            r.inverseSteps = steps > 0 ? 1.0f / (float) steps : 1.0f;
        }
    }
}

//==============================================================================
juce::String QLSamplerPluginEffect::loadPlugin (const juce::String& path, const juce::String& uniqueId, juce::Component* parent)
{
    // Loads a plug-in from a file in place of the present one and returns an empty string on
    // success, else a message. The old plug-in is unloaded first, so a failed load leaves the unit
    // without one.
    JUCE_ASSERT_MESSAGE_THREAD
    unloadPlugin();

    juce::Logger::writeToLog ("Opening Sampler Plugin:" + path + " - " + uniqueId);
    // 0 stands for no particular plug-in; text that does not start with a number also parses to 0.
    int wanted = 0;
    if (uniqueId.isNotEmpty())
    {
        juce::Logger::writeToLog ("Plugin Unique ID:" + uniqueId);
        wanted = uniqueId.getIntValue();
    }

    juce::AudioPluginFormatManager formats;
    auto* format = pluginFormatNamed (formats, path.endsWith ("vst3") ? "VST3" : "VST");
    juce::OwnedArray<juce::PluginDescription> found;
    if (format != nullptr)
        format->findAllTypesForFile (found, path);
    if (found.isEmpty())
        return "Unable to load plugin";

    juce::Logger::writeToLog ("Found matching plugins:" + juce::String (found.size()));
    // A file can hold several plug-ins. With ids 11, 22 and 33, asking for 22 picks entry 1, while
    // asking for 99, or for none, picks entry 0.
    int chosen = 0;
    if (wanted != 0)
        for (int i = 0; i < found.size(); ++i)
            if (found[i]->uniqueId == wanted)
            {
                chosen = i;
                break;
            }
    juce::Logger::writeToLog ("Unique ID Match:" + juce::String (chosen));

    const double rate = sampleRate > 0.0 ? sampleRate : QLVSTEffect::creationSampleRate;
    const int size = blockSize > 0 ? blockSize : QLVSTEffect::creationBlockSize;
    juce::String error;
    auto instance = format->createInstanceFromDescription (*found[chosen], rate, size, error);
    if (instance == nullptr)
    {
        status = "MISSING:" + found[0]->descriptiveName;
        return "Unable to load plugin";
    }
    return installPlugin (std::move (instance), parent);
}

juce::String QLSamplerPluginEffect::installPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, juce::Component* parent)
{
    // Takes over an instance and publishes it. Both callers run unloadPlugin first, so the macro
    // thread is stopped and no editor is open. The instance must be fully set up before it enters
    // pending, because adoption can follow at once.
    JUCE_ASSERT_MESSAGE_THREAD
    if (instance == nullptr)
        return "Unable to load plugin";

    closeEditor (true);
    status = instance->getPluginDescription().descriptiveName;

    // A macro target outside the plug-in's parameters is cleared, never handed on.
    const auto& plugInParameters = instance->getParameters();
    for (int k = 0; k < 3; ++k)
    {
        auto& target = parameters[(size_t) (macro1TargetIndex + k)];
        // Truncated to a whole index. In a plug-in with 10 parameters, 9 is kept while 12 and NaN
        // become -1.
        const int t = std::isfinite (target) ? (int) target : -1;
        if (t < 0 || t >= plugInParameters.size())
        {
            target = -1.0f;
            continue;
        }
        // Written directly, without a ramp, so the plug-in starts with the macro values already in
        // place.
        plugInParameters[t]->setValue (juce::jlimit (0.0f, 1.0f, parameters[(size_t) (macro1Index + k)]));
    }

    // A unit at 44.1 kHz and 128 samples prepares the plug-in at 48 kHz and 256; configure sets
    // the real values on adoption.
    instance->prepareToPlay (pluginSetupRate (sampleRate), pluginSetupBlock (blockSize));
    // Registered after the setup above, so parameter callbacks made during it do not count as
    // touched.
    instance->addListener (this);

    if (parent != nullptr)
        openEditor (*instance, parent);

    auto* wrapped = new QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> (instance.release()), QLVSTEffect::Handed::prepared);
    // This reference belongs to pending; adoptPending or unloadPlugin gives it up.
    wrapped->incReferenceCount();
    if (auto* old = pending.exchange (wrapped))
        old->decReferenceCount();   // unloadPlugin took any earlier one; kept safe all the same
    startThread();
    return {};
}

// Withdraws the plug-in whether it is still pending or already adopted. The macro thread is
// stopped before anything else, so it cannot read the targets or the plug-in while they are taken
// away.
void QLSamplerPluginEffect::unloadPlugin()
{
    JUCE_ASSERT_MESSAGE_THREAD
    signalThreadShouldExit();
    // Wakes the thread from its unlimited wait so it sees the exit request; stopThread then waits
    // for as long as that takes.
    notify();
    stopThread (-1);

    parameters[macro1TargetIndex] = parameters[macro2TargetIndex] = parameters[macro3TargetIndex] = -1.0f;
    status = juce::String();
    // The editor belongs to the plug-in instance and has to be gone before the instance is
    // deleted.
    closeEditor (true);
    // An index touched in the old plug-in means nothing in the next one.
    touchedIndex = -1;

    // A plug-in never adopted goes here; the one the audio thread runs waits for its next block.
    if (auto* p = pending.exchange (nullptr))
    {
        if (auto* instance = p->getInstance())
            instance->removeListener (this);
        p->decReferenceCount();
    }
    // An unload that comes before the previous one was released finds retiring set and takes no
    // second reference.
    if (auto* c = currentPlugin.load(); c != nullptr && retiring.load() == nullptr)
    {
        if (auto* instance = c->getInstance())
            instance->removeListener (this);
        // Keeps the plug-in alive until releaseRetiring, which gives this reference back.
        c->incReferenceCount();
        retiring.store (c);
    }

    editorOpen = 0;
    stateTree = juce::ValueTree();
}

juce::String QLSamplerPluginEffect::restoreState (const juce::ValueTree& state)
{
    JUCE_ASSERT_MESSAGE_THREAD
    unloadPlugin();
    // Kept after unloadPlugin, which empties it. If the plug-in cannot be made, getState returns
    // this copy, so saving again does not lose the settings of a plug-in that is not installed.
    stateTree = state.createCopy();

    if (! state.isValid())
        return "failed to load plugin";
    jassert (state.hasType ("plugin"));

    const auto xml = parseJuceXml (state["desc"].toString());
    if (xml == nullptr)
        return "missing/invalid desc";

    juce::PluginDescription description;
    if (! description.loadFromXml (*xml))
        return "failed to load plugin";
    juce::Logger::writeToLog ("Loading Sampler plugin from State:" + description.descriptiveName);

    const double rate = pluginSetupRate (sampleRate);
    const int size = pluginSetupBlock (blockSize);
    juce::AudioPluginFormatManager formats;
    auto* format = pluginFormatNamed (formats, description.pluginFormatName);
    if (format == nullptr)
        return "unable to make plugin";
    juce::String error;
    auto instance = format->createInstanceFromDescription (description, rate, size, error);
    if (instance == nullptr)
    {
        // Moved since it was saved: the catalogue may know where it is now.
        QLPlugInDatabase catalogue;
        const auto installed = catalogue.findPlugIn (description);
        // The second attempt uses the catalogue's entry, with the same format, rate and block
        // size.
        if (installed.fileOrIdentifier.isNotEmpty())
            instance = format->createInstanceFromDescription (installed, rate, size, error);
    }
    if (instance == nullptr)
    {
        status = "Failed:" + description.descriptiveName;
        return "unable to make plugin";
    }

    juce::Logger::writeToLog ("Setting initial processing");
    // The state is set on a prepared instance; installPlugin prepares it once more.
    instance->prepareToPlay (rate, size);

    const auto* data = state["data"].getBinaryData();
    if (data == nullptr)
    {
        jassertfalse;   // a state tree always carries the plug-in's data
        return "failed to load plugin";
    }
    juce::Logger::writeToLog ("setting state");
    instance->setStateInformation (data->getData(), (int) data->getSize());

    juce::Logger::writeToLog ("setting macros");
    // A missing target reads as -1, unmapped. Targets outside the plug-in's range are cleared in
    // installPlugin, so they must be set before that call.
    parameters[macro1TargetIndex] = (float) (double) state.getProperty ("macro1ctl", -1.0);
    parameters[macro2TargetIndex] = (float) (double) state.getProperty ("macro2ctl", -1.0);
    parameters[macro3TargetIndex] = (float) (double) state.getProperty ("macro3ctl", -1.0);
    parameters[xPosIndex] = (float) (double) state.getProperty ("xpos", -1.0);
    parameters[yPosIndex] = (float) (double) state.getProperty ("ypos", -1.0);
    // A state without this property, or without the next one, leaves the present setting alone.
    parameters[midiIndex] = (float) (double) state.getProperty ("midi", (double) parameters[midiIndex]);
    parameters[smoothIndex] = (float) (double) state.getProperty ("smooth", (double) parameters[smoothIndex]);

    juce::Logger::writeToLog ("loadPlugIn");
    // No parent is given, so no editor opens here; attachEditorIfVisible can open it later.
    installPlugin (std::move (instance), nullptr);

    // Set last, because installPlugin closes the editor and clears this flag on the way.
    parameters[visibleIndex] = (bool) state.getProperty ("visible", false) ? 1.0f : 0.0f;
    return {};
}

juce::ValueTree QLSamplerPluginEffect::getState() const
{
    auto* plugin = usablePlugin();
    // With no usable plug-in, the state given to the last restoreState is returned, or an invalid
    // tree after a plain unload.
    if (plugin == nullptr)
        return stateTree.createCopy();

    auto tree = plugin->getPluginDescription();
    float x = parameters[xPosIndex], y = parameters[yPosIndex];
    // An existing window gives its position now; otherwise the position stored when it was closed
    // is used.
    if (editorWindow != nullptr)
    {
        x = (float) editorWindow->getScreenX();
        y = (float) editorWindow->getScreenY();
    }
    tree.setProperty ("macro1ctl", (double) parameters[macro1TargetIndex], nullptr);
    tree.setProperty ("macro2ctl", (double) parameters[macro2TargetIndex], nullptr);
    tree.setProperty ("macro3ctl", (double) parameters[macro3TargetIndex], nullptr);
    tree.setProperty ("xpos", (double) x, nullptr);
    tree.setProperty ("ypos", (double) y, nullptr);
    tree.setProperty ("visible", (double) parameters[visibleIndex], nullptr);
    tree.setProperty ("midi", (double) parameters[midiIndex], nullptr);
    tree.setProperty ("smooth", (double) parameters[smoothIndex], nullptr);
    return tree;
}

//==============================================================================
void QLSamplerPluginEffect::openEditor (juce::AudioPluginInstance& instance, juce::Component* parent)
{
    // Creates the editor window on first use and afterwards only shows it again. If the plug-in
    // offers no editor, it returns without marking the window visible.
    JUCE_ASSERT_MESSAGE_THREAD
    if (editorWindow == nullptr)
    {
        auto* editor = instance.createEditorIfNeeded();
        if (editor == nullptr)
            return;

        juce::Component* owner = parent != nullptr ? parent->getTopLevelComponent() : nullptr;
        jassert (owner != nullptr && owner->getPeer() != nullptr);   // the editor belongs to a window
        editorWindow = std::make_unique<QLVSTPCWindow> (editor, owner);
        const auto origin = parent != nullptr ? parent->getScreenPosition() : juce::Point<int>();
        editorWindow->setTopLeftPosition (origin + juce::Point<int> (20, 20));
        // Fires once, 800 ms from now: timerCallback stops the timer before it takes the picture.
        startTimer (800);
        editorWindow->closeCallback = [this] (QLVSTPCWindow*) { editorClosedByWindow(); };
        editorOpen = 1;

        const float x = parameters[xPosIndex], y = parameters[yPosIndex];
        // Both coordinates must differ from -1, so a saved position with either one at -1 keeps
        // the default placement.
        if (x != -1.0f && y != -1.0f && std::isfinite (x) && std::isfinite (y))
        {
            juce::Rectangle<int> desktop;
            for (const auto& d : QLDisplays::current())
                desktop = desktop.isEmpty() ? d.totalArea : desktop.getUnion (d.totalArea);
            const juce::Rectangle<int> saved ((int) x, (int) y, editorWindow->getWidth(), editorWindow->getHeight());
            // The whole window must fit in the rectangle around all displays. With two 1920 x 1080
            // displays side by side, an 800 x 600 window saved at (3000, 100) is restored; at
            // (3200, 100) it would end at 4000, past 3840, and stays near the parent.
            if (desktop.contains (saved))
                editorWindow->setTopLeftPosition (saved.getPosition());
        }
    }

    parameters[visibleIndex] = 1.0f;
    editorWindow->setVisible (true);
}

// Runs from the window's own callback, so the window is hidden and not deleted; openEditor can
// show it again.
void QLSamplerPluginEffect::editorClosedByWindow()
{
    parameters[visibleIndex] = 0.0f;
    if (editorWindow != nullptr)
        editorWindow->setVisible (false);
    editorOpen = 0;
}

// Works for a pending plug-in too, so the editor can open before the audio side has adopted it.
void QLSamplerPluginEffect::attachEditor (juce::Component* parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* plugin = usablePlugin())
        if (auto* instance = plugin->getInstance())
            openEditor (*instance, parent);
}

void QLSamplerPluginEffect::attachEditorIfVisible (juce::Component* parent)
{
    if (parameters[visibleIndex] > 0.5f)
        attachEditor (parent);
}

// Deletes the window and remembers its position for the next openEditor. With clearVisible false
// the visible flag survives, so attachEditorIfVisible opens the editor again later.
void QLSamplerPluginEffect::closeEditor (bool clearVisible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (editorWindow != nullptr)
    {
        parameters[xPosIndex] = (float) editorWindow->getScreenX();
        parameters[yPosIndex] = (float) editorWindow->getScreenY();
        editorWindow->setVisible (false);
    }
    if (clearVisible)
    {
        parameters[visibleIndex] = 0.0f;
        editorOpen = 0;
    }
    stopTimer();
    editorWindow.reset();   // deletes the editor with it
}

void QLSamplerPluginEffect::moveEditorTo (int x, int y)
{
    if (editorWindow != nullptr)
        editorWindow->setTopLeftPosition (x, y);
}

void QLSamplerPluginEffect::moveEditorBy (int dx, int dy)
{
    if (editorWindow != nullptr)
        editorWindow->setTopLeftPosition (editorWindow->getScreenPosition() + juce::Point<int> (dx, dy));
}

juce::Rectangle<int> QLSamplerPluginEffect::getEditorBounds() const
{
    return editorWindow != nullptr ? editorWindow->getScreenBounds() : juce::Rectangle<int>();
}

bool QLSamplerPluginEffect::isEditorShowing() const noexcept
{
    return editorWindow != nullptr && editorWindow->isVisible();
}

void QLSamplerPluginEffect::timerCallback()
{
    stopTimer();
    auto* plugin = usablePlugin();
    // A window that is showing also has a peer, which the capture below needs.
    if (editorWindow == nullptr || ! editorWindow->isShowing() || plugin == nullptr)
        return;

    // A foreign editor is drawn by the plug-in, so the picture comes from the screen.
    const auto picture = captureComponentPeer (editorWindow->getPeer());
    if (picture.isValid())
    {
        QLPlugInDatabase catalogue;
        catalogue.addPlugIn (plugin->getIdentifier(), picture);
    }
}

//==============================================================================
void QLSamplerPluginEffect::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    // The plug-in may call this from any thread, so only the atomic index is written; learnMacro
    // reads it later.
    touchedIndex = parameterIndex;
}

// Maps the parameter last moved in the plug-in to the macro named at the end of the suffix:
// "macro2" sets the second target. It fails while nothing has been touched since loading.
std::pair<bool, juce::String> QLSamplerPluginEffect::learnMacro (const juce::String& suffix)
{
    const int touched = touchedIndex.load();
    if (touched >= 0)
        for (int k = 0; k < 3; ++k)
            if (suffix.endsWith ("macro" + juce::String (k + 1)))
                return setMacroTarget (macro1TargetIndex + k, touched);
    return { false, {} };
}

std::pair<bool, juce::String> QLSamplerPluginEffect::setMacroTarget (int index, int parameterIndex)
{
    auto* plugin = usablePlugin();
    // -1 is accepted and unmaps the macro; with 10 parameters the valid range is -1 to 9.
    if (plugin == nullptr || index < macro1TargetIndex || index > macro3TargetIndex
        || parameterIndex < -1 || parameterIndex >= plugin->getNumParameters())
        return { false, {} };

    parameters[(size_t) index] = (float) parameterIndex;
    const int touched = touchedIndex.load();
    return { true, touched >= 0 ? plugin->getParameterName (touched) : juce::String() };
}

int QLSamplerPluginEffect::getMacroTarget (int index) const
{
    // 0 is also the answer for a mapping to parameter 0; an unmapped macro gives -1.
    if (index < macro1TargetIndex || index > macro3TargetIndex || usablePlugin() == nullptr)
        return 0;
    return (int) parameters[(size_t) index];
}

juce::String QLSamplerPluginEffect::getMacroName (const juce::String& parameterId) const
{
    auto* plugin = usablePlugin();
    if (plugin == nullptr)
        return {};
    for (int k = 0; k < 3; ++k)
        if (parameterId.endsWith ("macro" + juce::String (k + 1)))
        {
            const int target = (int) parameters[(size_t) (macro1TargetIndex + k)];
            return target >= 0 ? plugin->getParameterName (target) : juce::String();
        }
    return {};
}

juce::ValueTree QLSamplerPluginEffect::getParameterList() const
{
    auto* plugin = usablePlugin();
    if (plugin == nullptr)
        return {};

    juce::ValueTree tree ("fx");
    tree.setProperty ("name", plugin->getName(), nullptr);
    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        juce::ValueTree p ("p");
        p.setProperty ("name", plugin->getParameterName (i), nullptr);
        p.setProperty ("index", i, nullptr);
        tree.appendChild (p, nullptr);
    }
    const int touched = touchedIndex.load();
    // The touched properties are added only once a parameter has moved, so their absence means
    // none has.
    if (touched >= 0)
    {
        tree.setProperty ("touched_index", touched, nullptr);
        tree.setProperty ("touched_param", plugin->getParameterName (touched), nullptr);
    }
    return tree;
}

//==============================================================================
void QLSamplerPluginEffect::run()
{
    // Tells whether a pass has any value to write; a NaN or infinite target counts as unmapped.
    const auto anyMacroMapped = [this]
    {
        for (int k = 0; k < 3; ++k)
        {
            const float t = parameters[(size_t) (macro1TargetIndex + k)];
            if (t != -1.0f && std::isfinite (t))
                return true;
        }
        return false;
    };

    while (! threadShouldExit())
    {
        // Without a mapped macro there is nothing to set, so the hand-over lock is left to the
        // audio thread; taking it anyway (as on every start) made it wait for nothing.
        if (pending.load() == nullptr && anyMacroMapped() && lock.tryEnter())
        {
            auto* plugin = currentPlugin.load();
            // Looked at again under the lock, because an unload may have begun since the loop's
            // first check.
            if (plugin != nullptr && retiring.load() == nullptr)
                for (int k = 0; k < 3; ++k)
                {
                    const float t = parameters[(size_t) (macro1TargetIndex + k)];
                    if (t == -1.0f || ! std::isfinite (t))
                        continue;
                    float value = parameters[(size_t) (macro1Index + k)];
                    if (parameters[smoothIndex] > 0.5f)
                    {
                        // Taken inside the hand-over lock. No other method here holds both, and
                        // code that comes to need both must keep this order.
                        const juce::SpinLock::ScopedLockType rampHeld (rampLock);
                        value = ramps[k].next();
                    }
                    plugin->setParameterValue ((int) t, value);
                }
            // Released before the thread sleeps, since process waits on this lock when it has a
            // plug-in to release or adopt.
            lock.exit();
        }

        // With 3 steps, the pass after a move takes the first, the next two follow 10 ms apart,
        // and the thread then waits for a notify. If the lock was taken elsewhere, the countdown
        // has not moved and the step is tried again 10 ms later.
        bool ramping = false;
        if (parameters[smoothIndex] > 0.5f)
        {
            const juce::SpinLock::ScopedLockType rampHeld (rampLock);
            for (const auto& r : ramps)
                ramping = ramping || r.countdown > 0;
        }
        // A ramp's steps are 10 ms apart whatever wakes the thread meanwhile.
        if (ramping)
            sleep (10);
        else
            wait (-1);
    }
}
