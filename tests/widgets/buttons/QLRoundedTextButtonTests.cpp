/*
 * Checks the close button of a pill: closeClicked asks removeRequested first, and an answer of
 * true ends the matter there, while false leads on to removed, which receives the pill itself.
 */
#include "QLTestSupport.h"

#include "widgets/buttons/QLRoundedTextButton.h"

TEST (QLRoundedTextButton, TheCloseButtonAsksFirstAndThenRemoves)
{
    QLRoundedTextButton pill ("term: rain", juce::JSON::parse (R"({"term":"rain"})"));
    EXPECT_EQ (pill.getName(), "term: rain");
    EXPECT_EQ (pill.getUserData()["term"].toString(), "rain");
    EXPECT_GT (pill.getIdealWidth(), 60);
    pill.closeClicked();   // neither callback: nothing happens

    int asked = 0, removed = 0;
    bool handled = true;
    pill.removeRequested = [&] { ++asked; return handled; };
    pill.removed = [&] (QLRoundedTextButton* p) { EXPECT_EQ (p, &pill); ++removed; };

    pill.closeClicked();
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (removed, 0);

    handled = false;
    pill.closeClicked();
    EXPECT_EQ (removed, 1);

    pill.setSize (pill.getIdealWidth(), 18);
    // The button ends 5 pixels before the right edge, and 2 pixels above and below reduce 18 to
    // 14.
    EXPECT_EQ (pill.getCloseButton().getBounds(), juce::Rectangle<int> (pill.getWidth() - 25, 2, 20, 14));
    EXPECT_FALSE (pill.getCloseButton().isVisible());
}
