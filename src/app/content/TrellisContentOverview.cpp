#include "app/content/TrellisContent.h"

#include "app/window/TopToolbarComponent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "search/filters/SearchBox.h"
#include "search/overview/QLAdditionalOverview.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

namespace
{
    const juce::Identifier overviewCallbackNames[] = {
        "skipPrevious", "skipNext", "captureRegion", "rebuildWaveform",
        "player_stop", "player_getmatrix", "player_getpitch", "transfer_url"
    };

    /** Which content set the callbacks now in the temp tree: only that one removes them. */
    const TrellisContent* overviewCallbacksOwner = nullptr;

    /** Runs a controller command at once through the program's command manager (the one the
        initializer makes and publishes; tests publish their own). */
    void invokeOverviewCommand (int commandId)
    {
        if (auto* commands = QLGlobalCommandManager::get())
            commands->invokeDirectly (commandId, false);
    }
}

const juce::Identifier* TrellisContent::getOverviewCallbackNames (int& count)
{
    count = (int) std::size (overviewCallbackNames);
    return overviewCallbackNames;
}

void TrellisContent::setOverviewCallbacks()
{
    auto callbacks = QLApplication::getInstance()->temp.getOrCreateChildWithName ("ovcallbacks", nullptr);

    // Each function holds a safe pointer: the temp tree outlives the content, and a call that
    // comes after the content went must find nothing rather than a deleted content.
    juce::Component::SafePointer<TrellisContent> safeThis (this);

    auto function = [safeThis] (std::function<juce::var (TrellisContent&, const juce::var::NativeFunctionArgs&)> body)
    {
        return juce::var (juce::var::NativeFunction ([safeThis, body] (const juce::var::NativeFunctionArgs& args) -> juce::var
        {
            if (safeThis == nullptr)
                return {};

            return body (*safeThis, args);
        }));
    };

    const std::function<juce::var (TrellisContent&, const juce::var::NativeFunctionArgs&)> bodies[] = {
        [] (TrellisContent&, const juce::var::NativeFunctionArgs&) { invokeOverviewCommand (8347); return juce::var(); },
        [] (TrellisContent&, const juce::var::NativeFunctionArgs&) { invokeOverviewCommand (8348); return juce::var(); },
        [] (TrellisContent&, const juce::var::NativeFunctionArgs&) { invokeOverviewCommand (8349); return juce::var(); },
        [] (TrellisContent&, const juce::var::NativeFunctionArgs&) { return juce::var(); },
        [] (TrellisContent& content, const juce::var::NativeFunctionArgs&)
        {
            if (auto* player = content.getPlayer())
                player->stop (false);
            return juce::var();
        },
        [] (TrellisContent& content, const juce::var::NativeFunctionArgs&)
        {
            auto* player = content.getPlayer();
            return player != nullptr ? juce::var (player->getMonitorMatrixText()) : juce::var (juce::String());
        },
        [] (TrellisContent& content, const juce::var::NativeFunctionArgs&)
        {
            auto* player = content.getPlayer();
            return juce::var (player != nullptr ? (double) player->getPitch() : 1.0);
        },
        [] (TrellisContent&, const juce::var::NativeFunctionArgs& args)
        {
            // Exactly one argument, the file's path. Any other count is a caller's fault: it is
            // logged, nothing is read from the argument list and the answer is void.
            if (args.numArguments != 1)
            {
                jassertfalse;
                return juce::var();
            }

            auto& source = TrellisContentHooks::get().auditionSource;
            return juce::var (source != nullptr ? source (args.arguments[0].toString()) : juce::String());
        },
    };

    for (size_t i = 0; i < std::size (overviewCallbackNames); ++i)
        callbacks.setProperty (overviewCallbackNames[i], function (bodies[i]), nullptr);

    overviewCallbacksOwner = this;
}

void TrellisContent::removeOverviewCallbacks()
{
    if (overviewCallbacksOwner != this)
        return;

    overviewCallbacksOwner = nullptr;
    auto callbacks = QLApplication::getInstance()->temp.getChildWithName ("ovcallbacks");

    for (const auto& name : overviewCallbackNames)
        callbacks.removeProperty (name, nullptr);
}

void TrellisContent::buildOverview()
{
    auto app = QLApplication::getInstance();

    setOverviewCallbacks();

    const auto callbacks = app->temp.getOrCreateChildWithName ("ovcallbacks", nullptr);
    const auto colourCopy = app->colours;
    auto overviewPrefs = app->extraPrefs.getOrCreateChildWithName ("ovPrefs", nullptr);

    QLAdditionalOverview::installAsAreaStrip();
    overviewArea = std::make_unique<QLOverviewArea> (overviewPrefs, callbacks, colourCopy);
    addAndMakeVisible (*overviewArea);
    overviewArea->buildContents (true);
    overviewArea->createToolStrip();

    if (overviewArea->hasSecondaryStrip())
        overviewValue.referTo (overviewArea->getSecondaryValue());
    overviewValue.addListener (this);

    overviewArea->resized();
    connectOverviewSignals();

    // A sound that is no row of the results: the rows let go of the selection first.
    overviewArea->selectionHook = [safeThis = juce::Component::SafePointer<TrellisContent> (this)] (std::function<void()> then)
    {
        if (safeThis != nullptr)
            safeThis->playUnlistedSound (std::move (then));
    };
    // A click in the overview while the search box has the keys hands them to the results, so
    // that the arrow keys move through the rows again; any other focus stays where it is.
    overviewArea->focusHook = [safeThis = juce::Component::SafePointer<TrellisContent> (this)]
    {
        if (safeThis == nullptr || safeThis->resultsTable == nullptr || safeThis->topToolbar == nullptr)
            return;

        auto* box = safeThis->topToolbar->getSearchBox();

        if (box != nullptr && (box->hasKeyboardFocus (true)))
            safeThis->resultsTable->grabKeyboardFocus();
    };

    overviewArea->setTimelineVisible ((bool) overviewPrefs.getProperty ("viewTimeline", false));
    overviewArea->setTrackLabelsVisible ((bool) overviewPrefs.getProperty ("viewTrackLabels", false));
    overviewArea->setArtworkVisible ((bool) overviewPrefs.getProperty ("viewArtwork", true));
    overviewArea->resized();
}
