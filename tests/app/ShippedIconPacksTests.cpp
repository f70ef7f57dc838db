#include "QLTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/mainstate/QLLua.h"

namespace
{
juce::File shippedResources()
{
    return juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app/Resources");
}

juce::StringArray packKeys (const juce::File& pack, const juce::String& folder, const juce::String& extension)
{
    juce::StringArray keys;
    juce::ZipFile zip (pack);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        if (name.startsWith (folder + "/") && name.endsWithIgnoreCase ("." + extension))
            keys.add (name.fromFirstOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false));
    }
    return keys;
}
}

// The packs beside the program hold a picture for every name the views look up: vector icons
// by path name, bitmaps by image name (a UCS category without an icon of its own in the user's
// customisation shows the UCS mark).
TEST (ShippedIconPacks, HoldEveryIconTheViewsAskFor)
{
    const auto paths = packKeys (shippedResources().getChildFile ("PathGraphics.zip"), "PathGraphics", "svg");
    const auto images = packKeys (shippedResources().getChildFile ("Default.zip"), "Graphics", "png");

    for (auto* name : {
             // Main window, content and toolbar.
             "folder", "back", "locklocked", "lockunlocked", "rewire", "leftpanelbox", "rightpanelbox", "expand",
             "compact", "expandcols", "playhistory", "checkmark", "browser", "qllogo", "spotdaw", "findall", "random",
             "tag", "plugin", "flow", "sampler", "mirror", "combine", "spellcheck", "ucs_transparent",
             // Overview, regions and channels.
             "handdrag", "scale", "remember", "rememberOpen", "midside", "sliders", "skip", "capture", "zoomselection",
             "ferritesymbol", "ferritedoc", "recallplugins", "exportregions",
             // Browser panels, search and scanning.
             "clapper", "plus", "clipboard", "magnifier", "clear", "timesearch", "foldersearch", "arrowleft", "arrowright",
             // Widgets, transfers and preferences.
             "ucs_transparent_simple", "trash", "link", "unlink", "continuous", "playbegin", "pause", "playbutton",
             "reveal", "download", "tools", "dbsource", "minimize", "maximize", "reorder", "help", "menu", "InfoButton",
             "timecircle", "folderflat", "clear2", "run", "save", "playlist",
             // Rack and sampler.
             "test", "heart", "modexpand", "modcollapse", "load", "saveupdate", "bypass", "unify_off", "unify_on",
             "windows", "windowfront", "arrange", "memory", "drag", "headphones", "channels", "eye", "history",
             "recbullseye", "samplerrec", "samplerrecstems", "saverender", "reaper", "power", "gear", "polarity", "midi",
             "ferrite", "moveright", "recall", "flipchannels", "reverse", "hq", "clock", "loop", "arrowalt",
             "normaldirectionsingle", "randomdirection", "waveformline", "bottompanelbox", "sine", "files" })
        EXPECT_TRUE (paths.contains (name)) << "path " << name;

    for (auto* name : {
             "speakersm", "speakerlg", "pitchtogglepercent", "pitchtogglemusic", "midikeyboard", "dragimage", "url",
             "popout", "qlsearchfocuson", "qlsearchfocusoff", "qlhandfocuson", "qlhandfocusoff", "qleditfocuson",
             "qleditfocusoff", "qllogo", "folderalt", "waveform", "tinyhand", "clear", "timesearch", "clipboard",
             "play", "stop", "reveal", "tbautoplayoff", "tbautoplayon", "unlinked", "linked", "tbcontinuousOff",
             "tbcontinuousOn", "showlyrics", "scan", "spotasregionoff", "spotasregionon", "findall", "newreleases",
             "info", "logo" })
        EXPECT_TRUE (images.contains (name)) << "image " << name;
}

// What the customisation makes of them: every vector icon is a filled outline that covers a good
// part of its box at toolbar size (no hairline left of a stroke), every bitmap has drawn pixels.
TEST (ShippedIconPacks, LoadIntoTheCustomisationAsOutlinesAndPictures)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support;
    // A box the start-up configuration raises is recorded, never left waiting for a click.
    QLRecordingAlertPresenter alerts;
    QLAlertPresenter::install (&alerts);
    QLApplication::setSupportFolderOverride (support.child ("REVedoDuru"));
    QLApplication::setProgramFolderOverride (shippedResources().getParentDirectory());
    {
        auto app = QLApplication::getInstance();
        // The main state as start-up leaves it for the customisation (qlsystem, the paths).
        configureLuaState (QLLua::getInstance()->getLuaState());
        QLCustomization::Ptr customization = QLCustomization::getInstance();

        const auto paths = packKeys (shippedResources().getChildFile ("PathGraphics.zip"), "PathGraphics", "svg");
        ASSERT_GT (paths.size(), 100);
        for (const auto& name : paths)
        {
            const auto outline = customization->getPath (name);
            ASSERT_FALSE (outline.isEmpty()) << name;
            // Drawn at toolbar size, the icon covers at least a tenth of its box.
            juce::Image image (juce::Image::ARGB, 24, 24, true);
            {
                juce::Graphics g (image);
                g.setColour (juce::Colours::white);
                g.fillPath (outline, juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                         .getTransformToFit (outline.getBounds(), { 24.0f, 24.0f }));
            }
            int covered = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    covered += image.getPixelAt (x, y).getAlpha() > 127 ? 1 : 0;
            EXPECT_GT (covered, 24 * 24 / 10) << name;
        }

        // Both packs on one sheet in the build folder, to look at: each vector icon at 24 and at
        // 36 pixels in the toolbar's colours, then every bitmap as the views show it.
        {
            constexpr int cell = 96, columns = 10;
            const auto imageNames = customization->getImageNames();
            const int rows = (paths.size() + imageNames.size() + columns - 1) / columns;
            juce::Image sheet (juce::Image::ARGB, cell * columns, cell * rows, true);
            juce::Graphics g (sheet);
            g.fillAll (juce::Colour (0xff2b2b2b));
            int index = 0;
            auto next = [&] { auto box = juce::Rectangle<int> ((index % columns) * cell, (index / columns) * cell, cell, cell); ++index; return box; };
            for (const auto& name : paths)
            {
                const auto box = next().toFloat();
                const auto outline = customization->getPath (name);
                g.setColour (juce::Colour (0xfff3f3bc));
                for (auto [size, x] : { std::pair<float, float> { 24.0f, 6.0f }, { 36.0f, 40.0f } })
                    g.fillPath (outline, juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                             .getTransformToFit (outline.getBounds(), { box.getX() + x, box.getY() + 6.0f, size, size }));
                g.setColour (juce::Colours::lightgrey);
                g.setFont (11.0f);
                g.drawFittedText (name, box.toNearestInt().removeFromBottom (30), juce::Justification::centred, 2);
            }
            for (const auto& name : imageNames)
            {
                auto box = next();
                g.drawImageAt (customization->getImage (name), box.getX() + 4, box.getY() + 4);
                g.setColour (juce::Colours::lightgrey);
                g.drawFittedText ("[" + name + "]", box.removeFromBottom (30), juce::Justification::centred, 2);
            }
            const auto file = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/shipped-icons.png");
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (sheet, out);
        }

        for (const auto& name : customization->getImageNames())
        {
            const auto image = customization->getImage (name);
            int drawn = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    drawn += image.getPixelAt (x, y).getAlpha() > 127 ? 1 : 0;
            EXPECT_GT (drawn, 10) << name;
        }
        customization = nullptr;
    }
    // The test's fresh support folder holds no configuration file, which is told in a box; the
    // packs are loaded all the same.
    QLAlertPresenter::install (nullptr);
    QLApplication::setSupportFolderOverride ({});
    QLApplication::setProgramFolderOverride ({});
}
