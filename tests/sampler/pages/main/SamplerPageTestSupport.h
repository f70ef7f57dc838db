#pragma once

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/slot/QLSamplerControlQueue.h"
#include "sampler/pages/main/QLFerriteMainPage.h"

namespace qlsamplertest
{
/** An engine of its eight default slots playing at 44.1 kHz with its main page, over a throwaway
    support and library folder. */
struct SamplerPageFixture
{
    SamplerPageFixture()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->ferritePrefs.setProperty ("libraryPath", library.get().getFullPathName(), nullptr);
        app->v5Prefs.removeProperty ("recThirtyTwoBit", nullptr);
        QLSamplerControlQueue::getInstance().clear();
        QLFerriteMainPage::installAsSamplerPage();

        engine = std::make_unique<QLSamplerAudioProcessor>();
        engine->setPlayConfigDetails (2, 2, 44100.0, 512);
        engine->prepareToPlay (44100.0, 512);
        // As while a device plays it: what the pages send waits for the engine's next block.
        engine->getControlQueue()->setConsumerRunning (true);
        engine->getControlQueue()->clear();
        made = engine->createSamplerPage();
        page = dynamic_cast<QLFerriteMainPage*> (made.get());
        page->setSize (1200, 800);
        qltest::deliverPostedMessages();
    }

    ~SamplerPageFixture()
    {
        made.reset();
        engine.reset();
        qltest::deliverPostedMessages();
        QLSamplerMainPage::setMaker (nullptr);
        QLSamplerControlQueue::getInstance().clear();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    qltest::TempFolder support, library;
    QLApplication::Ptr app;
    std::unique_ptr<QLSamplerAudioProcessor> engine;
    std::unique_ptr<QLSamplerMainPage> made;
    QLFerriteMainPage* page = nullptr;
};
}
