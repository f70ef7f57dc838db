#include "platform/focus/QLKeyboardHandover.h"

#include "platform/activation/QLWindowActivation.h"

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
                       private juce::KeyListener,
                       private juce::MouseListener,
                       private juce::Timer
{
public:
    explicit Handover (juce::Component& t) : target (&t), window (t.getTopLevelComponent())
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        t.addKeyListener (this);
        startTimer (40);
        look();
    }

    ~Handover() override  { finish(); }

    bool isOver() const  { return over; }

    /** Ends it without giving the keys again (a newer handover in the same window). */
    void end()  { finish(); }

    bool isIn (const juce::Component& w) const  { return ! over && window != nullptr && window.getComponent() == &w; }

    juce::Component::SafePointer<juce::Component> target;

private:
    void globalFocusChanged (juce::Component*) override  { look(); }
    void timerCallback() override                         { look(); }

    // The user took over: a key that reached the target (so the framework had handled the
    // system's focus arriving, which comes before any key), or a press in its window.
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        finish();
        return false;
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (window != nullptr && e.eventComponent != nullptr && e.eventComponent->getTopLevelComponent() == window.getComponent())
            finish();
    }

    void look()
    {
        if (over)
            return;
        if (target == nullptr || ! target->isShowing() || ! target->isEnabled() || ! target->getWantsKeyboardFocus())
        {
            finish();
            return;
        }

        // The system's focus may reach the window (as the framework asks the server) long
        // before the framework handles its arrival, which gives the keys to what had them
        // before; so the keys are taken back whenever they leave the target, until the user
        // acts.
        if (target->hasKeyboardFocus (true))
            return;
        QLWindowActivation::giveKeysWhileFocused (*target);
    }

    void finish()
    {
        if (over)
            return;
        over = true;
        stopTimer();
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        if (target != nullptr)
            target->removeKeyListener (this);
    }

    juce::Component::SafePointer<juce::Component> window;
    bool over = false;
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
    // One target a window: the newest asks for the keys.
    if (auto* window = target.getTopLevelComponent())
        for (auto& h : all)
            if (h->isIn (*window))
                h->end();
    all.erase (std::remove_if (all.begin(), all.end(), [] (const auto& h) { return h->isOver(); }), all.end());
    all.push_back (std::make_unique<Handover> (target));
}

bool QLKeyboardHandover::isGivingIn (const juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (Handovers::instance == nullptr)
        return false;
    const auto& all = Handovers::instance->all;
    return std::any_of (all.begin(), all.end(), [&window] (const auto& h) { return h->isIn (window); });
}
