/*
 * Checks the link button of URL rows, the dragging of rows and the painting of a hovered part. A
 * link button exists only for a URL row with a value while the customization has a "back" shape,
 * so the fixture adds that shape before any row is built and empties it afterwards. The row
 * shortens only the text it displays; the click gives the launcher the full value, and the
 * recording launcher shows what was accepted. Dragging runs through a desktop window with
 * simulated mouse input, while the hover test calls the button's mouse and paint methods directly.
 */
#include "../WidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "platform/launcher/QLLauncher.h"
#include "widgets/buttons/QLLyricsButton.h"
#include "widgets/buttons/QLMetadataButton.h"

namespace
{
juce::Path metadataLinkArrow()
{
    juce::Path p;
    p.addTriangle (0.0f, 5.0f, 10.0f, 0.0f, 10.0f, 10.0f);
    return p;
}

/** A drag-and-drop container holding one row. */
struct MetadataDragHost : public juce::Component, public juce::DragAndDropContainer
{
};
}

struct MetadataLinkFixture : widgettest::PreferencesFixture
{
    QLCustomization::Ptr customization = QLCustomization::getInstance();
    QLRecordingLauncher launcher;
    // Declared after the launcher, so it goes first and never refers to a destroyed one.
    QLScopedLauncher scopedLauncher { launcher };

    MetadataLinkFixture()  { customization->addPath ("back", metadataLinkArrow()); }
    ~MetadataLinkFixture() override  { customization->addPath ("back", {}); }
};

TEST_F (MetadataLinkFixture, ALongAddressShowsUpToItsFirstPathSlashAndTheLinkOpensTheWholeValue)
{
    const juce::String url = "https://sounds.example/library/doors/creak-long-take-001.wav";
    ASSERT_EQ (60, url.length());
    ASSERT_EQ (22, url.indexOfChar (10, '/'));

    QLMetadataButton row ("URL", url);
    row.setBounds (0, 0, 300, 60);
    row.setVisible (true);
    row.getHeightForWidth (300);
    EXPECT_EQ (url.substring (0, 22) + "...", row.getDisplayedText());

    auto* link = row.getLinkButton();
    ASSERT_NE (nullptr, link);
    EXPECT_EQ ("urlbutton", link->getName());
    // The link is 20 x 20 in the bottom right corner of the 300 x 60 row: 300 - 20 = 280 and 60 -
    // 20 = 40.
    EXPECT_EQ (juce::Rectangle<int> (280, 40, 20, 20), link->getBounds());

    link->triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_EQ (juce::StringArray (url), launcher.openedURLs());

    // A short address is shown whole; one of 41 characters without a path slash is cut at 40.
    QLMetadataButton shortRow ("URL", "www.example.com");
    shortRow.setVisible (true);
    shortRow.getHeightForWidth (300);
    EXPECT_EQ ("www.example.com", shortRow.getDisplayedText());
    const auto noSlash = juce::String::repeatedString ("a", 41);
    QLMetadataButton longRow ("URL", noSlash);
    longRow.setVisible (true);
    longRow.getHeightForWidth (300);
    EXPECT_EQ (noSlash.substring (0, 40) + "...", longRow.getDisplayedText());
}

TEST_F (MetadataLinkFixture, OnlyWebAddressesAreOpenedAndWwwGetsItsScheme)
{
    // opened is the address the launcher should receive, or null if the click must open nothing.
    struct Case { const char* value; const char* opened; };
    const Case cases[] = {
        { "WWW.x", "http://WWW.x" },
        { "www.example.com/a", "http://www.example.com/a" },
        { "http://example.com", "http://example.com" },
        { "file:///etc/passwd", nullptr },
        { "javascript:alert(1)", nullptr },
        { "http://a\"$(touch /tmp/ql-md-pwned)`id`", nullptr },
        { "mailto:someone@example.com", nullptr },
    };

    for (const auto& c : cases)
    {
        // All cases share one launcher, so it is emptied to keep an address from an earlier case
        // out of the comparison.
        launcher.clear();
        QLMetadataButton row ("URL", c.value);
        // The link button exists even for values that are not opened; the choice is made when it
        // is clicked.
        ASSERT_NE (nullptr, row.getLinkButton()) << c.value;
        row.getLinkButton()->triggerClick();
        ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        if (c.opened != nullptr)
            EXPECT_EQ (juce::StringArray (c.opened), launcher.openedURLs()) << c.value;
        else
            EXPECT_TRUE (launcher.openedURLs().isEmpty()) << c.value;
    }
    // The file would exist if a shell had expanded the value containing the touch command.
    EXPECT_FALSE (juce::File ("/tmp/ql-md-pwned").exists());
}

TEST_F (MetadataLinkFixture, NoLinkButtonWithoutTheBackShapeAnEmptyValueOrAnotherField)
{
    // The fixture's shape is in place here, so the empty value and the other field are the only
    // reasons for the missing link. Each temporary row lives until the end of its statement, long
    // enough for the comparison.
    EXPECT_EQ (nullptr, QLMetadataButton ("URL", "").getLinkButton());
    EXPECT_EQ (nullptr, QLMetadataButton ("Description", "www.example.com").getLinkButton());

    // With the shape emptied first, even a URL row with an openable value gets no link, but it
    // still shows its text.
    customization->addPath ("back", {});
    QLMetadataButton row ("URL", "www.example.com");
    EXPECT_EQ (nullptr, row.getLinkButton());
    row.setVisible (true);
    row.getHeightForWidth (300);
    EXPECT_EQ ("www.example.com", row.getDisplayedText());
}

TEST_F (MetadataLinkFixture, RowsAreDraggedOnlyWhenThePanelDoesNotFollowTheFieldOrder)
{
    qltest::prepareXServer();
    widgettest::DesktopWindow window (300, 120);
    MetadataDragHost host;
    window.addAndMakeVisible (host);
    host.setBounds (0, 0, 300, 120);
    QLMetadataButton row ("Description", "Door");
    host.addAndMakeVisible (row);
    row.setBounds (0, 0, 300, 60);

    // The void entry stands for the preference being absent, which must act like true: no
    // dragging.
    const juce::var settings[] = { juce::var(), juce::var (true), juce::var (false) };
    for (const auto& setting : settings)
    {
        if (setting.isVoid())
            app->v5Prefs.removeProperty ("mdpanelfollowfieldorder", nullptr);
        else
            app->v5Prefs.setProperty ("mdpanelfollowfieldorder", setting, nullptr);

        // The pointer arrives with the button up, presses, and then moves down by 20 and another
        // 10 pixels with the button held, which is far enough to count as a drag.
        window.mouse ({ 20, 20 }, false);
        window.mouse ({ 20, 20 }, true);
        window.mouse ({ 20, 40 }, true);
        window.mouse ({ 20, 50 }, true);
        // Read before the button is released, because the release ends the drag.
        const auto dragging = host.isDragAndDropActive();
        EXPECT_EQ (setting.isVoid() ? false : ! (bool) setting, dragging) << setting.toString();
        if (dragging)
            EXPECT_EQ ("MetadataButton", host.getCurrentDragDescription().toString());
        window.mouse ({ 20, 50 }, false);
        // The drag must be over before the next round, or it would be counted under the next
        // setting.
        EXPECT_TRUE (qltest::waitUntil ([&] { return ! host.isDragAndDropActive(); }));
    }
    host.removeChildComponent (&row);
    window.removeChildComponent (&host);
}

TEST_F (MetadataLinkFixture, ACollapsedLyricsRowIsItsHeadingOnly)
{
    QLLyricsButton lyrics ("la la la\nla la la\nla la", true);
    lyrics.setBounds (0, 0, 200, 100);
    lyrics.setVisible (true);
    EXPECT_EQ ("Lyrics", lyrics.getFieldName());
    EXPECT_EQ (lyrics.getHeadingHeight (200), lyrics.getHeightForWidth (200));

    lyrics.setToggleState (false, juce::dontSendNotification);
    // Three lines of lyrics have to add more than 30 pixels to the heading.
    EXPECT_GT (lyrics.getHeightForWidth (200), lyrics.getHeadingHeight (200) + 30);
}

namespace
{
/** Paints as the button would with the mouse over it at a given height. */
struct HoverPaintButton : public QLMetadataButton
{
    using QLMetadataButton::QLMetadataButton;

    // The move comes first because it selects the part under y; paintButton is then called with
    // its highlighted flag set. The real mouse never has to be over the button.
    juce::Image paintHovering (float y)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        mouseMove (juce::MouseEvent (source, { 10.0f, y }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, this, this,
                                     juce::Time::getCurrentTime(), { 10.0f, y }, juce::Time::getCurrentTime(), 0, false));
        return widgettest::render (getWidth(), getHeight(), [this] (juce::Graphics& g) { paintButton (g, true, false); });
    }
};

// Returns the strongest alpha found in the area, clipped to the image, or 0 if the two do not
// overlap. The maximum is used because text covers few pixels and its smoothed edges are weaker
// than its strokes.
juce::uint8 brightestAlpha (const juce::Image& image, juce::Rectangle<float> area)
{
    juce::uint8 best = 0;
    const auto r = area.toNearestInt().getIntersection (image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            best = juce::jmax (best, image.getPixelAt (x, y).getAlpha());
    return best;
}
}

TEST_F (MetadataLinkFixture, HoveringAPartDrawsOnlyItAtFullAlpha)
{
    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    // White is fully opaque, so an alpha below 255 inside a stroke comes from the dimming and not
    // from the colour.
    laf.setColour (QLMetadataButton::headingColourId, juce::Colours::white);
    laf.setColour (QLMetadataButton::valueColourId, juce::Colours::white);

    HoverPaintButton button ("Keywords", "door | wind |   | fire");
    button.setBounds (0, 0, 200, 120);
    button.setVisible (true);
    button.getHeightForWidth (200);
    ASSERT_EQ (4, button.getNumValueParts());

    const auto first = button.getValuePartBounds (0), second = button.getValuePartBounds (1);
    const auto image = button.paintHovering (second.getCentreY());
    // Keeps the vertical extent of the part but looks at a fixed span from x = 5 to 155.
    const auto area = [] (juce::Rectangle<float> part) { return juce::Rectangle<float> (5.0f, part.getY(), 150.0f, part.getHeight()); };
    EXPECT_EQ (255, brightestAlpha (image, area (second)));
    // 80 % of 255 is 204, so the limits of 150 and 220 enclose it and leave room for smoothing.
    EXPECT_LT (brightestAlpha (image, area (first)), 220);
    EXPECT_GT (brightestAlpha (image, area (first)), 150) << "drawn at 80 %";
}
