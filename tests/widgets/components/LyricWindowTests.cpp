/*
 * Checks how lyrics are laid out, painted, searched and shown in windows. Layout and painting are
 * tested on the components alone, by their bounds and by images, while the window tests call
 * prepareXServer before they build a window. The lyric window takes its size from preferences,
 * which are set before it is built. The search hook is reached through the class and not an
 * instance, so the test that sets it also clears it.
 */
#include "../WidgetTestSupport.h"

#include "widgets/components/lyrics/LyricViewPortContent.h"
#include "widgets/components/lyrics/LyricWindow.h"
#include "widgets/components/lyrics/QLJuceLyrics.h"
#include "widgets/components/popouts/QLMetadataPopoutWindow.h"

namespace
{
int leftmostInk (const juce::Image& image)
{
    // Goes column by column from the left, so the first hit is the leftmost. Alpha of 40 or less
    // counts as a faint glyph edge and is passed over; an image without ink gives -1.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
                return x;
    return -1;
}
}

using LyricsFixture = widgettest::PreferencesFixture;

TEST_F (LyricsFixture, TheLyricsBlockIsCentredAndEmptyTextTakesNoRoom)
{
    LyricViewPortContent content;
    content.setSize (400, 100);
    content.setText ({});
    EXPECT_EQ (0, content.getLayoutWidth());
    EXPECT_EQ (0, content.getLayoutHeight());

    content.setText ("la la la");
    const auto width = content.getLayoutWidth();
    ASSERT_GT (width, 20);
    EXPECT_GT (content.getLayoutHeight(), 15);
    const auto image = content.createComponentSnapshot (content.getLocalBounds(), false);
    // A block 60 wide would start at (400 - 60) / 2 = 170. The ink may begin a little off that, as
    // glyphs have their own side space, hence the margin of 1 to the left and 3 to the right.
    const auto start = (400 - width) / 2;
    const auto ink = leftmostInk (image);
    EXPECT_GE (ink, start - 1);
    EXPECT_LE (ink, start + 3);

    // A text set before the content has a width is laid out again at the owner's width.
    QLJuceLyrics lyrics;
    lyrics.setLyrics ("one two three four five six seven eight nine ten eleven twelve");
    lyrics.setSize (200, 300);
    // The content leaves room for the vertical scroll bar, so its text never runs under it.
    const auto available = 200 - lyrics.getViewport().getScrollBarThickness();
    EXPECT_EQ (juce::Rectangle<int> (0, 0, available, lyrics.getContent().getLayoutHeight()), lyrics.getContent().getBounds());
    EXPECT_GT (lyrics.getContent().getLayoutHeight(), 40) << "wrapped into several lines";
    EXPECT_LE (lyrics.getContent().getLayoutWidth(), available);
    // The box starts at 50 and ends where the content does: 50 + 150 less the bar's thickness is
    // 200 less that thickness. The viewport takes the rest below 60, 300 - 60 = 240.
    EXPECT_EQ (juce::Rectangle<int> (50, 0, 150 - lyrics.getViewport().getScrollBarThickness(), 20), lyrics.getSearchBox().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 60, 200, 240), lyrics.getViewport().getBounds());
}

TEST_F (LyricsFixture, TheBackgroundIsBlackToAFifthThenAGradientToSlate)
{
    QLJuceLyrics lyrics;
    lyrics.setSize (40, 200);
    const auto image = widgettest::render (40, 200, [&] (juce::Graphics& g) { lyrics.paint (g); });
    EXPECT_EQ (juce::Colour (0xff000000), image.getPixelAt (10, 5));
    EXPECT_EQ (juce::Colour (0xff000000), image.getPixelAt (10, 29));
    EXPECT_TRUE (widgettest::near (juce::Colour (0xff435b67), image.getPixelAt (10, 199), 3));
    // Row 115 lies midway between row 30, just past the last row checked as black, and the bottom
    // edge: (30 + 200) / 2. Half of each colour is therefore expected there, with a tolerance of
    // 3.
    EXPECT_TRUE (widgettest::near (juce::Colour (0xff000000).interpolatedWith (juce::Colour (0xff435b67), 0.5f),
                                   image.getPixelAt (10, 115), 3));
}

TEST_F (LyricsFixture, ReturnInTheSearchBoxSearchesTheLyrics)
{
    juce::StringArray searched;
    QLJuceLyrics::searchLyricsHook() = [&searched] (const juce::String& text) { searched.add (text); };

    QLJuceLyrics lyrics;
    lyrics.getSearchBox().setText ("love me do");
    lyrics.getSearchBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The key press is followed up through the message queue, so the queue has to run before the
    // result is read.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (juce::StringArray ("love me do"), searched);
    EXPECT_EQ ("love me do", lyrics.getSearchBox().getText()) << "Return starts no new line";

    // Serves two ends: Return must do no harm without a hook, and the lambda must not outlive the
    // local array it refers to.
    QLJuceLyrics::searchLyricsHook() = nullptr;
    lyrics.getSearchBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (1, searched.size());
}

TEST_F (LyricsFixture, AStoredSizeBeyondTheDisplayFitsItsUserAreaAndClosingOnlyHides)
{
    qltest::prepareXServer();
    app->setIntPreference ("lyricsWidth", 5000);
    app->setIntPreference ("lyricsHeight", 5000);
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    LyricWindow window;
    EXPECT_EQ ("Lyrics", window.getName());
    EXPECT_EQ (18, window.getTitleBarHeight());
    EXPECT_EQ (area.getWidth(), window.getWidth());
    // The title bar's 18 pixels are taken off the height, so the stored 5000 ends up as the user
    // area less the bar.
    EXPECT_EQ (area.getHeight() - 18, window.getHeight());
    EXPECT_TRUE (window.isResizable());

    window.setLyrics ("la la");
    EXPECT_EQ ("la la", window.getText());
    window.setVisible (true);
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    // Closing hides the window but keeps its desktop peer, so it can be shown again.
    EXPECT_TRUE (window.isOnDesktop());

    app->setIntPreference ("lyricsWidth", 10);
    app->setIntPreference ("lyricsHeight", 10);
    // A second window is needed to see the new preferences. Both sizes of 10 are raised to the
    // minimum of 200.
    LyricWindow small;
    EXPECT_EQ (200, small.getWidth());
    EXPECT_EQ (200, small.getHeight());
}

TEST_F (LyricsFixture, ThePopOutsCloseButtonCallsItsOwnerAndLeavesTheContent)
{
    qltest::prepareXServer();
    int closes = 0;
    auto view = std::make_unique<juce::Component>();
    view->setSize (240, 300);
    {
        QLMetadataPopoutWindow popout ([&closes] { ++closes; }, view.get());
        EXPECT_EQ ("Metadata", popout.getName());
        EXPECT_EQ (view.get(), popout.getContentComponent());
        popout.closeButtonPressed();
        EXPECT_EQ (1, closes);
    }
    EXPECT_EQ (nullptr, view->getParentComponent()) << "the content outlives the window";

    QLMetadataPopoutWindow withoutCallback ({}, view.get());
    // An empty callback must be tested before it is called, as calling an empty std::function
    // throws. The count stays at 1.
    withoutCallback.closeButtonPressed();
    EXPECT_EQ (1, closes);
}
