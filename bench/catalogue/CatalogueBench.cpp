// The plug-in catalogue where users wait for it: a scan of 1000 plug-in files through the real
// bridge (files per second), the recovery after a plug-in that crashes the bridge, the menu tree
// of 3000 rows cold and cached, the plug-in choice menu with 3000 entries and 27 tags with
// pictures, and clearing the tags of 500 rows in the tagging panel.
//
//   xvfb-run -a bench_catalogue [files] [aborting VST 3 bundle]
//       files: how many plug-in copies to scan (default 1000, copied from /usr/lib/vst);
//       bundle: the faulty test plug-in (default: this build's tests/plugins/faulty/VST3)
//
// Everything happens below a temporary folder (support folder, channel folder, plug-in folders).

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"
#include "rack/assignment/QLPlugInAssignment.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/catalogue/QLPlugInHostBridge.h"
#include "rack/catalogue/QLPlugInScanner.h"

#include "QLTestSupport.h"

#include <boost/make_shared.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Every value is derived from the index, so calling this again with the same index gives the same
// identifier; the tagging step relies on that to reach rows added earlier. Index 20 gives
// "Maker20", pluginID 21, an instrument (20 % 10 is 0), a path through Folder6 and the identifier
// "VST-Plug 20-15", 15 being 21 in hexadecimal.
boost::shared_ptr<QLCFDictionary> fixtureRow (int i)
{
    auto d = boost::make_shared<QLCFDictionary>();
    const auto maker = "Maker" + juce::String (i % 40);
    const auto product = "Plug " + juce::String (i);
    d->setString (maker, "manufacturer");
    d->setInt64 (i + 1, "pluginID");
    d->setString ("VST", "format");
    d->setString (product, "product_name");
    d->setInt64 (i % 10 == 0 ? 1 : 0, "isSynth");
    d->setInt64 (2, "numOutputChannels");
    // The remainders by 40 and by 7 share no factor, so the paths repeat only after 280 rows: 3000
    // rows fill 280 folders, seven under each maker.
    d->setString ("/usr/lib/vst/" + maker + "/Folder" + juce::String (i % 7) + "/p" + juce::String (i) + ".so", "pluginpath");
    d->setString ("VST-" + product + "-" + juce::String::toHexString (i + 1), "identifier");
    d->setString ("VST", "plugintype");
    return d;
}
}

int main (int argc, char** argv)
{
    qltest::prepareXServer();   // the forgiving X error handler the program has in its application object
    juce::ScopedJuceInitialiser_GUI juce;
    struct Quiet : public juce::Logger { void logMessage (const juce::String&) override {} } quiet;
    // The framework keeps only a raw pointer to the logger, so it has to be unset before this
    // local object goes out of scope.
    juce::Logger::setCurrentLogger (&quiet);

    // atoi gives 0 for text that is not a number, which the lower bound turns into a scan of one
    // file.
    const int count = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 1000;
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto bridgeProgram = exe.getParentDirectory().getChildFile ("../../src/app/editorhost64");
    const juce::File abortBundle (argc > 2 ? QLUTF8Text::toString (argv[2])
                                           : exe.getParentDirectory().getChildFile ("../../tests/plugins/faulty/VST3/QLAbortTestPlugIn.vst3").getFullPathName());

    // createTempFile only picks an unused name and creates nothing, hence the createDirectory
    // after it. The name is chosen before TMPDIR is changed below, so the root lies in the
    // caller's temporary folder.
    const auto root = juce::File::createTempFile ("catalogue-bench");
    root.createDirectory();
    for (auto* name : { "support", "tmp", "vst", "vst3", "empty" })
        root.getChildFile (name).createDirectory();
    ::setenv ("TMPDIR", root.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    ::setenv ("VST_PATH", root.getChildFile ("vst").getFullPathName().toRawUTF8(), 1);
    ::setenv ("VST3_PATH", root.getChildFile ("empty").getFullPathName().toRawUTF8(), 1);
    QLApplication::setSupportFolderOverride (root.getChildFile ("support"));
    auto app = QLApplication::getInstance();

    juce::Array<juce::File> originals;
    // Not recursive: only libraries directly in the folder are taken. If it is missing or has
    // none, the list stays empty and the scan is skipped, while the later measurements still run.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/usr/lib/vst"), false, "*.so", juce::File::findFiles))
        originals.add (entry.getFile());

    {
        // The catalogue, the scanners and the panel live in this inner block so that they are
        // destroyed before the support folder override is cleared and the folder deleted.
        QLPlugInDatabase catalogue (root.getChildFile ("support"));

        QLPlugInScanner::Options options;
        options.bridge.program = bridgeProgram;
        options.rackPaths = juce::String();

        if (! originals.isEmpty() && bridgeProgram.existsAsFile())
        {
            // The originals are reused in turn, and the index in front keeps the names distinct:
            // with three originals, copies 0 and 3 have the same content under different names.
            // Copying is finished before the clock starts.
            for (int i = 0; i < count; ++i)
                originals[i % originals.size()].copyFileTo (root.getChildFile ("vst").getChildFile (juce::String (i) + "-" + originals[i % originals.size()].getFileName()));

            QLPlugInScanner scanner (true, options);
            const auto start = std::chrono::steady_clock::now();
            scanner.run();
            const double seconds = secondsSince (start);
            // The rate counts the files sent, not those copied: 900 sent out of 1000 in 45 s
            // prints 20.0 files/s.
            std::printf ("scan of %d files through the bridge: %.2f s, %.1f files/s (%d sent)\n",
                         count, seconds, scanner.getNumFilesSent() / seconds, scanner.getNumFilesSent());

            QLPlugInScanner again (true, options);
            const auto second = std::chrono::steady_clock::now();
            again.run();
            std::printf ("second scan (every file known): %.3f s\n", secondsSince (second));
        }
        else
        {
            std::printf ("scan skipped: need /usr/lib/vst plug-ins and %s\n", bridgeProgram.getFullPathName().toRawUTF8());
        }

        // A VST 3 plug-in is a folder on Linux, so the bundle is tested as a directory and the
        // bridge program as a file.
        if (abortBundle.isDirectory() && bridgeProgram.existsAsFile())
        {
            double total = 0.0;
            const int rounds = 5;
            for (int r = 0; r < rounds; ++r)
            {
                // Constructed before the clock starts, so the first bridge's own start-up is not
                // part of the recovery time; the replacement's is.
                QLPlugInHostBridge bridge (options.bridge);
                const auto start = std::chrono::steady_clock::now();
                bridge.scanPlugInFile (abortBundle);
                QLPlugInHostBridge replacement (options.bridge);
                // Read before the connection check and before either bridge is destroyed, so
                // neither the message nor the teardown is counted. Every round enters the mean,
                // connected or not.
                const double seconds = secondsSince (start);
                total += seconds;
                if (! replacement.isConnected())
                    std::printf ("replacement bridge did not connect\n");
            }
            std::printf ("recovery after a crashing plug-in (its scan, the new bridge connected): %.3f s\n", total / rounds);
        }
        else
        {
            std::printf ("recovery skipped: no %s\n", abortBundle.getFullPathName().toRawUTF8());
        }

        // Drops what the scans stored, so the figures below depend on the fixture rows alone and
        // not on the plug-ins installed on the machine.
        catalogue.clearAll();
        for (int i = 0; i < 3000; ++i)
            catalogue.addPlugInDescription (fixtureRow (i));

        auto start = std::chrono::steady_clock::now();
        auto tree = catalogue.listPlugIns (1);
        std::printf ("listPlugIns over 3000 rows, cold: %.1f ms\n", secondsSince (start) * 1000.0);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i)
            tree = catalogue.listPlugIns (1);
        // Seconds for 100 calls times 1000, divided by 100, leaves a factor of 10: 0.002 s in all
        // prints 0.0200 ms per call.
        std::printf ("listPlugIns, cached: %.4f ms\n", secondsSince (start) * 10.0);
        start = std::chrono::steady_clock::now();
        tree = catalogue.listPlugIns (0);
        std::printf ("listPlugIns without instruments (a copy): %.1f ms\n", secondsSince (start) * 1000.0);

        // 27 tags over 810 plug-ins (30 each), every one with a picture.
        juce::Image picture (juce::Image::RGB, 300, 150, true);
        picture.clear (picture.getBounds(), juce::Colours::orange);
        const auto vocabulary = QLPlugInDatabase::getBuiltInCategories();
        juce::Array<juce::var> tagFile;
        for (int i = 0; i < 810; ++i)
        {
            // The same indices as the first 810 rows added above, so each picture and tag entry
            // carries the identifier of an existing row.
            const auto row = fixtureRow (i);
            catalogue.addPlugIn (row->getString ("identifier"), picture);
            auto* object = new juce::DynamicObject();
            object->setProperty ("name", row->getString ("product_name"));
            object->setProperty ("identifier", row->getString ("identifier"));
            // The remainder deals the tags out in turn: with 27 names in the vocabulary, rows 0,
            // 27 and 54 share the first one, 30 rows in all.
            object->setProperty ("tags", juce::Array<juce::var> { vocabulary[i % vocabulary.size()] });
            tagFile.add (juce::var (object));
        }
        catalogue.savePlugInTags (tagFile);

        std::map<int, juce::ValueTree> ids;
        start = std::chrono::steady_clock::now();
        auto menu = QLPlugInAssignment::buildPlugInTree (ids, true, false);
        std::printf ("buildPlugInTree, 3000 entries and 27 tags with pictures: %.1f ms (%d ids)\n",
                     secondsSince (start) * 1000.0, (int) ids.size());
        start = std::chrono::steady_clock::now();
        menu = QLPlugInAssignment::buildPlugInTree (ids, true, false);
        std::printf ("buildPlugInTree again: %.1f ms\n", secondsSince (start) * 1000.0);

        QLPlugInAssignment panel;
        panel.setPlugInTree (catalogue.listPlugIns (1));
        auto* rootItem = panel.getTreeView().getRootItem();
        // Opened before its children are counted, since a tree item may create its sub-items only
        // when it is opened.
        rootItem->setOpen (true);
        const auto list = panel.getTaggedList();
        int selected = 0;
        // The list's child and the root's sub-item are paired by index, so both must keep the same
        // order. The loop stops at 500 of the 810 tagged rows, or earlier if the items run out.
        for (int i = 0; i < rootItem->getNumSubItems() && selected < 500; ++i)
            if (list.getChild (i).hasProperty ("tags"))
            {
                // The second argument keeps the earlier selection; with true, only the last row
                // would remain selected.
                rootItem->getSubItem (i)->setSelected (true, false);
                ++selected;
            }
        start = std::chrono::steady_clock::now();
        panel.clearTagsOfSelection();
        std::printf ("clearing the tags of %d rows (one file write each): %.1f ms\n", selected, secondsSince (start) * 1000.0);
    }

    // Teardown order matters: the handle is released and the override cleared before the folder
    // they refer to is deleted.
    app = nullptr;
    QLApplication::setSupportFolderOverride ({});
    root.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
