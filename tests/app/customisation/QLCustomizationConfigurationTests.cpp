/*
 * Runs the customisation object against real files: a case writes quillon.lua, zip packs or
 * helpurls.json where it needs them, then calls make(), which forgets the loaded Lua module so
 * that the new instance takes in what is on disk at that moment. Answers are then read back
 * through the object, the preferences, the default look or the captured log. The Lua state and the
 * default look are shared between cases, so what one sets must be cleared or overwritten before
 * the next. Expected failures are counted as assertion lines in a LogCapture, which has to be open
 * before the call that raises them.
 */
#include "CustomisationTestSupport.h"

#include "widgets/lookandfeel/QLLookAndFeel.h"

namespace
{
using customisationtest::Configured;
using customisationtest::pngBytes;
using customisationtest::svgRect;
using customisationtest::textBytes;
using customisationtest::writeZip;
using customisationtest::countAssertions;


//==============================================================================
TEST_F (Configured, ImagePackEntriesAreKeyedByThePathAfterTheirExactFolderUpToTheLastDot)
{
    // An empty table is enough to count as a configuration: it has no hooks, and it keeps the
    // default colour scheme out, so what the case sees comes from the packs.
    writeConfiguration ("qlcustom = {}");
    // The folder must match in case but the extension need not: "Graphics/A.PNG" gives the key
    // "A", while "graphics/a.png" is passed over. The last two entries sit in the right folder and
    // are dropped because no image comes out of them.
    writeZip (resources.getChildFile ("Default.zip"), {
        { "Graphics/A.PNG", pngBytes (juce::Colours::red) },
        { "graphics/a.png", pngBytes (juce::Colours::green) },
        { "Graphics/a.b.png", pngBytes (juce::Colours::blue) },
        { "Graphics/tools/play.png", pngBytes (juce::Colours::white) },
        { "Graphics/corrupt.png", textBytes ("\x89PNG not really") },
        { "Graphics/readme.txt", textBytes ("not an image") },
    });

    auto custom = make();
    // StringArray compares in order and by case, so this also fixes the order of the names.
    // "a.b.png" loses just ".png", and a subfolder stays in the key.
    EXPECT_EQ (custom->getImageNames(), juce::StringArray ({ "A", "a.b", "tools/play" }));
    // Red proves that the green entry from the lower-case folder did not take the place of this
    // one.
    EXPECT_EQ (custom->getImage ("A").getPixelAt (1, 1), juce::Colours::red);
    EXPECT_FALSE (custom->getImage ("a").isValid());
}

TEST_F (Configured, VectorIconsComeFromResourcesFirstAndTheUcsPackReplacesTheirOutlines)
{
    writeConfiguration ("qlcustom = {}");
    // The support folder's pack of the same name is not read when Resources has one.
    writeZip (test.support.getChildFile ("PathGraphics.zip"), { { "PathGraphics/shadowed.svg", svgRect (0, 0, 5, 5) } });
    // One entry for each outcome: replaced by the other pack, kept, an element that gives no
    // outline, shapes inside groups, and XML that does not parse.
    writeZip (resources.getChildFile ("PathGraphics.zip"), {
        { "PathGraphics/both.svg", svgRect (0, 0, 10, 10) },
        { "PathGraphics/only.svg", svgRect (1, 2, 3, 4) },
        { "PathGraphics/text.svg", textBytes ("<svg xmlns=\"http://www.w3.org/2000/svg\"><text x=\"1\" y=\"10\">A</text></svg>") },
        { "PathGraphics/nested.svg", textBytes ("<svg xmlns=\"http://www.w3.org/2000/svg\"><g><rect x=\"0\" y=\"0\" width=\"2\" height=\"2\"/>"
                                                "<g><rect x=\"8\" y=\"8\" width=\"2\" height=\"2\"/></g></g></svg>") },
        { "PathGraphics/broken.svg", textBytes ("<svg><rect") },
    });
    // This pack lives in the support folder but uses the same inner folder name, so "both" has the
    // same key in the two packs.
    writeZip (test.support.getChildFile ("ucsicons.zip"), { { "PathGraphics/both.svg", svgRect (20, 20, 30, 30) } });

    // Opened before make() so that assertions raised while the packs load are counted as well.
    qltest::LogCapture log;
    auto custom = make();
    // Replaced, not merged: the two squares together would have bounds of (0, 0, 50, 50).
    EXPECT_EQ (custom->getPath ("both").getBounds(), juce::Rectangle<float> (20, 20, 30, 30));
    EXPECT_EQ (custom->getPath ("only").getBounds(), juce::Rectangle<float> (1, 2, 3, 4));
    // The small squares cover 0 to 2 and 8 to 10, so bounds of 10 x 10 need both the outer group
    // and the group inside it.
    EXPECT_EQ (custom->getPath ("nested").getBounds(), juce::Rectangle<float> (0, 0, 10, 10));
    EXPECT_TRUE (custom->getPath ("text").isEmpty());
    EXPECT_TRUE (custom->getPath ("broken").isEmpty());
    // An unknown key answers with an empty path, so a key that was never loaded looks the same
    // here as an outline with nothing in it.
    EXPECT_TRUE (custom->getPath ("shadowed").isEmpty());
    EXPECT_GE (countAssertions (log), 1);   // the text element
}

TEST_F (Configured, PackEntriesThatClaimTooMuchAreLeftOut)
{
    writeConfiguration ("qlcustom = {}");
    // A picture whose header announces 100000 x 100000 pixels (40 GB to decode).
    auto huge = pngBytes (juce::Colours::red);
    // Points into the block itself, so the writes below change the bytes that go into the zip.
    auto* header = static_cast<juce::uint8*> (huge.getData());
    // In a PNG the width starts at byte 16 and the height at byte 20, both with the high byte
    // first. 100000 is 0x000186a0, so each field becomes 00 01 86 a0.
    for (int i = 0; i < 4; ++i)
        header[16 + i] = header[20 + i] = (juce::uint8) (100000u >> (24 - 8 * i));
    // The good picture shares the pack with the bad one, to show that one refused entry does not
    // cost the others.
    writeZip (resources.getChildFile ("Default.zip"), { { "Graphics/small.png", pngBytes (juce::Colours::red) },
                                                        { "Graphics/huge.png", huge } });

    // An outline whose entry inflates past 64 MB.
    juce::MemoryBlock padded (svgRect (1, 2, 3, 4));
    // Offset 4 is just after "<svg", where spaces are legal, so the document would still give its
    // rectangle if it were read. 65 MB of spaces passes the 64 MB limit yet compresses to very
    // little.
    padded.insert (juce::String::repeatedString (" ", 65 * 1024 * 1024).toRawUTF8(), 65 * 1024 * 1024, 4);
    writeZip (resources.getChildFile ("PathGraphics.zip"), { { "PathGraphics/small.svg", svgRect (0, 0, 5, 5) },
                                                             { "PathGraphics/padded.svg", padded } });

    auto custom = make();
    EXPECT_EQ (custom->getImageNames(), juce::StringArray ({ "small" }));
    EXPECT_EQ (custom->getPath ("small").getBounds(), juce::Rectangle<float> (0, 0, 5, 5));
    EXPECT_TRUE (custom->getPath ("padded").isEmpty());
}

TEST_F (Configured, PackEntriesThatInflatePastTheSizeTheyClaimAreLeftOut)
{
    writeConfiguration ("qlcustom = {}");
    // The user's pack claims no bytes for one outline, a few for another: the inflater would go
    // on for as long as the compressed bytes give more.
    const auto pack = test.support.getChildFile ("ucsicons.zip");
    // The pack is written honestly first and altered afterwards. Its order matters: the loop below
    // picks the entries to change by their position.
    writeZip (pack, { { "PathGraphics/honest.svg", svgRect (0, 0, 5, 5) },
                      { "PathGraphics/nothing.svg", svgRect (1, 2, 3, 4) },
                      { "PathGraphics/little.svg", svgRect (2, 2, 3, 3) } });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (pack.loadFileAsData (bytes));
    auto* zip = static_cast<juce::uint8*> (bytes.getData());
    int central = 0;
    // A central directory record has 46 fixed bytes and starts with P, K, 1, 2. Stopping 46 bytes
    // before the end keeps the size field, at offsets 24 to 27, inside the block.
    for (size_t at = 0; at + 46 <= bytes.getSize(); ++at)
        if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2)
        {
            // The central directory's uncompressed size of the second and third entries.
            if (central == 1 || central == 2)
            {
                // Zip numbers have the low byte first, so a claim of 8 is written as 08 00 00 00.
                // Both claims are far below the length of the SVG text.
                const juce::uint32 claim = central == 1 ? 0 : 8;
                for (int i = 0; i < 4; ++i)
                    zip[at + 24 + (size_t) i] = (juce::uint8) (claim >> (8 * i));
            }
            ++central;
        }
    // A stray match of the four signature bytes in the compressed data would shift the positions
    // and alter the wrong entry; exactly three matches rule that out.
    ASSERT_EQ (central, 3);
    ASSERT_TRUE (pack.replaceWithData (bytes.getData(), bytes.getSize()));

    auto custom = make();
    // The untouched outline still loads, so the other two are missing because of their claims and
    // not because the whole pack was refused.
    EXPECT_EQ (custom->getPath ("honest").getBounds(), juce::Rectangle<float> (0, 0, 5, 5));
    EXPECT_TRUE (custom->getPath ("nothing").isEmpty());
    EXPECT_TRUE (custom->getPath ("little").isEmpty());
}

TEST_F (Configured, ACorruptPackLeavesItsKeysAbsent)
{
    writeConfiguration ("qlcustom = {}");
    // Begins with the letters of a zip signature but has no central directory, so there are no
    // entries to list.
    resources.getChildFile ("Default.zip").replaceWithText ("PK not a zip at all");
    resources.getChildFile ("PathGraphics.zip").replaceWithText ("");
    auto custom = make();
    EXPECT_TRUE (custom->getImageNames().isEmpty());
    EXPECT_TRUE (custom->getPath ("anything").isEmpty());
}

//==============================================================================
TEST_F (Configured, WithoutTheConfigurationFileTheUserIsToldAndEverythingIsDefault)
{
    // No quillon.lua has been written in this case, so requiring the module fails.
    auto custom = make();

    // Has to stop the case on failure, because the next lines read the first alert.
    ASSERT_EQ (test.alerts.count(), 1);
    EXPECT_EQ (test.alerts.alerts()[0].title, "Scripting Error");
    EXPECT_EQ (test.alerts.alerts()[0].text, "Missing configuration file.");

    EXPECT_EQ (custom->customColours.getNumProperties(), 24);
    EXPECT_EQ (custom->getCustomColour ("ResultsSelectionColour", {}), juce::Colour::fromRGB (255, 184, 8));
    EXPECT_EQ (custom->getLibraryName(), "");
    EXPECT_EQ (custom->getManualPath(), "");
    EXPECT_EQ (custom->getAboutBoxURL(), "");
    // With no qlcustom table to look in, the caller's own fallback comes back.
    EXPECT_EQ (custom->getScriptValue ("fontSize", 12), juce::var (12));
    EXPECT_TRUE (custom->setDefaultFont ("DejaVu Sans"));
}

TEST_F (Configured, TheStoredColoursOverrideTheLuaOnesUnlessTheHookAnswersFalse)
{
    // Only a plain false keeps the stored colours out. A missing hook, nil and even the text 'no'
    // all let them in.
    struct Case { const char* hook; bool overridden; };
    const Case cases[] = {
        { "", true },
        { "function qlcustom:getAllowPrefOverride() return nil end", true },
        { "function qlcustom:getAllowPrefOverride() return 'no' end", true },
        { "function qlcustom:getAllowPrefOverride() return true end", true },
        { "function qlcustom:getAllowPrefOverride() return false end", false },
    };

    // The stored form is one element with a colour name as each attribute and its ARGB hex digits
    // as the value.
    juce::XmlElement stored ("CustomColours");
    stored.setAttribute ("Shared", "ff0000ff");
    stored.setAttribute ("StoredOnly", "ff00ff00");
    test.app->setXmlPreference ("CustomColours", &stored);

    for (auto& c : cases)
    {
        // Three names separate the outcomes: one in both places shows who wins, and one on each
        // side alone shows whether that side was read.
        writeConfiguration (juce::String ("qlcustom = {}\n"
                                          "function qlcustom:getCustomColours() return { Shared = 'ffff0000', LuaOnly = 'ff123456' } end\n")
                            + c.hook);
        auto custom = make();
        // The stored value is blue and the Lua one red, so the colour tells which source was used.
        EXPECT_EQ (custom->getCustomColour ("Shared", {}), juce::Colour (c.overridden ? 0xff0000ffu : 0xffff0000u)) << c.hook;
        EXPECT_EQ (custom->getCustomColour ("LuaOnly", {}), juce::Colour (0xff123456u)) << c.hook;
        EXPECT_EQ (custom->hasCustomColour ("StoredOnly"), c.overridden) << c.hook;
        EXPECT_FALSE (custom->hasCustomColour ("ResultsSelectionColour")) << "no default scheme once qlcustom exists";
    }
}

TEST_F (Configured, LuaColourPairsThatAreNotTextAreSkippedWithAnAssertion)
{
    // A number is text; a key that cannot name an XML attribute could not be stored either.
    // (An image pack with an image: a pack without one is an assertion of its own.)
    writeZip (resources.getChildFile ("Default.zip"), { { "Graphics/one.png", pngBytes (juce::Colours::red) } });
    // The decimal number equals 0xff0000ff, but the case checks just that the key exists, not
    // which colour its digits are read as.
    writeConfiguration ("qlcustom = {}\n"
                        "function qlcustom:getCustomColours() return { Good = 'ff010203', Number = 4278190335, Bad = true, Nested = {}, [7] = 'ff070707' } end\n");
    qltest::LogCapture log;
    auto custom = make();
    EXPECT_EQ (custom->getCustomColour ("Good", {}), juce::Colour (0xff010203u));
    EXPECT_TRUE (custom->hasCustomColour ("Number"));
    EXPECT_FALSE (custom->hasCustomColour ("Bad"));
    EXPECT_FALSE (custom->hasCustomColour ("Nested"));
    EXPECT_FALSE (custom->hasCustomColour ("7"));
    // One each for the boolean, the nested table and the numeric key 7.
    EXPECT_EQ (countAssertions (log), 3) << log.lines().joinIntoString ("\n");
}

TEST_F (Configured, TheMetadataPanelColoursOfTheDefaultLookAreSetFromTheCustomColours)
{
    // The look is shared by the whole process and outlives each instance, so the second make()
    // below has to overwrite what the first one set.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();

    writeConfiguration ("qlcustom = {}");
    {
        auto custom = make();
        // Red and white are what the look receives when the configuration names neither colour.
        EXPECT_EQ (lookAndFeel.findColour (0x2000001), juce::Colour (0xffff0000));
        EXPECT_EQ (lookAndFeel.findColour (0x2000002), juce::Colour (0xffffffff));
    }

    writeConfiguration ("qlcustom = {}\n"
                        "function qlcustom:getCustomColours() return { MetadataPanelLabelColour = 'ff112233', MetadataPanelTextColour = '2e2d2d' } end\n");
    auto custom = make();
    EXPECT_EQ (lookAndFeel.findColour (0x2000001), juce::Colour (0xff112233));
    // '2e2d2d' is read as 0x002e2d2d: the missing leading digits count as zero, which makes the
    // text fully transparent.
    EXPECT_EQ (lookAndFeel.findColour (0x2000002).getAlpha(), 0);   // six digits: alpha 0
}

TEST_F (Configured, ABurstOfColourChangesIsStoredOnceAHundredMillisecondsAfterTheLast)
{
    writeConfiguration ("qlcustom = {}\n"
                        "function qlcustom:getCustomColours() return { Loaded = 'ff010101' } end\n");
    auto custom = make();
    // The message loop has to run for a delayed store to happen at all; merely sleeping would
    // prove nothing.
    qltest::runMessageLoopFor (200);   // longer than the delay: shows that loading stores nothing
    EXPECT_EQ (test.app->getXmlPreference ("CustomColours"), nullptr) << "loading stores nothing";

    // Changes closer together than the delay store nothing. A busy machine may stretch a gap
    // past the delay (a store then is right), so only a gap measured well short of it is checked.
    // Once one gap has come near the delay, a store after it is right, and later changes are
    // not looked at.
    const auto delay = 100.0;   // the store's delay
    auto lastChange = juce::Time::getMillisecondCounterHiRes();
    // Once false it stays false, which ends the checks for the rest of the burst.
    bool everyGapShort = true;
    for (int i = 0; i < 10; ++i)
    {
        // Read before the change: the program notes its own time inside the call, and a busy
        // machine may hold this thread between that and the call's return.
        lastChange = juce::Time::getMillisecondCounterHiRes();
        custom->setCustomColour ("Dragged", "ff0000" + juce::String::toHexString (i).paddedLeft ('0', 2));
        // Ten changes 20 ms apart last about 200 ms, twice the delay, so a store timed from the
        // first change instead of the last would show up during the burst.
        qltest::runMessageLoopFor (20);
        everyGapShort = everyGapShort && juce::Time::getMillisecondCounterHiRes() - lastChange < delay * 0.8;
        if (everyGapShort)
            EXPECT_EQ (test.app->getXmlPreference ("CustomColours"), nullptr) << "stored during the burst, change " << i;
    }

    // Waits for the last value, ff000009 from i = 9, and stops the case if it never arrives, since
    // the stored element is used below.
    ASSERT_TRUE (qltest::waitUntil ([&]
    {
        auto stored = test.app->getXmlPreference ("CustomColours");
        return stored != nullptr && stored->getStringAttribute ("Dragged") == "ff000009";
    }));
    // Whole milliseconds on the program's clock: one may go in the rounding.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - lastChange, delay - 1.0) << "stored before the colours were still for the delay";
    auto stored = test.app->getXmlPreference ("CustomColours");
    EXPECT_EQ (stored->getStringAttribute ("Dragged"), "ff000009");
    // The store writes the whole set, including colours that came from Lua and were never changed.
    EXPECT_EQ (stored->getStringAttribute ("Loaded"), "ff010101");
}

//==============================================================================
TEST_F (Configured, TextHooksTakeStringsAndNumbersAndNothingElse)
{
    // The number is turned into text. A table, a boolean, nil and a hook that raises an error all
    // give empty text, and the error does not reach the caller.
    struct Case { const char* body; const char* answer; };
    const Case cases[] = {
        { "return 'Studio Library'", "Studio Library" },
        { "return 42", "42" },
        { "return {}", "" },
        { "return true", "" },
        { "error ('broken hook')", "" },
        { "return nil", "" },
    };

    for (auto& c : cases)
    {
        writeConfiguration (juce::String ("qlcustom = {}\n")
                            + "function qlcustom:getLibraryName() " + c.body + " end\n"
                            + "function qlcustom:getManualPath() " + c.body + " end\n"
                            + "function qlcustom:getAboutBoxURL() return self.about end\n"
                            + "qlcustom.about = 'https://example.com/about'\n");
        auto custom = make();
        EXPECT_EQ (custom->getLibraryName(), c.answer) << c.body;
        EXPECT_EQ (custom->getManualPath(), c.answer) << c.body;
        // The hook reads its answer from self, so it works only if qlcustom is passed as the first
        // argument.
        EXPECT_EQ (custom->getAboutBoxURL(), "https://example.com/about") << "the hook is called as a method";
    }

    // A field that is not a function is no hook; the hooks are asked anew on every call.
    writeConfiguration ("qlcustom = { getLibraryName = 'plain text' }");
    auto custom = make();
    EXPECT_EQ (custom->getLibraryName(), "");
    // Changes the live table without a new make(), so the answer must come from Lua at the time of
    // the call and not from a copy.
    lua ("function qlcustom:getLibraryName() return 'later' end");
    EXPECT_EQ (custom->getLibraryName(), "later");
}

TEST_F (Configured, ScriptValuesAndPreferencesComeFromQlcustom)
{
    writeConfiguration ("qlcustom = { fontSize = 14, boldFont = true, prefs = { fromLua = 'yes', count = 3, flag = true } }");
    auto custom = make();
    EXPECT_EQ (custom->getScriptValue ("fontSize", 12), juce::var (14));
    EXPECT_EQ (custom->getScriptValue ("boldFont", false), juce::var (true));
    EXPECT_EQ (custom->getScriptValue ("missing", 12), juce::var (12));
    // The entries of the prefs table are already in the program's preferences once make() returns.
    EXPECT_EQ (test.app->valuePrefs["fromLua"], juce::var ("yes"));
    EXPECT_EQ ((double) test.app->valuePrefs["count"], 3.0);
    // A Lua true reads back as 1.
    EXPECT_EQ ((int) test.app->valuePrefs["flag"], 1);

    // Opened after the lookups above, so the single assertion belongs to the lookup on a qlcustom
    // that is no longer a table.
    qltest::LogCapture log;
    lua ("qlcustom = 5");
    EXPECT_EQ (custom->getScriptValue ("fontSize", 12), juce::var (12));
    EXPECT_EQ (countAssertions (log), 1);
}

TEST_F (Configured, HelpAddressesAreTheSitesDocsFolderAndThePagePath)
{
    writeConfiguration ("qlcustom = {}");
    QLCustomization::setDocumentationSite ("https://docs.example.test/");
    resources.getChildFile ("helpurls.json").replaceWithText (R"({"prefs-colours":"preferences/colours.html"})");
    {
        auto custom = make();
        // Built from the site, then "docs/", then the path that helpurls.json gives for the key.
        EXPECT_EQ (custom->getHelpURL ("prefs-colours"), "https://docs.example.test/docs/preferences/colours.html");

        qltest::LogCapture log;
        EXPECT_EQ (custom->getHelpURL ("nonesuch"), "");
        EXPECT_EQ (countAssertions (log), 1);
    }

    // Valid JSON, but a list where an object of key and path pairs is needed.
    resources.getChildFile ("helpurls.json").replaceWithText (R"(["prefs-colours"])");
    qltest::LogCapture log;
    auto custom = make();
    // Counted before the lookup, so the assertion comes from loading; looking up an unknown key
    // raises one of its own.
    EXPECT_EQ (countAssertions (log), 1);
    EXPECT_EQ (custom->getHelpURL ("prefs-colours"), "");
}

TEST_F (Configured, AnEmbeddedTypefaceBecomesTheDefaultAndLaterFontChoicesAreRefused)
{
    QLLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // The installer is static and would reach into later cases; the fixture's destructor clears
    // it.
    QLCustomization::setTypefaceInstaller (&QLLookAndFeelBase::applyCustomizationFont);
    juce::File ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").copyFileTo (resources.getChildFile ("Embedded.ttf"));

    {
        // The part after "embed:" is a file name inside Resources.
        writeConfiguration ("qlcustom = {}\nfunction qlcustom:getWindowsFontName() return 'embed:Embedded.ttf' end\n");
        auto custom = make();
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f))->getName(), "DejaVu Sans");
        // False means refused: the embedded typeface stays, as the next line confirms.
        EXPECT_FALSE (custom->setDefaultFont ("Nonesuch"));
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f))->getName(), "DejaVu Sans");
    }
    // Removes the typeface installed above; otherwise the null check below could not show that a
    // missing file installs nothing.
    lookAndFeel.setDefaultTypeface (nullptr);
    {
        writeConfiguration ("qlcustom = {}\nfunction qlcustom:getWindowsFontName() return 'embed:Missing.ttf' end\n");
        auto custom = make();
        EXPECT_EQ (lookAndFeel.getDefaultTypeface(), nullptr);
        // Asking for an embedded font is enough to refuse later choices, even when its file was
        // not found.
        EXPECT_FALSE (custom->setDefaultFont ("Nonesuch"));
    }

    // Must come before the local look is destroyed, or the default would point at a dead object.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (Configured, AFontPreferenceTheSystemCannotDrawKeepsTextVisible)
{
    writeConfiguration ("qlcustom = {}");
    auto custom = make();
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    const juce::Font font (14.0f);

    for (auto* name : { "DejaVu Sans", "<Sans-Serif>", "", "No Such Family Anywhere" })
    {
        // True means the choice was accepted, not that the family exists: the made-up name gets it
        // too.
        EXPECT_TRUE (custom->setDefaultFont (name)) << name;
        auto typeface = lookAndFeel.getTypefaceForFont (font);
        ASSERT_NE (typeface, nullptr) << name;
        // A width above zero shows that the typeface has glyphs for the letters, whichever family
        // was chosen in its place.
        EXPECT_GT (typeface->getStringWidth ("Door"), 0.0f) << name;
    }
    // After an unknown family, a real one can still be chosen.
    custom->setDefaultFont ("DejaVu Sans");
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (font)->getName(), "DejaVu Sans");
}

// Does without the fixture on purpose of the state it needs: nothing points qlsystem at a
// Resources folder here.
TEST (QLCustomizationUnconfigured, BeforeStartUpConfiguresLuaTheStoreIsEmptyAndStoresNothing)
{
    TestApplication test;
    test.start();
    auto custom = QLCustomization::getInstance();
    EXPECT_FALSE (custom->readConfiguration());
    // Not even the 24 default colours are loaded, and no alert appears, unlike a configured start
    // whose quillon.lua is missing.
    EXPECT_EQ (custom->customColours.getNumProperties(), 0);
    EXPECT_EQ (test.alerts.count(), 0);

    // The change is made on an instance that has read no configuration; storing it would replace
    // the user's saved colours with this one.
    custom->setCustomColour ("Set", "ff000000");
    qltest::runMessageLoopFor (200);   // longer than the delay: shows that nothing is stored
    EXPECT_EQ (test.app->getXmlPreference ("CustomColours"), nullptr);
}
}
