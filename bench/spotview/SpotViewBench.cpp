// Times the spot-list view's own work against the bare cost under it:
//   - a refresh that keeps the openness of an open folder of N items against building its rows once;
//   - the HTML export of N items (the file linker asked once per item) against writing the bytes;
//   - N automatic file lookups, all found and all missing with 10 relink presets, against as many
//     existence checks.
//
//   bench_spotview [items = 10000]

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/spotlists/QLSpotListFormats.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "spotting/views/QLTreeView.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/relink/QLFileLinker.h"

#include <cstdio>

namespace
{
// Runs the callable once on the calling thread and gives the elapsed wall-clock time. Its return
// value is dropped, so results leave a timed block through captured references, as page and found
// do below.
template <typename Function>
double millisecondsFor (Function&& function)
{
    const auto start = juce::Time::getHighResolutionTicks();
    function();
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
}

// A bare time of zero, possible with very few items, prints a ratio of 0.00 instead of dividing by
// it.
void report (const char* what, double own, double bare)
{
    std::printf ("%-52s %10.2f ms   bare %10.2f ms   ratio %6.2f\n", what, own, bare, bare > 0 ? own / bare : 0.0);
}
}

int main (int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so "abc" runs with a single item;
    // only a missing argument gives 10000.
    const int items = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 10000;
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support, sounds;
    // Set before the instance is asked for, so that one created here starts out in the temporary
    // folder.
    QLApplication::setSupportFolderOverride (support.get());
    auto app = QLApplication::getInstance();
    QLFileLinker::setPromptsAllowed (false);

    juce::ValueTree root ("f"), folder ("f");
    root.setProperty ("title", "Root", nullptr);
    folder.setProperty ("title", "Reel", nullptr);
    folder.setProperty ("recid", 2, nullptr);
    root.appendChild (folder, nullptr);
    // Each item points at a real one-byte file, so its lookup can succeed. Record ids start at 10
    // to stay clear of the folder's 2: item 0 gets 10, item 5 gets 15.
    for (int i = 0; i < items; ++i)
    {
        const auto file = sounds.child ("s" + juce::String (i) + ".wav");
        file.replaceWithText ("x");
        juce::ValueTree item ("i");
        item.setProperty ("title", "sound " + juce::String (i), nullptr);
        item.setProperty ("recid", 10 + i, nullptr);
        item.setProperty ("sourcefile", file.getFullPathName(), nullptr);
        folder.appendChild (item, nullptr);
    }

    // Rows.
    auto rootNode = std::make_shared<QLSpotFolder> (root);
    QLTreeView view;
    view.setBounds (0, 0, 600, 400);
    const double build = millisecondsFor ([&]
    {
        // Opening the folder belongs to the build time and must come before the refresh below,
        // which needs an open folder to have any openness to keep.
        view.setSpotRoot (rootNode);
        view.getRootRow()->getSubItem (0)->setOpen (true);
    });
    const double refresh = millisecondsFor ([&] { view.refresh(); });
    report ("refresh keeping openness", refresh, build);

    // HTML export.
    juce::String page;
    const double html = millisecondsFor ([&]
    {
        auto snapshot = spotFolderFromTree (folder);
        auto walk = snapshot->createIterator();
        // The walk can meet nodes that are not items; the cast skips them. An item whose file does
        // not resolve keeps the path it had.
        for (auto node = walk.getCurrent(); node != nullptr; node = walk.next())
            if (auto item = std::dynamic_pointer_cast<QLSpotItem> (node))
                if (const auto resolved = fileLinkOptionsInstance().resolveFile (item->getSourceFile()); resolved.existsAsFile())
                    item->setSourceFile (resolved.getFullPathName());
        page = QLSpotListFormats::htmlPage (*snapshot);
        QLSpotListFormats::writeReplacing (support.child ("page.html"), page);
    });
    // Writes the very text the export left in page, so both timings cover the same bytes and this
    // one has to run second.
    const double bytes = millisecondsFor ([&] { support.child ("bare.html").replaceWithText (page); });
    report ("HTML export (resolveFile per item)", html, bytes);

    // Lookups.
    auto presets = app->extraPrefs.getOrCreateChildWithName ("relinkpresets", nullptr);
    // The destination folders are never created, so a path mapped through a preset still leads to
    // no file.
    for (int i = 0; i < 10; ++i)
    {
        juce::ValueTree preset ("item");
        preset.setProperty ("source", "/Volumes/Lib" + juce::String (i), nullptr);
        preset.setProperty ("dest", sounds.child ("none" + juce::String (i)).getFullPathName(), nullptr);
        presets.appendChild (preset, nullptr);
    }
    juce::StringArray hits, misses;
    for (int i = 0; i < items; ++i)
    {
        hits.add (sounds.child ("s" + juce::String (i) + ".wav").getFullPathName());
        // The modulo spreads the misses over the ten preset sources: item 23 asks for
        // /Volumes/Lib3/Sub/m23.wav, which lies under the source of preset 3.
        misses.add ("/Volumes/Lib" + juce::String (i % 10) + "/Sub/m" + juce::String (i) + ".wav");
    }
    // Summed over all four lookup runs and printed at the end, so the lookups have a visible
    // result. If just the existing files are found, 10000 items give 20000.
    int found = 0;
    const double hit = millisecondsFor ([&] { for (const auto& p : hits) found += QLAutoLookup::locateFile (p).existsAsFile() ? 1 : 0; });
    const double bareHit = millisecondsFor ([&] { for (const auto& p : hits) found += juce::File (p).existsAsFile() ? 1 : 0; });
    report ("locateFile, all found", hit, bareHit);
    const double miss = millisecondsFor ([&] { for (const auto& p : misses) found += QLAutoLookup::locateFile (p).existsAsFile() ? 1 : 0; });
    const double bareMiss = millisecondsFor ([&] { for (const auto& p : misses) found += juce::File (p).existsAsFile() ? 1 : 0; });
    report ("locateFile, all missing, 10 presets", miss, bareMiss);
    std::printf ("(%d items, %d found)\n", items, found);

    view.setSpotRoot (nullptr);
    app->extraPrefs.removeAllChildren (nullptr);
    // The handle goes before the override is cleared, so that anything the instance does on
    // release still meets the temporary folder.
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    return 0;
}
