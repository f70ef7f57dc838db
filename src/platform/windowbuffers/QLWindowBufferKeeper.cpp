/*
 * Runs a repeating timer that asks each shown, lasting window to repaint a single pixel. One timer
 * object, held in a function's static pointer, is both the timer and the running state: starting
 * creates it, stopping destroys it.
 */
#include "platform/windowbuffers/QLWindowBufferKeeper.h"

#include <memory>

namespace
{
class BufferKeeper final : private juce::Timer
{
public:
    BufferKeeper()  { startTimer (QLWindowBufferKeeper::periodMilliseconds); }
    // The timer is stopped before the object goes, so no callback can reach a destroyed keeper.
    ~BufferKeeper() override  { stopTimer(); }

private:
    void timerCallback() override  { QLWindowBufferKeeper::touchWindows(); }
};

std::unique_ptr<BufferKeeper>& keeper()
{
    static std::unique_ptr<BufferKeeper> running;
    return running;
}
}

void QLWindowBufferKeeper::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (keeper() == nullptr)
        keeper() = std::make_unique<BufferKeeper>();
}

void QLWindowBufferKeeper::stop()
{
    // Does nothing when no timer runs, and start may be called again afterwards.
    keeper().reset();
}

bool QLWindowBufferKeeper::isRunning()
{
    return keeper() != nullptr;
}

void QLWindowBufferKeeper::touchWindows()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);

        // Menus and tips are not the window manager's: their bounds go to the server directly.
        if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0
            || peer->isMinimised())
            continue;

        auto& window = peer->getComponent();
        // An empty window has no pixel to draw, and a hidden one is left alone.
        if (window.isShowing() && ! window.getLocalBounds().isEmpty())
            window.repaint (0, 0, 1, 1);
    }
}
