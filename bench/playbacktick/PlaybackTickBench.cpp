// Times the controller's playback tick, which runs every 50 ms on the message thread while a
// sound plays: the position read-out of the real main content, and at the end of a sound the
// continuous-play step that selects the next row of a large result list. Prints the worst and
// the median tick of the position updates and the worst end-of-sound tick, beside the raw cost
// of what a tick must do at the least (setting the position label's text) in the same run.
//
// Runs the real main content, so it needs a display (xvfb-run -a).
//
//   bench_playbacktick [library file]   (default: the 1,000,000-record library that bench_search
//                                        keeps beside its program; run "bench_search 1000000" once)

#include "QLTestSupport.h"

#include "app/hooks/QLStartupHooks.h"
#include "app/content/TrellisContent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "network/metrics/QLMetrics.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/mainstate/QLLua.h"
#include "transfer/derived/SplitSourceResampled.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
const char* const tickBenchTemplate = R"LUA(
databaseOptions = { templates = { ["Music and FX"] = {} } }
function databaseOptions:buildTable (name) createField ("Description") createField ("Category") createField ("Library") end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name) createNormaledField ("Library", 64) end
function databaseOptions:buildIXMLFields () end
package.preload.fields = function () return {} end
)LUA";

struct SilentTickLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** A player that is always playing, its position moving by one tick each time it is asked. */
class TickPlayer : public QLAudioPlayerInterface
{
public:
    void loadFile (const juce::String&, const juce::String&) override {}
    void loadSource (const juce::String&) override {}
    void openPath (const juce::String&) override {}
    void setMetadata (boost::shared_ptr<QLCFDictionary>) override {}
    void setAuditionVolume (float) override {}
    void setOutputGain (float) override {}
    void setCurrentPlayPosition (float, bool) override {}
    void setPlayLimits (float, float, bool) override {}
    void setMaxPlayableFrame (float) override {}
    float currentPlayPosition() override  { return (float) (position / 600.0); }
    void togglePlay() override {}
    double getTotalTime() override  { return 600.0; }
    double getRealTimePosition() override  { return position += 0.05; }
    void play() override {}
    void stop (bool) override {}
    bool isPlaying() override  { return true; }
    void closeFiles() override {}
    bool hasFileReadyToPlay() override  { return true; }
    bool isFinishedPlaying() override  { return finished; }
    void setMonoSum (int) override {}
    void setMidSideEncode (int) override {}
    void setMidSideDecode (int) override {}
    double getAuditionedTime() override  { return 0.0; }
    float currentPeakLevel() override  { return 0.0f; }
    void resetMonitorMatrix() override {}
    void soloMonitorOutput (int) override {}
    void setMonitorOutputs (const juce::BigInteger&) override {}
    juce::String getMonitorMatrixText() override  { return {}; }

    double position = 0.0;
    bool finished = false;
};

double secondsSince (juce::int64 start)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // What the program's start-up hands to the lower libraries' hooks.
    installReadChainStages();
    qltest::prepareXServer();

    const auto libraryFile = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (QLUTF8Text::toString (argv[1]))
                                      : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                            .getParentDirectory().getParentDirectory()
                                            .getChildFile ("search/bench_search_library_1000000.sqlite");
    if (! libraryFile.existsAsFile())
    {
        std::printf ("no library at %s: run bench_search 1000000 first\n", libraryFile.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::TemporaryFile supportHolder;
    const auto support = supportHolder.getFile();
    support.createDirectory();
    QLApplication::setSupportFolderOverride (support);
    QLMetrics::setStoreFileOverride (support.getChildFile ("metrics.sqlite"));
    auto app = QLApplication::getInstance();
    QLLua::getInstance()->runString (tickBenchTemplate);
    app->setBoolPreference ("continuousPlay", true);
    SilentTickLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    TickPlayer player;
    auto& hooks = TrellisContentHooks::get();
    hooks.prepareController = [&player]
    {
        QLAppController::getInstance()->setPlayer (&player);
        QLAppController::getInstance()->initialise();
    };
    hooks.attachContent = [] (TrellisContent* view)
    {
        QLAppController::getInstance()->setContent (view);
        return QLAppController::getInstance()->getResultsListModel();
    };
    hooks.player = [&player]() -> QLAudioPlayerInterface* { return &player; };
    QLStartupHooks::get().deleteController = [] { QLAppController::deleteInstance(); };

    {
        auto window = std::make_unique<TrellisContent>();
        window->setSize (1400, 900);
        auto& controller = *QLAppController::getInstance();

        auto library = boost::make_shared<QLSQLiteController>();
        if (library->openDatabaseFile (libraryFile).failed())
        {
            std::printf ("the library does not open\n");
            return 1;
        }
        library->whereAll();
        controller.setCurrentDatabase (library);
        window->getResultsTable()->updateContent();
        std::printf ("library: %s, %d records\n", libraryFile.getFullPathName().toRawUTF8(), library->recordCount());

        controller.loadRowAndPlay (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        // Position ticks.
        constexpr int ticks = 2000;
        std::vector<double> tickTimes, rawTimes;
        juce::Label rawLabel;
        for (int i = 0; i < ticks; ++i)
        {
            auto start = juce::Time::getHighResolutionTicks();
            controller.playbackTick();
            tickTimes.push_back (secondsSince (start));

            start = juce::Time::getHighResolutionTicks();
            rawLabel.setText (TrellisContent::formatTimeReadout (player.getRealTimePosition()), juce::dontSendNotification);
            rawTimes.push_back (secondsSince (start));
        }

        // End-of-sound ticks: the next row of the million is selected and loaded.
        std::vector<double> endTimes;
        for (int i = 0; i < 50; ++i)
        {
            window->getResultsTable()->selectRow (i * 1000);
            player.finished = true;
            const auto start = juce::Time::getHighResolutionTicks();
            controller.playbackTick();
            endTimes.push_back (secondsSince (start));
            player.finished = false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        auto median = [] (std::vector<double> v) { std::sort (v.begin(), v.end()); return v[v.size() / 2]; };
        auto worst = [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); };

        std::printf ("\n%-28s %12s %12s\n", "", "worst ms", "median ms");
        std::printf ("%-28s %12.4f %12.4f\n", "playbackTick (position)", worst (tickTimes) * 1000.0, median (tickTimes) * 1000.0);
        std::printf ("%-28s %12.4f %12.4f\n", "raw label update", worst (rawTimes) * 1000.0, median (rawTimes) * 1000.0);
        std::printf ("%-28s %12.4f %12.4f\n", "playbackTick (end, next row)", worst (endTimes) * 1000.0, median (endTimes) * 1000.0);

        controller.setPlayer (nullptr);
    }

    QLAppController::deleteInstance();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
