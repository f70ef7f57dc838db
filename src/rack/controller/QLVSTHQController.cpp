/*
 * Runs the plug-in rack: opens plug-ins into a fixed number of slots, closes and moves them, shows
 * their editors, and hands presets and scans to other objects. The slots array holds the state;
 * after a change of occupants mirrorInstances copies the raw instance pointers into atomics, which
 * the parameter callback reads from other threads. Touches come back through atomics too and reach
 * the holders in applyPendingTouches. The processing side is kept in step through setPlugIn,
 * removePlugIn, movePlugIn, setBypass and setChain, where installed, and rackChanged tells
 * listeners to look again.
 */
#include "rack/controller/QLVSTHQController.h"

#include "app/preferences/QLApplication.h"
#include "foundation/threads/ThreadPriority.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/capture/QLWindowCapture.h"
#include "platform/displays/QLDisplays.h"
#include "rack/controller/AudioPlugInDeleter.h"
#include "rack/editors/QLEditorProbe.h"
#include "rack/controller/HQEffectHolder.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/catalogue/QLPlugInScanner.h"
#include "rack/editors/QLVSTPCWindow.h"
#include "rack/state/QLVSTPresetDB.h"
#include "rack/editors/QLWindowPacking.h"
#include "rack/hosting/VSTPlugInSupport.h"
#include "sampler/engine/midi/QLMidiLearn.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

namespace
{
// A function-local static is built on first use, so the lock is ready even for a call made during
// static initialisation.
juce::CriticalSection& rackControllerLock()
{
    static juce::CriticalSection lock;
    return lock;
}

QLVSTHQController* rackControllerInstance = nullptr;

const juce::Identifier rackVisibleKey ("visible"), rackBypassedKey ("bypassed"), rackNameKey ("name");
constexpr int rackEditorCaptureDelayMs = 800;
// Added to an editor's height for packing and to its y position afterwards; see
// arrangeEditorWindows.
constexpr int rackTitleBarHeight = 22;
}

//==============================================================================
QLVSTHQController::Ptr QLVSTHQController::getInstance()
{
    // Creation happens under the lock, so two threads cannot both build a controller. The global
    // is a plain pointer that holds no reference: the controller lives as long as somebody keeps a
    // Ptr, and a later call builds a new one.
    const juce::ScopedLock sl (rackControllerLock());
    if (rackControllerInstance == nullptr)
        rackControllerInstance = new QLVSTHQController();
    return Ptr (rackControllerInstance);
}

QLVSTHQController::Ptr QLVSTHQController::getInstanceIfCreated()
{
    // Gives a null Ptr instead of building a controller, so callers must test the result.
    const juce::ScopedLock sl (rackControllerLock());
    return Ptr (rackControllerInstance);
}

QLVSTHQController::QLVSTHQController()
    : deleter (std::make_unique<AudioPlugInDeleter>()),
      formats (std::make_unique<juce::AudioPluginFormatManager>()),
      midiLearn (QLMidiLearn::getInstance())
{
    // The atomics get their start values before a plug-in can report: -1 means that no touch is
    // pending.
    for (int i = 0; i < numSlots; ++i)
    {
        slotInstances[(size_t) i] = nullptr;
        pendingTouchIndex[(size_t) i] = -1;
        for (auto& word : pendingTouchBits[(size_t) i])
            word = 0;
    }

    formats->addDefaultFormats();

    const auto support = QLApplication::getInstance()->getSupportFolder();
    jassert (support != juce::File());
    presets = std::make_unique<QLVSTPresetDB> (support);
}

QLVSTHQController::~QLVSTHQController()
{
    // First, so that nothing the closing below calls can take a reference to a dying controller.
    {
        const juce::ScopedLock sl (rackControllerLock());
        if (rackControllerInstance == this)
            rackControllerInstance = nullptr;
    }

    stopTimer();
    // Must run while the deleter still exists, because closeSlot uses it for an occupied slot.
    // With false nothing is queued there, so the plug-ins go with their last references.
    closeAllPlugIns (false);

    presets = nullptr;
    deleter = nullptr;
    for (auto& holder : slots)
        holder = nullptr;
}

boost::signals2::connection QLVSTHQController::connectRackRowListener (
    std::function<void (const juce::String&, bool, int, const juce::ValueTree&)> listener)
{
    return rackRowChanged.connect (std::move (listener));
}

// Asserts in debug builds on a bad index, so it suits places where a wrong slot is the caller's
// mistake; getHolder makes the same range test quietly.
bool QLVSTHQController::isSlot (int slot) const
{
    if (slot >= 0 && slot < numSlots)
        return true;
    jassertfalse;
    return false;
}

void QLVSTHQController::emitRackChanged()
{
    rackChanged();
}

// Republishes the slots' raw instance pointers for audioProcessorParameterChanged, which may run
// on other threads and does not read the slots array. A change of occupants without this call
// would leave later touches credited to the wrong slot or to none.
void QLVSTHQController::mirrorInstances()
{
    // Touches reported so far belong to the slots as they were.
    applyPendingTouches();

    for (int i = 0; i < numSlots; ++i)
    {
        const auto& holder = slots[(size_t) i];
        slotInstances[(size_t) i] = holder != nullptr && holder->effect != nullptr ? holder->effect->getInstance() : nullptr;
    }
}

// Names other than "VST3", an empty one included, fall back to "VST". The result is null when the
// manager has no such format.
juce::AudioPluginFormat* QLVSTHQController::getFormat (const juce::String& formatName) const
{
    const juce::String wanted = formatName == "VST3" ? "VST3" : "VST";
    for (auto* format : formats->getFormats())
        if (format->getName() == wanted)
            return format;
    return nullptr;
}

juce::AudioPluginFormat* QLVSTHQController::formatFor (const juce::PluginDescription& description) const
{
    return getFormat (description.pluginFormatName);
}

// The error text is dropped; callers judge by the null pointer alone.
std::unique_ptr<juce::AudioPluginInstance> QLVSTHQController::instantiate (const juce::PluginDescription& description,
                                                                          juce::AudioPluginFormat& format) const
{
    juce::String error;
    return format.createInstanceFromDescription (description, QLVSTEffect::creationSampleRate,
                                                 QLVSTEffect::creationBlockSize, error);
}

//==============================================================================
juce::Result QLVSTHQController::openPlugInInSlot (const juce::PluginDescription& description, juce::AudioPluginFormat* format,
                                                  int slot, bool showEditor, bool unify)
{
    jassert (format != nullptr);
    juce::Logger::writeToLog ("Opening:" + description.createIdentifierString() + ":" + description.fileOrIdentifier);

    if (! isSlot (slot))
    {
        emitRackChanged();
        return juce::Result::fail ("unable to open plugin");
    }

    saveLastState();

    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (format != nullptr)
    {
        instance = instantiate (description, *format);
        // If the description fails as given, the catalogue is asked for the plug-in and one more
        // attempt follows: file, format name and id come from its answer, the remaining fields
        // stay as they were.
        if (instance == nullptr)
        {
            QLPlugInDatabase catalogue;
            const auto relocated = catalogue.findPlugIn (description);
            auto retry = description;
            retry.fileOrIdentifier = relocated.fileOrIdentifier;
            retry.pluginFormatName = relocated.pluginFormatName;
            retry.uniqueId = relocated.uniqueId;
            instance = instantiate (retry, *format);
        }
    }

    // A failed open leaves the slot's present plug-in in place, but still emits rackChanged.
    if (instance == nullptr)
    {
        emitRackChanged();
        return juce::Result::fail ("unable to open plugin");
    }

    // Touches reported between here and mirrorInstances match no slot yet, so none is recorded for
    // them.
    instance->addListener (this);

    // The outgoing instance can outlive its slot while something else holds a reference, so it has
    // to stop reporting to this controller.
    if (const auto& replaced = slots[(size_t) slot]; replaced != nullptr && replaced->effect != nullptr)
        if (auto* previous = replaced->effect->getInstance())
            previous->removeListener (this);

    auto holder = boost::make_shared<HQEffectHolder>();
    slots[(size_t) slot] = holder;
    // release() passes ownership to the shared pointer; instance is null from here on.
    holder->effect = new QLVSTEffect (boost::shared_ptr<juce::AudioPluginInstance> (instance.release()));
    mirrorInstances();

    holder->pluginState.setProperty (rackBypassedKey, false, nullptr);
    holder->pluginState.setProperty (rackNameKey, holder->effect->getDescriptiveName(), nullptr);

    if (setPlugIn)
    {
        // Runs after the caller has returned: a recall sets the slot's flags right after the open.
        Ptr self (this);
        // self keeps the controller alive until the message runs. The holder is held weakly, so a
        // pending message does not prolong the life of a closed plug-in.
        boost::weak_ptr<HQEffectHolder> opened (holder);
        juce::MessageManager::callAsync ([self, opened, slot]
        {
            // If the slot was closed, refilled or moved before the message arrived, the holder no
            // longer matches and nothing is handed over. The callback is tested again because it
            // may have been removed in the meantime.
            auto current = opened.lock();
            if (current == nullptr || self->slots[(size_t) slot] != current || ! self->setPlugIn)
                return;
            self->setPlugIn (current->effect, slot, (bool) current->pluginState.getProperty (rackBypassedKey, false));
        });
    }

    if (showEditor)
        this->showEditor (slot, unify);

    emitRackChanged();
    return juce::Result::ok();
}

// The order matters: the processing side is told first, then the window is hidden, listening
// stops, the effect is unprepared, and the window goes before the effect's reference is dropped.
// An empty slot still calls removePlugIn and emits rackChanged.
void QLVSTHQController::closeSlot (int slot, bool deferDelete)
{
    if (! isSlot (slot))
        return;

    if (removePlugIn)
        removePlugIn (slot);

    if (auto holder = slots[(size_t) slot])
    {
        juce::Logger::writeToLog ("Closing:" + (holder->effect != nullptr ? holder->effect->getName() : juce::String()));

        if (holder->window != nullptr)
            holder->window->setVisible (false);

        if (auto effect = holder->effect)
        {
            if (auto* instance = effect->getInstance())
                instance->removeListener (this);
            effect->unprepare();
            holder->window = nullptr;

            // Without deferral the plug-in can be destroyed inside this call, as soon as the
            // references here are gone. With it the deleter holds one more until the message loop
            // runs.
            if (deferDelete)
            {
                juce::Logger::writeToLog ("Delayed Deletion Scheduled:" + effect->getName());
                deleter->add (effect);
            }
        }

        holder->effect = nullptr;
        // The window was dropped above, so the holder's own listener ignores the vanishing
        // "visible"; other listeners on the shared tree do see the properties go.
        holder->pluginState.removeAllProperties (nullptr);
        // add does not trigger the update itself. When nothing was queued, the update merely finds
        // an empty list.
        deleter->triggerAsyncUpdate();
    }

    slots[(size_t) slot] = nullptr;
    mirrorInstances();
    emitRackChanged();
}

void QLVSTHQController::closeAllPlugIns (bool deferDelete)
{
    juce::Logger::writeToLog ("closing any plugins");
    for (int i = 0; i < numSlots; ++i)
        closeSlot (i, deferDelete);
}

void QLVSTHQController::moveSlot (int from, int to, bool insert)
{
    if (! isSlot (from) || ! isSlot (to))
        return;

    if (! insert)
    {
        // The target's occupant is closed, not swapped. Testing from != to keeps a move onto the
        // same slot from closing the very plug-in being moved. Moving an empty slot leaves the
        // target empty too.
        if (slots[(size_t) to] != nullptr && from != to)
            closeSlot (to, true);

        const auto moved = slots[(size_t) from];
        const bool editorWasVisible = moved != nullptr && moved->isWindowVisible();
        slots[(size_t) from] = nullptr;
        slots[(size_t) to] = moved;
        mirrorInstances();

        if (movePlugIn)
            movePlugIn (from, to, false);

        if (editorWasVisible)
        {
            closeEditor (to);
            showEditor (to, false);
        }
    }
    else
    {
        // Taking the entry out closes the gap behind it: with A B C D and from 1, the row becomes
        // A C D and the last slot is empty.
        const auto taken = slots[(size_t) from];
        for (int j = from; j < numSlots - 1; ++j)
            slots[(size_t) j] = slots[(size_t) j + 1];
        slots[numSlots - 1] = nullptr;

        // Opens a gap at the target by copying from the end downwards, so an entry is copied
        // before it is overwritten. The lower bound of 1 keeps j - 1 from becoming -1 when to is
        // 0.
        for (int j = numSlots - 1; j >= juce::jmax (to, 1); --j)
            slots[(size_t) j] = slots[(size_t) j - 1];

        // to counts positions before the removal, so a move of two or more to the right lands one
        // lower: 0 to 2 turns A B C D into B A C D. For a single step right that would change
        // nothing, so to is used as it stands: 0 to 1 also gives B A C D.
        slots[(size_t) (from < to - 1 ? to - 1 : to)] = taken;
        mirrorInstances();

        // Several slots may have shifted, so a whole new chain is handed over instead of a single
        // move. Passing true gives a chain even when nothing in it is active.
        if (setChain)
            setChain (makePlugInSupport (true));
    }

    emitRackChanged();
}

void QLVSTHQController::setSlotBypass (int slot, bool bypassed)
{
    if (isSlot (slot))
        if (auto& holder = slots[(size_t) slot])
        {
            // Stored as well as reported, so that a chain built later by makePlugInSupport carries
            // the same flag.
            holder->bypassed = bypassed;
            if (setBypass)
                setBypass (slot, bypassed);
        }
    emitRackChanged();
}

void QLVSTHQController::setSlotMonitorOnly (int slot, bool monitorOnly)
{
    if (auto effect = getSlotEffect (slot))
        effect->setMonitorOnly (monitorOnly);
    emitRackChanged();
}

QLVSTEffect::Ptr QLVSTHQController::getSlotEffect (int slot) const
{
    if (! isSlot (slot))
        return {};
    const auto& holder = slots[(size_t) slot];
    return holder != nullptr ? holder->effect : QLVSTEffect::Ptr();
}

HQEffectHolder* QLVSTHQController::getHolder (int slot) const
{
    return slot >= 0 && slot < numSlots ? slots[(size_t) slot].get() : nullptr;
}

juce::ValueTree QLVSTHQController::getSlotStateTree (int slot) const
{
    if (auto* holder = getHolder (slot))
        return holder->pluginState;
    return {};
}

bool QLVSTHQController::hasAnyPlugIn() const
{
    for (const auto& holder : slots)
        if (holder != nullptr && holder->effect != nullptr)
            return true;
    return false;
}

juce::var QLVSTHQController::getSlotSummaries() const
{
    juce::Array<juce::var> summaries;
    for (const auto& holder : slots)
    {
        if (holder == nullptr)
        {
            // A void entry stands for an empty slot, which keeps the array index equal to the slot
            // number.
            summaries.add (juce::var());
            continue;
        }

        // The var made below takes a reference to this object and so manages its lifetime; no
        // delete is needed.
        auto* summary = new juce::DynamicObject();
        summary->setProperty ("name", holder->getDisplayName());
        summary->setProperty ("bypassed", holder->bypassed);
        summary->setProperty ("monitoronly", holder->effect != nullptr && holder->effect->isMonitorOnly());
        summaries.add (juce::var (summary));
    }
    return summaries;
}

std::shared_ptr<QLPlugInSupport> QLVSTHQController::makePlugInSupport (bool keepWhenInactive) const
{
    // Plug-ins keep their slot numbers, so empty slots remain gaps in the chain.
    auto chain = std::make_shared<VSTPlugInSupport>();
    for (int i = 0; i < numSlots; ++i)
        if (const auto& holder = slots[(size_t) i]; holder != nullptr && holder->effect != nullptr)
            chain->setSlot (holder->effect, (juce::uint8) i, holder->bypassed);

    // With keepWhenInactive false, a rack without an active plug-in gives a null pointer, which
    // callers must expect.
    if (! keepWhenInactive && ! chain->hasActivePlugIn (false))
        return {};
    return chain;
}

juce::StringArray QLVSTHQController::getProgramNames (int slot) const
{
    juce::StringArray names;
    // The range is tested first because getSlotEffect would assert on a bad index; here that just
    // gives an empty list.
    if (slot >= 0 && slot < numSlots)
        if (auto effect = getSlotEffect (slot))
            for (int i = 0; i < effect->getNumPrograms(); ++i)
                names.add (effect->getProgramName (i));
    return names;
}

void QLVSTHQController::setCurrentProgram (int slot, int program)
{
    // An empty slot or a program number out of range is ignored.
    if (auto effect = getSlotEffect (slot); effect != nullptr && program >= 0 && program < effect->getNumPrograms())
        effect->setCurrentProgram (program);
}

//==============================================================================
void QLVSTHQController::showEditor (int slot, bool unify)
{
    juce::Logger::writeToLog ("Showing Editor:" + juce::String (slot));
    if (! isSlot (slot))
        return;

    // A copy of the shared pointer, so the holder survives even if something empties the slot
    // during this call.
    auto holder = slots[(size_t) slot];
    if (holder == nullptr)
        return;

    // Takes effect when both the caller and the preference, off by default, ask for it. The other
    // editors are hidden through their "visible" property, which their holders pass on to the
    // windows, so the windows themselves are kept.
    if (unify && (bool) QLApplication::getInstance()->v5Prefs.getProperty ("unifyDSPWindows", false))
        for (int i = 0; i < numSlots; ++i)
            if (i != slot && slots[(size_t) i] != nullptr && slots[(size_t) i]->isWindowVisible())
                slots[(size_t) i]->pluginState.setProperty (rackVisibleKey, false, nullptr);

    if (holder->window != nullptr)
    {
        holder->pluginState.setProperty (rackVisibleKey, true, nullptr);
        // Needed besides the property: a ValueTree reports no change when "visible" was already
        // true, and the holder would then do nothing.
        holder->window->setVisible (true);
        jassert (holder->window->isVisible());
        holder->window->toFront (false);
    }
    else if (holder->effect != nullptr)
    {
        juce::Logger::writeToLog ("Creating Editor:" + juce::String (slot));

        // Editor windows belong to the main window; without its native window there is none to
        // show, and the editor is not made (nothing would own it).
        auto* owner = registeredContent != nullptr ? registeredContent->getTopLevelComponent() : nullptr;
        auto* peer = owner != nullptr ? owner->getPeer() : nullptr;
        const auto& description = holder->effect->getDescription();
        if (peer == nullptr || peer->getNativeHandle() == nullptr)
        {
            jassertfalse;
        }
        else if (! QLEditorProbe::shared().editorIsSafe (description.fileOrIdentifier, description.createIdentifierString()))
        {
            // The plug-in stays in its slot and processes; only its editor, which crashed or hung
            // in the bridge, is kept shut.
            juce::Logger::writeToLog ("Not opening the editor that failed in the plugin bridge:" + description.fileOrIdentifier);
            QLAlertPresenter::showMessage (TRANS ("Plug-in Editor"),
                                           TRANS ("The editor of this plug-in crashed when it was tried apart from Quillon, so it is not opened.")
                                               + "\n" + description.name);
        }
        else if (auto* editor = holder->effect->createEditorIfNeeded())
        {
            holder->window = boost::make_shared<QLVSTPCWindow> (editor, owner);
            // The title bar names the plug-in the user opened, not the window's inner identity.
            const auto title = holder->getDisplayName();
            holder->window->setTitle (title.isNotEmpty() ? title : description.name);
            juce::Logger::writeToLog ("OPENED EDITOR");

            // The holder owns the window and the window owns this callback, so a strong pointer
            // here would form a cycle and neither would be freed.
            boost::weak_ptr<HQEffectHolder> weakHolder (holder);
            holder->window->closeCallback = [weakHolder] (QLVSTPCWindow* window)
            {
                if (auto h = weakHolder.lock())
                    h->pluginState.setProperty (rackVisibleKey, false, nullptr);
                // Hidden directly as well, for when the holder is gone or the property was already
                // false and no change is reported.
                window->setVisible (false);
            };

            holder->pluginState.setProperty (rackVisibleKey, true, nullptr);
            // Both values at 0 stand for no remembered position; closeWindow fills them in.
            if (holder->windowX != 0 || holder->windowY != 0)
                holder->window->setTopLeftPosition (holder->windowX, holder->windowY);
            // Starting the timer again restarts the delay, so editors opened less than 800 ms
            // apart are captured together after the last one.
            startTimer (rackEditorCaptureDelayMs);
        }
    }

    emitRackChanged();
}

void QLVSTHQController::toggleEditor (int slot)
{
    if (! isSlot (slot))
        return;

    if (auto holder = slots[(size_t) slot])
    {
        // Hiding keeps the window for the next showEditor, whereas closeEditor drops it.
        if (holder->isWindowVisible())
            holder->pluginState.setProperty (rackVisibleKey, false, nullptr);
        else
            showEditor (slot, true);
    }
}

void QLVSTHQController::closeEditor (int slot)
{
    if (! isSlot (slot))
        return;
    if (auto holder = slots[(size_t) slot])
        holder->closeWindow();
}

void QLVSTHQController::closeAllEditors()
{
    for (int i = 0; i < numSlots; ++i)
        closeEditor (i);
}

void QLVSTHQController::showAllEditors()
{
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i] != nullptr)
            showEditor (i, false);
}

void QLVSTHQController::toggleAllEditors()
{
    // One existing window, even a hidden one, is enough to close them all; the editors are opened
    // only when no slot has a window.
    for (const auto& holder : slots)
        if (holder != nullptr && holder->window != nullptr)
        {
            closeAllEditors();
            return;
        }
    showAllEditors();
}

void QLVSTHQController::bringEditorsToFront()
{
    for (const auto& holder : slots)
        if (holder != nullptr && holder->window != nullptr && holder->window->isVisible())
            holder->window->toFront (false);
}

void QLVSTHQController::arrangeEditorWindows()
{
    // Hidden windows are packed too. The id carries the slot number, so the result can be matched
    // whatever order the vector ends up in. An editor 300 high is packed as 322, to leave room for
    // its title bar.
    std::vector<QLPackedWindow> windows;
    for (int i = 0; i < numSlots; ++i)
        if (const auto& holder = slots[(size_t) i]; holder != nullptr && holder->window != nullptr)
            windows.push_back ({ i, holder->window->getWidth(), holder->window->getHeight() + rackTitleBarHeight });

    if (windows.empty())
        return;

    const auto displays = QLDisplays::current();
    if (displays.empty())
        return;
    const auto area = displays.front().userArea;

    packWindowRectangles (windows, area.getWidth(), area.getHeight());

    // Windows that found no room stay where they are. The position set is that of the content
    // below the title bar: with packed.y at 0 it starts 22 below the top of the area, and the bar
    // fills the space above.
    for (const auto& packed : windows)
        if (packed.packed)
            if (const auto& holder = slots[(size_t) packed.id]; holder != nullptr && holder->window != nullptr)
                holder->window->setTopLeftPosition (area.getX() + packed.x, area.getY() + packed.y + rackTitleBarHeight);
}

void QLVSTHQController::timerCallback()
{
    // Makes the timer a single shot; the next new editor window starts it again.
    stopTimer();

    QLPlugInDatabase catalogue;
    for (const auto& holder : slots)
    {
        // A picture needs a window on screen, so editors hidden or closed during the delay are
        // passed over. Others that are showing are captured again, not just the newest.
        if (holder == nullptr || holder->effect == nullptr || holder->window == nullptr || ! holder->window->isShowing())
            continue;

        const auto picture = captureComponentPeer (holder->window->getPeer());
        if (! picture.isValid())
        {
            jassertfalse;
            continue;
        }
        catalogue.addPlugIn (holder->effect->getImageIdentifier(), picture);
    }

    saveLastState();
}

//==============================================================================
void QLVSTHQController::audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float)
{
    // Plug-ins report from their audio or editor threads: only atomics are written here, and
    // the holders take the touches over on the message thread.
    int slot = lastTouchedSlot.load (std::memory_order_relaxed);
    // Reports often come in runs from one plug-in, so the slot of the last report is tried first.
    // Comparing the instance rejects a remembered slot whose occupant has changed since.
    if (slot < 0 || slot >= numSlots || slotInstances[(size_t) slot].load (std::memory_order_acquire) != processor)
    {
        slot = -1;
        for (int i = 0; i < numSlots; ++i)
            if (slotInstances[(size_t) i].load (std::memory_order_acquire) == processor)
            {
                slot = i;
                break;
            }
        // Storing -1 for an unknown processor makes the next report search again.
        lastTouchedSlot.store (slot, std::memory_order_relaxed);
    }

    if (slot >= 0 && parameterIndex >= 0)
    {
        // Parameter 130 sets bit 2 of word 2, as 130 / 64 and 130 % 64 are both 2. fetch_or keeps
        // bits that other threads set at the same moment. An index of touchWords * 64 or more has
        // no bit here, but is still passed on as the latest one.
        if (parameterIndex < touchWords * 64)
            pendingTouchBits[(size_t) slot][(size_t) (parameterIndex / 64)].fetch_or ((juce::uint64) 1 << (parameterIndex % 64),
                                                                                      std::memory_order_relaxed);
        // Written after the bit, with release order: when applyPendingTouches sees this index, it
        // also sees the bit set before it.
        pendingTouchIndex[(size_t) slot].store (parameterIndex, std::memory_order_release);
    }

    // Runs on the reporting thread, and also for a processor that matched no slot.
    if (midiLearn != nullptr && (midiLearn->isLearning() || midiLearn->isControlPending()))
        midiLearn->parameterTouched (processor, parameterIndex);
}

void QLVSTHQController::applyPendingTouches()
{
    for (int i = 0; i < numSlots; ++i)
    {
        // The exchange reads and clears the index in one step, so a touch arriving later leaves
        // its own index for the next pass. A slot at -1 has nothing pending, and its bit words are
        // not looked at.
        const int index = pendingTouchIndex[(size_t) i].exchange (-1, std::memory_order_acquire);
        if (index < 0)
            continue;

        juce::BigInteger bits;
        for (int w = 0; w < touchWords; ++w)
            if (const auto word = pendingTouchBits[(size_t) i][(size_t) w].exchange (0, std::memory_order_relaxed))
                for (int b = 0; b < 64; ++b)
                    if ((word >> b) & 1)
                        bits.setBit (w * 64 + b);

        const auto& holder = slots[(size_t) i];
        // The pending data has been consumed by now, so touches for an empty slot are dropped.
        if (holder == nullptr || holder->effect == nullptr)
            continue;

        holder->touchedParameters |= bits;
        // setTouched also adds the index to the set, which covers an index too high for the bit
        // words.
        holder->setTouched (index, holder->effect->getParameterName (index));
    }
}

juce::ValueTree QLVSTHQController::getTouchedParameters()
{
    // Otherwise recent touches would wait in the atomics until the slots next change.
    applyPendingTouches();

    juce::ValueTree touched ("touched");
    for (int i = 0; i < numSlots; ++i)
        if (const auto& holder = slots[(size_t) i])
            if (auto state = holder->getTouchedState(); state.isValid())
            {
                state.setProperty ("slot", i, nullptr);
                touched.appendChild (state, nullptr);
            }

    // Occupied slots are listed even when untouched, so the tree is invalid only if no slot holds
    // a plug-in.
    return touched.getNumChildren() > 0 ? touched : juce::ValueTree();
}

//==============================================================================
void QLVSTHQController::importPresetDatabase (const juce::File& file)  { presets->importPresetDatabase (file); }
void QLVSTHQController::deletePresetFolder (int folderId)              { presets->deleteFolder (folderId); }
void QLVSTHQController::deletePreset (int presetId)                    { presets->deletePreset (presetId); }
juce::var QLVSTHQController::getPresetRecord (int presetId)            { return presets->loadPresetById (presetId); }
juce::ValueTree QLVSTHQController::getPresetTree()                     { return presets->getPresetTree(); }

juce::StringArray QLVSTHQController::listRecentPresets()
{
    // When the database gives no list, the caller gets an empty array and need not tell the two
    // cases apart.
    if (auto names = presets->listRecentPresets())
        return *names;
    return {};
}

bool QLVSTHQController::scanForNewPlugIns (bool keepCatalogue)
{
    return runScan (keepCatalogue ? ScanKind::newFiles : ScanKind::fullRescan, true);
}

bool QLVSTHQController::rescanWavesShells()
{
    return runScan (ScanKind::wavesShells, true);
}

bool QLVSTHQController::runScan (ScanKind kind, bool showProgress)
{
    // Counts scans as they start, so cancelled ones are included.
    ++numScans;

    QLPlugInScanner scanner (kind != ScanKind::fullRescan);
    // Done before the thread starts, while nothing else is using the scanner.
    if (kind == ScanKind::wavesShells)
        scanner.removeWavesShellEntries();

    // runThread blocks until the scan ends and returns false if the user cancelled it.
    if (showProgress)
        return scanner.runThread (juceThreadPriority (5));

    scanner.startThread (juceThreadPriority (5));
    // -1 waits without a time limit. The scanner is a local object, so its thread must have ended
    // before this method returns.
    scanner.waitForThreadToExit (-1);
    return ! scanner.threadShouldExit();
}
