/*
 * Checks the slot strips of the sampler page: how a file drop is resolved, how the list lays
 * strips out and keeps one selected, and how artwork is scaled, decoded and drawn. Selection
 * travels through a shared juce::Value in both directions: a new slot number moves the highlight,
 * and selecting a strip writes its number back. Changes to that value reach listeners as posted
 * messages, so the tests deliver these before they look at the other strips.
 */
#include "../main/SamplerPageTestSupport.h"
#include "../../SamplerWidgetTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "sampler/engine/slot/QLSynthesiser.h"
#include "sampler/pages/slots/QLSlotHolder.h"
#include "sampler/pages/slots/QLSlotTrack.h"

namespace
{
using qlsamplertest::SamplerPageFixture;

/** A split set's channel files (and others) in a throwaway folder. */
struct DropFolder
{
    // Creates the file on disk as well as naming it, because resolving a drop looks for a set's
    // first file beside the dropped ones.
    juce::File file (const juce::String& name) const
    {
        auto f = folder.child (name);
        qltest::writeSineWav (f, 64);
        return f;
    }
    qltest::TempFolder folder;
};

TEST (SlotTrackDrop, ChannelFilesLoadTheirSetsFirstFileWithTheirChannelsAndMixedSetsLoadTheFirstFile)
{
    DropFolder drop;
    const auto a1 = drop.file ("a.A1.wav"), a2 = drop.file ("a.A2.wav"), a3 = drop.file ("a.A3.wav"),
               a4 = drop.file ("a.A4.wav"), b3 = drop.file ("b.A3.wav"), plain = drop.file ("plain.wav"),
               lone = drop.file ("lone.A2.wav");

    // a.A1.wav is not among the dropped files: it is found in their folder and becomes the file to
    // load.
    auto channels = QLSlotTrack::resolveFileDrop ({ a3.getFullPathName(), a4.getFullPathName() });
    EXPECT_TRUE (channels.channelDrop);
    EXPECT_EQ (channels.file, a1);
    // Channel n sets bit n - 1, so A3 and A4 give 4 + 8 = 12.
    EXPECT_EQ (channels.channels.toInteger(), (1 << 2) | (1 << 3));

    // The set's first file, alone or with the others, and plain files are single-file loads.
    struct Case { juce::StringArray files; juce::File loads; };
    for (auto& c : std::vector<Case> { { { a1.getFullPathName() }, a1 },
                                       { { a1.getFullPathName(), a2.getFullPathName() }, a1 },
                                       { { plain.getFullPathName(), a3.getFullPathName() }, plain },
                                       { { lone.getFullPathName() }, lone } })   // no A1 beside it
    {
        const auto single = QLSlotTrack::resolveFileDrop (c.files);
        EXPECT_FALSE (single.channelDrop) << c.files.joinIntoString (",");
        EXPECT_EQ (single.file, c.loads);
    }

    qltest::LogCapture log;
    // Channel files of two sets cannot share one load, so the first dropped file is taken as it is
    // and the whole list is logged.
    const auto mixed = QLSlotTrack::resolveFileDrop ({ a2.getFullPathName(), b3.getFullPathName() });
    EXPECT_FALSE (mixed.channelDrop);
    EXPECT_EQ (mixed.file, a2);
    EXPECT_TRUE (log.contains ("Unmatched Drag:" + a2.getFullPathName() + "," + b3.getFullPathName()));
}

class SlotStrips : public ::testing::Test, public SamplerPageFixture
{
public:
    QLSlotHolder& holder() const  { return page->getSlotHolder(); }
    QLSlotTrack& strip (int i) const  { return *holder().getTrack (i); }

    // Builds a sound record with a JPEG filled with orange as its picture. A width of 0 stores
    // bytes that no image format can read instead. The hash is what tells one picture from another
    // when the strip decides whether to decode again.
    static std::shared_ptr<QLCFDictionary> recordWithPicture (int width, int height, const juce::String& hash)
    {
        auto record = std::make_shared<QLCFDictionary>();
        record->setString ("door.wav", "Filename");
        record->setString (hash, "hash");
        juce::MemoryBlock data;
        if (width > 0)
        {
            juce::Image image (juce::Image::RGB, width, height, true);
            juce::Graphics (image).fillAll (juce::Colours::orange);
            // The stream trims the block to the bytes written when it is destroyed, so its scope
            // has to close before setData takes the block.
            juce::MemoryOutputStream out (data, false);
            juce::JPEGImageFormat().writeImageToStream (image, out);
        }
        else
        {
            data.append ("not a picture", 13);
        }
        record->setData (data, "Picture");
        return record;
    }
};

TEST_F (SlotStrips, StripsStackAt88PixelsAndFollowTheCurrentSlot)
{
    // A list of its own: the page's would wrap the slots past either end.
    QLSlotHolder list;
    juce::Value slot (juce::var (0));
    // Both now share one source: assigning to slot moves the list, and the list's own writes can
    // be read from slot.
    list.currentSlot.referTo (slot);
    for (int i = 0; i < 8; ++i)
        list.addTrack (new QLSlotTrack (engine->getSlot (i)->getHolder(), nullptr));
    list.setSize (270, 10);
    // Strips are 85 pixels high with a gap of 3, so strip 1 starts at 88 and strip 7 at 616.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (list.getTrack (i)->getBounds(), juce::Rectangle<int> (0, 88 * i, 270, 85)) << i;
    // No gap follows the last strip: 704 - 3 = 701. The list has grown to this from the height of
    // 10 it was given.
    EXPECT_EQ (list.getHeight(), 88 * 8 - 3);
    EXPECT_TRUE (list.areMetersRunning());

    auto selection = [&list]
    {
        juce::String s;
        for (int i = 0; i < 8; ++i)
            s << (list.getTrack (i)->isSelected() ? "1" : "0");
        return s;
    };
    auto setSlot = [&slot] (int value)
    {
        // A juce::Value calls its listeners asynchronously, so the strips change once the messages
        // are delivered.
        slot = value;
        qltest::deliverPostedMessages();
    };
    setSlot (3);
    EXPECT_EQ (selection(), "00010000");
    setSlot (8);
    EXPECT_EQ (selection(), "00010000") << "past the last strip changes nothing";
    // Unlike a number past the end, -1 clears the selection.
    setSlot (-1);
    EXPECT_EQ (selection(), "00000000");

    // A click selects through the list.
    list.getTrack (6)->setSelected (true, true);
    EXPECT_EQ ((int) slot.getValue(), 6);
}

TEST_F (SlotStrips, AClickOrRightClickSelectsTheStripFirstAndMakesItsSlotCurrent)
{
    // Starts from another strip, so that the old highlight going away can be checked too.
    page->setCurrentSlot (1);
    qltest::deliverPostedMessages();
    auto& target = strip (5);
    target.setSize (270, 85);
    target.mouseDown (qlsamplertest::mouseAt (target, { 100.0f, 40.0f }, juce::ModifierKeys::rightButtonModifier));
    // Checked before any message is delivered: the pressed strip is selected within the press
    // itself, while the old strip follows later.
    EXPECT_TRUE (target.isSelected());
    qltest::deliverPostedMessages();
    EXPECT_FALSE (strip (1).isSelected());
    EXPECT_EQ ((int) engine->currentSlot.getValue(), 5);
    // Closes a menu that the right press may have opened, so that it does not stay up for later
    // tests.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (SlotStrips, ArtworkFitsSixtyPixelsIsDecodedOncePerHashAndAnUnreadablePictureIsNeverDrawn)
{
    // The longer side becomes 60 and the ratio is kept: 300 x 100 is divided by 5, giving 60 x 20.
    EXPECT_EQ (QLSlotTrack::pictureSizeFor (300, 100), juce::Point<int> (60, 20));
    EXPECT_EQ (QLSlotTrack::pictureSizeFor (100, 300), juce::Point<int> (20, 60));

    auto& s = strip (0);
    s.setSize (270, 85);
    s.setSoundRecord (recordWithPicture (300, 100, "feed"));
    const auto picture = s.getPicture();
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 60, 20));
    auto shot = qlsamplertest::snapshot (s, "slot-strip-artwork");
    // The picture covers x 208 to 268, 2 pixels short of the right edge. The tolerance of 12
    // allows for JPEG losses.
    EXPECT_TRUE (qlsamplertest::areaHolds (shot, { 270 - 62, 21, 60, 20 }, juce::Colours::orange, 12));

    s.setSoundRecord (recordWithPicture (0, 0, "bad"));
    // Painting repeatedly must not retry the failed decode. The count stays at one for "feed" and
    // one for "bad".
    for (int i = 0; i < 3; ++i)
        qlsamplertest::snapshot (s, "slot-strip-bad-picture");
    EXPECT_FALSE (s.getPicture().isValid());
    EXPECT_EQ (s.getNumPictureDecodes(), 2) << "one for each hash";

    // A narrow strip shows neither name nor picture.
    auto& narrow = strip (1);
    narrow.setSize (60, 85);
    narrow.setSoundRecord (recordWithPicture (300, 100, "cafe"));
    qlsamplertest::snapshot (narrow, "slot-strip-narrow");
    // Decoding waits until a picture is needed, so a strip too narrow to show it does no work.
    EXPECT_EQ (narrow.getNumPictureDecodes(), 0);
}

TEST_F (SlotStrips, ADropOnAStripOutsideAPageDoesNothing)
{
    DropFolder drop;
    const auto file = drop.file ("door.wav");
    // Declared before the strip that uses its holder, so it is destroyed after it.
    QLSynthesiser slot (0);
    QLSlotTrack alone (slot.getHolder(), nullptr);
    // Interest depends on the file existing, not on there being a page, so the drop itself has to
    // cope with the null page.
    EXPECT_TRUE (alone.isInterestedInFileDrag ({ file.getFullPathName() }));
    alone.filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (slot.getSoundForIndex (-1), nullptr);

    EXPECT_FALSE (alone.isInterestedInFileDrag ({ drop.folder.child ("missing.wav").getFullPathName() }));
}
}
