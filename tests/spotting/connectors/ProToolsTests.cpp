/*
 * Tests the Pro Tools connector in three parts: the XML region request with the answer of the
 * window it is sent to, the search for the session open in the edit window, and the reader that
 * takes version, file type, bit depth and rate from a session file. The search remembers the
 * recent-files list between calls, so its tests reset that memory wherever a list must be read
 * afresh. Session files are put together block by block in SessionBytes and scrambled on writing,
 * so the reader has to undo the same XOR before it can find a block.
 */
#include "SpottingTestSupport.h"

#include "platform/system/QLSystemFolders.h"
#include "spotting/connectors/ProToolsSession.h"
#include "spotting/connectors/QLProToolsSession.h"
#include "spotting/connectors/QLPtSpot.h"
#include "spotting/connectors/RegionSpotter.h"

namespace
{
//==============================================================================
// Region requests.
TEST (ProToolsRegionRequest, TheTextIsTheFifteenLinesWithTheValuesAndEntities)
{
    const std::string path = "/s/Tom & Jerry <1>.wav";
    RegionSpotterWin32 spotter (path.c_str(), -5, 480000);
    // The arguments are track offset, sample position, stream and region name; start and stop come
    // from the constructor.
    const auto text = spotter.requestText ((std::int16_t) 3, -1200, (std::int16_t) 2, "\"Door\" isn't > 'x'");
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<request>\n"
               "    <action>spotRegion</action>\n"
               "    <file>/s/Tom &amp; Jerry &lt;1&gt;.wav</file>\n"
               "    <trackNum>-99</trackNum>\n"
               "    <frameFormat>0</frameFormat>\n"
               "    <trackOffset>3</trackOffset>\n"
               "    <sampleLoc>-1200</sampleLoc>\n"
               "    <stream>2</stream>\n"
               "    <region>\n"
               "        <start>-5</start>\n"
               "        <stop>480000</stop>\n"
               "        <name>&quot;Door&quot; isn&apos;t &gt; &apos;x&apos;</name>\n"
               "    </region>\n"
               "</request>\n");

    // An empty name leaves the element empty; the request stays well-formed.
    const auto empty = spotter.requestText (0, 0, 0, "");
    EXPECT_NE (empty.find ("        <name></name>\n"), std::string::npos);
    // An unescaped & or < in the path would make this parse fail.
    EXPECT_NE (juce::parseXML (juce::String::fromUTF8 (text.c_str())), nullptr);
}

TEST (ProToolsRegionRequest, TheWindowsAnswerGivesTheResultAndTheMessageCarriesTheNul)
{
    spottest::SpottingEnvironment environment;
    const std::string path = "/s/a.wav";
    auto spotter = RegionSpotter::create (path.c_str(), 0, 100);

    // No request window: nothing is sent.
    EXPECT_EQ (spotter->spotRegion (0, 0, 1, "a"), -1);

    spottest::FakeProTools proTools (1);
    // 16-bit fields: 40000 is written as its 16-bit signed value.
    EXPECT_EQ (spotter->spotRegion ((std::int16_t) 40000, 48000, 1, "a"), 0);
    proTools.setAnswer (0);
    EXPECT_EQ (spotter->spotRegion (0, 0, 1, "a"), -2);
    proTools.setAnswer (-7);
    // Only an answer of 0 is a refusal; a negative one counts as accepted, just like 1.
    EXPECT_EQ (spotter->spotRegion (0, 0, 1, "a"), 0);

    const auto requests = proTools.requests();
    // Three requests for four calls: the call made before the window existed left none.
    ASSERT_EQ (requests.size(), 3u);
    const auto& first = requests[0];
    EXPECT_EQ (first.tag, 0x584D4C52u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (&first.tag), 4), "RLMX");
    EXPECT_EQ (first.wParam, 0u);
    const auto text = static_cast<RegionSpotterWin32*> (spotter.get())->requestText ((std::int16_t) 40000, 48000, 1, "a");
    EXPECT_EQ (first.size, text.size() + 1);
    EXPECT_EQ (first.bytes, text + '\0');
    // 40000 - 65536 = -25536.
    EXPECT_NE (text.find ("<trackOffset>-25536</trackOffset>"), std::string::npos);
}

TEST (ProToolsRegionRequest, TheSpotterReportsTheLowBytesAndPassesStreamAndOffset)
{
    spottest::SpottingEnvironment environment;
    auto file = environment.folder.child ("a.wav");
    ASSERT_TRUE (qltest::writeSineWav (file, 4800));

    QLPtSpot spotter;
    spotter.setSourceFile (file);
    EXPECT_EQ (spotter.spot ("a", 0, 4800, 0, 0, 0), 255);

    spottest::FakeProTools proTools (0);
    EXPECT_EQ (spotter.spot ("a", 0, 4800, 0, 0, 0), 254);
    proTools.setAnswer (1);

    // Region bin only (-1), across tracks (0, batch position 2), into streams (position 2).
    struct Case { int stream, track; const char* streamText; const char* offsetText; };
    // The stream is sent raised by one, so -1 becomes 0, 0 becomes 1 and 2 becomes 3. The track
    // goes out as the offset unchanged.
    const Case cases[] = { { -1, 0, "<stream>0</stream>", "<trackOffset>0</trackOffset>" },
                           { 0, 2, "<stream>1</stream>", "<trackOffset>2</trackOffset>" },
                           { 2, 0, "<stream>3</stream>", "<trackOffset>0</trackOffset>" } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (spotter.spot ("a", 0, 4800, c.stream, c.track, 96000), 0);
        const auto sent = proTools.requests().back().bytes;
        EXPECT_NE (sent.find (c.streamText), std::string::npos) << c.streamText;
        EXPECT_NE (sent.find (c.offsetText), std::string::npos) << c.offsetText;
        EXPECT_NE (sent.find ("<sampleLoc>96000</sampleLoc>"), std::string::npos);
    }
}

//==============================================================================
// The open session finder.
struct SessionFinder : public ::testing::Test
{
    spottest::SpottingEnvironment environment;
    // These initialisers depend on the order: roaming is made from environment, and listFolder
    // from roaming.
    juce::File roaming = environment.folder.child ("Roaming");
    juce::File listFolder = roaming.getChildFile ("Avid/Pro Tools");

    SessionFinder()
    {
        // Redirects the lookup of the recent-files list into the temporary folder. The override
        // and the finder's memory both live outside the fixture, so the destructor clears them
        // again for later tests.
        QLSystemFolders::setRoamingApplicationDataOverride (roaming);
        listFolder.createDirectory();
        resetOpenProToolsSessionMemory();
    }

    ~SessionFinder() override
    {
        QLSystemFolders::setRoamingApplicationDataOverride ({});
        resetOpenProToolsSessionMemory();
    }

    juce::File session (const juce::String& relative, juce::int64 ageSeconds)
    {
        auto file = environment.folder.child (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("session");
        // The finder chooses by modification time, so the age is set here and does not depend on
        // when the file was written.
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds ((double) ageSeconds));
        return file;
    }

    void writeList (const juce::String& fileName, const std::vector<juce::String>& entries)
    {
        juce::MemoryOutputStream bytes;
        for (const auto& entry : entries)
        {
            bytes << entry;
            // Each entry ends with a NUL, so an empty entry is a lone zero byte between two
            // others.
            bytes.writeByte (0);
        }
        listFolder.getChildFile (fileName).replaceWithData (bytes.getData(), bytes.getDataSize());
    }

    juce::String path (const juce::String& relative) const  { return environment.folder.child (relative).getFullPathName(); }
};

TEST_F (SessionFinder, TheNewestFileNamedByTheEditWindowIsFoundOncePerListChange)
{
    session ("s/A.ptx", 100);
    session ("t/A.ptx", 10);
    session ("s/B.ptx", 0);
    // Two listed files match the window name A: one 100 seconds old, one 10, and the younger wins.
    // B is younger still but has the wrong name, and the empty entry must be passed over.
    writeList ("Recent Files", { path ("s/A.ptx"), "", path ("t/A.ptx"), path ("s/B.ptx") });
    spottest::FakeProTools proTools (1, "A");

    EXPECT_EQ (findOpenProToolsSession(), path ("t/A.ptx"));
    // Unchanged list: nothing new, even though B is open now.
    QLHostWindows::removeDeclaredWindows();
    spottest::FakeProTools other (1, "B");
    EXPECT_EQ (findOpenProToolsSession(), "");
    EXPECT_EQ (QLProToolsSession::getProToolsRecentSession(), juce::File());

    // A changed list is read again, through the controller's entry as well.
    writeList ("Recent Files", { path ("s/B.ptx"), path ("s/A.ptx") });
    EXPECT_EQ (QLProToolsSession::getProToolsRecentSession(), juce::File (path ("s/B.ptx")));
}

TEST_F (SessionFinder, OnlyTheGermanListIsReadWhenBothExist)
{
    session ("s/A.ptx", 0);
    session ("s/B.ptx", 0);
    writeList ("Recent Files", { path ("s/A.ptx") });
    writeList ("Zuletzt verwendete Dateien", { path ("s/B.ptx") });
    spottest::FakeProTools proTools (1, "A");
    EXPECT_EQ (findOpenProToolsSession(), "");

    // The list has not changed since the last call, so without this reset the finder would return
    // nothing for B either.
    resetOpenProToolsSessionMemory();
    QLHostWindows::removeDeclaredWindows();
    spottest::FakeProTools b (1, "B");
    EXPECT_EQ (findOpenProToolsSession(), path ("s/B.ptx"));
}

TEST_F (SessionFinder, NamesMatchExactlyAndFoldersAreNoCandidates)
{
    session ("s/A.ptx", 0);
    session ("s/My Session.ptf", 0);
    environment.folder.child ("d/C.ptx").createDirectory();

    struct Case { const char* editName; const char* entry; const char* expected; };
    const Case cases[] = {
        { "a", "s/A.ptx", "" },                              // letter case matters
        { "My Session", "s/My Session.ptf", "s/My Session.ptf" },  // blanks after the first one are kept
        { "C", "d/C.ptx", "" },                               // a folder is never a candidate
        { "Missing", "s/Missing.ptx", "" },
    };
    for (const auto& c : cases)
    {
        // Each case starts without memory and without the previous case's windows; otherwise the
        // former edit window would still be there beside the new one.
        resetOpenProToolsSessionMemory();
        QLHostWindows::removeDeclaredWindows();
        writeList ("Recent Files", { path (c.entry) });
        spottest::FakeProTools proTools (1, c.editName);
        const juce::String expected (c.expected);
        // An empty expectation is compared as it stands, since path() would turn it into a full
        // path.
        EXPECT_EQ (findOpenProToolsSession(), expected.isEmpty() ? expected : path (expected)) << c.editName;
    }
}

TEST_F (SessionFinder, AMainWindowWithoutAnEditWindowEndsTheSearch)
{
    session ("s/A.ptx", 0);
    writeList ("Recent Files", { path ("s/A.ptx") });
    const auto first = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
    QLHostWindows::declareChildWindow (first, "DigiMDIWndClass", "Mix: A");
    const auto second = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
    QLHostWindows::declareChildWindow (second, "DigiMDIWndClass", "Edit: A");
    // The second main window would lead to A, but the search stops at the first, which has only a
    // mix window.
    EXPECT_EQ (findOpenProToolsSession(), "");

    // No list at all, or an empty one, gives nothing either.
    listFolder.getChildFile ("Recent Files").deleteFile();
    EXPECT_EQ (findOpenProToolsSession(), "");
    writeList ("Recent Files", {});
    EXPECT_EQ (findOpenProToolsSession(), "");
}

TEST (HostWindowChildren, DeclaredChildrenAreListedInOrderWithTheirTextsCut)
{
    spottest::SpottingEnvironment environment;
    const auto main = QLHostWindows::declareWindow ("DigiAppWndClass", "Pro Tools");
    QLHostWindows::declareChildWindow (main, "One", "first");
    QLHostWindows::declareChildWindow (main, juce::String::repeatedString ("c", 600), juce::String::repeatedString ("t", 600));
    const auto children = QLHostWindows::children (main);
    ASSERT_EQ (children.size(), 2u);
    EXPECT_EQ (children[0].className, "One");
    EXPECT_EQ (children[1].className.length(), 511);
    EXPECT_EQ (children[1].title.length(), 511);
    // A child has no children of its own here, and handle 0 gives an empty list too.
    EXPECT_TRUE (QLHostWindows::children (children[0].handle).empty());
    EXPECT_TRUE (QLHostWindows::children (0).empty());
}

//==============================================================================
// The session file reader.
/** A session file as the reader sees it, written byte by byte. */
struct SessionBytes
{
    std::vector<std::uint8_t> bytes;
    bool bigEndian = false;

    explicit SessionBytes (std::uint8_t xorType = 1, std::uint8_t xorValue = 0, bool big = false, bool signatureText = false)
        : bigEndian (big)
    {
        // The fixed head is 31 bytes: a signature (3 in byte 0, or the text in bytes 1 to 16), the
        // byte order in 17, and the XOR type and value in 18 and 19. Blocks start at 31.
        bytes.assign (31, 0);
        bytes[0] = signatureText ? 0 : 3;
        if (signatureText)
            std::memcpy (bytes.data() + 1, "0010111100101011", 16);
        bytes[17] = big ? 1 : 0;
        bytes[18] = xorType;
        bytes[19] = xorValue;
    }

    void u16 (std::uint16_t v)
    {
        if (bigEndian) { bytes.push_back ((std::uint8_t) (v >> 8)); bytes.push_back ((std::uint8_t) v); }
        else           { bytes.push_back ((std::uint8_t) v); bytes.push_back ((std::uint8_t) (v >> 8)); }
    }

    void u32 (std::uint32_t v)
    {
        // The value 10 becomes 0A 00 00 00 in a little-endian file and 00 00 00 0A in a big-endian
        // one.
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((std::uint8_t) (v >> (bigEndian ? 24 - 8 * i : 8 * i)));
    }

    /** A block header at the end: 'Z', type 0, the size, the content type. */
    void block (std::uint32_t size, std::uint16_t contentType)
    {
        // The size counts from the content-type field on. The 'Z', the type and the size itself
        // are 7 bytes more, so a block with size 24 takes up 31 bytes.
        bytes.push_back ('Z');
        u16 (0);
        u32 (size);
        u16 (contentType);
    }

    /** The product-name block at 31 carrying the version. */
    void versionBlock (std::uint8_t version)
    {
        const std::string product = "Pro Tools";
        // Content type 2, one byte, text length 4, text 9, and two 32-bit numbers: 2 + 1 + 4 + 9 +
        // 4 + 4 = 24.
        block ((std::uint32_t) (2 + 1 + 4 + product.size() + 4 + 4), 3);
        bytes.push_back (0);
        u32 ((std::uint32_t) product.size());
        bytes.insert (bytes.end(), product.begin(), product.end());
        u32 (0);
        u32 (version);
    }

    void versionBlock2067 (std::uint32_t number)
    {
        block (2 + 18 + 4, 0x2067);
        bytes.insert (bytes.end(), 18, 0);
        u32 (number);
    }

    /** A header block: at +2 and +3 from its content-type field the overlapping 16-bit numbers
        whose low bytes are the type code and the depth, at +4 the rate. In a big-endian file the
        depth's low byte is the rate's first byte. */
    void headerBlock (std::uint8_t typeCode, std::uint8_t depth, std::uint32_t rate)
    {
        // The content type sits at at + 7, so the two numbers start at at + 9 and at + 10 and the
        // rate at at + 11. Little-endian low bytes come first: type code at at + 9, depth at at +
        // 10. Big-endian low bytes come second: the type code moves to at + 10, and the depth's
        // byte is at + 11, the first byte of the rate, which is 0 for 48000.
        const auto at = bytes.size();
        block (2 + 8, 0x1028);
        bytes.resize (at + 17, 0);
        for (int i = 0; i < 4; ++i)
            bytes[at + 11 + (std::size_t) i] = (std::uint8_t) (rate >> (bigEndian ? 24 - 8 * i : 8 * i));
        if (bigEndian)
            bytes[at + 10] = typeCode;
        else
        {
            bytes[at + 9] = typeCode;
            bytes[at + 10] = depth;
        }
    }

    /** Scrambles the content as Pro Tools does (the same XOR both ways). */
    std::vector<std::uint8_t> scrambled() const
    {
        auto out = bytes;
        // The key step is the number whose product with the multiplier has the stored value as its
        // low byte. Both multipliers are odd, so exactly one step below 256 fits each value. Type
        // 1 with value 53 gives 1, and with value 7 gives 203, as 203 * 53 = 10759 = 42 * 256 + 7.
        // Type 5 then negates it: value 11 gives 1 and so 255.
        const unsigned multiplier = bytes[18] == 1 ? 53 : 11;
        unsigned step = 0;
        for (unsigned i = 0; i < 256; ++i)
            if (((i * multiplier) & 0xff) == bytes[19]) { step = i; break; }
        if (bytes[18] == 5)
            step = (256 - step) & 0xff;
        // The first 20 bytes stay plain, because they hold the type and value the key is made
        // from. Type 1 changes the key with each byte and repeats after 256; the other branch
        // changes it every 4096 bytes.
        for (std::size_t n = 20; n < out.size(); ++n)
            out[n] ^= (std::uint8_t) (((bytes[18] == 1 ? (n & 0xff) : ((n >> 12) & 0xff)) * step) & 0xff);
        return out;
    }

    juce::File write (const juce::File& file) const
    {
        const auto data = scrambled();
        file.replaceWithData (data.data(), data.size());
        return file;
    }
};

struct SessionReader : public ::testing::Test
{
    qltest::TempFolder folder;
    ProToolsSession session;

    // One session object serves all parses of a test, so a later parse has to replace what an
    // earlier one left.
    SessionReader()  { initProToolsSession (session); }
    ~SessionReader() override  { resetProToolsSession (session); }

    int parse (const SessionBytes& bytes, const char* name = "s.ptx")
    {
        return parseProToolsSession (session, bytes.write (folder.child (name)).getFullPathName().toStdString());
    }

    static SessionBytes fixture (std::uint8_t xorType = 1, std::uint8_t xorValue = 0, bool big = false)
    {
        SessionBytes bytes (xorType, xorValue, big);
        bytes.versionBlock (10);
        bytes.headerBlock (3, 24, 48000);
        return bytes;
    }
};

TEST_F (SessionReader, AWrittenSessionGivesItsVersionTypeDepthAndRate)
{
    struct Case { std::uint8_t type, value; bool big; };
    // The steps are 0, 1, 255 and 203. A fixture is 31 + 31 + 17 = 79 bytes long, so the type 5
    // key is still 0 throughout; the move at 4096 has its own test below.
    for (const auto& c : { Case { 1, 0, false }, Case { 1, 53, false }, Case { 5, 11, false }, Case { 1, 7, true } })
    {
        ASSERT_EQ (parse (fixture (c.type, c.value, c.big)), 0) << (int) c.type << "/" << (int) c.value;
        EXPECT_EQ (session.version, 10);
        EXPECT_EQ (session.fileTypeCode, 3);
        EXPECT_EQ (session.bitDepth, c.big ? 0 : 24);
        EXPECT_EQ (session.sessionRate, 48000);
        EXPECT_EQ (session.bigEndian, c.big);
        // The XOR and the byte order change no lengths, so the default fixture's size holds for
        // all four cases.
        EXPECT_EQ (session.length, (std::int64_t) fixture().bytes.size());
    }

    // The reader behind the controller gives the same values.
    fixture().write (folder.child ("c.ptx"));
    auto reader = QLProToolsSession::makeReader();
    ASSERT_EQ (reader->load (folder.child ("c.ptx").getFullPathName()), 0);
    EXPECT_EQ (reader->getSampleRate(), 48000);
    EXPECT_EQ (reader->getBitDepth(), 24);
    EXPECT_EQ (reader->getAudioFileTypeCode(), 3);
}

TEST_F (SessionReader, BadFilesGiveTheirCodes)
{
    auto nineteen = fixture();
    // This ends just before the XOR value in byte 19.
    nineteen.bytes.resize (19);
    auto xor2 = fixture();
    xor2.bytes[18] = 2;
    SessionBytes unsigned_ (1, 0, false, false);
    unsigned_.bytes[0] = 4;
    unsigned_.versionBlock (10);
    unsigned_.headerBlock (3, 24, 48000);
    SessionBytes signedText (1, 0, false, true);
    signedText.versionBlock (10);
    signedText.headerBlock (3, 24, 48000);
    // In this kind of version block the number 10 is accepted and 11 is refused with -3. In the
    // product-name block 10 is accepted and 4 is refused with the same code.
    SessionBytes v13, v12, old;
    v13.versionBlock2067 (11);
    v13.headerBlock (3, 24, 48000);
    v12.versionBlock2067 (10);
    v12.headerBlock (3, 24, 48000);
    old.versionBlock (4);
    old.headerBlock (3, 24, 48000);

    struct Case { const SessionBytes* bytes; int expected; const char* what; };
    const Case cases[] = {
        { &nineteen, -1, "19 bytes" }, { &xor2, -1, "XOR type 2" }, { &unsigned_, -2, "no signature" },
        { &signedText, 0, "signature text" }, { &v13, -3, "version 13" }, { &v12, 0, "version 12" },
        { &old, -3, "version 4" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parse (*c.bytes), c.expected) << c.what;

    EXPECT_EQ (parseProToolsSession (session, folder.child ("missing.ptx").getFullPathName().toStdString()), -1);
}

TEST_F (SessionReader, TheXorKeyFollowsTypeAndValue)
{
    // Type 1, value 0: step 0, the content is taken as it is.
    SessionBytes plain (1, 0);
    plain.bytes.resize (600, 0x5A);
    // The result is not checked, since the filler holds no blocks; only the unscrambled bytes
    // matter.
    parse (plain);
    EXPECT_EQ (session.data[599], 0x5A);

    // Type 5, value 11: step 255, the key index moves every 4096 bytes.
    SessionBytes five (5, 11);
    five.bytes.resize (9000, 0);
    const auto file = folder.child ("five.ptx");
    // Written directly and not through write(), so the content stays zero on disk. What the reader
    // stores after its XOR is then the key itself.
    file.replaceWithData (five.bytes.data(), five.bytes.size());
    parseProToolsSession (session, file.getFullPathName().toStdString());
    ASSERT_EQ (session.data.size(), 9000u);
    EXPECT_EQ (session.data[4095], 0);
    // The key is the offset divided by 4096, times 255, cut to a byte: 0 up to 4095, then 255, and
    // from 8192 on 2 * 255 = 510, which leaves 254.
    EXPECT_EQ (session.data[4096], 255);
    EXPECT_EQ (session.data[8191], 255);
    EXPECT_EQ (session.data[8192], 254);
}

TEST_F (SessionReader, BlockFailuresPrintTheirInternalCodeAndTheLaterHeaderWins)
{
    auto slow = fixture();
    // Keeps the 31-byte head and drops both blocks, so that they can be written again with a rate
    // of 32000.
    slow.bytes.resize (31);
    slow.versionBlock (10);
    slow.headerBlock (3, 24, 32000);
    // GoogleTest allows one capture of stdout at a time, so each one has to be fetched before the
    // next begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ (parse (slow), -4);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "PARSE FAILED -2\n");

    SessionBytes headless;
    headless.versionBlock (10);
    testing::internal::CaptureStdout();
    EXPECT_EQ (parse (headless), -4);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "PARSE FAILED -1\n");

    for (std::uint32_t rate : { 44100u, 192000u })
    {
        SessionBytes edge;
        edge.versionBlock (10);
        edge.headerBlock (3, 16, rate);
        EXPECT_EQ (parse (edge), 0) << rate;
    }

    auto twice = fixture();
    // Differs from the first header in all three values, so a mix of the two would show.
    twice.headerBlock (2, 16, 96000);
    ASSERT_EQ (parse (twice), 0);
    EXPECT_EQ (session.sessionRate, 96000);
    EXPECT_EQ (session.bitDepth, 16);
    EXPECT_EQ (session.fileTypeCode, 2);
}

TEST_F (SessionReader, DamagedFilesGiveOneOfTheCodesAtEveryLength)
{
    // Cut at every length, and with sizes and the version text's length claiming far too much.
    const auto whole = fixture();
    // Includes the empty file and the complete one. The exact code depends on where the cut falls,
    // so only the range from -4 to 0 is checked.
    for (std::size_t length = 0; length <= whole.bytes.size(); ++length)
    {
        auto cut = whole;
        cut.bytes.resize (length);
        const int result = parse (cut);
        EXPECT_TRUE (result >= -4 && result <= 0) << length;
    }

    SessionBytes hugeText;
    hugeText.block (40, 3);
    hugeText.bytes.push_back (0);
    // In 32-bit arithmetic this length acts like -16: added to a position it would wrap to a
    // smaller one and seem to fit. The reader has to refuse it.
    hugeText.u32 (0xFFFFFFF0u);
    hugeText.bytes.resize (hugeText.bytes.size() + 40, 0);
    EXPECT_EQ (parse (hugeText), -2);

    SessionBytes hugeBlock;
    hugeBlock.versionBlock (10);
    // With the 7 bytes in front that the size does not count, 0xFFFFFFF9 + 7 wraps to 0 in 32
    // bits, so a reader stepping that way would never leave this block. The version block before
    // it is sound, so the failure comes from the missing header, with -4.
    hugeBlock.block (0xFFFFFFF9u, 0x1028);
    EXPECT_EQ (parse (hugeBlock), -4);
}
}
