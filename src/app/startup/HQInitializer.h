#pragma once

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "audition/cache/QLSpectroDBase.h"

#include <memory>

class QLBreakpad;

/**
    The second half of the program's start-up, and the owner of the user-interface services that
    must outlive every window. The application object makes exactly one and holds the only
    reference; its constructor configures the main Lua state and the category trees, refuses to
    run from a network volume, archives the previous log and opens a new one, installs the crash
    reporter and the Lua modules and finally asks Lua for the main window. Its destructor takes
    these down again in a fixed order: the window first, then the Lua state, the logger, the
    command manager and the crash reporter.

    Construction stops early (and the program is asked to quit) when the program runs from a
    network volume or the support folder does not exist; the teardown skips what was not made.
*/
class HQInitializer : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<HQInitializer>;

    HQInitializer();
    ~HQInitializer() override;

    /** True when construction ran to the end (the window was asked for). */
    bool isComplete() const noexcept  { return complete; }

    /** The process's one command manager, null outside the initializer's life. */
    static juce::ApplicationCommandManager* getCommandManager();

    /** "QuillonLog.txt" and "LogArchiveVantor.sqlite" in the application-data folder "Quillon". */
    static juce::File getLogFile();
    static juce::File getLogArchiveFile();

    /** The tooltip delay for a `tooltipTime` in seconds; 0 or less means no tooltip window. */
    static int tooltipDelayFor (const juce::var& seconds);

    bool hasTooltipWindow() const noexcept  { return tooltipWindow != nullptr; }

private:
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<QLBreakpad> crashReporter;
    std::unique_ptr<juce::FileLogger> logger;
    bool rexUser = false;
    QLCustomization::Ptr customization;
    QLApplication::Ptr application;
    QLSpectroDBase::Ptr spectroDBase;
    bool luaConfigured = false;
    bool complete = false;

    JUCE_DECLARE_NON_COPYABLE (HQInitializer)
};
