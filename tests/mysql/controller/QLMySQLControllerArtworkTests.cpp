/*
 * Checks how the controller stores pictures apart from the records that use them. Equal pictures
 * share one artwork row, found by the SHA-1 of its bytes, and each record points to its row
 * through _PictureLink, where 0 means no picture. The tests write records with small PNGs, then
 * follow links and hashes in both directions, replace and prune pictures, and unpack the cached
 * map of which records use which picture. Pictures stay when their last record lets go of them,
 * until orphans are removed.
 */
#include "MySQLRecordTestSupport.h"

#include <lz4.h>

namespace
{
struct MySQLArtwork : public qltest::MySQLRecordsFixture
{
    juce::MemoryBlock red = pngPicture (juce::Colours::red);
    juce::MemoryBlock blue = pngPicture (juce::Colours::blue);

    // Writes a new record (id -1) and gives its id. A null pointer leaves the Picture key out,
    // while an empty block sets the key with no bytes in it; both are used below.
    int writeWithPicture (const juce::String& path, const juce::MemoryBlock* picture)
    {
        auto written = fileRecord (path);
        if (picture != nullptr)
            written->setData (*picture, "Picture");
        return controller->writeRecord (-1, written, false, {});
    }

    /** The record ids of a stored usage set ("bv41", sizes, one LZ4 block). */
    static juce::BigInteger unpackUsage (const QLDatabaseController::SharedBlock& packed)
    {
        // The header takes 12 bytes: four letters, the plain size at offset 4 and the packed size
        // at offset 8, both little-endian. A null or shorter block gives an empty set.
        juce::BigInteger set;
        if (packed == nullptr || packed->getSize() < 12)
            return set;

        const auto* bytes = static_cast<const char*> (packed->getData());
        const auto plainSize = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto packedSize = (int) juce::ByteOrder::littleEndianInt (bytes + 8);
        juce::MemoryBlock plain ((size_t) plainSize);
        // LZ4 returns the number of bytes written, or a negative number on failure, so the set is
        // loaded only when the full plain size came out.
        if (LZ4_decompress_safe (bytes + 12, static_cast<char*> (plain.getData()), packedSize, plainSize) == plainSize)
            set.loadFromMemoryBlock (plain);
        return set;
    }
};

TEST_F (MySQLArtwork, IdenticalPicturesShareOneRowAndEmptyOnesMakeNone)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto first = writeWithPicture ("/a/1.wav", &red);
    const auto second = writeWithPicture ("/a/2.wav", &red);
    const auto third = writeWithPicture ("/a/3.wav", &blue);
    // Three records, but red was written twice, so there are two rows.
    EXPECT_EQ (count ("artwork"), 2);
    EXPECT_EQ (column (first, "_PictureLink"), column (second, "_PictureLink"));
    EXPECT_NE (column (first, "_PictureLink"), column (third, "_PictureLink"));
    EXPECT_EQ (controller->hashForRecID (second), sha1OfMemoryBlock (red));
    EXPECT_EQ (controller->getArtworkCount(), 2);

    const juce::MemoryBlock empty;
    // An empty block is treated like no picture: no row is added, the link is 0, and the lookups
    // by record give an empty hash, null and an invalid image.
    const auto bare = writeWithPicture ("/a/4.wav", &empty);
    EXPECT_EQ (controller->addArtwork (fileRecord ("/a/5.wav")), 0);
    EXPECT_EQ (count ("artwork"), 2);
    EXPECT_EQ (column (bare, "_PictureLink"), "0");
    EXPECT_EQ (controller->hashForRecID (bare), "");
    EXPECT_EQ (controller->getArtworkForRecID (bare), nullptr);
    EXPECT_FALSE (controller->getArtworkImageForRecID (bare).isValid());

    const auto picture = controller->getArtworkForRecID (first);
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (*picture, red);
    EXPECT_EQ (controller->getArtworkImageForRecID (first).getWidth(), 4);
    const auto byHash = controller->getArtworkForHash (sha1OfMemoryBlock (blue));
    ASSERT_NE (byHash, nullptr);
    EXPECT_EQ (*byHash, blue);
    EXPECT_EQ (controller->getArtworkForHash ("nohash"), nullptr);

    // Four bytes are kept, but they are no image.
    const juce::MemoryBlock tiny ("\x89PNG", 4);
    // Storing does not decode the bytes, so the row count goes up to 3. Only the request for an
    // image fails.
    const auto small = writeWithPicture ("/a/6.wav", &tiny);
    EXPECT_EQ (count ("artwork"), 3);
    ASSERT_NE (controller->getArtworkForRecID (small), nullptr);
    EXPECT_FALSE (controller->getArtworkImageForRecID (small).isValid());

    // A CFNull picture unlinks the record and keeps the row.
    auto unlink = qltest::MySQLRecordsFixture::record ({});
    // The null value under the key is what asks for the unlinking. Because an existing id is
    // passed, writeRecord changes that record and returns the same id.
    unlink->setNull ("Picture");
    EXPECT_EQ (controller->writeRecord (small, unlink, false, {}), small);
    EXPECT_EQ (column (small, "_PictureLink"), "0");
    EXPECT_EQ (count ("artwork"), 3);
}

TEST_F (MySQLArtwork, HashesAreListedAndFoundByFieldValue)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // Without any artwork the result is null, not an empty list.
    EXPECT_EQ (controller->getAllArtworkHashes(), nullptr);

    const auto first = writeWithPicture ("/a/1.wav", &red);
    writeWithPicture ("/a/2.wav", &blue);
    // Both records get the same Library value, so red and blue compete. Blue was stored second and
    // has the higher link, so its hash is expected below.
    connection->execute ("UPDATE " + q + "metadata SET Library = 'Nature'");

    const auto all = controller->getAllArtworkHashes();
    ASSERT_NE (all, nullptr);
    EXPECT_EQ (all->size(), 2);
    EXPECT_TRUE (all->contains (sha1OfMemoryBlock (red)));

    // The highest link among the records that hold the value.
    EXPECT_EQ (controller->getArtworkHashForFieldValue ("Library", "Nature"), sha1OfMemoryBlock (blue));
    EXPECT_EQ (controller->getArtworkHashForFieldValue ("Library", "Other"), "");
    // The list of sent statements is emptied first, so it shows that an empty value is answered
    // without asking the server.
    sent.clear();
    EXPECT_EQ (controller->getArtworkHashForFieldValue ("Library", ""), "");
    EXPECT_TRUE (sent.isEmpty());

    // A void var in place of a list of ids gives the hashes of both pictures.
    EXPECT_EQ (controller->getArtworkHashesForRecIDs (juce::var())->size(), 2);

    // Linking by hash and replacing the picture of a hash.
    const auto plain = writeWithPicture ("/a/3.wav", nullptr);
    controller->linkArtworkByHash (sha1OfMemoryBlock (red), plain);
    EXPECT_EQ (column (plain, "_PictureLink"), column (first, "_PictureLink"));
    // An unknown hash leaves the record's present link alone; it does not reset it to 0.
    controller->linkArtworkByHash ("nohash", plain);
    EXPECT_EQ (column (plain, "_PictureLink"), column (first, "_PictureLink"));

    const auto green = boost::make_shared<juce::MemoryBlock> (pngPicture (juce::Colours::green));
    // The bytes and hash are replaced while the links stay, so both records linked to red now show
    // green.
    controller->replaceArtworkByHash (sha1OfMemoryBlock (red), green);
    EXPECT_EQ (controller->hashForRecID (first), sha1OfMemoryBlock (*green));
    EXPECT_EQ (*controller->getArtworkForRecID (plain), *green);

    // A hash no row holds changes nothing.
    qltest::LogCapture log;
    controller->replaceArtworkByHash ("nohash", green);
    EXPECT_EQ (count ("artwork"), 2);
    // The capture starts just before the call, so the one line counted is the message about the
    // unknown hash.
    EXPECT_EQ (log.lines().size(), 1);
    EXPECT_TRUE (log.contains ("nohash"));
}

TEST_F (MySQLArtwork, TheUsageMapIsCachedAsPackedBitSets)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto first = writeWithPicture ("/a/1.wav", &red);
    const auto second = writeWithPicture ("/a/2.wav", &red);
    const auto lonely = writeWithPicture ("/a/3.wav", &blue);
    // The link comes first and the record id second: this sets the link of the third record to 0.
    controller->setArtworkLink (0, lonely);
    EXPECT_EQ (count ("artwork"), 2);   // the unlinked picture stays

    const auto usage = controller->getArtworkUsage (true);
    ASSERT_EQ (usage.size(), 2u);
    const auto redSet = unpackUsage (usage.at (sha1OfMemoryBlock (red)));
    EXPECT_EQ (redSet.countNumberOfSetBits(), 2);
    EXPECT_TRUE (redSet[first] && redSet[second]);
    const auto blueSet = unpackUsage (usage.at (sha1OfMemoryBlock (blue)));
    EXPECT_EQ (blueSet.countNumberOfSetBits(), 1);
    // A picture that no record uses does not get an empty set but one with just bit 0, so "unused"
    // has to be read as bit 0 set, not as a count of zero.
    EXPECT_TRUE (blueSet[0]);

    const auto cached = rows ("select hash, cast(left(data, 4) as char), length(data) from " + q + "artcache order by hash");
    ASSERT_EQ (cached.size(), 2);
    for (const auto& row : cached)
        EXPECT_TRUE (row.contains ("|bv41|")) << row;

    sent.clear();
    const auto read = controller->getArtworkUsage();
    // The left join marks the query that works out the usage from the records. None was sent, so
    // this answer came from the artcache rows stored by the call with true.
    EXPECT_EQ (countSent ("left join"), 0);
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (unpackUsage (read.at (sha1OfMemoryBlock (red))), redSet);

    // Pruning takes exactly the unlinked picture.
    controller->removeOrphanArtwork();
    EXPECT_EQ (rows ("select hash from " + q + "artwork"), juce::StringArray (sha1OfMemoryBlock (red)));

    // After the last picture has gone the cache is empty, and every read asks again.
    connection->execute ("DELETE FROM " + q + "artwork");
    EXPECT_TRUE (controller->getArtworkUsage (true).empty());
    EXPECT_EQ (count ("artcache"), 0);
    sent.clear();
    EXPECT_TRUE (controller->getArtworkUsage().empty());
    EXPECT_EQ (countSent ("left join"), 1);
}
}
