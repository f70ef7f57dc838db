#pragma once

#include "QLJuce.h"

/**
    The desktop side of a plug-in editor window: a small window of its own with a title bar that
    only has a close button, not resizable, shown without taking the focus, that once raised
    stays above normal windows.

    The component's peer is the framework's own X11 peer, made by `makePeer` with `windowStyle`
    whatever the component asked for; it does the painting, the input and the close request
    (which reaches the component's userTriedToCloseWindow). This layer is not a peer itself: the
    framework's Linux code casts every peer on the desktop to its own peer class, so a peer of
    ours would be read at the wrong layout. What it adds goes to the X window directly: the
    window is mapped without activation (_NET_WM_USER_TIME 0, set once before it is first
    shown), `toFront` un-minimises and adds _NET_WM_STATE_ABOVE, and bounds equal to the current
    ones send nothing to the window system. The frame insets are the window manager's
    _NET_FRAME_EXTENTS (0 without a window manager), as the framework's peer reads them.

    It holds the component, not the peer, so it is safe whether or not the component is still
    on the desktop; every call does nothing without a window.
*/
class QLWindowClassHolder
{
public:
    /** The style the window is made with, whatever the component asked for. */
    static constexpr int windowStyle = juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton;

    explicit QLWindowClassHolder (juce::Component& component);

    /** Makes the component's peer (from its Component::createNewPeer, called with `windowStyle`)
        and sets it up before the framework first shows it; returns the framework's peer. */
    juce::ComponentPeer* makePeer (const std::function<juce::ComponentPeer* (int styleFlags)>& makeFrameworkPeer);

    /** The component's peer (the framework's), null when it is not on the desktop. */
    juce::ComponentPeer* getPeer() const;

    void setBounds (const juce::Rectangle<int>& newBounds, bool isNowFullScreen);
    juce::Rectangle<int> getBounds() const;
    bool isMinimised() const;
    juce::BorderSize<int> getFrameSize() const;
    int getStyleFlags() const;
    juce::StringArray getAvailableRenderingEngines() const;
    /** Un-minimises the window, keeps it above normal windows and raises it without taking the
        focus. */
    void toFront();

    /** How many times bounds reached the window system (tests). */
    int getNumBoundsChangesSent() const noexcept  { return boundsSent; }
    /** Whether the window carries _NET_WM_STATE_ABOVE. */
    bool isKeptAbove() const;
    /** Sends the window what a window manager sends when its close button is pressed
        (WM_DELETE_WINDOW); the framework's event loop delivers it. False without a window. */
    bool sendCloseRequest() const;

private:
    juce::Component& component;
    int boundsSent = 0;

    JUCE_DECLARE_NON_COPYABLE (QLWindowClassHolder)
};
