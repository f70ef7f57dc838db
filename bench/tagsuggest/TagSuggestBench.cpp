// Types into the tag browser's filter field as a user does ("bar", then "bark" at once) and times
// how long after the last keystroke the browser asks its provider for suggestions, over several
// rounds, beside a plain timer of the same delay started at the same moment on the same message
// loop (how late this machine's timers fire anyway) and the nominal delay.
//
//   xvfb-run -a bench_tagsuggest [rounds]      (default 20)

#include "BenchSupport.h"
#include "QLTestSupport.h"
#include "app/preferences/QLApplication.h"
#include "tags/browser/FacetFilterContent.h"
#include "tags/browser/FacetFilterHolder.h"
#include "tags/browser/QLMultiTagBrowserStandAlone.h"
#include "tags/multitags/MultiTagDBProvider.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// JUCE timers repeat until stopped, so the callback stops itself and one start gives one firing. A
// firedAt of 0 means it has not fired yet, which the waiting loop in main relies on.
struct OneShot : juce::Timer
{
    double firedAt = 0.0;
    void timerCallback() override
    {
        firedAt = qlbench::nowMs();
        stopTimer();
    }
};

// Builds one family of the provider's tree, holding a single tag whose keypath equals its name.
// Each raw DynamicObject is handed to a juce::var, which keeps it by reference count, so nothing
// here is deleted by hand.
juce::var familyObject (const juce::String& family, const juce::String& tag)
{
    auto* item = new juce::DynamicObject();
    item->setProperty ("tag_name", tag);
    item->setProperty ("tag_type", family);
    item->setProperty ("keypath", tag);
    item->setProperty ("recordcount", 3);
    auto* object = new juce::DynamicObject();
    object->setProperty ("tag_type", family);
    object->setProperty ("items", juce::Array<juce::var> { juce::var (item) });
    return juce::var (object);
}

// Runs the message loop in 2 ms slices and tests the condition between them, so timers keep firing
// while it waits. There is no timeout: a condition that never comes true hangs the bench.
void runLoopUntil (const std::function<bool()>& done)
{
    while (! done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

// Takes its own copy, since it sorts. The values must not be empty; main's minimum of one round
// sees to that. For an even count the median is the upper middle one: with 20 values, index 10,
// the eleventh smallest.
void printRow (const char* what, std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    double sum = 0.0;
    for (auto v : values)
        sum += v;
    std::printf ("%-44s best %7.1f  median %7.1f  mean %7.1f  worst %7.1f ms\n", what, values.front(),
                 values[values.size() / 2], sum / (double) values.size(), values.back());
}
}

int main (int argc, char** argv)
{
    qlbench::requireDisplay ("bench_tagsuggest");
    // atoi gives 0 for text that is no number, and jmax raises that to one round.
    const int rounds = juce::jmax (1, argc > 1 ? std::atoi (argv[1]) : 20);

    juce::ScopedJuceInitialiser_GUI juce;
    qltest::prepareXServer();
    qlbench::SilentBenchLogger silent;
    juce::Logger::setCurrentLogger (&silent);
    const auto support = qlbench::runFolder ("qlbench-tagsuggest");
    QLApplication::setSupportFolderOverride (support);
    auto app = QLApplication::getInstance();

    std::vector<double> asked, reference;
    {
        auto provider = boost::make_shared<MultiTagDBProvider>();
        const juce::var tree (juce::Array<juce::var> { familyObject ("Category", "Dogs"), familyObject ("Mood", "Calm") });
        provider->hasLocalTags = true;
        provider->loadTree = [&] (juce::var& t) { t = tree.clone(); };
        provider->loadTreeForSelection = [&] (const juce::var&, juce::var& t) { t = tree.clone(); };
        juce::StringArray queries;
        double askedAt = 0.0;
        provider->suggestTags = [&] (const juce::var&, const juce::String& text)
        {
            askedAt = qlbench::nowMs();
            queries.add (text);
            return juce::var();
        };

        QLMultiTagBrowserStandAlone panel (juce::StringArray ({ "Category", "Mood" }));
        panel.setSize (700, 500);
        panel.addToDesktop (0);
        panel.setVisible (true);
        panel.setProvider (provider);
        // Lets the first load finish, so that its work does not fall into a timed round.
        runLoopUntil ([&] { return ! panel.isBusy() && ! panel.isThreadRunning(); });
        auto& field = panel.getHolder()->getContent()->getTextField();

        for (int round = 0; round < rounds; ++round)
        {
            field.setText ({}, true);
            queries.clear();
            askedAt = 0.0;
            OneShot timer;
            field.setText ("bar", true);
            // Taken before "bark" is set, so both figures include the field's handling of that
            // last keystroke and share one zero point.
            const auto typed = qlbench::nowMs();
            field.setText ("bark", true);
            timer.startTimer (FacetFilterContent::suggestDelayMs);
            runLoopUntil ([&] { return askedAt > 0.0 && timer.firedAt > 0.0; });
            asked.push_back (askedAt - typed);
            reference.push_back (timer.firedAt - typed);
            // One query, for "bark" alone, is expected. A round that asked for "bar, bark" is
            // reported on stderr, but its times still count.
            if (queries != juce::StringArray ("bark"))
                std::fprintf (stderr, "round %d asked for: %s\n", round, queries.joinIntoString (", ").toRawUTF8());
        }
        // Waits without a time limit for the panel's thread to end, while the locals the
        // provider's lambdas capture still exist.
        panel.stopThread (-1);
    }

    std::printf ("the filter field's suggestion delay: %d ms, over %d rounds\n", FacetFilterContent::suggestDelayMs, rounds);
    printRow ("last keystroke to the suggestion query", asked);
    printRow ("reference, a plain timer of the same delay", reference);

    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    juce::Logger::setCurrentLogger (nullptr);
    support.deleteRecursively();
    return 0;
}
