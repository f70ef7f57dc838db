#pragma once

#include "FuzzSupport.h"
#include "QLTestSupport.h"

namespace qlfuzz
{
/** A JUCE GUI environment on this thread, which becomes the message thread: for the parsers that
    run behind progress windows or inside components. Made once and never destroyed (JUCE's
    shutdown from an exit handler would run after the statics it uses). The targets that use it
    link ql_testing and run under Xvfb, with the window-manager atoms the test main interns. */
inline void startGui()
{
    static const juce::ScopedJuceInitialiser_GUI* initialiser = []
    {
        qltest::prepareXServer();
        return new juce::ScopedJuceInitialiser_GUI();
    }();
    juce::ignoreUnused (initialiser);
}
}
