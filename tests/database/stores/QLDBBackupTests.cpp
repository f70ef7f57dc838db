/*
 * Runs small and large backups into a temporary folder, then reads the result back over a
 * connection of its own to check what landed. A run collects its rows in a partial file beside the
 * target and replaces the target only when it ends, so the earlier backup stays readable until
 * then. Several tests go through runBackup(), which drives the transactions by hand; others call
 * backupRecords(), which pulls the records from a FakeProvider library and returns how many it
 * wrote, or -1 on failure. The connection that checks the file is closed before a further run
 * replaces it.
 */
#include "StoreTestSupport.h"
#include "../edits/FakeProvider.h"
#include "ExternalTool.h"
#include "QLFaultInjection.h"

#include "database/stores/QLDBBackup.h"
#include "foundation/values/QLCFDictionary.h"

#include <cerrno>

using namespace qltest;

namespace
{
// Each call makes a new dictionary, so a test can add keys to one record without changing another.
// The path follows from the name: "a.wav" gives "/sfx/a.wav" in the folder "/sfx".
boost::shared_ptr<QLCFDictionary> record (const juce::String& filename)
{
    auto md = boost::make_shared<QLCFDictionary>();
    md->setString (filename, "Filename");
    md->setString ("/sfx/" + filename, "FilePath");
    md->setString ("/sfx", "Pathname");
    md->setString ("A door closes", "Description");
    return md;
}

// The length comes from strlen, so the closing zero byte is left out and the stored picture casts
// back to exactly the same text.
juce::MemoryBlock pictureBytes (const char* text)  { return juce::MemoryBlock (text, strlen (text)); }

/** Writes the records the way the backup command does: transactions of 4000, then finish. */
void runBackup (const juce::File& file, const std::vector<boost::shared_ptr<QLCFDictionary>>& records)
{
    QLDBBackup backup (file);
    backup.beginTransaction();
    for (size_t i = 0; i < records.size(); ++i)
    {
        // This also holds at i = 0, where the still empty first transaction is closed and a new
        // one opened. With 9000 records it holds at 0, 4000 and 8000, which gives batches of 4000,
        // 4000 and 1000; the last is committed by the call after the loop.
        if (i % 4000 == 0)
        {
            backup.endTransaction();
            backup.beginTransaction();
        }
        // Record IDs start at 1 while the index starts at 0, so records[0] is found under
        // orig_rec_id 1.
        backup.backupRecord ((int) i + 1, "0123456789abcdef0123456789abcdef", records[i]);
    }
    backup.endTransaction();
    EXPECT_TRUE (backup.finish());
}

// Gives the stored document of one record, looked up by the ID it had in the library. A NULL
// column comes back as an empty block, so callers that index into the bytes must check the size
// first.
juce::MemoryBlock metadataBlob (StoreReader& reader, int recID)
{
    auto statement = reader.db->prepare ("select METADATA from assets where orig_rec_id=" + juce::String (recID));
    auto blob = sqliteRowGetBlob (statement->executeAndFetchRow(), 0);
    return blob != nullptr ? *blob : juce::MemoryBlock();
}
}

// 9000 records cross two batch boundaries, so a batch lost or written twice shows in the counts.
// The count of distinct IDs has to equal the count of rows, or some record went in under another's
// ID.
TEST (QLDBBackup, NineThousandRecordsGiveNineThousandAssetsAndTheSchemaRow)
{
    TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");
    std::vector<boost::shared_ptr<QLCFDictionary>> records;
    for (int i = 0; i < 9000; ++i)
        records.push_back (record ("File " + juce::String (i) + ".wav"));

    runBackup (file, records);

    StoreReader reader (file);
    EXPECT_EQ (reader.number ("select count(*) from assets"), 9000);
    EXPECT_EQ (reader.number ("select count(distinct orig_rec_id) from assets"), 9000);
    EXPECT_EQ (reader.scalar ("select `schema` || ',' || `version` || ',' || `backupformat` from `schema`"), "Quillon Razi,0,2");
    EXPECT_EQ (reader.number ("select count(*) from `schema`"), 1);
    EXPECT_EQ (reader.number ("select count(*) from dbschema"), 0);
    EXPECT_EQ (reader.number ("select count(*) from incremental"), 0);
    EXPECT_EQ (reader.scalar ("select filename || '|' || pathname || '|' || dbuuid from assets where orig_rec_id=1"),
               "File 0.wav|/sfx|0123456789abcdef0123456789abcdef");
    // The partial file has become the backup itself, so nothing may be left under its name after a
    // finished run.
    EXPECT_FALSE (folder.child ("qlbackup.sqlite.partial").exists());
}

TEST (QLDBBackup, SharedArtworkHashIsStoredOnceAndPictureWithoutHashStaysInTheDocument)
{
    TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");

    auto a = record ("a.wav"), b = record ("b.wav"), c = record ("c.wav");
    // The list copies the shared pointers, not the dictionaries, so the keys set here do end up in
    // a and b.
    for (auto& md : { a, b })
    {
        md->setData (pictureBytes ("JPEGBYTES"), "Picture");
        md->setString ("aaaabbbbccccddddeeeeffff0000111122223333", "hash");
    }
    // c has a picture but no hash, so there is nothing to share it by: it gets no artwork row and
    // a NULL pic_id, and its picture has to stay in the metadata document or it would be lost.
    c->setData (pictureBytes ("LONEPICTURE"), "Picture");

    runBackup (file, { a, b, c });

    StoreReader reader (file);
    EXPECT_EQ (reader.number ("select count(*) from artwork"), 1);
    EXPECT_EQ (reader.scalar ("select cast(picture as text) from artwork"), "JPEGBYTES");
    EXPECT_EQ (reader.number ("select count(distinct pic_id) from assets where orig_rec_id in (1,2)"), 1);
    // The asset points at the artwork row by its id, which is how a restored record finds the
    // picture that was taken out of its document.
    EXPECT_EQ (reader.scalar ("select pic_id from assets where orig_rec_id=1"), reader.scalar ("select id from artwork"));
    EXPECT_EQ (reader.number ("select count(*) from assets where orig_rec_id=3 and pic_id is null"), 1);

    const auto withHash = metadataBlob (reader, 1).toString();
    const auto withoutHash = metadataBlob (reader, 3).toString();
    EXPECT_FALSE (withHash.contains ("<Picture"));
    EXPECT_TRUE (withoutHash.contains ("<Picture"));
}

TEST (QLDBBackup, OptionalColumnsAreNullWhenTheRecordLacksThem)
{
    TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");

    auto plain = record ("plain.wav");
    auto full = record ("full.wav");
    full->setString ("da39a3ee5e6b4b0d3255bfef95601890afd80709", "_FilePathHash");
    full->setString ("fp-77", "fingerprint_id");
    // An empty fingerprint counts as a missing one: the column holds NULL, not an empty string.
    auto emptyPrint = record ("empty.wav");
    emptyPrint->setString ("", "fingerprint_id");

    runBackup (file, { plain, full, emptyPrint });

    StoreReader reader (file);
    struct Case { int recID; const char* sql; const char* expected; };
    const Case cases[] = {
        { 1, "filepathhash is null", "1" },
        { 1, "fingerprint_id is null", "1" },
        { 2, "filepathhash", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { 2, "fingerprint_id", "fp-77" },
        { 3, "fingerprint_id is null", "1" },
    };
    for (auto& c : cases)
        EXPECT_EQ (reader.scalar (juce::String ("select ") + c.sql + " from assets where orig_rec_id=" + juce::String (c.recID)),
                   c.expected) << c.recID << " " << c.sql;

    // The fingerprint moves to its column and leaves the document, even for record 3, where it was
    // empty and the column stays NULL.
    for (int recID : { 2, 3 })
        EXPECT_FALSE (metadataBlob (reader, recID).toString().contains ("fingerprint_id"));
}

TEST (QLDBBackup, MetadataBlobIsOneMagicLineWithoutLinkKeysEndingInOneZeroByte)
{
    TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");
    auto md = record ("door.wav");
    md->setInt (12, "_PictureLink");
    md->setInt (13, "_WaveformLink");
    md->setInt (14, "_LibraryLink");
    // The key contains "Link" but is none of the link keys, so it has to survive. Dropping keys by
    // a loose match on that word would lose user data.
    md->setString ("keep", "LinkNotes");
    md->setInt (1, "_Dirty");

    runBackup (file, { md });

    StoreReader reader (file);
    const auto blob = metadataBlob (reader, 1);
    // The checks below read the last two bytes, so a shorter blob has to stop the test here.
    ASSERT_GT (blob.getSize(), 1u);
    const auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    // Together with the check above this proves exactly one closing zero. The text is then taken
    // without it, from size - 1 bytes.
    EXPECT_NE (bytes[blob.getSize() - 2], 0);

    const auto text = juce::String::fromUTF8 (bytes, (int) blob.getSize() - 1);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.startsWith ("<?xml"));
    for (auto* gone : { "_PictureLink", "_WaveformLink", "_LibraryLink", "_Dirty" })
        EXPECT_FALSE (text.contains (gone)) << gone;

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MAGIC");
    EXPECT_EQ (xml->getChildByName ("Description")->getAllSubText(), "A door closes");
    EXPECT_NE (xml->getChildByName ("LinkNotes"), nullptr);
}

// Format 2 gives the MAGIC document and 4 a property list. The unsupported 3 and a null dictionary
// both give a null result, so callers have to check before they use it.
TEST (QLDBBackup, SerializeMetadataFormats)
{
    QLCFDictionary md;
    md.setString ("Rain", "Description");

    auto magic = QLDBBackup::serializeMetadata (&md, 2);
    ASSERT_NE (magic, nullptr);
    EXPECT_TRUE (magic->toString().startsWith ("<MAGIC>"));

    auto plist = QLDBBackup::serializeMetadata (&md, 4);
    ASSERT_NE (plist, nullptr);
    EXPECT_TRUE (plist->toString().contains ("<plist"));

    LogCapture log;
    EXPECT_EQ (QLDBBackup::serializeMetadata (&md, 3), nullptr);
    EXPECT_EQ (QLDBBackup::serializeMetadata (nullptr, 2), nullptr);
}

// A second run starts from an empty file and does not append: one asset is left of the four
// written in all, and the schema row is not doubled.
TEST (QLDBBackup, SecondRunReplacesTheFirst)
{
    TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");

    runBackup (file, { record ("a.wav"), record ("b.wav"), record ("c.wav") });
    runBackup (file, { record ("z.wav") });

    StoreReader reader (file);
    EXPECT_EQ (reader.number ("select count(*) from assets"), 1);
    EXPECT_EQ (reader.scalar ("select filename from assets"), "z.wav");
    EXPECT_EQ (reader.number ("select count(*) from `schema`"), 1);
}

TEST (QLDBBackup, PreviousBackupStaysIntactUntilTheRunEnds)
{
    TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");
    runBackup (file, { record ("a.wav"), record ("b.wav") });

    // The abandoned run has to come first. It leaves the two old records in place for the second
    // pass, which expects them too and then replaces them.
    for (const bool abandon : { true, false })
    {
        SCOPED_TRACE (abandon ? "abandoned" : "destroyed");
        {
            QLDBBackup run (file);
            run.beginTransaction();
            run.backupRecord (1, "uuid", record ("new.wav"));
            run.endTransaction();
            EXPECT_TRUE (run.getTemporaryFile().existsAsFile());

            // While a run is under way (or when it dies) the old backup is what the file holds.
            StoreReader old (file);
            EXPECT_EQ (old.number ("select count(*) from assets"), 2);
            // Closes the reader before the run ends, so it does not hold the file that is about to
            // be replaced.
            old.db.reset();

            if (abandon)
                run.abandon();
        }

        EXPECT_FALSE (folder.child ("qlbackup.sqlite.partial").exists());
        StoreReader reader (file);
        // finish() is never called here. A run that is just destroyed still puts its file in
        // place, so abandon() is the one way shown to give up a healthy run and keep the old
        // backup.
        EXPECT_EQ (reader.scalar ("select group_concat(filename) from assets"), abandon ? "a.wav,b.wav" : "new.wav");
    }
}

// A run on a full disk used to be moved over the old backup all the same, with the records its
// failed commits had lost (or a damaged file); the count of records came back as if written.
TEST (QLDBBackup, ARunThatMeetsAFullDiskFailsAndKeepsThePreviousBackup)
{
    TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");
    runBackup (file, { record ("a.wav"), record ("b.wav") });
    FakeProvider library;
    std::vector<int> ids;
    for (int id = 1; id <= 3000; ++id)
    {
        library.add (id)->setString ("f" + juce::String (id) + ".wav", "Filename");
        ids.push_back (id);
    }

    // Varying this number moves the point where the disk fills up, so the run is tested with
    // failures at different stages of its writing.
    for (const int skip : { 0, 3, 30 })
    {
        SCOPED_TRACE (skip);
        LogCapture log;
        int written = 0;
        {
            // The fault is confined to this block, so the checks after it work on a disk that
            // writes normally again.
            const qlfault::Armed full ({ qlfault::Call::write, ENOSPC, folder.get().getFullPathName().toStdString(), skip, -1 });
            written = QLDBBackup::backupRecords (library, ids, file);
        }
        EXPECT_EQ (written, -1);
        EXPECT_TRUE (log.contains ("The backup " + file.getFullPathName() + " was not written"));
        // A separate process reads the file, so what it sees is what is really on disk and not the
        // state of a connection in this one.
        EXPECT_EQ (runExternalTool ({ "sqlite3", file.getFullPathName(), "select group_concat(filename) from assets;" }).output.trim(),
                   "a.wav,b.wav");
        EXPECT_FALSE (folder.child ("qlbackup.sqlite.partial").exists());
    }
}

// With no open database, records are dropped quietly and artwork gets the ID 0. The failure
// surfaces in finish(), so its result must not be ignored.
TEST (QLDBBackup, UnwritableFolderFailsWithoutTouchingAnything)
{
    TempFolder folder;
    LogCapture log;
    QLDBBackup backup (unopenableStoreFile (folder, "qlbackup.sqlite"));

    backup.backupRecord (1, "uuid", record ("a.wav"));
    EXPECT_EQ (backup.storeArtwork ("hash", boost::make_shared<juce::MemoryBlock> (pictureBytes ("x"))), 0);
    EXPECT_FALSE (backup.finish());
}

TEST (QLDBBackup, WholeRunReadsEachRecordFromTheLibraryAndStopsWhenAsked)
{
    TempFolder folder;
    const auto file = folder.child ("qlbackup.sqlite");
    FakeProvider library;
    // 0 and -3 are not valid record IDs. They are passed over without failing the run, but still
    // count as progress steps: 12 calls for 10 records written.
    std::vector<int> ids { 0, -3 };
    for (int id = 1; id <= 10; ++id)
    {
        library.add (id)->setString ("f" + juce::String (id) + ".wav", "Filename");
        ids.push_back (id);
    }

    std::vector<double> progress;
    EXPECT_EQ (QLDBBackup::backupRecords (library, ids, file, [&] (double p) { progress.push_back (p); }), 10);

    StoreReader reader (file);
    EXPECT_EQ (reader.number ("select count(*) from assets"), 10);
    EXPECT_EQ (reader.scalar ("select dbuuid from assets limit 1"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (progress.size(), ids.size());
    EXPECT_DOUBLE_EQ (progress.front(), 0.0);
    reader.db.reset();

    int asked = 0;
    // The stop question is put after a record is written: the first answer is no, the second yes,
    // so records 1 and 2 are in. A stopped run still replaces the earlier backup of ten with what
    // it has.
    EXPECT_EQ (QLDBBackup::backupRecords (library, { 1, 2, 3, 4 }, file, {}, [&] { return ++asked == 2; }), 2);
    StoreReader stopped (file);
    EXPECT_EQ (stopped.scalar ("select group_concat(orig_rec_id) from assets"), "1,2");
}
