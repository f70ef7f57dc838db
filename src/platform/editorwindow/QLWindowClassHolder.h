#pragma once

#include "QLJuce.h"

/**
    The desktop peer of a plug-in editor window: a small window of its own with a title bar that
    only has a close button, not resizable, shown without taking the focus, that once raised
    stays above normal windows. It is a layer over the framework's own X11 peer, which it makes
    for the same component and to which it hands everything else (painting, input, the close
    request, which reaches the component's userTriedToCloseWindow).

    What it does itself: bounds equal to the current ones send nothing to the window system; the
    frame insets are the window manager's _NET_FRAME_EXTENTS (0 without a window manager);
    `toFront` un-minimises and adds _NET_WM_STATE_ABOVE; "Software Renderer" is its one engine;
    title-bar extras (full screen, icon, alpha, always-on-top requests) do nothing.
*/
class QLWindowClassHolder : public juce::ComponentPeer
{
public:
    /** The style the window is made with, whatever the component asked for. */
    static constexpr int windowStyle = juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton;

    /** `makeFrameworkPeer` makes the framework's own peer for the component with the given style
        (the component's Component::createNewPeer); it is called once this peer is registered,
        so that the component's peer is this one. */
    QLWindowClassHolder (juce::Component& component, const std::function<juce::ComponentPeer* (int styleFlags)>& makeFrameworkPeer);
    ~QLWindowClassHolder() override;

    void* getNativeHandle() const override;
    void setVisible (bool shouldBeVisible) override;
    void setTitle (const juce::String& title) override;
    void setBounds (const juce::Rectangle<int>& newBounds, bool isNowFullScreen) override;
    juce::Rectangle<int> getBounds() const override;
    juce::Point<float> localToGlobal (juce::Point<float> relativePosition) override;
    juce::Point<float> globalToLocal (juce::Point<float> screenPosition) override;
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    void setMinimised (bool shouldBeMinimised) override;
    bool isMinimised() const override;
    void setFullScreen (bool) override {}
    bool isFullScreen() const override  { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> localPos, bool trueIfInAChildWindow) const override;
    OptionalBorderSize getFrameSizeIfPresent() const override;
    juce::BorderSize<int> getFrameSize() const override;
    bool setAlwaysOnTop (bool) override  { return true; }
    void toFront (bool takeKeyboardFocus) override;
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override  { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void dismissPendingTextInput() override {}
    void repaint (const juce::Rectangle<int>& area) override;
    void performAnyPendingRepaintsNow() override;
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override  { return { "Software Renderer" }; }

    /** How many times bounds reached the window system (tests). */
    int getNumBoundsChangesSent() const noexcept  { return boundsSent; }
    /** Whether the window carries _NET_WM_STATE_ABOVE. */
    bool isKeptAbove() const;
    /** Sends the window what a window manager sends when its close button is pressed
        (WM_DELETE_WINDOW); the framework's event loop delivers it. False without a window. */
    bool sendCloseRequest() const;

private:
    std::unique_ptr<juce::ComponentPeer> framework;
    int boundsSent = 0;

    JUCE_DECLARE_NON_COPYABLE (QLWindowClassHolder)
};
