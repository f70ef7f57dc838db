#pragma once

#include "../preferences/QLApplicationTestSupport.h"

#include "app/results/QLListboxModel.h"
#include "app/hooks/QLStartupHooks.h"
#include "app/content/TrellisContent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/hooks/TrellisContentServiceHooks.h"
#include "app/branding/QLCustomization.h"
#include "controller/delegates/AppDelegate.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "foundation/values/QLCFArray.h"

#include <boost/make_shared.hpp>

#include <set>

#include <gtest/gtest.h>

namespace qltest
{
/** A player that keeps what it is told; its rack state is whatever the test puts there. */
class ContentTestPlayer : public QLAudioPlayerInterface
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
    float currentPlayPosition() override  { return 0.0f; }
    void togglePlay() override {}
    double getTotalTime() override  { return 0.0; }
    double getRealTimePosition() override  { return 0.0; }
    void play() override {}
    void stop (bool) override  { ++stops; }
    bool isPlaying() override  { return false; }
    void closeFiles() override {}
    bool hasFileReadyToPlay() override  { return false; }
    void setMonoSum (int) override {}
    void setMidSideEncode (int) override {}
    void setMidSideDecode (int) override {}
    double getAuditionedTime() override  { return 0.0; }
    float currentPeakLevel() override  { return 0.0f; }
    void resetMonitorMatrix() override {}
    void soloMonitorOutput (int) override {}
    void setMonitorOutputs (const juce::BigInteger&) override {}
    juce::String getMonitorMatrixText() override  { return "<matrix/>"; }
    boost::shared_ptr<QLCFArray> copyRackState() override  { return rackState; }

    boost::shared_ptr<QLCFArray> rackState;
    int stops = 0;
};

/** The controller's side of the views' requests: it keeps the facet filters asked for. */
class ContentTestDelegate : public AppDelegate
{
public:
    void searchForTerms (const juce::String&) override {}
    void selectionChanged (int) override {}
    void loadRowAndPlay (int) override {}
    void playRowFrom (int, double) override {}
    void startPlaybackVisualisation() override {}
    void playWholeFile() override {}
    void reservedOperation1() override {}
    void reservedOperation2() override {}
    void addFacetFilter (const juce::String& facet, const juce::var& value, bool direct) override
    {
        facetFilters.add (facet + "=" + value.toString() + (direct ? " direct" : ""));
    }
    void setFacetFilter (const juce::String&, const juce::var&) override {}
    void advancedSearch (const juce::String&, const juce::String&) override {}
    void sortOrderChanged (const juce::String&, int) override {}
    void creationDateQuery (const juce::String&) override {}
    void entryDateQuery (int) override {}
    void filesDropped (const juce::StringArray&) override {}
    bool playlistPillActive() override  { return false; }
    void metadataChanged (int, const juce::var&, const juce::var&) override {}
    std::vector<boost::shared_ptr<juce::MemoryBlock>> fetchRemoteOverview (const juce::String&) override  { return {}; }
    juce::Array<boost::shared_ptr<juce::MemoryBlock>> getServerWaveformData (const juce::String&) override  { return {}; }

    juce::StringArray facetFilters;
};

/** A preferences model in a throwaway support folder and the content's hooks pointed at
    stand-ins: the test's player, a results model made over the content's table, and counters
    for what the content asks of the controller. Make the content with `make` after setting the
    preferences the test needs. */
class ContentFixture : public ::testing::Test
{
public:
    ContentFixture()
    {
        prepareXServer();
        application.start();
        auto& hooks = TrellisContentHooks::get();
        hooks = {};
        TrellisContentServiceHooks::get() = {};
        hooks.player = [this] { return &player; };
        hooks.prepareController = [this] { ++prepared; };
        hooks.attachContent = [this] (TrellisContent* view)
        {
            model = std::make_unique<QLListboxModel> (view->getResultsTable(), &delegate);
            return model.get();
        };
        hooks.savedSearchesTree = [this] { return savedSearches; };
        hooks.connectToDaemon = [this] { ++daemonConnections; };
        // The controller owns the results model and goes while the content still has its table.
        QLStartupHooks::get().deleteController = [this] { model = nullptr; ++controllerDeletions; };
    }

    ~ContentFixture() override
    {
        content = nullptr;
        model = nullptr;
        TrellisContentHooks::get() = {};
        TrellisContentServiceHooks::get() = {};
        QLStartupHooks::get().deleteController = nullptr;
    }

    TrellisContent& make (int width = 1500, int height = 1000)
    {
        content = nullptr;
        content = std::make_unique<TrellisContent>();
        content->setSize (width, height);
        content->resized();
        return *content;
    }

    /** Delivers what was posted to the message loop (the first turn's panel restore, the value
        listeners, a triggered click) and what that posts in turn. */
    static void settle()  { EXPECT_TRUE (qltest::deliverPostedMessages()); }

    /** Runs the message loop for a fixed time: only to show that something does not happen in it. */
    static void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    QLApplication& app()  { return *application.app; }

    TestApplication application;
    ContentTestPlayer player;
    ContentTestDelegate delegate;
    std::unique_ptr<QLListboxModel> model;
    std::unique_ptr<TrellisContent> content;
    juce::ValueTree savedSearches { "savedsearches" };
    int prepared = 0, daemonConnections = 0, controllerDeletions = 0;
};
}
