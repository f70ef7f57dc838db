// The modulation page and the envelope editor on the message thread:
//  - rebuilding the rows of a layer with 64 routings, which every add, remove or move of a
//    routing does (each row copies the 124 sources and the target menu), timed from the tree
//    change until all 64 rows exist, and the message-loop turn after it, in which each new row
//    writes its source back through the engine's listener;
//  - an envelope drag over 200 points: how many curve tables the owner builds per message-loop
//    turn when several drag events arrive in one turn, and what a drag event and a table cost.
// Run it on a display (xvfb-run -a ./bench_samplermodulation [rebuilds] [turns]).

#include "BenchSupport.h"

#include "sampler/engine/slot/QLModulationHandler.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"
#include "sampler/pages/modulation/QLModulationTreeViewComponent.h"
#include "sampler/pages/modulation/QLModulationTreeViewItem.h"
#include "sampler/pages/modulation/QLSamplerModulationComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
juce::ValueTree benchRouting (int index)
{
    const int sources[] = { 130, 133, 7, 11, 150, 163, 500, 160 };
    return juce::ValueTree ("mod", { { "name", "lfo One" }, { "dest", "eq_low" }, { "cc", sources[index % 8] }, { "min", 0.0 },
                                     { "max", 1.0 }, { "on", 1.0 }, { "invert", false }, { "multiplier", 1.0 },
                                     { "jitter", 0 }, { "amount", 1.0 }, { "freq", 1.0 } });
}

/** Runs the message loop until everything posted before the call has been delivered. */
void runOneTurn()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

int countRows (QLSamplerModulationComponent& page)
{
    int rows = 0;
    auto& root = page.getRootItem();
    for (int i = 0; i < root.getNumSubItems(); ++i)
        if (auto* item = page.getTreeView().getItemComponent (root.getSubItem (i)))
            rows += item->getNumChildComponents() > 0
                    && dynamic_cast<QLModulationTreeViewComponent*> (item->getChildComponent (0)) != nullptr;
    return rows;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void benchRebuild (int rebuilds)
{
    constexpr int routings = 64;
    juce::ValueTree tree ("modsettings", { { "slotcount", 1 } });
    QLModulationHandler engine (tree);
    juce::ApplicationCommandManager commands;
    QLSamplerModulationComponent page (tree, &commands);
    page.setBounds (0, 0, 700, 20 + routings * 20 + 40);   // every row visible, so every row is made

    for (int i = 0; i < routings - 1; ++i)
        tree.appendChild (benchRouting (i), nullptr);
    while (countRows (page) != routings - 1)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    runOneTurn();

    std::vector<double> rebuildMs, turnMs;
    for (int r = 0; r < rebuilds; ++r)
    {
        // The list makes its rows on the message-loop turn after the change.
        const auto start = qlbench::nowMs();
        tree.appendChild (benchRouting (routings - 1), nullptr);
        while (countRows (page) != routings)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const auto built = qlbench::nowMs();
        runOneTurn();
        rebuildMs.push_back (built - start);
        turnMs.push_back (qlbench::nowMs() - built);
        tree.removeChild (routings - 1, nullptr);
        while (countRows (page) != routings - 1)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        runOneTurn();
    }
    std::printf ("rows rebuilt for %d routings: median %.2f ms, worst %.2f ms (%d rebuilds); the turn after (sources written back): median %.2f ms\n",
                 routings, median (rebuildMs), *std::max_element (rebuildMs.begin(), rebuildMs.end()), rebuilds, median (turnMs));
}

void benchEnvelopeDrag (int turns)
{
    constexpr int pointCount = 200, eventsPerTurn = 8;
    QLEnvelopeComponent editor ("Envelope One");
    editor.setDefaultLevel (1.0f);
    editor.setSize (1000, 200);
    juce::Random random (7);
    for (int i = 0; i < pointCount; ++i)
        editor.addPoint ((float) (i + 1) / (float) (pointCount + 1), random.nextFloat(), 0.0f, false);

    int tables = 0;
    double tableMs = 0.0;
    editor.onChange = [&]
    {
        const auto start = qlbench::nowMs();
        const auto table = editor.createCurveTable();
        tableMs += qlbench::nowMs() - start;
        tables += table.size() == 1000;
    };
    runOneTurn();
    tables = 0;
    tableMs = 0.0;

    // Drag the middle point up and down, a few pixels per event, several events per turn.
    auto* point = editor.getPoint (pointCount / 2);
    const juce::Point<float> grip (6.0f, 6.0f);
    const auto event = [&] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 point, point, now, grip, now, 1, false);
    };
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
    point->mouseDown (event (grip, held));
    int turnsWithMoreThanOne = 0;
    double dragMs = 0.0;
    for (int turn = 0; turn < turns; ++turn)
    {
        const int before = tables;
        const auto start = qlbench::nowMs();
        for (int e = 0; e < eventsPerTurn; ++e)
        {
            // The pointer swings up and down across the editor; events carry it relative to the point.
            const float phase = (float) (turn * eventsPerTurn + e) * 0.05f;
            const juce::Point<float> target (500.0f + 30.0f * std::sin (phase * 0.3f), 100.0f + 80.0f * std::sin (phase));
            point->mouseDrag (event (target - point->getPosition().toFloat(), held));
        }
        dragMs += qlbench::nowMs() - start;
        runOneTurn();
        turnsWithMoreThanOne += (tables - before) > 1;
    }
    const int dragTables = tables;
    point->mouseUp (event (grip, {}));
    runOneTurn();

    std::printf ("envelope drag over %d points: %d drag events in %d turns built %d curve tables (%.2f per turn, %d turns with more than one; "
                 "the release one more); %.3f ms per drag event, %.3f ms per table\n",
                 pointCount, turns * eventsPerTurn, turns, dragTables, (double) dragTables / (double) turns, turnsWithMoreThanOne,
                 dragMs / (double) (turns * eventsPerTurn), tables > 0 ? tableMs / (double) tables : 0.0);
}
}

int main (int argc, char** argv)
{
    const int rebuilds = argc > 1 ? std::atoi (argv[1]) : 20;
    const int turns = argc > 2 ? std::atoi (argv[2]) : 100;
    juce::ScopedJuceInitialiser_GUI gui;
    qlbench::SilentBenchLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    benchRebuild (rebuilds);
    benchEnvelopeDrag (turns);

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
