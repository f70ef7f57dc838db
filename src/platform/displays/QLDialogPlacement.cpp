#include "platform/displays/QLDialogPlacement.h"

#include "platform/owners/QLWindowOwner.h"

#include <map>

namespace
{
bool isPlainWindow (const juce::Component& c)
{
    if (! c.isShowing())
        return false;
    const auto* peer = c.getPeer();
    return peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0;
}

bool hasSystemTitleBar (const juce::ComponentPeer& peer)
{
    return (peer.getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0
           && (peer.getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0;
}

bool isEmptyFrame (const juce::BorderSize<int>& frame)
{
    return frame.getTopAndBottom() == 0 && frame.getLeftAndRight() == 0;
}

/** Makes the window's native window anew, with the same style and owner, where the component
    now is. */
void putOnDesktopAnew (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const int flags = peer->getStyleFlags();
    const auto owner = QLWindowOwner::getWindowOwner (window);
    window.removeFromDesktop();
    window.addToDesktop (flags);
    if (owner != 0)
        QLWindowOwner::setWindowOwner (window, owner);
}

/**
    Keeps one window's own area where the program put it, or where it was left. Made by the first
    placement of the window and deleted with it.

    The window manager places a window when it maps it: the first time by its frame, a title bar
    lower than asked, and when it is shown again after being hidden by a policy of its own. The
    keeper asks for the wanted place again then: the first move of the window after a placement
    or a show is the window manager's (however late it is told, on a loaded machine), and so is
    any move for a few ticks after a show (a late notice of a place it had on the way). A move
    made with a mouse button held is the user's drag; a move that comes with a new size is a
    maximising or a resize; a place that would leave the frame's corner off the displays is not
    asked for. Ticks, not the clock, so that a start that holds the message loop counts nothing;
    a few attempts at most, so that a window manager that insists has its way.
*/
class PlaceKeeper final : private juce::ComponentListener,
                          private juce::Timer
{
public:
    static PlaceKeeper& of (juce::Component& window)
    {
        auto& keepers = all();
        if (auto found = keepers.find (&window); found != keepers.end())
            return *found->second;
        return *(keepers[&window] = new PlaceKeeper (window));
    }

    static const PlaceKeeper* find (const juce::Component& window)
    {
        const auto found = all().find (const_cast<juce::Component*> (&window));
        return found != all().end() ? found->second : nullptr;
    }

    juce::Point<int> getWanted() const noexcept  { return wanted; }

    /** The window lays itself out (an alert box of the framework's): its place is where it is
        when it first shows, and its native window is made anew there just before it maps. */
    void keepWhereLaidOut (bool overItsOpener)
    {
        remakeWhenShown = true;
        centreWhenShown = overItsOpener;
        wanted = window->getPosition();
    }

    /** The program put the window there. */
    void keepAt (juce::Point<int> where)
    {
        remakeWhenShown = false;
        wanted = where;
        attempts = 0;
        awaitingPlacement = true;
        ticksLeft = awaitingTicks;
        settleTicks = window->isShowing() ? showTicks : 0;
        startTimer (tickMilliseconds);
    }

private:
    static constexpr int tickMilliseconds = 500, awaitingTicks = 120, showTicks = 4, maximumAttempts = 3;

    explicit PlaceKeeper (juce::Component& w) : window (&w)
    {
        w.addComponentListener (this);
    }

    ~PlaceKeeper() override
    {
        if (window != nullptr)
            window->removeComponentListener (this);
        all().erase (key);
    }

    static std::map<juce::Component*, PlaceKeeper*>& all()
    {
        static std::map<juce::Component*, PlaceKeeper*> keepers;
        return keepers;
    }

    bool isOnScreen() const
    {
        const auto* peer = window != nullptr ? window->getPeer() : nullptr;
        return peer != nullptr && window->isVisible() && ! peer->isMinimised();
    }

    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override
    {
        if (! wasMoved || ! c.isOnDesktop() || c.getPeer() == nullptr || c.getPeer()->isMinimised())
            return;

        const auto offset = c.getPosition() - wanted;
        if (offset.isOrigin())
            return;

        const auto frame = QLDialogPlacement::frameOf (c);
        if (! c.isVisible())
        {
            // A window manager letting go of a hidden window leaves it where its frame was; any
            // other move of a hidden window is the program's, and where it is to come back.
            if (offset != juce::Point<int> (-frame.getLeft(), -frame.getTop()) || (frame.getLeft() == 0 && frame.getTop() == 0))
                wanted = c.getPosition();
            return;
        }

        const bool placedByTheWindowManager = awaitingPlacement || settleTicks > 0;
        awaitingPlacement = false;
        if (placedByTheWindowManager && ! wasResized && attempts < maximumAttempts
            && ! juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown() && frameLiesOnADisplay (frame))
        {
            // Asked again for the same place: the framework asks for the frame's corner so that
            // the window's own area lands where it was wanted. It learns the frame's size as the
            // window is framed, so a move made before that is made again.
            ++attempts;
            c.setTopLeftPosition (wanted);
            return;
        }

        // The user's move, or the program's own: where it is now is where it comes back.
        wanted = c.getPosition();
        settleTicks = 0;
    }

    /** Whether the wanted place leaves the frame's corner on a display: a window is never asked
        back to where its title bar could not be reached. */
    bool frameLiesOnADisplay (const juce::BorderSize<int>& frame) const
    {
        const auto frameCorner = wanted - juce::Point<int> (frame.getLeft(), frame.getTop());
        const auto displays = QLDisplays::current();
        const auto* display = QLDisplays::findFor (displays, wanted);
        return display != nullptr && display->userArea.contains (frameCorner);
    }

    void componentVisibilityChanged (juce::Component& c) override
    {
        if (! isOnScreen())
        {
            settleTicks = 0;
            awaitingPlacement = false;
            // Hidden: withdrawn from the window manager too, which may not have mapped it yet.
            if (const auto* peer = c.getPeer();
                peer != nullptr && ! c.isVisible() && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
                QLWindowOwner::withdraw (c);
            return;
        }

        // Told before its native window maps: made anew here, it maps where it now stands.
        if (remakeWhenShown)
        {
            remakeWhenShown = false;
            if (centreWhenShown)
                c.setBounds (QLDialogPlacement::centredOver (QLDialogPlacement::areaOver (QLDialogPlacement::dialogParent()),
                                                             c.getWidth(), c.getHeight(), {}, QLDisplays::current()));
            wanted = c.getPosition();
            putOnDesktopAnew (c);
        }

        // Shown again: back where it was, whatever the window manager does with it now.
        attempts = 0;
        awaitingPlacement = true;
        ticksLeft = awaitingTicks;
        settleTicks = showTicks;
        startTimer (tickMilliseconds);
        if (c.getPosition() != wanted)
            c.setTopLeftPosition (wanted);
    }

    void componentBeingDeleted (juce::Component&) override  { delete this; }

    void timerCallback() override
    {
        if (window == nullptr)
        {
            delete this;
            return;
        }
        if (! window->isShowing())
            return;
        settleTicks = juce::jmax (0, settleTicks - 1);
        ticksLeft = juce::jmax (0, ticksLeft - 1);
        if (ticksLeft == 0)
            awaitingPlacement = false;
        if (settleTicks == 0 && ! awaitingPlacement)
            stopTimer();
    }

    juce::Component::SafePointer<juce::Component> window;
    juce::Component* const key = window.getComponent();
    juce::Point<int> wanted;
    int settleTicks = 0, ticksLeft = 0, attempts = 0;
    bool awaitingPlacement = false, remakeWhenShown = false, centreWhenShown = false;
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

juce::BorderSize<int> QLDialogPlacement::frameOf (const juce::Component& window)
{
    const auto* peer = window.getPeer();
    if (peer == nullptr || ! window.isOnDesktop() || ! hasSystemTitleBar (*peer))
        return {};

    if (const auto own = peer->getFrameSizeIfPresent(); own && ! isEmptyFrame (*own))
        return *own;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (const auto* other = juce::ComponentPeer::getPeer (i); other != nullptr && other != peer && hasSystemTitleBar (*other))
            if (const auto frame = other->getFrameSizeIfPresent(); frame && ! isEmptyFrame (*frame))
                return *frame;

    return {};
}

juce::Rectangle<int> QLDialogPlacement::fitWithin (juce::Rectangle<int> client, const juce::BorderSize<int>& frame,
                                                   juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return client;
    auto outer = frame.addedTo (client);
    outer.setSize (juce::jmin (outer.getWidth(), area.getWidth()), juce::jmin (outer.getHeight(), area.getHeight()));
    return frame.subtractedFrom (outer.constrainedWithin (area));
}

juce::Rectangle<int> QLDialogPlacement::centredOver (juce::Rectangle<int> over, int width, int height,
                                                     const juce::BorderSize<int>& frame,
                                                     const std::vector<QLDisplayArea>& displays)
{
    const auto outer = frame.addedTo (juce::Rectangle<int> (width, height)).withCentre (over.getCentre());
    const auto client = frame.subtractedFrom (outer);
    const auto* display = QLDisplays::findFor (displays, over.getCentre());
    return display != nullptr ? fitWithin (client, frame, display->userArea) : client;
}

juce::Rectangle<int> QLDialogPlacement::restoredPlace (juce::Rectangle<int> stored, const juce::BorderSize<int>& frame,
                                                       juce::Rectangle<int> over, const std::vector<QLDisplayArea>& displays)
{
    juce::Rectangle<int> bounds;
    if (stored.getPosition().isOrigin())
    {
        bounds = centredOver (over, stored.getWidth(), stored.getHeight(), frame, displays);
    }
    else
    {
        bounds = stored;
        // A window whose title bar would sit under a top task bar could not be grabbed.
        for (const auto& display : displays)
        {
            if (! display.totalArea.contains (stored.getPosition()))
                continue;
            const int userTop = display.userArea.getY() + frame.getTop();
            if (bounds.getY() < userTop)
                bounds.setY (userTop);
            break;
        }
    }

    juce::Rectangle<int> all;
    for (const auto& display : displays)
        all = all.isEmpty() ? display.userArea : all.getUnion (display.userArea);
    if (! all.isEmpty() && ! all.contains (stored))
        bounds = centredOver (over, juce::jmin (bounds.getWidth(), all.getWidth()), juce::jmin (bounds.getHeight(), all.getHeight()),
                              frame, displays);

    // A default size taller than a short screen is made shorter rather than left with its foot
    // below the edge.
    if (const auto* display = QLDisplays::findFor (displays, bounds.getCentre()))
        bounds = fitWithin (bounds, frame, display->userArea);
    return bounds;
}

juce::Rectangle<int> QLDialogPlacement::areaOver (const juce::Component* parent)
{
    if (parent != nullptr)
        return parent->getScreenBounds();
    const auto displays = QLDisplays::current();
    return displays.empty() ? juce::Rectangle<int>() : displays.front().userArea;
}

void QLDialogPlacement::centreOver (juce::Component& window, const juce::Component* parent)
{
    placeClientAt (window, centredOver (areaOver (parent), window.getWidth(), window.getHeight(), frameOf (window),
                                        QLDisplays::current()));
}

void QLDialogPlacement::placeClientAt (juce::Component& window, juce::Rectangle<int> bounds)
{
    window.setBounds (bounds);
    if (! window.isOnDesktop())
        return;

    // Not shown yet: its native window was made where the component first stood, and the
    // requests that moved it since are answered late by a window manager; made anew here, it
    // is where it goes before anything is shown.
    if (! window.isVisible())
        putOnDesktopAnew (window);

    PlaceKeeper::of (window).keepAt (bounds.getPosition());
}

juce::Rectangle<int> QLDialogPlacement::placeOf (const juce::Component& window)
{
    const auto* keeper = PlaceKeeper::find (window);
    return keeper != nullptr ? window.getBounds().withPosition (keeper->getWanted()) : window.getBounds();
}

void QLDialogPlacement::keepWhereLaidOut (juce::Component& window, bool overItsOpener)
{
    if (window.isOnDesktop() && ! window.isVisible())
        PlaceKeeper::of (window).keepWhereLaidOut (overItsOpener);
}

void QLDialogPlacement::showWherePlaced (juce::Component& window)
{
    window.setVisible (true);
    putOnDesktopAnew (window);
}

juce::PopupMenu::Options QLDialogPlacement::menuAtPointer()
{
    const auto pointer = juce::Desktop::getMousePosition();
    // A target area of its own: the menu goes below and right of it, a few pixels off the pointer.
    return juce::PopupMenu::Options().withTargetScreenArea ({ pointer.x + 3, pointer.y + 3, 1, 1 })
                                     .withMaximumNumColumns (1);
}
