/*
 * Turns a held press into a file conversion and then an external drag. mouseDown collects the
 * sound with its player settings and arms a DelayTimer; when that fires, startDeferredTransfer
 * hands the sound to the bridge and starts this component's own poll timer. The polls report
 * progress and, once files are there, blink the icon. mouseDrag passes the finished files on, and
 * mouseUp takes back a start or conversion that has not finished.
 */
#include "waveform/drag/QLDragOverviewButton.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/dragdrop/QLExternalDragPresenter.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "waveform/drag/DelayTimer.h"
#include "waveform/drag/QLOverviewBridgeTransfer.h"

QLDragOverviewButton::QLDragOverviewButton (const juce::ValueTree& functionTree)
    : bridge (std::make_unique<QLOverviewBridgeTransfer>()),
      icon (QLCustomization::getInstance()->getPath ("handdrag")),
      functions (functionTree)
{
    // These checks act in debug builds only; elsewhere a missing entry makes callFunction return a
    // void var.
    jassert (functions.hasProperty ("player_stop"));
    jassert (functions.hasProperty ("player_getmatrix"));
    jassert (functions.hasProperty ("transfer_url"));
    setRepaintsOnMouseActivity (true);
}

// Defined here because the unique_ptr members need DelayTimer and QLOverviewBridgeTransfer as
// complete types.
QLDragOverviewButton::~QLDragOverviewButton()
{
    stopTimer();
    pendingStart.reset();
}

juce::var QLDragOverviewButton::callFunction (const juce::Identifier& name, const juce::Array<juce::var>& arguments) const
{
    const auto function = functions.getProperty (name);
    // A void var reads as an empty string, so a missing transfer_url empties the url and
    // startTransfer falls back to the source file.
    if (! function.isMethod())
        return {};

    const juce::var::NativeFunctionArgs args (juce::var(), arguments.begin(), arguments.size());
    return function.getNativeFunction() (args);
}

bool QLDragOverviewButton::isStartPending() const noexcept
{
    return pendingStart != nullptr && pendingStart->isPending();
}

void QLDragOverviewButton::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void QLDragOverviewButton::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void QLDragOverviewButton::mouseDown (const juce::MouseEvent& e)
{
    stopTimer();
    if (e.mods.isRightButtonDown())
        return;

    const auto answer = soundRequested();
    if (! answer)
        return;

    playerAttributes sound = *answer;
    if (sound.url.isNotEmpty())
        sound.url = callFunction ("transfer_url", juce::Array<juce::var> { juce::var (sound.sourcePath) }).toString();

    if (auto* record = sound.metadata.get())
    {
        callFunction ("player_stop", {});

        const auto matrix = callFunction ("player_getmatrix", {}).toString();
        // Without a matrix the key is removed, so that one already in the record does not reach
        // the conversion.
        if (matrix.isNotEmpty())
            record->setString (matrix, "_monitormatrix");
        else
            record->removeValue ("_monitormatrix");

        // Guarded because a void var converts to 0.0, which would overwrite the record's Pitch.
        if (functions.hasProperty ("player_getpitch"))
            record->setDouble ((double) callFunction ("player_getpitch", {}), "Pitch");
    }

    // The conversion starts only when the press lasts: releasing first deletes this timer.
    juce::Component::SafePointer<QLDragOverviewButton> self (this);
    pendingStart = std::make_unique<DelayTimer> ([self, sound]
    {
        if (self != nullptr)
            self->startDeferredTransfer (sound);
    });
}

void QLDragOverviewButton::startDeferredTransfer (const playerAttributes& sound)
{
    // Each start is heard once by the handlers connected before it.
    transferStarting();
    transferStarting.disconnect_all_slots();

    bridge->startTransfer (sound);
    startTimer (pollMilliseconds);
}

void QLDragOverviewButton::timerCallback()
{
    if (bridge->isRunning() || bridge->getFiles().isEmpty())
    {
        progressChanged (bridge->getProgress());
        return;
    }

    progressChanged (0.0f);
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays right when the counter wraps. With exact 33 ms ticks, six make
    // 198, which is not above 200, so the icon toggles on the seventh, at 231.
    if (now - lastToggle > blinkMilliseconds)
    {
        lastToggle = now;
        highlight = highlight == 0.0f ? 1.0f : 0.0f;
        repaint();
    }
}

void QLDragOverviewButton::mouseDrag (const juce::MouseEvent&)
{
    // Drag events repeat while the pointer moves, so the flag keeps a second external drag from
    // starting.
    if (dragging || bridge->isRunning())
        return;

    const auto files = bridge->getFiles();
    if (files.isEmpty())
        return;

    // The Value is bound to the preference, so a DAW assigned through it is stored there too;
    // hence the name is read only after the call.
    auto daw = QLApplication::getInstance()->valuePrefs.getPropertyAsValue ("daw", nullptr);
    selectRunningDAW (daw);

    const auto dawName = daw.toString();
    if (dawName.isNotEmpty())
        juce::MessageManager::callAsync ([dawName] { QLDAWSpot::createSpotter (dawName)->activate(); });

    // On Linux the drag returns before the drop: the files are let go when it has ended.
    dragging = true;
    juce::Component::SafePointer<QLDragOverviewButton> self (this);
    const bool started = QLExternalDragPresenter::current().dragFiles (files, [self]
    {
        if (self == nullptr)
            return;
        self->dragging = false;
        self->bridge->clearFiles();
        self->stopTimer();
    });
    // The files stay in the bridge when the drag is refused, so the next drag event tries again.
    if (! started)
        dragging = false;
}

void QLDragOverviewButton::mouseUp (const juce::MouseEvent&)
{
    // Dropping the pending timer first means a short click never reaches the bridge.
    pendingStart.reset();
    if (bridge->isRunning())
        bridge->cancel();
    stopTimer();
    progressChanged (0.0f);
    highlight = 0.0f;
    repaint();
}

void QLDragOverviewButton::paint (juce::Graphics& g)
{
    const auto base = findColour (juce::TextButton::buttonColourId, true).brighter (0.4f);
    juce::Colour iconColour;

    if (isMouseOver (true))
    {
        g.setColour (base.withAlpha (0.9f));
        iconColour = base.withAlpha (1.0f).brighter (0.4f);
    }
    else
    {
        g.setColour (base.withAlpha (0.05f));
        iconColour = base.withAlpha (0.4f);
    }
    g.fillRect (getLocalBounds());

    // A turn of 0.3 is 108 degrees on the colour wheel; it marks the lit phase of the blink.
    if (highlight != 0.0f)
        iconColour = iconColour.withRotatedHue (0.3f);

    if (! icon.isEmpty())
    {
        g.setColour (iconColour);
        g.fillPath (icon, icon.getTransformToScaleToFit (getLocalBounds().toFloat(), true));
    }
}
