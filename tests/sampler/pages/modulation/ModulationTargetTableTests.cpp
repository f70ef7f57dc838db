#include "ModulationTestSupport.h"

#include "sampler/pages/modulation/ModulationTargetTable.h"

using qlsamplertest::findMenuItem;

namespace
{
TEST (ModulationTargetTable, Holds124SourcesWithTheirCodes)
{
    ModulationTargetTable::Holder table;
    ASSERT_EQ (table->sourceNames.size(), 124);
    ASSERT_EQ (table->sourceCodes.size(), 124);

    const struct { int index; const char* text; int code; } cases[] = {
        { 0, "LFO 1", 130 }, { 3, "Envelope 2", 132 }, { 4, "-", 0 }, { 13, "Random Direction", 148 },
        { 27, "Note Release", 139 }, { 30, "-MIDI CC#", 0 }, { 31, "Channel Pressure", 155 },
        { 32, "1 Modulation Wheel", 1 }, { 60, "36 Foot Pedal", 36 }, { 99, "95 Phaser Level", 95 }, { 123, "125", 125 }
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (table->sourceNames[c.index], c.text) << c.index;
        EXPECT_EQ ((int) table->sourceCodes[c.index], c.code) << c.index;
    }
}

TEST (ModulationTargetTable, NumbersTheTargetsByGroupAndLabelsThem)
{
    ModulationTargetTable::Holder table;

    const struct { int id; const char* target; const char* text; const char* group; } items[] = {
        { 1, "layer_startoffset", "Start Point", "Current Sound" },
        { 3, "layer_retrigger", "Retrigger", "Current Sound" },
        { 13, "phaser_rate", "Rate", "Phaser" },
        { 34, "eq_low", "Low Shelf Gain", "EQ" },
        { 70, "limiter_on", "Limter Power", "Limiter" },
        { 98, "layer_joyy", "Joystick Y", "Joystick" },
        { 1001, "layer_loopstart", "Loop Start", "" },
        { 1004, "masterfade_vol", "Master Volume", "" },
        { 1505, "layer_rackctl_5", "Control 5", "DSP Rack" },
    };
    for (auto& item : items)
    {
        EXPECT_EQ (table->menuIdToTarget[item.id], item.target) << item.id;
        const auto found = findMenuItem (table->targetsMenu, item.id);
        EXPECT_TRUE (found.found) << item.id;
        EXPECT_EQ (found.text, item.text) << item.id;
        EXPECT_EQ (found.group, item.group) << item.id;
    }

    const struct { const char* target; const char* label; const char* menuName; } names[] = {
        { "", "NONE", "NONE" },
        { "masterfade_vol", "Master Vol", "Master Volume" },
        { "phaser_rate", "Rate", "Phaser" },
        { "layer_retrigger", "Retrigger", "Current Sound" },
        { "layer_loopstop", "LP STOP", "Loop Stop" },
        { "layer_rackctl_2", "Rack 2", "Control 2" },
    };
    for (auto& n : names)
    {
        EXPECT_EQ (table->getShortLabel (n.target), n.label) << n.target;
        EXPECT_EQ (table->getMenuName (n.target), n.menuName) << n.target;
    }

    // Labelled, but offered in neither menu.
    EXPECT_EQ (table->getShortLabel ("plugine_on"), "PluginE Power");
    EXPECT_EQ (table->getShortLabel ("layer_spantheta"), "Surround Angle");
    for (const auto& [id, target] : table->menuIdToTarget)
        EXPECT_NE (target, "plugine_on");
}

TEST (ModulationTargetTable, ThePowerMenuHoldsOneSwitchPerEffectGroup)
{
    ModulationTargetTable::Holder table;
    const auto groups = qlsamplertest::subMenus (table->powerTargetsMenu);
    ASSERT_EQ (groups.size(), 21u);
    EXPECT_EQ (groups.front().first, "Stereo Field");
    EXPECT_EQ (groups.back().first, "PlugIn D");
    for (auto& [name, count] : groups)
        EXPECT_EQ (count, 1) << name;

    const auto limiter = findMenuItem (table->powerTargetsMenu, 70);
    EXPECT_EQ (limiter.text, "Limter Power");
    EXPECT_EQ (limiter.group, "Limiter");
    EXPECT_FALSE (findMenuItem (table->powerTargetsMenu, 3).found);   // "Current Sound" has no switch
}

TEST (ModulationTargetTable, UnknownIdsAreLoggedAndGiveEmptyTexts)
{
    ModulationTargetTable::Holder table;
    qltest::LogCapture log;
    EXPECT_EQ (table->getShortLabel ("no_such_target"), "");
    EXPECT_EQ (table->getMenuName ("no_such_target"), "");
    EXPECT_EQ (qlsamplertest::countAssertions (log), 2);

    // The lookup filed an empty entry: asking again is no longer a fault.
    EXPECT_EQ (table->getShortLabel ("no_such_target"), "");
    EXPECT_EQ (qlsamplertest::countAssertions (log), 2);
}

TEST (ModulationTargetTable, LivesWhileAHolderDoes)
{
    ASSERT_EQ (ModulationTargetTable::getInstanceIfBuilt(), nullptr);
    {
        auto first = std::make_unique<ModulationTargetTable::Holder>();
        auto* instance = first->get();
        {
            ModulationTargetTable::Holder second;
            EXPECT_EQ (second.get(), instance);
        }
        EXPECT_EQ (ModulationTargetTable::getInstanceIfBuilt(), instance);
        first.reset();
        EXPECT_EQ (ModulationTargetTable::getInstanceIfBuilt(), nullptr);
    }

    // The next holder builds it anew, whole.
    ModulationTargetTable::Holder again;
    EXPECT_NE (ModulationTargetTable::getInstanceIfBuilt(), nullptr);
    EXPECT_EQ (again->sourceNames.size(), 124);
}
}
