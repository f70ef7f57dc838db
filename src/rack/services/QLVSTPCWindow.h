#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    A hosted plug-in's editor in a small window of its own (not inside the rack window), on the
    desktop through QLWindowClassHolder and owned by another window (the main window for rack
    editors), which keeps it above that window and minimises it with it.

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
    /** A name no other editor window of the process has (time, then a running count). */
    juce::String getWindowIdentity() const  { return identity; }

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

    JUCE_DECLARE_NON_COPYABLE (QLVSTPCWindow)
};
