/*
 * Shows a plug-in's editor in a desktop window that takes its size from the editor. The
 * constructor first fits the window to the editor, then makes the peer through the class holder,
 * and last ties the window to its owner.
 */
#include "rack/editors/QLVSTPCWindow.h"

#include "platform/editorwindow/QLWindowClassHolder.h"
#include "platform/owners/QLWindowOwner.h"

#include <atomic>

namespace
{
std::atomic<juce::uint32> qlEditorWindowCount { 0 };
}

QLVSTPCWindow::QLVSTPCWindow (juce::Component* editorComponent, juce::Component* owner)
    : editor (editorComponent), windowClassHolder (std::make_unique<QLWindowClassHolder> (*this))
{
    // The time alone repeats for two windows made in one millisecond; the count never does.
    identity = "QLVST_" + juce::String::toHexString (juce::Time::currentTimeMillis()) + "_"
             + juce::String::toHexString ((int) ++qlEditorWindowCount);
    setName (identity);

    if (editor != nullptr)
    {
        addAndMakeVisible (editor);
        childBoundsChanged (editor);
        resized();
    }

    // Calls createNewPeer below, so windowClassHolder must exist by now.
    addToDesktop (0, nullptr);
    setVisible (true);
    setTopLeftPosition (30, 50);

    if (owner != nullptr && owner->getPeer() != nullptr)
        QLWindowOwner::setWindowOwner (*this, *owner);
}

QLVSTPCWindow::~QLVSTPCWindow()
{
    if (ownsEditor)
        deleteAllChildren();
}

void QLVSTPCWindow::setTitle (const juce::String& title)
{
    setName (title);
    if (auto* peer = getPeer())
        peer->setTitle (title);
}

void QLVSTPCWindow::toFront (bool)
{
    windowClassHolder->toFront();
}

void QLVSTPCWindow::userTriedToCloseWindow()
{
    if (closeCallback)
        closeCallback (this);
}

void QLVSTPCWindow::resized()
{
    if (editor != nullptr)
        editor->setTopLeftPosition (0, 0);
}

void QLVSTPCWindow::childBoundsChanged (juce::Component* child)
{
    // setSize can lead to resized, which moves the editor to the origin and may call back here;
    // the second setSize then finds the size unchanged, which ends the round.
    if (child == nullptr || child != editor)
        return;
    jassert (editor->getWidth() > 0 && editor->getHeight() > 0);
    setSize (editor->getWidth(), editor->getHeight());
}

juce::ComponentPeer* QLVSTPCWindow::createNewPeer (int, void*)
{
    // The qualified call reaches the framework's version; an unqualified one would come back here.
    return windowClassHolder->makePeer ([this] (int style) { return juce::Component::createNewPeer (style, nullptr); });
}
