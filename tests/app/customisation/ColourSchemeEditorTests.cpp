/*
 * Tests the colour customisation panel together with its rows, chits, swatch selector and preset
 * files. The panel edits the application's shared colours tree directly, so the tests act through
 * the panel and read the result from that tree or from the preferences. Menu commands go through
 * handleMenuChoice(), while a file chooser with preset answers and recorded alerts stand in for
 * the dialogs. Each panel test starts an application of its own through the fixture.
 */
#include "CustomisationTestSupport.h"

#include "app/customisation/QLColourCustomizationComponent.h"
#include "app/customisation/QLColourSelector.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
using customisationtest::countAssertions;

// The order of the members matters: app is bound to what test.start() returns, and chooserScope
// refers to chooser. They are destroyed in reverse, so the scope ends before the chooser it points
// to.
struct ColourPanel : ::testing::Test
{
    TestApplication test;
    QLApplication& app = test.start();
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    qltest::TempFolder folder;

    // The height of 100 is only a starting value, as the panel sets its own height from its
    // content. The width of 700 is kept, and the column checks rely on it.
    std::unique_ptr<QLColourCustomizationComponent> makePanel()
    {
        auto panel = std::make_unique<QLColourCustomizationComponent> (app.colours);
        panel->setSize (700, 100);
        return panel;
    }

    // The answer stays in place for later dialogs until it is replaced, which the repeated exports
    // below use. An empty answer stands for a cancelled dialog.
    void chooseFile (const juce::File& file)  { chooser.setAnswer ({ file }); }
};

TEST_F (ColourPanel, ShowsThirtyTwoRowsInTwoColumnsAndIsAsTallAsItsContentPlusFifty)
{
    auto panel = makePanel();
    const auto& rows = panel->getRows();
    ASSERT_EQ (rows.size(), 32);

    int left = 0, right = 0;
    for (auto* row : rows)
    {
        (row->getX() < 350 ? left : right) += 1;
        EXPECT_EQ (row->getHeight(), 25);
        // The chit's name is also the property key it writes, so a stray space would send the
        // colour to a different property.
        EXPECT_EQ (row->getChit().getName(), row->getChit().getName().trim());
        EXPECT_EQ (row->getLabel().getName(), "colorLabel");
        // These bounds are relative to the row, which is why they are the same for all 32 rows in
        // both columns.
        EXPECT_EQ (row->getChit().getBounds(), juce::Rectangle<int> (202, 2, 50, 21));
    }
    EXPECT_EQ (left, 13);
    EXPECT_EQ (right, 19);

    // The first column starts 15 in and 40 down; a key after a gap sits 25 lower.
    EXPECT_EQ (rows[0]->getBounds().getTopLeft(), juce::Point<int> (15, 40));
    EXPECT_EQ (rows[1]->getY(), 65);
    // The second row starts at 65; one row height and one gap of 25 each lead to 65 + 25 + 25 =
    // 115.
    EXPECT_EQ (rows[2]->getY(), 115);
    EXPECT_EQ (rows[2]->getLabel().getText(), "Main Results Background Colour");

    // The second column: 19 rows and 4 gaps; then the spectrum, mini-waveform and presets lines.
    const int content = 19 * 25 + 4 * 25 + (20 + 25) + 25 + (30 + 25);
    // The sum is 475 + 100 + 45 + 25 + 55 = 700, so the panel is 750 high.
    EXPECT_EQ (panel->getHeight(), content + 50);
    EXPECT_EQ (panel->getWidth(), 700);
    // The button sits in the last 25 pixels of the content, which begins 40 down: 40 + 700 - 25 =
    // 715.
    EXPECT_EQ (panel->getPresetsButton().getBounds(), juce::Rectangle<int> (15, 40 + content - 25, 25, 25));
    EXPECT_EQ (panel->getSpectrumChit().getBounds().getWidth(), 80);
    EXPECT_EQ (panel->getSpectrumChit().getName(), "spectrumColour");
}

TEST_F (ColourPanel, AKeyWithoutALabelGetsAnEmptyOneAndAnAssertion)
{
    qltest::LogCapture log;
    QLColourCustomizationRow row ("nonesuch", app.colours);
    EXPECT_EQ (row.getLabel().getText(), "");
    EXPECT_EQ (countAssertions (log), 1);
    // The lookup takes any key, so it answers for a known one even though this row was built with
    // an unknown one.
    EXPECT_EQ (row.labelFor ("bgColor"), "Waveform Background Colour");
}

TEST_F (ColourPanel, PickingAColourWritesItsEightUpperCaseDigitsAtOnce)
{
    auto panel = makePanel();
    panel->addToDesktop (0);
    panel->setVisible (true);
    auto& chit = panel->getRows()[0]->getChit();
    // Stops here if the first row is no longer this key, because the checks below read that
    // property by name.
    ASSERT_EQ (chit.getName(), "mainWinBGColor");

    auto* selector = chit.openSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getWidth(), 400);
    EXPECT_EQ (selector->getHeight(), 500);
    EXPECT_EQ (selector->getCurrentColour(), chit.getColour());

    selector->setCurrentColour (juce::Colour (0xffff0000), juce::sendNotification);
    // The notification arrives through the message loop, hence the wait. The comparison is on
    // text, so lower-case digits would fail.
    EXPECT_TRUE (qltest::waitUntil ([&] { return app.colours["mainWinBGColor"] == juce::var ("FFFF0000"); }));

    // The chit goes before its picker: the picker's later changes reach nothing.
    auto* box = selector->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    // The call-out box and its selector outlive the panel here, so the selector must not write
    // through the chit that has gone.
    panel = nullptr;
    selector->setCurrentColour (juce::Colour (0xff00ff00), juce::sendNotification);
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the change message is posted
    EXPECT_EQ (app.colours["mainWinBGColor"], juce::var ("FFFF0000"));
    // The safe pointer turns null once the box is deleted. Dismissing does not delete it on the
    // spot, so the test waits for that and leaves no window behind.
    juce::Component::SafePointer<juce::CallOutBox> gone (box);
    box->dismiss();
    EXPECT_TRUE (qltest::waitUntil ([&] { return gone == nullptr; }));
}

TEST_F (ColourPanel, PresetsWriteTheirTextsAndTheAlternateRowsFlag)
{
    auto panel = makePanel();
    // Two marker values which the light theme and the v5 look must both leave alone; they are read
    // again after the second preset.
    app.colours.setProperty ("tableScrollbarColour", "ff010101", nullptr);
    app.colours.setProperty ("highlightedTextColor", "ff020202", nullptr);

    panel->handleMenuChoice (QLColourCustomizationComponent::lightTheme);
    // Presets store their text exactly as it is spelled in the scheme, so the expected letter case
    // varies from colour to colour and is part of the check.
    EXPECT_EQ (app.colours["mainWinBGColor"], juce::var ("ffffffff"));
    EXPECT_TRUE ((bool) app.v5Prefs["altRowColors"]);

    panel->handleMenuChoice (QLColourCustomizationComponent::v5Look);
    EXPECT_EQ (app.colours["mainWinBGColor"], juce::var ("FF30373A"));
    EXPECT_EQ (app.colours["summaryBGColor"], juce::var ("ffF5F4F5"));
    EXPECT_EQ (app.colours["tableScrollbarColour"], juce::var ("ff010101"));
    EXPECT_EQ (app.colours["highlightedTextColor"], juce::var ("ff020202"));
    EXPECT_FALSE ((bool) app.v5Prefs["altRowColors"]);

    // A scheme leaves the colours it does not name as they are.
    panel->handleMenuChoice (QLColourCustomizationComponent::classicTheme);
    EXPECT_EQ (app.colours["mainWinBGColor"], juce::var ("ff000064"));
    EXPECT_EQ (app.colours["summaryBGColor"], juce::var ("ffF5F4F5"));

    panel->handleMenuChoice (0);   // dismissed
    EXPECT_EQ (app.colours["mainWinBGColor"], juce::var ("ff000064"));
}

TEST_F (ColourPanel, ExportForcesTheTxtNameAndWritesAColorPresetDocument)
{
    auto panel = makePanel();
    app.v5Prefs.setProperty ("altRowColors", true, nullptr);

    // One name with a different extension, one with none and one already right; they have to end
    // as x.txt, y.txt and z.txt.
    for (auto* chosen : { "x.xml", "y", "z.txt" })
    {
        chooseFile (folder.child (chosen));
        panel->handleMenuChoice (QLColourCustomizationComponent::exportColours);
        const auto written = folder.child (chosen).withFileExtension ("txt");
        auto document = juce::parseXML (written);
        ASSERT_NE (document, nullptr) << chosen;
        EXPECT_TRUE (document->hasTagName ("colorPreset"));
        // A true flag is written as the text "1", and the false one further down as "0".
        EXPECT_EQ (document->getStringAttribute ("altRowColors"), "1");
        ASSERT_EQ (document->getNumChildElements(), 1);
        EXPECT_TRUE (document->getChildElement (0)->hasTagName ("colours"));
        EXPECT_EQ (document->getChildElement (0)->getStringAttribute ("mainWinBGColor"), app.colours["mainWinBGColor"].toString());
        EXPECT_FALSE (folder.child (chosen).withFileExtension ("xml").existsAsFile());
    }

    const auto request = chooser.requests().back();
    EXPECT_EQ (request.title, "Choose Export Location");
    EXPECT_EQ (request.patterns, "*.txt");
    EXPECT_TRUE (request.warnAboutOverwriting);

    app.v5Prefs.setProperty ("altRowColors", false, nullptr);
    panel->handleMenuChoice (QLColourCustomizationComponent::exportColours);   // z.txt again: replaced
    EXPECT_EQ (juce::parseXML (folder.child ("z.txt"))->getStringAttribute ("altRowColors"), "0");
    // Replacing z.txt raised no extra question, since the chosen name was already the final one
    // and the dialog itself warns about overwriting.
    EXPECT_EQ (test.alerts.count(), 0);
}

TEST_F (ColourPanel, ExportAsksBeforeReplacingAForcedNameAndKeepsTheOldFileWhenTheWriteFails)
{
    auto panel = makePanel();
    const auto existing = folder.child ("scheme.txt");
    existing.replaceWithText ("keep me");

    // The dialog warned about scheme.xml; scheme.txt gets its own question.
    test.alerts.setAnswer (1);
    chooseFile (folder.child ("scheme.xml"));
    panel->handleMenuChoice (QLColourCustomizationComponent::exportColours);
    ASSERT_EQ (test.alerts.count(), 1);
    EXPECT_TRUE (test.alerts.alerts()[0].text.contains ("scheme.txt"));
    EXPECT_EQ (existing.loadFileAsString(), "keep me");

    // Answer 0 agrees to the replacement, while the 1 used before declined it. The chooser still
    // returns scheme.xml.
    test.alerts.setAnswer (0);
    panel->handleMenuChoice (QLColourCustomizationComponent::exportColours);
    EXPECT_TRUE (juce::parseXML (existing)->hasTagName ("colorPreset"));

    // A folder that cannot be written: the failure is told, nothing is left behind.
    test.alerts.clear();
    // The parent folder does not exist, so the write has to fail. There is no old file to ask
    // about either, which leaves the failure as the only alert.
    chooseFile (folder.child ("missing/scheme.txt"));
    panel->handleMenuChoice (QLColourCustomizationComponent::exportColours);
    ASSERT_EQ (test.alerts.count(), 1);
    EXPECT_TRUE (test.alerts.alerts()[0].text.contains ("could not be written"));

    // A cancelled dialog changes nothing.
    test.alerts.clear();
    chooser.setAnswer ({});
    panel->handleMenuChoice (QLColourCustomizationComponent::exportColours);
    EXPECT_EQ (test.alerts.count(), 0);
}

TEST_F (ColourPanel, ImportTakesTheColoursChildOfAnyRootAndChangesNothingForABadFile)
{
    auto panel = makePanel();
    // A real copy is needed: assigning the tree would only share its data, and the saved values
    // would change along with the live ones.
    const auto before = app.colours.createCopy();

    struct Case { const char* text; bool coloursChange; juce::var altRows; };
    // The flag and the colours are taken independently. A root without a colours child still sets
    // altRowColors to 1, while text that is not XML changes neither.
    const Case cases[] = {
        { "not xml at all", false, false },
        { "<otherRoot altRowColors=\"1\"/>", false, "1" },
        { "<otherRoot altRowColors=\"0\"><colours mainWinBGColor=\"ff123456\" waveColor=\"nonsense\"/></otherRoot>", true, "0" },
    };

    for (auto& c : cases)
    {
        // Puts the colours back before each case, so that a change made by one import cannot pass
        // for the result of the next.
        app.colours.copyPropertiesFrom (before, nullptr);
        app.v5Prefs.setProperty ("altRowColors", false, nullptr);
        const auto file = folder.child ("import.txt");
        file.replaceWithText (c.text);
        chooseFile (file);
        panel->handleMenuChoice (QLColourCustomizationComponent::importColours);

        EXPECT_EQ (app.colours["mainWinBGColor"], c.coloursChange ? juce::var ("ff123456") : before["mainWinBGColor"]) << c.text;
        // Compared as text because the types differ: the flag starts as a bool, while an import
        // may leave a string. A false bool and "0" both read as "0".
        EXPECT_EQ (app.v5Prefs["altRowColors"].toString(), c.altRows.toString()) << c.text;
        if (c.coloursChange)
            EXPECT_EQ (app.colours["waveColor"], juce::var ("nonsense"));   // stored as given
    }
    EXPECT_EQ (chooser.requests().back().title, "Choose Colour Preset");

    // Another marker, set after the last import, so that a cancelled dialog which still read a
    // file would show.
    app.colours.setProperty ("mainWinBGColor", "ff000001", nullptr);
    chooser.setAnswer ({});
    panel->handleMenuChoice (QLColourCustomizationComponent::importColours);
    EXPECT_EQ (app.colours["mainWinBGColor"], juce::var ("ff000001"));
}

TEST_F (ColourPanel, TheSpectrumChitStoresTheMenuNumberAndShowsTheFirstColourForOthers)
{
    auto panel = makePanel();
    auto& chit = panel->getSpectrumChit();

    chit.applyMenuChoice (4);
    EXPECT_TRUE (app.v5Prefs["spectrumColour"].isInt());
    EXPECT_EQ ((int) app.v5Prefs["spectrumColour"], 4);
    EXPECT_EQ (chit.getColour(), juce::Colour (0xFF00D245));

    // Below the range, above it and not set at all: each has to show the first colour instead of
    // failing.
    for (auto value : { juce::var (0), juce::var (7), juce::var() })
    {
        app.v5Prefs.setProperty ("spectrumColour", value, nullptr);
        // A void value has to be removed, since setting it would leave a property that exists but
        // is empty.
        if (value.isVoid())
            app.v5Prefs.removeProperty ("spectrumColour", nullptr);
        EXPECT_EQ (chit.getColour(), juce::Colour (0xFF001ECF)) << value.toString();
    }
    chit.applyMenuChoice (0);
    // The loop ended with the property removed, so its absence here shows that a dismissed menu
    // writes nothing, not even a 0.
    EXPECT_FALSE (app.v5Prefs.hasProperty ("spectrumColour"));
}

TEST_F (ColourPanel, TheMiniWaveformChitMakesTheMiniChildWhenItIsMissing)
{
    app.v5Prefs.removeChild (app.v5Prefs.getChildWithName ("mini"), nullptr);
    auto panel = makePanel();
    // Fetched after the panel is built, because a tree taken before would be invalid and stay so.
    auto mini = app.v5Prefs.getChildWithName ("mini");
    ASSERT_TRUE (mini.isValid());
    EXPECT_EQ (panel->getMiniChit().getName(), "waveformColour");
    // Six digits leave the top byte at zero, so "ffffff" is read as white with an alpha of 0,
    // fully transparent.
    EXPECT_EQ (panel->getMiniChit().getColour(), juce::Colour (0x00ffffff));   // "ffffff" when unset
}

TEST (QLColourSelector, FortyEightSharedSwatchesEndingInPink)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QLColourSelector first;
    ASSERT_EQ (first.getNumSwatches(), 48);
    EXPECT_EQ (first.getSwatchColour (0), juce::Colour (0xFF000000));
    EXPECT_EQ (first.getSwatchColour (47), juce::Colour (0xFFFF6FCF));

    first.setSwatchColour (5, juce::Colour (0xff123456));
    QLColourSelector next;
    // The change was made through the first selector and is read through one built afterwards, so
    // the swatches are shared and not kept per instance.
    EXPECT_EQ (next.getSwatchColour (5), juce::Colour (0xff123456));
}

TEST_F (ColourPanel, RendersAsAUserSeesIt)
{
    app.colours.setProperty ("mainWinBGColor", "FF30373A", nullptr);
    auto panel = makePanel();
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    // The title band and the panel's body.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xFF5B5B5E));
    // Lies inside the image only because the panel has grown beyond its starting height of 100.
    // The expected colour is not the one set above, so the body does not simply show
    // mainWinBGColor.
    EXPECT_EQ (image.getPixelAt (2, 100), juce::Colour (0xFF323030));

    const auto artefact = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/colour-panel.png");
    artefact.getParentDirectory().createDirectory();
    // A file output stream appends to a file that exists, so an old image has to go first or the
    // new one would end up behind it.
    artefact.deleteFile();
    juce::FileOutputStream out (artefact);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
}
