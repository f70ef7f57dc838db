#include "platform/displays/QLDialogPlacement.h"

#include "platform/displays/QLDisplays.h"

namespace
{
bool isPlainWindow (const juce::Component& c)
{
    if (! c.isShowing())
        return false;
    const auto* peer = c.getPeer();
    return peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0;
}

/** Watches a window that was just placed and, when the window manager's frame has pushed it
    aside, asks for its place again (a few times at most). It deletes itself when a move is not
    a frame's, or when the window goes, or after a few
    seconds of a running message loop (a window manager that places windows by their own area
    never moves them; ticks, not the clock, so that a start that holds the loop counts nothing). */
class ClientPlacementKeeper final : private juce::ComponentListener,
                                    private juce::Timer
{
public:
    ClientPlacementKeeper (juce::Component& w, juce::Point<int> where)
        : window (&w), wanted (where)
    {
        w.addComponentListener (this);
        w.getProperties().set (propertyName, true);
        startTimer (500);
    }

    ~ClientPlacementKeeper() override
    {
        if (window != nullptr)
        {
            window->removeComponentListener (this);
            window->getProperties().remove (propertyName);
        }
    }

    static constexpr const char* propertyName = "qlPlacementKept";

private:
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool) override
    {
        if (! wasMoved || ! c.isOnDesktop())
            return;

        const auto offset = c.getPosition() - wanted;
        if (offset.isOrigin())
            return;

        // Only what a frame adds: a few pixels right and a title bar down, never a jump.
        const bool frameOffset = offset.x >= 0 && offset.y >= 0 && offset.x <= 64 && offset.y <= 128;
        const auto frameCorner = wanted - offset;
        const auto displays = QLDisplays::current();
        const auto* display = QLDisplays::findFor (displays, wanted);
        const bool frameOnDisplay = display != nullptr && display->userArea.contains (frameCorner);

        if (! (frameOffset && frameOnDisplay) || ++attempts > 3)
        {
            finish (this);
            return;
        }

        // Asked again for the same place once the frame is there: the framework then asks for
        // the frame's corner so that the window's own area lands where it was wanted. It learns
        // the frame's size as it moves, so a move made before that is made again.
        c.setTopLeftPosition (wanted);
    }

    void componentBeingDeleted (juce::Component&) override  { finish (this); }
    void timerCallback() override
    {
        if (window == nullptr || (window->isShowing() && ++ticks >= 20))
            finish (this);
    }

    static void finish (ClientPlacementKeeper* keeper)  { delete keeper; }

    juce::Component::SafePointer<juce::Component> window;
    juce::Point<int> wanted;
    int ticks = 0, attempts = 0;
};
}

juce::Component* QLDialogPlacement::dialogParent()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (auto* top = focused->getTopLevelComponent(); top != nullptr && isPlainWindow (*top))
            return top;

    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow(); active != nullptr && isPlainWindow (*active))
        return active;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && isPlainWindow (*c))
            return c;

    return nullptr;
}

void QLDialogPlacement::centreOver (juce::Component& window, const juce::Component* parent)
{
    const auto displays = QLDisplays::current();
    const auto over = parent != nullptr ? parent->getScreenBounds()
                                        : (displays.empty() ? juce::Rectangle<int>() : displays.front().userArea);
    auto bounds = window.getBounds().withCentre (over.getCentre());

    if (const auto* display = QLDisplays::findFor (displays, over.getCentre()))
        bounds = bounds.constrainedWithin (display->userArea);

    window.setTopLeftPosition (bounds.getPosition());
}

void QLDialogPlacement::placeClientAt (juce::Component& window, juce::Rectangle<int> bounds)
{
    window.setBounds (bounds);

    // One watch at a time: a second placement before the first was framed keeps the first's.
    if (window.isOnDesktop() && ! window.getProperties().contains (ClientPlacementKeeper::propertyName))
        new ClientPlacementKeeper (window, bounds.getPosition());
}

juce::PopupMenu::Options QLDialogPlacement::menuAtPointer()
{
    const auto pointer = juce::Desktop::getMousePosition();
    // A target area of its own: the menu goes below and right of it, a few pixels off the pointer.
    return juce::PopupMenu::Options().withTargetScreenArea ({ pointer.x + 3, pointer.y + 3, 1, 1 })
                                     .withMaximumNumColumns (1);
}
