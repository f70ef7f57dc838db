#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/main/QLFerriteMainPage.h"
#include "sampler/pages/window/QLSamplerWindow.h"
#include "sampler/panels/layer/QLSamplerLayerComponent.h"
#include "sampler/panels/rack/QLSamplerLayerRack.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/mainstate/QLLua.h"

#include <cstdlib>

namespace
{
/** The sampler window as the program opens it: the program's icon packs and configuration, the
    engine's page with a rack per slot, in a window on the virtual display. With
    QL_SCREENSHOT_DIR set, what it drew and the whole display are written there as PNG files. */
struct SamplerWindowScreen : ::testing::Test
{
    SamplerWindowScreen()
    {
        qltest::prepareXServer();
        QLAlertPresenter::install (&alerts);
        QLApplication::setSupportFolderOverride (support.get());
        // The icon packs the build makes lie in the program's Resources folder.
        QLApplication::setProgramFolderOverride (juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app"));
        app = QLApplication::getInstance();
        app->ferritePrefs.setProperty ("libraryPath", library.get().getFullPathName(), nullptr);
        configureLuaState (QLLua::getInstance()->getLuaState());
        customization = QLCustomization::getInstance();
        QLFerriteMainPage::installAsSamplerPage();
        QLSamplerLayerRack::installAsLayerComponent();
    }

    ~SamplerWindowScreen() override
    {
        window.reset();
        page.reset();
        engine.reset();
        qltest::deliverPostedMessages();
        QLSamplerLayerComponent::setMaker ({});
        QLSamplerMainPage::setMaker (nullptr);
        customization = nullptr;
        QLAlertPresenter::install (nullptr);
        app = nullptr;
        QLApplication::setProgramFolderOverride ({});
        QLApplication::setSupportFolderOverride ({});
    }

    void open()
    {
        engine = std::make_unique<QLSamplerAudioProcessor>();
        engine->setPlayConfigDetails (2, 2, 44100.0, 512);
        engine->prepareToPlay (44100.0, 512);
        page = engine->createSamplerPage();
        ASSERT_NE (page, nullptr);
        window = std::make_unique<QLSamplerWindow> (nullptr, "Quillon Sampler", page.get());
        window->setBounds (20, 0, 1200, 800);
        window->setVisible (true);
        window->toFront (false);
        ASSERT_TRUE (qltest::waitUntil ([&] { return window->isShowing(); }));
        qltest::deliverPostedMessages();
    }

    juce::Image shoot (juce::Component& component, const char* name)
    {
        component.repaint();
        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();
        auto drawn = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        if (const char* folder = std::getenv ("QL_SCREENSHOT_DIR"))
        {
            const juce::File shots (folder);
            shots.createDirectory();
            juce::FileOutputStream out (shots.getChildFile (juce::String (name) + ".png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (drawn, out);
            // The display once the server has mapped and exposed the window.
            qltest::waitUntil ([] { return false; }, 0.5);
            const auto command = "import -window root '" + shots.getChildFile (juce::String (name) + "-screen.png").getFullPathName() + "'";
            EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
        }
        return drawn;
    }

    static int countAssertions (const qltest::LogCapture& log)
    {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.startsWith ("JUCE Assertion failure") ? 1 : 0;
        return n;
    }

    QLRecordingAlertPresenter alerts;
    qltest::TempFolder support, library;
    QLApplication::Ptr app;
    QLCustomization::Ptr customization;
    std::unique_ptr<QLSamplerAudioProcessor> engine;
    std::unique_ptr<QLSamplerMainPage> page;
    std::unique_ptr<QLSamplerWindow> window;
};

// Every face the page and its racks ask for is registered under its name (no font made from a
// face the registry does not know) and every button finds its icon.
TEST_F (SamplerWindowScreen, OpensWithoutAnAssertionAndEveryIconAndFaceFound)
{
    qltest::LogCapture log;
    open();
    shoot (*window, "sampler-window");
    EXPECT_EQ (countAssertions (log), 0) << log.lines().joinIntoString ("\n");

    auto* rack = dynamic_cast<QLSamplerLayerRack*> (dynamic_cast<QLFerriteMainPage&> (*page).getLayerPanel (0));
    ASSERT_NE (rack, nullptr);
    if (rack->isShowing())
        shoot (*rack, "sampler-layer-rack");
    EXPECT_EQ (countAssertions (log), 0) << log.lines().joinIntoString ("\n");
}
}
