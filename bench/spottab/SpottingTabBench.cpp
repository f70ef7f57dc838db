// Times the Spotting tab's own work against the bare cost under it:
//   - laying the tab out and repainting its visible rows, over a folder of N items with five
//     visible columns, against drawing the same texts into an image without the view;
//   - carrying N record edits back into their spot items (the registry's reload) against a
//     plain read of the items' rows.
//
//   bench_spottab [items = 10000]

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/views/QLDBTreeItem.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLSpotViewHolder.h"
#include "spotting/views/QLSpottingContent.h"
#include "spotting/spotlists/QLTreeBase.h"

#include <boost/make_shared.hpp>

#include <cstdio>

namespace
{
template <typename Function>
double millisecondsFor (Function&& function)
{
    const auto start = juce::Time::getHighResolutionTicks();
    function();
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
}

void report (const char* what, double own, double bare)
{
    std::printf ("%-52s %10.2f ms   bare %10.2f ms   ratio %6.2f\n", what, own, bare, bare > 0 ? own / bare : 0.0);
}
}

int main (int argc, char** argv)
{
    const int items = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 10000;
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support;
    QLApplication::setSupportFolderOverride (support.get());
    auto app = QLApplication::getInstance();

    auto manager = QLSpotManager::getInstance();
    manager->openDatabase (support.get());
    manager->buildSpottingRoot();
    auto rootTree = manager->getRootTree();

    juce::ValueTree folder ("f");
    folder.setProperty ("title", "Reel", nullptr);
    rootTree.appendChild (folder, nullptr);
    juce::Array<juce::ValueTree> trees;
    for (int i = 0; i < items; ++i)
    {
        juce::ValueTree item ("i");
        item.setProperty ("title", "sound " + juce::String (i), nullptr);
        item.setProperty ("sourcefile", "/sfx/s" + juce::String (i) + ".wav", nullptr);
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString ("s" + juce::String (i) + ".wav", "Filename");
        metadata->setString ("door slam " + juce::String (i), "Description");
        item.setProperty ("assetrecid", manager->addAssetFromDictionary (item, metadata), nullptr);
        folder.appendChild (item, nullptr);
        trees.add (item);
    }

    // Layout and repaint with five visible columns.
    juce::ValueTree colours ("colours"), hqprefs ("hqprefs");
    QLSpottingContent tab (manager->getRoot(), colours, hqprefs);
    auto& header = tab.getHeader();
    for (int id = 2; id <= 5; ++id)
        header.setColumnVisible (id, true);
    tab.tableColumnsChanged (&header);
    tab.setBounds (0, 0, 1000, 700);
    tab.getTreeView().getRootItem()->getSubItem (1)->setOpen (true);

    juce::Image canvas (juce::Image::RGB, 1000, 700, true);
    const int rounds = 20;
    const double own = millisecondsFor ([&]
    {
        for (int r = 0; r < rounds; ++r)
        {
            tab.setSize (1000 - (r % 2), 700);
            juce::Graphics g (canvas);
            tab.paintEntireComponent (g, true);
        }
    });
    const int visibleRows = 700 / spotRowMetrics::getRowHeight();
    const double bare = millisecondsFor ([&]
    {
        for (int r = 0; r < rounds; ++r)
        {
            juce::Graphics g (canvas);
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::white);
            for (int row = 0; row < visibleRows; ++row)
                for (int column = 0; column < 5; ++column)
                    g.drawText ("sound " + juce::String (row), column * 200, row * spotRowMetrics::getRowHeight(), 200,
                                spotRowMetrics::getRowHeight(), juce::Justification::centredLeft, true);
        }
    });
    report ("resized + full repaint (20 rounds, 5 columns)", own, bare);

    // Record edits carried back into the items.
    QLSpotViewHolder holder;
    for (int i = 0; i < items; ++i)
        holder.setTree (i + 1, trees[i]);
    const auto edit = [] (int i)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("edited " + juce::String (i), "Description");
        record->setString ("/sfx/s" + juce::String (i) + ".wav", "FilePath");
        return record;
    };
    const double reload = millisecondsFor ([&]
    {
        for (int i = 0; i < items; ++i)
            holder.reloadSpotItemsForRecord (i + 1, edit (i));
        // What the edits left waiting reaches the file inside the timing.
        QLSpotManager::BatchedWrites flush;
    });
    // The reference: a plain read of each item's rows (its asset with the metadata blob, and
    // its track), prepared once.
    const double plainRead = millisecondsFor ([&]
    {
        auto& db = *manager->getDatabase();
        auto asset = db.prepare ("SELECT * FROM `assets` WHERE `mduuid` = ?");
        auto track = db.prepare ("SELECT * FROM `tracks` WHERE `id` = ?");
        if (asset == nullptr || track == nullptr)
            return;
        for (int i = 0; i < items; ++i)
        {
            asset->bindString (1, trees[i]["mduuid"].toString());
            if (asset->execute().isEmpty())
                asset->fetchRow();
            asset->reset();
            track->bindInt (1, (int) trees[i]["recid"]);
            if (track->execute().isEmpty())
                track->fetchRow();
            track->reset();
        }
    });
    report ("reloadSpotItemsForRecord", reload, plainRead);
    const double update = millisecondsFor ([&]
    {
        for (int i = 0; i < items; ++i)
            manager->updateAssetMetadata (trees[i]["mduuid"].toString(), edit (i), true);
    });
    report ("  (the asset update alone, each its own commit)", update, plainRead);
    std::printf ("(%d items)\n", items);

    holder.clear();
    manager = nullptr;
    QLSpotManager::releaseInstance();
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    return 0;
}
