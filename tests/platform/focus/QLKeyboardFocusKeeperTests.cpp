#include "QLTestSupport.h"

#include "platform/focus/QLKeyboardFocusKeeper.h"

#include "FocusTestWindows.h"

#include <utility>

namespace
{
using focustest::TwoFieldWindow;

/** The focus changes as the program's listeners are told of them (after the message loop has
    run: a change and the one after it, made in one go, are told as one). */
struct FocusChangesSeen final : juce::FocusChangeListener
{
    FocusChangesSeen()  { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~FocusChangesSeen() override  { juce::Desktop::getInstance().removeFocusChangeListener (this); }
    void globalFocusChanged (juce::Component* focused) override  { last = focused; }
    juce::Component* last = nullptr;
};

/** Opens a dialog of the program that takes the keys from the window, and closes it. */
::testing::AssertionResult aDialogTakesTheKeys (juce::Component& window, const FocusChangesSeen& seen)
{
    juce::TextEditor dialog ("dialog");
    dialog.setBounds (150, 300, 200, 30);
    dialog.addToDesktop (0);
    dialog.setVisible (true);
    if (qltest::waitUntil ([&]
        {
            dialog.grabKeyboardFocus();
            return seen.last == &dialog && ! window.getPeer()->isFocused();
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the dialog did not take the keys";
}
}

// The keys were in a field of the window when another window of the program took them (a dialog);
// once that has gone and the window has the system's focus again, the framework, which did not
// see what had them, leaves them with the bare window: the keeper gives them back to that field,
// not to the window's default one.
TEST (QLKeyboardFocusKeeper, TheKeysGoBackToTheFieldThatHadThemBeforeADialogTookThem)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();

    FocusChangesSeen seen;
    TwoFieldWindow window;
    window.addToDesktop (0);
    window.setVisible (true);
    QLKeyboardFocusKeeper keeper (window, [&window] { return &window.list; });
    ASSERT_TRUE (qltest::waitUntil ([&] { return window.isShowing() && focustest::focusFromOutside (window) && window.list.hasKeyboardFocus (false); }))
        << "nothing had the keys yet: the default field takes them";

    window.search.grabKeyboardFocus();
    ASSERT_TRUE (qltest::waitUntil ([&] { return seen.last == &window.search; })) << "the field takes the keys";
    ASSERT_TRUE (aDialogTakesTheKeys (window, seen));

    ASSERT_TRUE (focustest::focusFromOutside (window));
    EXPECT_TRUE (qltest::waitUntil ([&] { return window.search.hasKeyboardFocus (false); }))
        << "the keys are with " << focustest::focusedName();
}

// The framework remembers what had the keys only when it sees the window lose the system's
// focus with them: once the search field had them then, and the list had them later when a
// dialog took them first, the framework gives the search field the keys when the window gets
// the focus back. The keeper gives them to the list, which had them last.
TEST (QLKeyboardFocusKeeper, TheKeysGoBackToWhatHadThemLastNotToWhatTheFrameworkRememberedFromBefore)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();

    FocusChangesSeen seen;
    TwoFieldWindow window;
    window.addToDesktop (0);
    window.setVisible (true);
    QLKeyboardFocusKeeper keeper (window, [&window] { return &window.list; });
    ASSERT_TRUE (qltest::waitUntil ([&] { return window.isShowing() && focustest::focusFromOutside (window) && window.list.hasKeyboardFocus (false); }));

    // The search field has the keys when another program's window takes the focus.
    juce::TextEditor other ("other");
    other.setBounds (400, 300, 200, 30);
    other.addToDesktop (0);
    other.setVisible (true);
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        window.search.grabKeyboardFocus();
        return seen.last == &window.search && window.getPeer()->isFocused();
    }));
    ASSERT_TRUE (qltest::waitUntil ([&] { return other.isShowing() && focustest::focusFromOutside (other) && seen.last == &other; }));
    other.setVisible (false);

    // Back in the window, the list takes the keys; then a dialog takes them.
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        focustest::focusFromOutside (window);
        window.list.grabKeyboardFocus();
        return seen.last == &window.list && window.getPeer()->isFocused();
    }));
    ASSERT_TRUE (aDialogTakesTheKeys (window, seen));

    ASSERT_TRUE (focustest::focusFromOutside (window));
    EXPECT_TRUE (qltest::waitUntil ([&] { return window.list.hasKeyboardFocus (false) && seen.last == &window.list; }))
        << "the keys are with " << focustest::focusedName();
}

// The window had the system's focus when the keeper looked, and it gives the keys back; but a
// window the program has just opened takes the focus from the window manager in between (here
// from outside, as the keeper asks where the keys go). That window keeps the focus: the keeper
// gives nothing to a window that no longer has it, and the framework does not take the focus
// back for it.
TEST (QLKeyboardFocusKeeper, AWindowThatTakesTheFocusAsTheKeysAreGivenBackKeepsIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();

    juce::TextEditor opened ("opened");
    opened.setBounds (400, 300, 200, 30);
    opened.addToDesktop (0);
    opened.setVisible (true);

    TwoFieldWindow window;
    window.addToDesktop (0);
    window.setVisible (true);
    bool takeTheFocusNow = false, taken = false;
    QLKeyboardFocusKeeper keeper (window, [&]
    {
        if (std::exchange (takeTheFocusNow, false))
            taken = focustest::focusFromOutside (opened);
        return &window.list;
    });
    ASSERT_TRUE (qltest::waitUntil ([&] { return window.isShowing() && opened.isShowing() && focustest::focusFromOutside (window)
                                                 && window.list.hasKeyboardFocus (false); }));

    // The keys left with the bare window, which the keeper sees as lost.
    takeTheFocusNow = true;
    window.grabKeyboardFocus();
    ASSERT_TRUE (qltest::waitUntil ([&] { return taken; })) << "the keeper did not give the keys back";

    // The keeper's giving back has ended: where the focus is now is where it stays.
    EXPECT_TRUE (opened.getPeer()->isFocused()) << "the window that took the focus lost it";
    EXPECT_FALSE (window.getPeer()->isFocused());
}
