#include "QLScreenCapture.h"
#include "QLTestSupport.h"

#include "platform/xevents/QLQueuedWindowEvents.h"

namespace
{
struct Filled final : juce::Component
{
    explicit Filled (juce::Colour c) : colour (c)  { setOpaque (true); }
    void paint (juce::Graphics& g) override  { g.fillAll (colour); }
    juce::Colour colour;
};

// A window, a menu or a box that closes over a window of the program leaves no trace: the
// window beneath draws the place again by itself, with nothing else happening in the program
// (no mouse move, no repaint of its own). Each is opened and closed a few times, as the closing
// event may or may not come after the framework's last look at the display.
TEST (QLQueuedWindowEvents, WhatAClosedWindowMenuOrBoxCoveredIsDrawnAgainAtOnce)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();
    QLQueuedWindowEvents::start();
    ASSERT_TRUE (QLQueuedWindowEvents::isRunning());

    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    const juce::Point<int> spot { 300, 250 };
    auto colourOnScreen = [&] { return qltest::captureScreen (display).getPixelAt (spot.x, spot.y); };
    const auto beneathColour = juce::Colour (0xff203040);

    Filled beneath (beneathColour);
    beneath.setBounds (50, 50, 600, 400);
    beneath.addToDesktop (0);
    beneath.setVisible (true);
    // A menu of a process without a focused window closes itself at once.
    beneath.setWantsKeyboardFocus (true);
    beneath.grabKeyboardFocus();
    ASSERT_TRUE (qltest::waitUntil ([&] { return colourOnScreen() == beneathColour; }, 60));

    // Each opens something over the spot and answers the function that closes it.
    const std::pair<const char*, std::function<std::function<void()>()>> overlays[] = {
        { "window", []
          {
              auto window = std::make_shared<Filled> (juce::Colours::orange);
              window->setBounds (200, 200, 200, 100);
              window->addToDesktop (0);
              window->setVisible (true);
              return std::function<void()> ([window]() mutable { window->removeFromDesktop(); });
          } },
        { "menu", [&beneath]
          {
              juce::PopupMenu menu;
              for (int i = 1; i <= 12; ++i)
                  menu.addItem (i, "Item " + juce::String (i));
              menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 250, 200, 1, 1 })
                                      .withParentComponent (nullptr).withMinimumWidth (200));
              beneath.grabKeyboardFocus();
              return std::function<void()> ([] { juce::PopupMenu::dismissAllActiveMenus(); });
          } },
        { "box", []
          {
              auto box = std::make_shared<juce::AlertWindow> ("Notice", "A long line of text to make the box wide enough",
                                                              juce::MessageBoxIconType::NoIcon);
              box->addButton ("OK", 1);
              box->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
              box->setCentrePosition (300, 250);
              box->setVisible (true);
              return std::function<void()> ([box]() mutable { box->removeFromDesktop(); });
          } },
    };

    for (const auto& [name, open] : overlays)
    {
        for (int round = 0; round < 4; ++round)
        {
            auto close = open();
            ASSERT_TRUE (qltest::waitUntil ([&] { return colourOnScreen() != beneathColour; }, 60)) << name;
            close();
            ASSERT_TRUE (qltest::waitUntil ([&] { return colourOnScreen() == beneathColour; }, 60))
                << name << " round " << round << ": " << colourOnScreen().toDisplayString (false);
        }
    }

    QLQueuedWindowEvents::stop();
    EXPECT_FALSE (QLQueuedWindowEvents::isRunning());
}
}
