#include "../SamplerWidgetTestSupport.h"

#include "app/services/QLCustomization.h"
#include "sampler/panels/about/SamplerAboutBox.h"

namespace
{
/** A window of its own on the desktop that clicks are sent to through its peer. */
struct ClickableWindow : juce::Component
{
    ClickableWindow()
    {
        setSize (200, 100);
        addToDesktop (0);
        setVisible (true);
    }
    ~ClickableWindow() override  { removeFromDesktop(); }

    void click()
    {
        for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 50.0f, 50.0f },
                                         mods, juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
};

TEST (SamplerAboutBox, TheCreditsRunInTheirFontsAndColoursBelowTheCentredLogo)
{
    auto customization = QLCustomization::getInstance();
    customization->addPath ("ferrite", juce::Path());

    SamplerAboutBox plain;
    EXPECT_TRUE (plain.getLogo().isEmpty()) << "no logo shape";
    const auto& credits = plain.getCredits();
    EXPECT_TRUE (credits.getText().startsWith (juce::String (SamplerAboutBox::developerLine) + "\r\r"));
    EXPECT_TRUE (credits.getText().contains (juce::String (SamplerAboutBox::thanksLine) + "\r" + SamplerAboutBox::thankedNames + "\r\r\r"));
    EXPECT_TRUE (credits.getText().endsWith ("This product uses the Rubber Band Library audio timestretcher by Breakfast Quay"));
    EXPECT_EQ (credits.getJustification(), juce::Justification (juce::Justification::centredTop));
    ASSERT_EQ (credits.getNumAttributes(), 3) << "the thanked names keep the line of thanks' look";
    EXPECT_EQ (credits.getAttribute (0).colour, juce::Colour (0xffd3d3d3));
    EXPECT_EQ (credits.getAttribute (0).font.getHeight(), 18.0f);
    EXPECT_EQ (credits.getAttribute (1).colour, juce::Colour (0xff8b8b8b));
    EXPECT_EQ (credits.getAttribute (1).font.getHeight(), 16.0f);
    EXPECT_EQ (credits.getAttribute (2).colour, juce::Colour (0xff8b8b8b)) << "the time-stretch line has no colour of its own";
    EXPECT_EQ (credits.getAttribute (2).font.getHeight(), 14.0f);
    const auto names = juce::StringArray::fromLines (juce::String (SamplerAboutBox::thankedNames).replace ("\r", "\n"));
    ASSERT_EQ (names.size(), 2);
    EXPECT_EQ (juce::StringArray::fromTokens (names.joinIntoString (", ").replace (" & ", ", "), ",", "").size(), 9) << "nine names";

    struct Case { int w, h; juce::Rectangle<int> area; };
    for (const auto& c : { Case { 600, 250, { 20, 90, 560, 160 } }, Case { 39, 250, { 20, 90, 0, 160 } }, Case { 600, 89, { 20, 90, 560, 0 } } })
    {
        plain.setSize (c.w, c.h);
        EXPECT_EQ (plain.getCreditsArea(), c.area);
        const auto drawn = qlsamplertest::snapshot (plain, "about-box-" + juce::String (c.w) + "x" + juce::String (c.h));
        const bool hasCredits = ! c.area.isEmpty();
        int inked = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                inked += drawn.getPixelAt (x, y).getARGB() != 0xff323030u ? 1 : 0;
        EXPECT_EQ (inked > 0, hasCredits) << c.w << " x " << c.h;
    }

    juce::Path shape;
    shape.addEllipse (0.0f, 0.0f, 400.0f, 50.0f);
    customization->addPath ("ferrite", shape);
    SamplerAboutBox withLogo;
    EXPECT_EQ (withLogo.getLogo().getBounds().toNearestInt(), juce::Rectangle<int> (5, 22, 200, 25)) << "fitted, proportions kept, centred";
    withLogo.setSize (600, 250);
    const auto drawn = qlsamplertest::snapshot (withLogo, "about-box-logo");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 300, 33, 10, 4 }, juce::Colour (0xffae9378))) << "centred across the box";
    EXPECT_FALSE (qlsamplertest::areaHolds (drawn, { 5, 33, 40, 4 }, juce::Colour (0xffae9378))) << "not where it was fitted";
    customization->addPath ("ferrite", juce::Path());
}

TEST (SamplerAboutBox, AClickOutsideTheModalBoxEndsItWithOneAndTheDialogGoesWithIt)
{
    juce::Component parent;
    parent.setSize (800, 600);
    parent.addToDesktop (0);
    parent.setVisible (true);
    ClickableWindow elsewhere;

    SamplerAboutBox box;
    box.setSize (600, 250);
    parent.addAndMakeVisible (box);
    int result = -1;
    box.enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));
    ASSERT_TRUE (box.isCurrentlyModal (true));
    elsewhere.click();
    ASSERT_TRUE (qltest::waitUntil ([&result] { return result != -1; }));
    EXPECT_EQ (result, 1);
    EXPECT_FALSE (box.isCurrentlyModal (false));

    // The About dialog: titled, 600 x 310 around a box of 600 x 250; closing it ends the box's
    // modal state, and box and window are deleted.
    juce::Component::SafePointer<SamplerAboutBox> shown (SamplerAboutBox::showAbout (parent));
    ASSERT_NE (shown, nullptr);
    auto* window = shown->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::Component> safeWindow (window);
    EXPECT_EQ (window->getName(), "About");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff323030));
    EXPECT_EQ (window->getParentComponent(), &parent);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (100, 145, 600, 310));
    EXPECT_EQ (shown->getBounds(), window->getContentComponentBorder().subtractedFrom (window->getLocalBounds()))
        << "the window is not sized to the box: the box fills its content area";
    EXPECT_TRUE (shown->isCurrentlyModal (true));
    window->closeButtonPressed();
    ASSERT_TRUE (qltest::waitUntil ([&] { return shown == nullptr && safeWindow == nullptr; }));
    parent.removeFromDesktop();
}
}
