#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

#include <memory>

class QLWindowClassHolder;

/**
    A hosted plug-in's editor in a small window of its own (not inside the rack window), on the
    desktop through the framework's own peer, which QLWindowClassHolder sets up and layers over,
    and owned by another window (the main window for rack editors), which keeps it above that
    window and minimises it with it.

    Closing it runs `closeCallback` (the rack hides and keeps the window); the window lives until
    its creator deletes it, and deleting it deletes the editor. It consumes no key. Message
    thread only.
*/
class QLVSTPCWindow : public juce::Component
{
public:
    /** Takes the editor (owned), sizes itself to it and shows at (30, 50), owned by `owner`
        when that is on the desktop. */
    QLVSTPCWindow (juce::Component* editor, juce::Component* owner);
    ~QLVSTPCWindow() override;

    boost::function<void (QLVSTPCWindow*)> closeCallback;

    juce::Component* getEditor() const noexcept  { return editor; }
    /** Names the window and its title bar after what it shows (the plug-in's name); the
        window's identity stays as it was. */
    void setTitle (const juce::String& title);

    /** A name no other editor window of the process has (time, then a running count). */
    juce::String getWindowIdentity() const  { return identity; }
    /** The layer over the window's desktop peer (the framework's own peer). */
    QLWindowClassHolder& getWindowClassHolder() const noexcept  { return *windowClassHolder; }

    /** Raises the window above normal windows, un-minimised and without taking the focus
        (whatever the flag says). It hides Component::toFront, which is not virtual: the peer
        is the framework's, so the raising has to be asked for here. */
    void toFront (bool takeKeyboardFocus);

    void visibilityChanged() override {}
    void userTriedToCloseWindow() override;
    bool keyPressed (const juce::KeyPress&) override  { return false; }
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;

private:
    juce::Component* editor = nullptr;
    bool ownsEditor = true;
    juce::String identity;
    std::unique_ptr<QLWindowClassHolder> windowClassHolder;

    JUCE_DECLARE_NON_COPYABLE (QLVSTPCWindow)
};
