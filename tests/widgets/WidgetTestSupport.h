#pragma once

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"

#include <functional>

namespace widgettest
{
    /** A preferences model in a throwaway support folder, for widgets that read preferences. */
    struct PreferencesFixture : ::testing::Test
    {
        qltest::TempFolder support;
        QLApplication::Ptr app;

        PreferencesFixture()
        {
            QLApplication::setSupportFolderOverride (support.get());
            app = QLApplication::getInstance();
        }

        ~PreferencesFixture() override
        {
            app = nullptr;
            QLApplication::setSupportFolderOverride ({});
        }
    };

    /** What the drawing leaves in a cleared ARGB image of the given size. */
    inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    inline bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& match,
                            juce::Rectangle<int> area = {})
    {
        if (area.isEmpty())
            area = image.getBounds();
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += match (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }

    /** Within a few steps of each channel (gradients, antialiasing). */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    /** A top-level component on the (Xvfb) desktop, with real mouse events sent through its peer.

        Focus: the server's focus event can reach JUCE late (after a test has focused a child),
        and JUCE then focuses the window's first focusable component unless something inside it
        already has the focus. So the window itself takes no focus and a 1-pixel sink, first in
        the focus order, receives it: a late event never takes the focus from a child. */
    class DesktopWindow : public juce::Component
    {
    public:
        explicit DesktopWindow (int width = 400, int height = 200)
        {
            setWantsKeyboardFocus (false);
            focusSink.setWantsKeyboardFocus (true);
            focusSink.setExplicitFocusOrder (1);
            focusSink.setBounds (0, 0, 1, 1);
            addAndMakeVisible (focusSink);
            setBounds (50, 50, width, height);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
            qltest::deliverPostedMessages();
        }

        ~DesktopWindow() override
        {
            removeFromDesktop();
        }

        void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::darkgrey); }

        /** Brings the window to the front with the input focus (on the sink), asking again while
            the focus does not come (a request that reaches the server before the window is
            mapped is lost). */
        bool waitForFocus()
        {
            const bool focused = qltest::repeatUntil ([this] { toFront (true); }, [this]
            {
                return getPeer() != nullptr && getPeer()->isFocused() && hasKeyboardFocus (true);
            });
            qltest::deliverPostedMessages();   // what the focus change posted
            return focused;
        }

        juce::Component focusSink;

        void mouse (juce::Point<int> at, bool down)
        {
            getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                         down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                         juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                         juce::Time::currentTimeMillis());
        }

        void click (juce::Point<int> at)
        {
            mouse (at, false);
            mouse (at, true);
            mouse (at, false);
        }

        /** Presses at `from`, moves through each step (relative to `from`) and releases. */
        void drag (juce::Point<int> from, const std::vector<juce::Point<int>>& steps)
        {
            mouse (from, false);
            mouse (from, true);
            juce::Point<int> last = from;
            for (auto s : steps)
            {
                last = from + s;
                mouse (last, true);
            }
            mouse (last, false);
        }
    };
}
