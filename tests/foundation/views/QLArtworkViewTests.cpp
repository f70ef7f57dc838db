/*
 * Drives the artwork view with records built in memory and checks the picture it holds, the
 * button's name and the pixels painted. A record goes in through setRecord, which is expected to
 * name the button after the hash and put a fitted picture on it; a click then emits that name
 * through clicked. The click travels as a posted message, so a test must deliver messages before
 * it reads what was emitted.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "widgets/components/QLArtworkView.h"

namespace
{
juce::MemoryBlock pngOf (int width, int height, juce::Colour colour)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    picture.clear (picture.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return out.getMemoryBlock();
}

boost::shared_ptr<QLCFDictionary> recordWith (const char* hash, const juce::MemoryBlock* picture, const char* pictureText = nullptr)
{
    // A null argument leaves its key out, which differs from an empty hash stored as text. The
    // last two arguments go under the same key, so pass at most one of them.
    auto record = boost::make_shared<QLCFDictionary>();
    if (hash != nullptr)
        record->setString (hash, "hash");
    if (picture != nullptr)
        record->setData (*picture, "Picture");
    if (pictureText != nullptr)
        record->setString (pictureText, "Picture");
    return record;
}

// The colour the button shows at a point of the view.
juce::Colour shownAt (QLArtworkView& view, int x, int y)
{
    return view.createComponentSnapshot (view.getLocalBounds(), false).getPixelAt (x, y);
}
}

TEST (QLArtworkView, PictureIsFittedCentredOntoTheButtonAndClicksReportTheHash)
{
    QLArtworkView view;
    view.setSize (100, 50);
    // A 20 by 20 picture in a 100 by 50 view scales by 2.5 to 50 by 50 and covers x from 25 to 75,
    // so x = 50 hits the picture and x = 5 the margin.
    const auto png = pngOf (20, 20, juce::Colours::red);

    view.setRecord (recordWith ("abc123", &png));
    EXPECT_TRUE (view.image.isValid());
    EXPECT_EQ (view.artworkButton->getName(), "abc123");
    EXPECT_EQ (view.artworkButton->getBounds(), view.getLocalBounds());

    // Scaled to the view's height and centred: red in the middle, the view's black at the sides.
    EXPECT_EQ (shownAt (view, 50, 25), juce::Colours::red);
    EXPECT_EQ (shownAt (view, 5, 25), juce::Colours::black);

    juce::StringArray emitted;
    view.clicked.connect ([&] (juce::String h) { emitted.add (h); });
    view.artworkButton->triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_EQ (emitted, juce::StringArray ({ "abc123" }));
}

TEST (QLArtworkView, RecordsWithoutAUsablePictureShowNothing)
{
    const auto png = pngOf (8, 8, juce::Colours::blue);
    const juce::MemoryBlock notAnImage ("not a picture", 13);

    struct Case { boost::shared_ptr<QLCFDictionary> record; const char* buttonName; };
    const Case cases[] = {
        { recordWith ("", &png), "" },                    // picture without a hash is not looked at
        { recordWith (nullptr, &png), "" },
        { recordWith ("h1", &notAnImage), "h1" },
        { recordWith ("h2", nullptr, "text, not data"), "h2" },
        { recordWith ("h3", nullptr), "h3" },
        { {}, "" },
    };

    for (const auto& c : cases)
    {
        QLArtworkView view;
        view.setSize (40, 40);
        // A good picture goes in first, so the checks after the second setRecord show that it was
        // cleared and not merely never there.
        view.setRecord (recordWith ("before", &png));
        ASSERT_TRUE (view.image.isValid());

        view.setRecord (c.record);
        EXPECT_FALSE (view.image.isValid()) << c.buttonName;
        EXPECT_EQ (view.artworkButton->getName(), c.buttonName);
        EXPECT_EQ (shownAt (view, 20, 20), juce::Colours::black) << c.buttonName;   // the view's own background

        juce::StringArray emitted;
        view.clicked.connect ([&] (juce::String h) { emitted.add (h); });
        view.artworkButton->triggerClick();
        ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        // A click still emits when there is no picture, and an empty name is emitted as an empty
        // text.
        EXPECT_EQ (emitted, juce::StringArray ({ c.buttonName }));
    }
}

TEST (QLArtworkView, ZeroWidthViewKeepsTheButtonsPreviousPicture)
{
    QLArtworkView view;
    view.setSize (30, 30);
    const auto png = pngOf (8, 8, juce::Colours::green);
    view.setRecord (recordWith ("kept", &png));

    view.setSize (0, 30);
    // At zero width the new record does not reach the button, so its name stays "kept" although
    // this record carries another hash.
    view.setRecord (recordWith ("new", nullptr));
    EXPECT_EQ (view.artworkButton->getName(), "kept");
}
