// Times the plug-in list's type-to-filter step on 5,000 items: for a typed text of 1, 3 and 10
// characters, the match of every item, the hiding and showing, and the start of the animated
// layout (the slide itself runs on the animator's timer afterwards), per keystroke. Beside it,
// the letters-and-digits match (containsAlphanumeric) alone over the same 5,000 names in the same
// run, the raw cost the filter cannot go below. Best of seven keystrokes each; a frame is 16 ms.
//
// Makes components, so it needs a display (xvfb-run -a).
//
//   bench_pluginfilter [items]   (default 5000)

#include "QLTestSupport.h"

#include "platform/text/QLUTF8Text.h"
#include "widgets/pluginlist/QLAlphanumericMatch.h"
#include "widgets/pluginlist/QLListComponent.h"

#include <cstdio>
#include <functional>

namespace
{
double pluginBestOf (int runs, const std::function<void()>& work)
{
    double best = 1.0e9;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        best = juce::jmin (best, juce::Time::getMillisecondCounterHiRes() - start);
    }
    return best;
}
}

int main (int argc, char** argv)
{
    const int count = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 5000;
    qltest::prepareXServer();
    juce::ScopedJuceInitialiser_GUI gui;

    // Names in the manner of a plug-in folder: vendor words, a model, a channel layout.
    const char* const words[] = { "Reverb", "Delay", "Comp", "EQ", "Chorus", "Limiter", "Gate", "Verb",
                                  "Tape", "Saturator", "Phaser", "Flanger", "Pitch", "Shifter" };
    const char* const vendors[] = { "Acme", "Northwind", "Bluewave", "Kestrel", "Oxide" };
    juce::ValueTree tree ("plugins");
    juce::StringArray names;
    juce::Random random (38);
    for (int i = 0; i < count; ++i)
    {
        const auto name = juce::String (vendors[random.nextInt (5)]) + " " + words[random.nextInt (14)] + "-"
                          + juce::String (random.nextInt (100)) + " " + (random.nextBool() ? "Stereo" : "5.1");
        names.add (name);
        tree.appendChild (juce::ValueTree ("entry", { { "name", name }, { "numOutputChannels", 2 } }), nullptr);
    }

    // As the rack shows it: the list in a scrolling view of 600 pixels.
    juce::TextEditor search;
    QLListComponent list;
    juce::Viewport view;
    view.setSize (300, 600);
    view.setViewedComponent (&list, false);
    list.setSize (280, 100);
    list.setSearchEditor (&search);
    list.setItems (tree);

    std::printf ("plug-in list filter, %d items, ms per keystroke (best of 7)\n", count);
    std::printf ("%-12s %12s %22s %8s\n", "typed", "list filter", "containsAlphanumeric", "ratio");

    for (auto* typed : { "r", "rev", "reverb-42 s" })
    {
        const juce::String text (typed);
        double filter = 1.0e9;
        for (int run = 0; run < 7; ++run)
        {
            list.applyFilter ({});                       // every item shown again, as after a clear
            list.animator.cancelAllAnimations (true);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            list.applyFilter (text);
            filter = juce::jmin (filter, juce::Time::getMillisecondCounterHiRes() - start);
        }

        int matches = 0;
        const auto raw = pluginBestOf (7, [&]
        {
            matches = 0;
            for (auto& name : names)
                matches += containsAlphanumeric (name, text) ? 1 : 0;
        });

        const auto perKey = filter;
        std::printf ("%-12s %12.3f %22.3f %8.1f   (%d matches)\n", typed, perKey, raw, raw > 0.0 ? perKey / raw : 0.0, matches);
    }
    return 0;
}
