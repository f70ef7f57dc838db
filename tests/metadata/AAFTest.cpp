/*
 * Exports AAF files through QLAAF and reads them back by several routes: the AAF interfaces
 * directly, readMobComments, QLAAFReader and QLAudioScanner. Damaged and odd files come from
 * AAFModelWriter, which writes field by field so that a chosen one can be made wrong. A test that
 * uses the AAF functions or the reader without a QLAAF writer first asks QLAAFInitialize for its
 * instance. The last two tests switch failures on in the library and must switch them off again,
 * because the switches are not tied to a test's scope.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/aaf/QLAAF.h"
#include "metadata/aaf/QLAAFInitialize.h"
#include "metadata/aaf/QLAAFReader.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/aaf/AAFSDK.h"
#include "scanning/gateway/QLAudioScanner.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
std::u16string aafTestPath (const juce::File& f)
{
    std::u16string out;
    for (auto p = f.getFullPathName().toUTF16(); *p != 0; ++p)
        out.push_back ((char16_t) *p);
    return out;
}

/** The slots of every mob of a kind: (name, physical number). */
std::vector<std::pair<juce::String, int>> aafTestSlots (const juce::File& file, aafMobKind_t kind, int* mobCount = nullptr)
{
    std::vector<std::pair<juce::String, int>> result;
    IAAFFile* f = nullptr;
    // A file that cannot be opened gives an empty list and leaves mobCount as it was.
    if (AAFFileOpenExistingRead (aafTestPath (file).c_str(), 0, &f) < 0)
        return result;
    IAAFHeader* header = nullptr;
    f->GetHeader (&header);
    aafSearchCrit_t criteria {};
    criteria.searchTag = kAAFByMobKind;
    criteria.tags.mobKind = kind;
    IEnumAAFMobs* mobs = nullptr;
    header->GetMobs (&criteria, &mobs);
    IAAFMob* mob = nullptr;
    int count = 0;
    // NextOne fails at the end of the list, and that negative result ends the loop. The mobs and
    // slots it hands out carry a reference that must be released here.
    while (mobs->NextOne (&mob) >= 0)
    {
        ++count;
        IEnumAAFMobSlots* slots = nullptr;
        mob->GetSlots (&slots);
        IAAFMobSlot* slot = nullptr;
        while (slots->NextOne (&slot) >= 0)
        {
            aafCharacter name[64] = {};
            aafUInt32 number = 0;
            slot->GetName (name, sizeof (name));
            slot->GetPhysicalNum (&number);
            result.emplace_back (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
                                 (int) number);
            slot->Release();
        }
        slots->Release();
        mob->Release();
    }
    // Mobs are counted apart from their slots, since a mob without slots adds nothing to the list.
    if (mobCount != nullptr)
        *mobCount = count;
    mobs->Release();
    header->Release();
    f->Close();
    f->Release();
    return result;
}

/** The bytes of the essence behind a master mob's slot. */
std::vector<aafUInt8> aafTestEssence (const juce::File& file, aafSlotID_t slotID)
{
    // Expects a file that opens and holds a master mob; only the first one is looked at.
    std::vector<aafUInt8> bytes;
    IAAFFile* f = nullptr;
    AAFFileOpenExistingRead (aafTestPath (file).c_str(), 0, &f);
    IAAFHeader* header = nullptr;
    f->GetHeader (&header);
    aafSearchCrit_t criteria {};
    criteria.searchTag = kAAFByMobKind;
    criteria.tags.mobKind = kAAFMasterMob;
    IEnumAAFMobs* mobs = nullptr;
    header->GetMobs (&criteria, &mobs);
    IAAFMob* mob = nullptr;
    mobs->NextOne (&mob);
    void* master = nullptr;
    mob->QueryInterface (IID_IAAFMasterMob, &master);
    IAAFEssenceAccess* access = nullptr;
    static_cast<IAAFMasterMob*> (master)->OpenEssence (slotID, nullptr, 0, 1, &access);
    // The 64-byte buffer is the real limit: at 16 bits it holds 32 samples, although 64 are asked
    // for. The vector is then cut to the bytes reported as read, not to the samples.
    bytes.resize (64);
    aafUInt32 samples = 0, read = 0;
    access->ReadSamples (64, 64, bytes.data(), &samples, &read);
    bytes.resize (read);
    access->Release();
    static_cast<IAAFMasterMob*> (master)->Release();
    mob->Release();
    mobs->Release();
    header->Release();
    f->Close();
    f->Release();
    return bytes;
}

/** Model files written field by field, for the reader's damaged-file cases. */
struct AAFModelWriter
{
    AAFModelWriter()  { out.write ("QLAAFMDL", 8); out.writeInt (1); }

    // Also serves for single int fields such as a size or a mob kind, because they are written the
    // same way.
    AAFModelWriter& count (int n)                 { out.writeInt (n); return *this; }
    // The added 1 writes the closing zero byte. raw leaves it out, which makes a name without an
    // end possible.
    AAFModelWriter& text (const char* utf8)       { out.write (utf8, std::strlen (utf8) + 1); return *this; }
    AAFModelWriter& raw (const char* bytes, size_t n)  { out.write (bytes, n); return *this; }

    /** A master mob's kind and name. */
    AAFModelWriter& mob (const char* name)        { out.writeInt (kAAFMasterMob); return text (name); }
    AAFModelWriter& comment (const char* name, const juce::String& value)
    {
        text (name);
        const auto units = value.toUTF16();
        // sizeInBytes includes the terminator, so "two" is written as 8 bytes: three units and a
        // zero. The size in front counts bytes, not characters.
        const auto bytes = (int) (units.sizeInBytes());
        out.writeInt (bytes);
        out.write (units.getAddress(), (size_t) bytes);
        return *this;
    }
    AAFModelWriter& soundSlot (int slotID, int essence)
    {
        // essence is the zero-based index of an essence written later in the file, so 0 is the
        // first, and 7 points nowhere when there is only one. The slot ID fills two fields.
        out.writeInt (slotID);
        out.writeInt (slotID);
        text ("Audio Slot");
        out.writeBool (true);
        out.writeInt (essence);
        return *this;
    }
    AAFModelWriter& essenceHead (int rateNum, int rateDen, int bits, juce::int64 samples)
    {
        // Stops before the byte length of the samples, which the caller has to write next, either
        // as essence does or with a value of its own.
        out.writeInt (rateNum);
        out.writeInt (rateDen);
        out.writeInt (bits);
        out.writeInt (1);
        out.writeInt64 (samples);
        return *this;
    }
    /** An essence with samples frames of silence at 16 bits. */
    AAFModelWriter& essence (int rateNum, int rateDen, juce::int64 samples)
    {
        essenceHead (rateNum, rateDen, 16, samples);
        // One channel of 16 bits takes two bytes a sample: 3 samples give a length of 6 and six
        // zero bytes.
        out.writeInt64 (samples * 2);
        out.writeRepeatedByte (0, (size_t) samples * 2);
        return *this;
    }

    juce::File save (const juce::File& file) const
    {
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    // Cases write straight to this stream when they need a field that the helpers do not offer,
    // such as a byte length that does not match the samples.
    juce::MemoryOutputStream out;
};

struct AAFFixture : ::testing::Test
{
    AAFFixture()  { QLMetadataChunkReaders::install(); }

    juce::File exportStereo (const juce::String& name, int bits, const juce::StringPairArray& comments)
    {
        const auto file = temp.child (name + ".aaf");
        // The writer is destroyed on return, so callers open the file only after it has gone. Name
        // and comments are set before the channels are added, and both channels before any samples
        // are written.
        QLAAF writer (file.getFullPathName());
        EXPECT_EQ (0, writer.getError());
        EXPECT_TRUE (writer.setMobNameAndComments (name, comments).wasOk());
        EXPECT_TRUE (writer.addAudioChannel (1, 48000, bits).wasOk());
        EXPECT_TRUE (writer.addAudioChannel (2, 48000, bits).wasOk());
        juce::AudioBuffer<float> buffer (2, 1024);
        buffer.clear();
        // Both marks sit at sample 100, where the write starts, so they become the first sample in
        // each channel's essence. 1.5 lies above full scale and tests the clamp; 1024 - 100 leaves
        // 924 frames to write.
        buffer.setSample (0, 100, 1.5f);
        buffer.setSample (1, 100, -1.0f);
        EXPECT_EQ (924, writer.write (buffer, 0, 100));
        return file;
    }

    qltest::TempFolder temp;
};

TEST_F (AAFFixture, StereoExportHasOneMasterMobWithTwoAudioSlotsAndNumberedFileMobs)
{
    juce::StringPairArray comments;
    comments.set ("Description", "Door slam");
    comments.set ("Encoder", "Quillon");
    const auto file = exportStereo ("Door", 16, comments);

    int masters = 0;
    const auto slots = aafTestSlots (file, kAAFMasterMob, &masters);
    EXPECT_EQ (1, masters);
    ASSERT_EQ (2u, slots.size());
    EXPECT_EQ (std::make_pair (juce::String ("Audio Slot"), 1), slots[0]);
    EXPECT_EQ (std::make_pair (juce::String ("Audio Slot"), 2), slots[1]);

    int fileMobs = 0;
    const auto sources = aafTestSlots (file, kAAFFileMob, &fileMobs);
    ASSERT_EQ (2, fileMobs);
    // Each channel has a file mob of its own, and the slot's number tells which channel it
    // carries.
    EXPECT_EQ (1, sources[0].second);
    EXPECT_EQ (2, sources[1].second);

    const auto read = QLAAF::readMobComments (file.getFullPathName());
    EXPECT_EQ ("Door slam", read["Description"]);
    EXPECT_EQ ("Quillon", read["encoder"]);
}

TEST_F (AAFFixture, SamplesAreClampedAndWrittenLittleEndianAtTheirDepth)
{
    const struct { int bits; std::vector<aafUInt8> plus; std::vector<aafUInt8> minus; } cases[] = {
        // Full scale both ways with the one scale of every writer: the highest step, the lowest.
        { 16, { 0xFF, 0x7F }, { 0x00, 0x80 } },                 // 32767, -32768
        { 24, { 0xFF, 0xFF, 0x7F }, { 0x00, 0x00, 0x80 } },     // 8388607, -8388608
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bits);
        const auto file = exportStereo ("depth" + juce::String (c.bits), c.bits, {});
        const auto left = aafTestEssence (file, 1);
        const auto right = aafTestEssence (file, 2);
        // Whole bytes per sample: 2 at 16 bits and 3 at 24. The size check stops the test before
        // the iterators could run past the end.
        const auto width = (size_t) c.bits / 8;
        ASSERT_GE (left.size(), width);
        EXPECT_EQ (c.plus, std::vector<aafUInt8> (left.begin(), left.begin() + (long) width));
        EXPECT_EQ (c.minus, std::vector<aafUInt8> (right.begin(), right.begin() + (long) width));
    }
}

TEST_F (AAFFixture, CommentKeysCollapseByCaseWhenReadBack)
{
    // The false makes this array case-sensitive; otherwise the second set would replace the first
    // and only one comment would reach the file. The reading side ignores case, so the later value
    // wins.
    juce::StringPairArray comments (false);
    comments.set ("Take", "first");
    comments.set ("take", "second");
    const auto file = exportStereo ("Case", 16, comments);
    const auto read = QLAAF::readMobComments (file.getFullPathName());
    EXPECT_EQ (1, read.size());
    EXPECT_EQ ("second", read["TAKE"]);
}

TEST_F (AAFFixture, ExportedFileReadsBackAsASound)
{
    // Filepath and filepath must stay two comments here: the first becomes EditFilePath in the
    // record, the second keeps its own key.
    juce::StringPairArray comments (false);
    comments.set ("Shoot Date", "2024-05-01");
    comments.set ("Filepath", "/edit/a.wav");
    comments.set ("filepath", "/other");
    const auto file = exportStereo ("Thunder", 24, comments);

    const auto record = QLAudioScanner (file).getMetadata();
    ASSERT_NE (nullptr, record);
    EXPECT_EQ ("Thunder", record->getString ("ClipName"));
    EXPECT_EQ ("2024-05-01", record->getString ("Shoot_Date"));
    EXPECT_EQ ("/edit/a.wav", record->getString ("EditFilePath"));
    EXPECT_EQ ("/other", record->getString ("filepath"));
    EXPECT_EQ (24, record->getInt ("BitDepth"));
    EXPECT_EQ (48000, record->getInt ("SampleRate"));
    // Each channel is exported as an essence of its own, and the record reports 1 for the stereo
    // pair.
    EXPECT_EQ (1, record->getInt ("Channels"));
    EXPECT_EQ (924, record->getInt ("TotalFrames"));
}

TEST_F (AAFFixture, RationalRatesTruncateAndFilesWithoutEssenceYieldNothing)
{
    ASSERT_NE (nullptr, QLAAFInitialize::getInstance());
    const auto write = [] (const juce::File& file, bool withEssence)
    {
        IAAFFile* f = nullptr;
        ASSERT_GE (AAFFileOpenNewModifyEx (aafTestPath (file).c_str(), &kAAFFileKind_Aaf4KBinary, 0, nullptr, &f), 0);
        IAAFHeader* header = nullptr;
        IAAFDictionary* dictionary = nullptr;
        IAAFClassDef* classDef = nullptr;
        IAAFDataDef* sound = nullptr;
        IUnknown* instance = nullptr;
        f->GetHeader (&header);
        header->GetDictionary (&dictionary);
        dictionary->LookupClassDef (AUID_AAFMasterMob, &classDef);
        dictionary->LookupDataDef (kAAFDataDef_Sound, &sound);
        classDef->CreateInstance (IID_IAAFMob, &instance);
        auto* mob = static_cast<IAAFMob*> (instance);
        // Name and comment are set with or without essence, so the bare file below is not empty:
        // what it lacks is the essence alone.
        mob->SetName (u"Clip");
        mob->AppendComment (u"Note", u"kept");
        header->AddMob (mob);
        if (withEssence)
        {
            void* master = nullptr;
            mob->QueryInterface (IID_IAAFMasterMob, &master);
            IAAFEssenceAccess* access = nullptr;
            // Edit rate and sample rate are both 30000/1001, about 29.97. That is no whole number,
            // so it shows how the reader converts it.
            static_cast<IAAFMasterMob*> (master)->CreateEssence (1, sound, kAAFCodecWAVE, { 30000, 1001 }, { 30000, 1001 }, 1,
                                                                 nullptr, ContainerAAF, &access);
            const aafInt32 bits = 16;
            IAAFEssenceFormat* format = nullptr;
            access->GetEmptyFileFormat (&format);
            format->AddFormatSpecifier (kAAFAudioSampleBits, 4, reinterpret_cast<const aafUInt8*> (&bits));
            // The depth set on the format takes effect only once the format is put back.
            access->PutFileFormat (format);
            format->Release();
            const aafUInt8 samples[4] = {};
            aafUInt32 n = 0, b = 0;
            access->WriteSamples (2, 4, samples, &n, &b);
            access->CompleteWrite();
            access->Release();
            static_cast<IAAFMasterMob*> (master)->Release();
        }
        mob->Release();
        classDef->Release();
        sound->Release();
        dictionary->Release();
        header->Release();
        // Changes reach the disk through Save; closing without it would lose the mob.
        f->Save();
        f->Close();
        f->Release();
    };

    const auto rational = temp.child ("ntsc.aaf");
    write (rational, true);
    QLAAFReader reader (rational, "AAF ");
    // 29.97 is cut to 29, not rounded to 30.
    EXPECT_EQ (29, reader.getFileRecord()->getInt ("SampleRate"));
    EXPECT_EQ (2, reader.getFileRecord()->getInt ("TotalFrames"));

    const auto bare = temp.child ("bare.aaf");
    write (bare, false);
    QLAAFReader empty (bare, "AAF ");
    EXPECT_EQ (0, empty.getFileRecord()->count());
    // The call succeeds even so; the missing essence shows only in the absent TotalFrames.
    EXPECT_TRUE (empty.readAudioProperties());
    EXPECT_FALSE (empty.getTechnicalValues().hasProperty ("TotalFrames"));

    const auto other = temp.child ("other.aaf");
    other.replaceWithText ("not ours");
    QLAAFReader refused (other, "AAF ");
    EXPECT_EQ (0, refused.getFileRecord()->count());
}

// Every reading of a model file that is not whole and well formed fails as a whole: the file reads
// as no AAF data, logged, and the mob comments come back empty with the error.
TEST_F (AAFFixture, DamagedModelFilesReadAsNoAAFData)
{
    ASSERT_NE (nullptr, QLAAFInitialize::getInstance());
    // Starts a file with one named master mob. A case goes on with the comment count and comments,
    // the slot count and slots, then the essence count and essences.
    const auto mobHead = [] { auto w = std::make_unique<AAFModelWriter>(); w->count (1).mob ("Clip"); return w; };
    // Several rows announce more than they hold: 0x7fffffff mobs where one is written, or a
    // comment of 1000 bytes where two are left. make builds the bytes only when its case runs.
    const struct { const char* what; std::function<std::unique_ptr<AAFModelWriter>()> make; } cases[] = {
        { "cut after the mob count", [] { auto w = std::make_unique<AAFModelWriter>(); w->count (1); return w; } },
        { "negative mob count", [] { auto w = std::make_unique<AAFModelWriter>(); w->count (-1).count (0); return w; } },
        { "mob count beyond the bytes", [] { auto w = std::make_unique<AAFModelWriter>(); w->count (0x7fffffff).mob ("Clip").count (0).count (0).count (0); return w; } },
        { "name without its end", [] { auto w = std::make_unique<AAFModelWriter>(); w->count (1).count (kAAFMasterMob).raw ("Clip", 4); return w; } },
        { "name not UTF-8 (five-byte form)", [] { auto w = std::make_unique<AAFModelWriter>(); w->count (1).mob ("\xF8\x88\x80\x80\x80"); w->count (0).count (0).count (0); return w; } },
        { "comment value past the end", [mobHead] { auto w = mobHead(); w->count (1).text ("Note").count (1000).raw ("k\0", 2); return w; } },
        { "negative comment size", [mobHead] { auto w = mobHead(); w->count (1).text ("Note").count (-4).count (0).count (0); return w; } },
        { "essence bytes past the end", [mobHead] { auto w = mobHead(); w->count (0).count (1).soundSlot (1, 0).count (1).essenceHead (48000, 1, 16, 2);
                                                   w->out.writeInt64 ((juce::int64) 1 << 40); return w; } },
        { "slot on a missing essence", [mobHead] { auto w = mobHead(); w->count (0).count (1).soundSlot (1, 7).count (1).essence (48000, 1, 2); return w; } },
        { "negative sample count", [mobHead] { auto w = mobHead(); w->count (0).count (1).soundSlot (1, 0).count (1).essenceHead (48000, 1, 16, -5);
                                              // A zero byte length is accepted in the rate cases
                                              // further down, so the negative count alone must
                                              // cause the refusal.
                                              w->out.writeInt64 (0); return w; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = c.make()->save (temp.child ("damaged.aaf"));
        // A new capture for each case keeps an earlier case's message from satisfying the check;
        // it has to exist before the reader logs.
        qltest::LogCapture log;
        QLAAFReader reader (file, "AAF ");
        EXPECT_EQ (0, reader.getFileRecord()->count());
        EXPECT_TRUE (log.contains ("No AAF data read from " + file.getFullPathName() + ": AAF error 80120078"));
        juce::Result result = juce::Result::ok();
        EXPECT_EQ (0, QLAAF::readMobComments (file.getFullPathName(), &result).size());
        EXPECT_EQ ("AAF error 80120078", result.getErrorMessage());
    }
}

// Well-formed files with odd values: an empty comment value reads as an empty text, a rate that is
// not positive gives no sample rate, a sample count past 32 bits is kept whole.
TEST_F (AAFFixture, OddValuesInAWellFormedModelFileAreReadSafely)
{
    ASSERT_NE (nullptr, QLAAFInitialize::getInstance());
    AAFModelWriter empty;
    // Note has size 0 and no bytes at all, not even a terminator, whereas comment writes a
    // terminator for Take.
    empty.count (1).mob ("Clip").count (2).text ("Note").count (0).comment ("Take", "two").count (1).soundSlot (1, 0).count (1).essence (48000, 1, 3);
    const auto emptyFile = empty.save (temp.child ("empty-comment.aaf"));
    {
        QLAAFReader reader (emptyFile, "AAF ");
        const auto& record = *reader.getFileRecord();
        EXPECT_EQ ("Clip", record.getString ("ClipName"));
        EXPECT_TRUE (record.hasKey ("Note"));
        EXPECT_EQ ("", record.getString ("Note"));
        EXPECT_EQ ("two", record.getString ("Take"));
        EXPECT_EQ (48000, record.getInt ("SampleRate"));
        EXPECT_EQ (3, record.getInt64 ("TotalFrames"));
        const auto comments = QLAAF::readMobComments (emptyFile.getFullPathName());
        EXPECT_EQ ("two", comments["Take"]);
        EXPECT_TRUE (comments.containsKey ("Note"));
    }

    // The first quotient would be 2147483648, one more than an int holds; a zero denominator has
    // no quotient at all. The last row has 2 to the 33rd samples, 8589934592, which a cut to 32
    // bits would turn into 0.
    const struct { int num, den; juce::int64 samples; } rates[] = {
        { (int) 0x80000000u, -1, 1 },   // the one quotient that overflows
        { 48000, 0, 1 },
        { -48000, 1, 1 },
        { 48000, -1, (juce::int64) 1 << 33 },
    };
    for (const auto& r : rates)
    {
        SCOPED_TRACE (juce::String (r.num) + "/" + juce::String (r.den));
        AAFModelWriter w;
        w.count (1).mob ("Clip").count (0).count (1).soundSlot (1, 0).count (1).essenceHead (r.num, r.den, 16, r.samples);
        // The byte length stays 0 whatever the sample count, so TotalFrames must come from the
        // count in the head.
        w.out.writeInt64 (0);
        QLAAFReader reader (w.save (temp.child ("rate.aaf")), "AAF ");
        EXPECT_FALSE (reader.getFileRecord()->hasKey ("SampleRate"));
        EXPECT_EQ (r.samples, reader.getFileRecord()->getInt64 ("TotalFrames"));
        EXPECT_EQ (r.samples, (juce::int64) reader.getTechnicalValues()["TotalFrames"]);
    }
}

TEST_F (AAFFixture, AFailingCallWhileFinishingIsLoggedAndReportedByCompleteAndLeavesNoFile)
{
    const auto file = temp.child ("late.aaf");
    qltest::LogCapture log;
    {
        QLAAF writer (file.getFullPathName());
        writer.setMobNameAndComments ("Late", {});
        writer.addAudioChannel (1, 44100, 16);
        // Armed only after the setup calls, so that none of them takes the failure.
        aafTestFailCall (1);   // the first completion call of the finish
        const auto result = writer.complete();
        aafTestFailCall (0);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ ("AAF error 80120999", result.getErrorMessage());
        // The switch is off again by now, so the same message shows that the first result is kept
        // rather than made anew.
        EXPECT_EQ (result.getErrorMessage(), writer.complete().getErrorMessage());   // once only
    }
    EXPECT_TRUE (log.contains ("80120999"));
    EXPECT_FALSE (file.exists());   // an essence that was not completed is no file to keep
}

TEST (AAFLibrary, UnloadableLibraryIsLoggedWithItsCodeInLowerCaseHex)
{
    // An earlier test may have left an instance that is already loaded; it goes first so that the
    // library has to be loaded again.
    QLAAFInitialize::deleteInstance();
    aafTestSetLoadFails (true);
    qltest::LogCapture log;
    int error = 0;
    EXPECT_EQ (nullptr, QLAAFInitialize::getInstance (&error));
    {
        QLAAF writer (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("never.aaf").getFullPathName());
        // A writer made without the library holds an error that can be asked for, and its later
        // calls fail too.
        EXPECT_NE (0, writer.getError());
        EXPECT_TRUE (writer.setMobNameAndComments ("x", {}).failed());
    }
    // Without this, later tests in the same process could not load the library.
    aafTestSetLoadFails (false);

    EXPECT_TRUE (log.contains ("Error : Failed to load the AAF library"));
    EXPECT_TRUE (log.contains ("check environment variables -"));
    EXPECT_TRUE (log.contains ("  Unix/Linux - $LD_LIBRARY_PATH"));
    EXPECT_TRUE (log.contains ("8012016b"));
    EXPECT_NE (0, error);
}
}
