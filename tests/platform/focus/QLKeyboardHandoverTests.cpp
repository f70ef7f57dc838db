#include "QLTestSupport.h"

#include "platform/focus/QLKeyboardHandover.h"

#include "FocusTestWindows.h"

// A field opened for typing keeps the keys until the user acts, however late the framework
// hands them to what had them before (here: the list takes them without the user, long after
// the field first had them); a key that reaches the field, or the field hidden, ends it.
TEST (QLKeyboardHandover, TheFieldTakesTheKeysBackUntilAKeyReachesIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::prepareXServer();

    focustest::TwoFieldWindow window;
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return window.isShowing() && focustest::focusFromOutside (window) && window.getPeer()->isFocused(); }));

    QLKeyboardHandover::give (window.search);
    ASSERT_TRUE (qltest::waitUntil ([&] { return window.search.hasKeyboardFocus (false); }));
    // Held for a while: the handover is not over by the time the keys are taken.
    qltest::waitUntil ([] { return false; }, 0.5);
    EXPECT_TRUE (QLKeyboardHandover::isGivingIn (window));

    window.list.grabKeyboardFocus();
    EXPECT_TRUE (qltest::waitUntil ([&] { return window.search.hasKeyboardFocus (false); })) << "the field took the keys back";

    // A key the user types reaches the field: the handover is over.
    ASSERT_NE (window.getPeer(), nullptr);
    window.getPeer()->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
    EXPECT_EQ (window.search.getText(), "a");
    EXPECT_FALSE (QLKeyboardHandover::isGivingIn (window));

    // Given again, a hidden field ends it.
    QLKeyboardHandover::give (window.search);
    EXPECT_TRUE (qltest::waitUntil ([&] { return window.search.hasKeyboardFocus (false); }));
    window.search.setVisible (false);
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! QLKeyboardHandover::isGivingIn (window); }));
}
