/*
 * These tests drive the controller's artwork functions against an in-memory SQLite library that
 * the fixture builds afresh for each test. A picture is an `artwork` row identified by the SHA-1
 * of its bytes, and a record points at it through `_PictureLink`, which holds that row's `recid`.
 * Tests write most rows straight through SQL, call the controller, then check the result through
 * the controller's getters or raw queries, so a stored state never depends on the function being
 * tested. Between them they cover adding, reading, decoding, grouping, selecting, linking,
 * replacing and removing pictures, including damaged bytes and a delete that fails midway.
 */
#include "LibraryFixture.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/pathhash/QLPathHash.h"

#include <lz4.h>

using namespace qltest;

namespace
{
class ArtworkTests : public LibraryFixture
{
protected:
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // The two pictures differ in format, size and colour, so their bytes and hashes differ too.
    // Members are initialised in declaration order, so `png` and `jpeg` must stay above the blocks
    // that are encoded with them.
    juce::MemoryBlock red { pictureBytes (png, 4, 3, juce::Colours::red) };
    juce::MemoryBlock blue { pictureBytes (jpeg, 8, 8, juce::Colours::blue) };

    // Writes the row directly and returns its id, bypassing `addArtwork`. The hash column has a
    // unique index, so storing the same bytes twice in one test makes the second insert fail and
    // returns -1, which must not be used as a link.
    int store (const juce::MemoryBlock& bytes)
    {
        return insert ("artwork", { { "hash", sha1OfMemoryBlock (bytes) }, { "Picture", juce::var (bytes) } });
    }

    // Reads the raw column rather than asking the controller. A link that was never set comes out
    // as 0, because the text is converted with `getIntValue`.
    int linkOf (int recID)  { return number ("select _PictureLink from Vorlanmetadata where recid=" + juce::String (recID)); }

    /** The record-id bytes inside one usage entry: a "bv41" header, the sizes, one LZ4 block. */
    static juce::MemoryBlock decompress (const juce::MemoryBlock& stored)
    {
        if (stored.getSize() < 12 || stored.toString().substring (0, 4) != "bv41")
            return {};

        const auto* bytes = static_cast<const char*> (stored.getData());
        // Bytes 4 to 7 hold the unpacked size, read as little-endian whatever the host. The four
        // bytes after them are not read: the packed length is taken as everything past byte 12, so
        // the entry has to end where its LZ4 block ends.
        const auto size = juce::ByteOrder::littleEndianInt (bytes + 4);
        juce::MemoryBlock out (size);

        // An empty record set has size 0 and nothing to unpack, so the output stays an empty
        // block.
        if (size > 0)
            LZ4_decompress_safe (bytes + 12, static_cast<char*> (out.getData()), (int) stored.getSize() - 12, (int) size);

        return out;
    }
};

TEST_F (ArtworkTests, SamePictureIsStoredOnce)
{
    addRecords (2);
    auto withPicture = boost::make_shared<QLCFDictionary>();
    withPicture->setData (red, "Picture");

    const int first = controller->addArtwork (withPicture);
    const int second = controller->addArtwork (withPicture);
    EXPECT_GT (first, 0);
    EXPECT_EQ (first, second);
    EXPECT_EQ (number ("select count(*) from artwork"), 1);

    // A value of the wrong type under the right key and a dictionary without the key must both
    // give id 0 and add no row.
    auto notData = boost::make_shared<QLCFDictionary>();
    notData->setString ("picture.png", "Picture");
    EXPECT_EQ (controller->addArtwork (notData), 0);
    EXPECT_EQ (controller->addArtwork (boost::make_shared<QLCFDictionary>()), 0);
    EXPECT_EQ (number ("select count(*) from artwork"), 1);
}

TEST_F (ArtworkTests, HashAndPictureOfARecord)
{
    const int art = store (red);
    const int gone = store (blue);
    // Deleting the row leaves record 4 with a link to a picture that no longer exists. Store no
    // further picture after this: SQLite may hand the freed highest id out again, and the link
    // would then lead somewhere.
    db->execute ("delete from artwork where recid=" + juce::String (gone));

    addRecord ({ { "recid", 1 }, { "_PictureLink", art } });
    addRecord ({ { "recid", 2 }, { "_PictureLink", 0 } });
    addRecord ({ { "recid", 3 } });
    addRecord ({ { "recid", 4 }, { "_PictureLink", gone } });

    EXPECT_EQ (controller->hashForRecID (1), sha1OfMemoryBlock (red));

    // Four ways to have no picture: link 0, link never set, link to a deleted row, and no such
    // record. All must look alike to the caller, with an empty hash, a null pointer and an invalid
    // image.
    for (int recID : { 2, 3, 4, 99 })
    {
        EXPECT_EQ (controller->hashForRecID (recID), "") << recID;
        EXPECT_EQ (controller->getArtworkForRecID (recID), nullptr) << recID;
        EXPECT_FALSE (controller->getArtworkImageForRecID (recID).isValid()) << recID;
    }

    auto bytes = controller->getArtworkForRecID (1);
    // This has to be an ASSERT, since the next line dereferences the pointer.
    ASSERT_NE (bytes, nullptr);
    EXPECT_EQ (*bytes, red);
    EXPECT_EQ (*controller->getArtworkForHash (sha1OfMemoryBlock (red)), red);
    EXPECT_EQ (controller->getArtworkForHash ("unknown"), nullptr);

    const auto image = controller->getArtworkImageForRecID (1);
    EXPECT_EQ (image.getWidth(), 4);
    EXPECT_EQ (image.getHeight(), 3);
}

TEST_F (ArtworkTests, PicturesThatDoNotDecodeGiveANullImage)
{
    for (const auto& bytes : { juce::MemoryBlock ("\x89PNG", 4), juce::MemoryBlock ("not a picture at all", 20) })
    {
        // Each round reuses record id 1. Without clearing the table the second insert would break
        // the primary key, and the check would silently look at the previous picture again.
        db->execute ("delete from artwork");
        db->execute ("delete from Vorlanmetadata");
        addRecord ({ { "recid", 1 }, { "_PictureLink", store (bytes) } });
        EXPECT_FALSE (controller->getArtworkImageForRecID (1).isValid());
    }

    // The same steps with a sound JPEG must give an image, which shows that the null images above
    // come from the bytes and not from the set-up.
    db->execute ("delete from artwork");
    db->execute ("delete from Vorlanmetadata");
    addRecord ({ { "recid", 1 }, { "_PictureLink", store (blue) } });
    EXPECT_EQ (controller->getArtworkImageForRecID (1).getWidth(), 8);
}

TEST_F (ArtworkTests, DamagedPicturesGiveNoImageAndGifsShow)
{
    // Damaged pictures: two that crashed the framework's readers, two that crashed FreeImage's, and a
    // GIF cut short in its image.
    struct Case { const char* name; juce::MemoryBlock bytes; };
    // Lengths are passed explicitly because the literals contain zero bytes, where a plain C
    // string would end. When adding a case, keep the number equal to the count of bytes in the
    // literal.
    const Case damaged[] = {
        { "png whose header chunk runs past its end",
          juce::MemoryBlock ("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x2d\x49\x48\x44\x52\x00\x00\x00\xb8\x00\x01\xae\x32", 24) },
        { "jpeg of damaged segments",
          juce::MemoryBlock ("\xff\xd8\xff\xff\xff\xcd\x47\x00\xff\xff\x01\x02\x00\x29\xff\xda\xff\x00\xd8\xff\xff\x50\xda\xff\xc8", 25) },
        { "jpeg whose frame header is cut by a scan",
          juce::MemoryBlock ("\xff\xd8\xff\xc5\xab\x26\x72\x08\x00\x00\x30\x61\x00\x00\xd8\xff\xff\xff\xda\x00\x5a\x5a\x5a\x5a", 24) },
        { "png cut inside its header chunk",
          juce::MemoryBlock ("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x05\xd8\xff", 24) },
        { "gif whose image data stops in its first block",
          juce::MemoryBlock ("GIF89a\x03\x00\x02\x00\xf1\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00"
                             ",\x00\x00\x00\x00\x03\x00\x02\x00\x00\x02\xff\x14", 38) },
    };
    for (const auto& c : damaged)
    {
        db->execute ("delete from artwork");
        db->execute ("delete from Vorlanmetadata");
        addRecord ({ { "recid", 1 }, { "_PictureLink", store (c.bytes) } });
        EXPECT_FALSE (controller->getArtworkImageForRecID (1).isValid()) << c.name;
    }

    // A 3 x 2 GIF, red but for a blue pixel at (0, 0).
    const juce::MemoryBlock gif ("GIF89a\x03\x00\x02\x00\xf1\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00"
                                 "\x21\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x03\x00\x02\x00\x00\x02\x03\x14\x0e\x51\x00;", 50);
    db->execute ("delete from artwork");
    db->execute ("delete from Vorlanmetadata");
    addRecord ({ { "recid", 1 }, { "_PictureLink", store (gif) } });
    const auto image = controller->getArtworkImageForRecID (1);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (3, 2));
    // Checking both colours catches swapped red and blue channels, and the single blue pixel in
    // the top left corner catches rows read bottom up, which would leave (0, 0) red.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff0000ffu);
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0xffff0000u);
}

TEST_F (ArtworkTests, UsageMapsEachPictureToItsCompressedRecordSet)
{
    const int p = store (red);
    store (blue);
    addRecord ({ { "recid", 3 }, { "_PictureLink", p } });
    addRecord ({ { "recid", 10 }, { "_PictureLink", p } });
    addRecord ({ { "recid", 11 } });

    const auto usage = controller->getArtworkUsage();
    // The unlinked picture has an entry as well, with an empty record set rather than a missing
    // key or a null pointer.
    ASSERT_EQ (usage.size(), 2u);

    const auto used = usage.at (sha1OfMemoryBlock (red));
    ASSERT_NE (used, nullptr);
    // The set is a bitmap with the record id as bit number, lowest bit first. Record 3 is bit 3 of
    // byte 0, giving 0x08; record 10 is bit 10 - 8 = 2 of byte 1, giving 0x04. Record 11 has no
    // link; if it were counted, byte 1 would be 0x0c.
    EXPECT_EQ (decompress (*used), juce::MemoryBlock ("\x08\x04", 2));

    const auto unused = usage.at (sha1OfMemoryBlock (blue));
    ASSERT_NE (unused, nullptr);
    EXPECT_EQ (decompress (*unused).getSize(), 0u);
}

TEST_F (ArtworkTests, GroupsStayCachedUntilCleared)
{
    const int p = store (red);
    addRecord ({ { "recid", 1 }, { "_PictureLink", p }, { "Description", "one" } });

    // An unknown field name must not spoil the request for the known one.
    const auto first = controller->getArtworkGroups ({ "Description", "NoSuchField" });
    ASSERT_EQ (first.size(), 1u);
    const auto& group = first.at (sha1OfMemoryBlock (red));
    EXPECT_EQ (group->getString ("Description"), "one");
    EXPECT_FALSE (group->hasKey ("Filename"));

    const auto second = controller->getArtworkGroups ({ "Filename" });
    // The comparison is between pointers: the cached group comes back although other fields are
    // asked for now. A caller that needs different fields has to clear the cache first.
    EXPECT_EQ (second.at (sha1OfMemoryBlock (red)), group);

    controller->clearArtworkGroupCache();
    const auto third = controller->getArtworkGroups ({ "Filename" });
    // The record was added without a `Filename`, so the key is present because the field was
    // requested, not because it has a value.
    EXPECT_TRUE (third.at (sha1OfMemoryBlock (red))->hasKey ("Filename"));
    EXPECT_FALSE (third.at (sha1OfMemoryBlock (red))->hasKey ("Description"));
}

TEST_F (ArtworkTests, SelectingRecordsByPicture)
{
    const int p = store (red);
    store (blue);
    addRecord ({ { "recid", 1 }, { "_PictureLink", p } });
    addRecord ({ { "recid", 2 } });
    addRecord ({ { "recid", 3 }, { "_PictureLink", p } });
    // Starting from a known selection makes it visible whether a call replaces the results or
    // leaves them alone.
    controller->results = { 2 };

    // A hash that no picture has leaves the selection at record 2. This differs from the stored
    // but unlinked blue picture below, which empties it.
    controller->whereArtworkHash ("0000000000000000000000000000000000000000");
    EXPECT_EQ (results(), (std::vector<int> { 2 }));

    controller->whereArtworkHash (sha1OfMemoryBlock (red));
    EXPECT_EQ (results(), (std::vector<int> { 1, 3 }));

    // The apostrophe would end a quoted SQL literal early, so this also checks that hashes reach
    // the query as values.
    controller->whereArtworkHashes ({ sha1OfMemoryBlock (blue), "it's" });
    EXPECT_TRUE (results().empty());

    EXPECT_EQ (controller->getArtworkCount(), 2);
    auto hashes = controller->getAllArtworkHashes();
    ASSERT_NE (hashes, nullptr);
    EXPECT_EQ (hashes->size(), 2);
    // An empty id list means no restriction: it yields both pictures, not none.
    EXPECT_EQ (controller->getArtworkHashesForRecIDs ({})->size(), 2);
}

TEST_F (ArtworkTests, LinkingByHash)
{
    store (red);
    addRecords (1);

    // Blue is not stored here, so there is no row to link to and the record must stay unlinked.
    controller->linkArtworkByHash (sha1OfMemoryBlock (blue), 1);
    EXPECT_EQ (linkOf (1), 0);

    controller->linkArtworkByHash (sha1OfMemoryBlock (red), 1);
    EXPECT_EQ (controller->hashForRecID (1), sha1OfMemoryBlock (red));
}

TEST_F (ArtworkTests, ReplacingAPictureKeepsEveryRecordLinked)
{
    const int a = store (red);
    const int b = store (blue);
    addRecord ({ { "recid", 1 }, { "_PictureLink", a } });
    addRecord ({ { "recid", 2 }, { "_PictureLink", b } });

    // New bytes: the row keeps its id and takes the bytes and their hash.
    const auto green = boost::make_shared<juce::MemoryBlock> (pictureBytes (png, 2, 2, juce::Colours::green));
    controller->replaceArtworkByHash (sha1OfMemoryBlock (red), green);
    EXPECT_EQ (linkOf (1), a);
    EXPECT_EQ (controller->hashForRecID (1), sha1OfMemoryBlock (*green));
    EXPECT_EQ (*controller->getArtworkForRecID (1), *green);

    // Bytes another row holds already: both records end up on that row, nothing is lost.
    controller->replaceArtwork (a, boost::make_shared<juce::MemoryBlock> (blue));
    EXPECT_EQ (number ("select count(*) from artwork"), 1);
    EXPECT_EQ (linkOf (1), b);
    EXPECT_EQ (linkOf (2), b);
    EXPECT_EQ (*controller->getArtworkForRecID (2), blue);

    // Caller errors write nothing.
    controller->replaceArtwork (0, green);
    controller->replaceArtwork (b, {});
    controller->replaceArtwork (b, boost::make_shared<juce::MemoryBlock>());
    controller->replaceArtworkByHash ("unknown", green);
    EXPECT_EQ (*controller->getArtworkForRecID (2), blue);
}

TEST_F (ArtworkTests, OrphanRemovalKeepsLinkedPictures)
{
    controller->removeOrphanArtwork();
    EXPECT_EQ (controller->getArtworkCount(), 0);

    // Linked and unlinked pictures alternate, so each probe must start afresh.
    std::vector<int> ids;

    // Widths 1 to 4 make the bytes differ, since equal pictures would collide on the unique hash
    // index.
    for (int i = 0; i < 4; ++i)
        ids.push_back (store (pictureBytes (png, 1 + i, 1, juce::Colours::white)));

    addRecord ({ { "recid", 1 }, { "_PictureLink", ids[0] } });
    addRecord ({ { "recid", 2 }, { "_PictureLink", ids[2] } });

    controller->removeOrphanArtwork();
    // The inner query sorts the ids before they are joined. In this fresh table the pictures get
    // ids 1 to 4, of which 1 and 3 are linked, so the expected text is "1,3".
    EXPECT_EQ (text ("select group_concat(recid) from (select recid from artwork order by recid)"),
               juce::String (ids[0]) + "," + juce::String (ids[2]));
}

TEST_F (ArtworkTests, AFailedMoveToAnExistingPictureChangesNothing)
{
    const int a = store (red);
    store (blue);
    addRecord ({ { "recid", 1 }, { "_PictureLink", a } });
    // The trigger makes the delete of the replaced row fail. ABORT undoes only the failing
    // statement, so a link already moved to the blue row in the same transaction would stay moved
    // unless the controller rolls the whole change back.
    db->execute ("CREATE TRIGGER keepArtwork BEFORE DELETE ON artwork BEGIN SELECT RAISE (ABORT, 'kept'); END");

    controller->replaceArtwork (a, boost::make_shared<juce::MemoryBlock> (blue));

    // Link, row count and bytes together show that the move is all or nothing.
    EXPECT_EQ (linkOf (1), a);
    EXPECT_EQ (number ("select count(*) from artwork"), 2);
    EXPECT_EQ (*controller->getArtworkForRecID (1), red);
}
}
