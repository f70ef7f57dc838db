#include "platform/focus/QLKeyboardHandover.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{
/** One handover: looks again whenever the framework's focus changes and a few times a second,
    since the system's focus arriving at a window reports no change to a component that the
    framework had not focused. */
class Handover final : private juce::FocusChangeListener,
                       private juce::Timer
{
public:
    explicit Handover (juce::Component& t) : target (&t)
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
        startTimer (40);
        look();
    }

    ~Handover() override  { finish(); }

    bool isOver() const  { return over; }

    juce::Component::SafePointer<juce::Component> target;

private:
    void globalFocusChanged (juce::Component*) override  { look(); }
    void timerCallback() override                         { look(); }

    void look()
    {
        if (over)
            return;
        if (target == nullptr || ! target->isShowing() || ! target->isEnabled() || ! target->getWantsKeyboardFocus())
        {
            finish();
            return;
        }

        // Held at two looks in a row: the system's focus may reach the window (as the framework
        // asks the server) before the framework has handled its arrival, which gives the keys to
        // what had them before; the next look takes them back.
        if (target->hasKeyboardFocus (true))
        {
            if (std::exchange (heldAtLastLook, true))
                finish();
            return;
        }

        heldAtLastLook = false;
        if (auto* peer = target->getPeer(); peer != nullptr && peer->isFocused())
            target->grabKeyboardFocus();
    }

    void finish()
    {
        if (over)
            return;
        over = true;
        stopTimer();
        juce::Desktop::getInstance().removeFocusChangeListener (this);
    }

    bool over = false, heldAtLastLook = false;
};

/** The handovers given, those that are over dropped at the next `give`; deleted with the
    framework's other objects at shutdown, before the desktop they listen to. */
struct Handovers final : public juce::DeletedAtShutdown
{
    ~Handovers() override  { instance = nullptr; }

    static Handovers& get()
    {
        if (instance == nullptr)
            instance = new Handovers();
        return *instance;
    }

    std::vector<std::unique_ptr<Handover>> all;
    static inline Handovers* instance = nullptr;
};
}

void QLKeyboardHandover::give (juce::Component& target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& all = Handovers::get().all;
    all.erase (std::remove_if (all.begin(), all.end(), [&target] (const auto& h)
    {
        return h->isOver() || h->target.getComponent() == &target;
    }), all.end());
    all.push_back (std::make_unique<Handover> (target));
}
