/*
 * Checks how tag rows, the family list and the pill holder look and react. Most tests call the
 * components' methods directly with made-up mouse events, or paint into an image and read its
 * pixels, so no window or real pointer takes part. The fade test is the exception: it puts the
 * holder in a desktop window and runs the message loop, because the bubble hides on a timer.
 */
#include "TagBrowserTestSupport.h"

#include "tags/browser/FacetFilterHolder.h"
#include "tags/browser/FacetListComponent.h"
#include "tags/browser/SideListBoxModel.h"

using namespace qltest;

TEST (TagLists, RowsShowTheCountByWidthAndSubTagsInAMenu)
{
    // The same count reads short at width 250 and long at 301, while a count of 0 gives no text at
    // all.
    EXPECT_EQ (FacetListComponent::countText (12, 250), " (12)  ");
    EXPECT_EQ (FacetListComponent::countText (12, 301), " (12 records)  ");
    EXPECT_EQ (FacetListComponent::countText (0, 301), "");

    // The items array is there but empty, and that must not bring up the sub-tag button.
    FacetListComponent plain (tagObject ("Bark", "Animals", 3, juce::var (juce::Array<juce::var> {})));
    EXPECT_FALSE (plain.getSubTagButton().isVisible());

    const auto withSubTag = tagObject ("Animals", "Category", 12, juce::var (juce::Array<juce::var> { tagObject ("Dog", "Category", 12) }));
    FacetListComponent parent (withSubTag);
    EXPECT_TRUE (parent.getSubTagButton().isVisible());
    EXPECT_EQ (parent.getSubTagButton().getButtonText(), ">");

    juce::StringArray entries;
    auto menu = FacetListComponent::subTagMenu (withSubTag);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Headers are marked by word and other entries by item ID, so the comparison below also
        // fixes that the first sub-tag has ID 1. JUCE menus return 0 for "nothing chosen", so 0
        // could not serve as an ID.
        entries.add ((item.isSectionHeader ? "header " : juce::String (item.itemID) + " ") + item.text);
    }
    EXPECT_EQ (entries, juce::StringArray ({ "header Animals", "1 Dog (12 records)" }));
}

TEST (TagLists, AClickReportsTheTagOnlyLeftOfTheLimitOrOnTheName)
{
    juce::var reported;
    FacetListComponent row (tagObject ("Dog", "Animals", 2));
    row.clicked = [&reported] (const juce::var& tag) { reported = tag; };
    const int nameEnd = (int) row.getTextWidth() + 5;

    row.setSize (400, 20);
    // At 400 wide, x = 260 is past the limit and off the name, so the callback must not run and
    // the variable stays void; x = 100 is reported.
    row.mouseDown (mouseEventAt (row, { 260.0f, 10.0f }));
    EXPECT_TRUE (reported.isVoid());
    row.mouseDown (mouseEventAt (row, { 100.0f, 10.0f }));
    EXPECT_EQ (reported["tag_name"].toString(), "Dog");

    // A narrow row: the limit is w - 25, but the name itself still counts.
    row.setSize (nameEnd + 10, 20);
    // The width is nameEnd + 10, so the limit falls at nameEnd - 15. A click at nameEnd - 1 is
    // past that limit but on the name, and counts; nameEnd + 5 is past both.
    EXPECT_TRUE (row.reportsClickAt (nameEnd - 1));
    EXPECT_FALSE (row.reportsClickAt (nameEnd + 5));
}

TEST (TagLists, TheSelectedFamilyRowIsOrangeWithANotchAndWhiteText)
{
    SideListBoxModel model ({ familyObject ("Mood", { "Calm" }), familyObject ("Category", { "Doors" }) });
    EXPECT_EQ (model.getNumRows(), 2);
    EXPECT_EQ (model.getFamilyName (1), "Category");
    // Row numbers outside 0 to 1 give an empty name, at both ends.
    EXPECT_EQ (model.getFamilyName (2), "");
    EXPECT_EQ (model.getFamilyName (-1), "");

    auto paintRow = [&model] (bool selected)
    {
        // The image starts out transparent, so any coloured pixel found later was painted by the
        // model.
        juce::Image image (juce::Image::ARGB, 200, 22, true);
        juce::Graphics g (image);
        model.paintListBoxItem (0, g, 200, 22, selected);
        return image;
    };

    // Counts exact colour matches in the columns left of maxX. Blended edge pixels of text don't
    // match, which is why the checks ask for more than 10 pixels and not for an exact number.
    auto countPixels = [] (const juce::Image& image, juce::uint32 argb, int maxX)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < maxX; ++x)
                n += image.getPixelAt (x, y).getARGB() == argb ? 1 : 0;
        return n;
    };

    const auto selected = paintRow (true);
    EXPECT_EQ (selected.getPixelAt (120, 1).getARGB(), 0xffd7580eu);
    EXPECT_EQ (selected.getPixelAt (198, 11).getARGB(), 0xffffffffu);   // the notch, the list's background
    // Stopping at column 100 keeps the white notch near the right edge out of the text count.
    EXPECT_GT (countPixels (selected, 0xffffffffu, 100), 10);             // white text

    const auto plain = paintRow (false);
    EXPECT_EQ (countPixels (plain, 0xffd7580eu, 200), 0);
    EXPECT_GT (countPixels (plain, 0xff979595u, 100), 10);
}

TEST (TagHolder, PillsFlowNewestFirstIntoRows)
{
    FacetFilterContent content (true);
    content.setSize (200, 40);
    for (auto* name : { "A", "B", "C" })
        content.addTag (tagObject (name, "Animals"), {});

    // Fixed sizes replace whatever width the names gave the pills, so the positions below don't
    // depend on the font.
    for (auto* pill : content.getPills())
        pill->setSize (70, 18);
    content.layoutPills (false);

    // The pills are listed in the order they were added but placed in reverse. C starts at 0, B at
    // 70 + 5 = 75, and A would end at 150 + 70 = 220, past the width of 200, so it drops to y = 18
    // + 5 = 23. The height is then 23 + 18 + 5 = 46, and the text field gets the 200 - 75 = 125
    // left beside A.
    juce::StringArray places;
    for (auto* pill : content.getPills())
        places.add (pill->getTag()["tag_name"].toString() + pill->getTarget().toString());
    EXPECT_EQ (places, juce::StringArray ({ "A0, 23", "B75, 0", "C0, 0" }));
    EXPECT_EQ (content.getHeight(), 46);   // grown to the lowest pill plus 5

    // The text field follows the first pill added, on the last row.
    EXPECT_EQ (content.getTextField().getBounds(), juce::Rectangle<int> (75, 23, 125, 20));
}

TEST (TagHolder, SelectionNamesAndRemoveButtons)
{
    FacetFilterHolder holder (true);
    holder.setSize (300, 120);
    EXPECT_EQ (holder.getTagNames(), "");
    const auto dog = tagObject ("Dog", "Animals");
    holder.addTag (dog);
    holder.addTag (tagObject ("Bark", "Sounds"));
    EXPECT_EQ (holder.getTagNames(), "Dog,Bark");
    EXPECT_EQ (holder.getSelection().size(), 2);

    auto* pill = holder.getContent()->getPills()[0];
    // Stops the test here on null, because the next lines go through the pointer.
    ASSERT_NE (pill->getRemoveButton(), nullptr);
    EXPECT_FALSE (pill->getRemoveButton()->isVisible());
    pill->mouseEnter (mouseEventAt (*pill, { 5.0f, 5.0f }));
    EXPECT_TRUE (pill->getRemoveButton()->isVisible());
    EXPECT_EQ (holder.getPopup().getText(), "Animals");

    holder.removeTag (dog);
    EXPECT_EQ (holder.getTagNames(), "Bark");
    {
        // The capture lives only in this block, so the count covers just the repeated removal.
        LogCapture log;
        holder.removeTag (dog);   // no longer selected: asserted, nothing removed
        EXPECT_EQ (countAssertionLines (log), 1);
    }
    holder.clearTags();
    EXPECT_EQ (holder.getSelection().size(), 0);
    EXPECT_TRUE (holder.getContent()->getPills().isEmpty());

    FacetFilterHolder fixed (false);
    fixed.addTag (dog);
    auto* fixedPill = fixed.getContent()->getPills()[0];
    // A holder built with false gives its pills no remove button, yet entering a pill must still
    // work and show the family bubble.
    EXPECT_EQ (fixedPill->getRemoveButton(), nullptr);
    fixedPill->mouseEnter (mouseEventAt (*fixedPill, { 5.0f, 5.0f }));
    EXPECT_TRUE (fixed.getPopup().isVisible());
}

TEST (TagHolder, TheFamilyBubbleFadesOutAfterThePointerLeavesUnlessAnotherPillIsEntered)
{
    // The window takes none of the real pointer's events: only the calls below show and hide the
    // bubble.
    juce::Component window;
    window.setSize (400, 200);
    window.setInterceptsMouseClicks (false, false);
    window.addToDesktop (0);
    window.setVisible (true);

    FacetFilterHolder holder (true);
    holder.setBounds (0, 40, 400, 150);
    window.addAndMakeVisible (holder);
    holder.addTag (tagObject ("Dog", "Animals"));
    holder.addTag (tagObject ("Bark", "Sounds"));
    auto* dog = holder.getContent()->getPills()[0];
    auto* bark = holder.getContent()->getPills()[1];
    auto& popup = holder.getPopup();

    holder.showPopup (dog, "Animals", true);
    EXPECT_TRUE (popup.isVisible());

    // Straight from one pill to the other: the bubble stays and names the new family.
    holder.showPopup (dog, {}, false);
    EXPECT_TRUE (holder.isFadeOutPending());
    holder.showPopup (bark, "Sounds", true);
    EXPECT_FALSE (holder.isFadeOutPending());
    // Longer than the 500 ms delay, so a fade that had not been cancelled by entering the second
    // pill would have hidden the bubble by now.
    runMessageLoopFor (700);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getText(), "Sounds");

    // Leaving starts the half-second wait; the bubble fades only when it ends. (The wait is not
    // timed here: a message-thread timer may fire early by as long as its thread last slept.)
    holder.showPopup (bark, {}, false);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_TRUE (holder.isFadeOutPending());
    EXPECT_EQ (FacetFilterHolder::fadeOutDelayMs, 500);
    ASSERT_TRUE (waitUntil ([&popup] { return ! popup.isVisible(); }));
    // Once the bubble has gone the pending state must be cleared too.
    EXPECT_FALSE (holder.isFadeOutPending());
}
