// Times the "Artwork" tab's thumbnails: 300 artwork keys whose blobs are 1000 x 1000 pictures
// (half JPEG, half PNG) fed through AlbumViewModel as a scrolling grid asks for them (50 cells
// at a time, the most that wait), beside decoding and resizing the same blobs directly on one
// thread in the same run; then the longest message-thread time of one refresh of 60 cells of
// the grid (QLPosterViewComponent), the first one making the cells' components.
// Usage: bench_artwork [rounds] (3 by default; the best round of each is printed).

#include "QLJuce.h"

#include "platform/text/QLUTF8Text.h"
#include "search/browser/AlbumViewModel.h"
#include "widgets/posters/QLPosterViewComponent.h"
#include "widgets/picturecodec/QLImageResizing.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace
{
using BenchClock = std::chrono::steady_clock;

double benchSince (BenchClock::time_point start)
{
    return std::chrono::duration<double> (BenchClock::now() - start).count();
}

constexpr int benchKeys = 300;

/* A picture with enough detail that neither format compresses it to nothing. */
boost::shared_ptr<juce::MemoryBlock> benchBlob (int index)
{
    juce::Image picture (juce::Image::RGB, 1000, 1000, false);
    juce::Random random (index + 1);
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (random.nextInt()), 0.0f, 0.0f,
                                                 juce::Colour (random.nextInt()), 1000.0f, 1000.0f, false));
        g.fillAll();
        for (int i = 0; i < 200; ++i)
        {
            g.setColour (juce::Colour (random.nextInt()).withAlpha (0.6f));
            g.fillEllipse ((float) random.nextInt (1000), (float) random.nextInt (1000),
                           (float) random.nextInt (200) + 10.0f, (float) random.nextInt (200) + 10.0f);
        }
    }
    auto bytes = boost::make_shared<juce::MemoryBlock>();
    juce::MemoryOutputStream out (*bytes, false);
    if (index % 2 == 0)
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.85f);
        jpeg.writeImageToStream (picture, out);
    }
    else
    {
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
    return bytes;
}

/* Thumbnails a second through the model: the grid asks for 50 cells, waits until they are all
   made, then scrolls on to the next 50. */
double benchThroughModel (const std::map<juce::String, boost::shared_ptr<juce::MemoryBlock>>& blobs,
                          const juce::StringArray& keys)
{
    AlbumViewModel model;
    model.setImageProvider ([&blobs] (const juce::String& key)
    {
        const auto found = blobs.find (key);
        return found != blobs.end() ? found->second : boost::shared_ptr<juce::MemoryBlock>();
    });
    model.setArtworkKeys (boost::make_shared<const juce::StringArray> (keys));

    std::unique_ptr<juce::Component> cell;
    const auto start = BenchClock::now();
    for (int first = 0; first < keys.size(); first += AlbumViewModel::maxPending)
    {
        for (int i = first; i < juce::jmin (keys.size(), first + AlbumViewModel::maxPending); ++i)
            cell.reset (model.refreshComponentForItem (i, false, cell.release()));
        while (! model.getPendingKeys().isEmpty())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    const auto seconds = benchSince (start);
    if (model.getNumThumbnails() != keys.size())
        std::printf ("  (model made %d of %d thumbnails)\n", model.getNumThumbnails(), keys.size());
    return keys.size() / seconds;
}

/* The same work on one thread with no model: decode, then resize the longer side to 160. */
double benchDirect (const std::map<juce::String, boost::shared_ptr<juce::MemoryBlock>>& blobs, const juce::StringArray& keys)
{
    int made = 0;
    const auto start = BenchClock::now();
    for (const auto& key : keys)
    {
        const auto& bytes = blobs.at (key);
        const auto picture = juce::ImageFileFormat::loadFrom (bytes->getData(), bytes->getSize());
        const auto ratio = (double) picture.getWidth() / (double) picture.getHeight();
        const auto width = ratio >= 1.0 ? 160 : (int) (160 * ratio);
        const auto height = ratio >= 1.0 ? (int) (160 / ratio) : 160;
        if (resizeImage (picture, width, height).isValid())
            ++made;
    }
    const auto seconds = benchSince (start);
    if (made != keys.size())
        std::printf ("  (direct made %d of %d thumbnails)\n", made, keys.size());
    return keys.size() / seconds;
}

/* The longest of a number of refreshes of a grid showing 60 cells (6 columns, 10 rows), with
   every thumbnail made; the first refresh makes the components. */
void benchRefresh (const std::map<juce::String, boost::shared_ptr<juce::MemoryBlock>>& blobs, const juce::StringArray& keys)
{
    AlbumViewModel model;
    model.setImageProvider ([&blobs] (const juce::String& key) { return blobs.at (key); });
    model.setArtworkKeys (boost::make_shared<const juce::StringArray> (keys));
    QLPosterViewComponent grid (&model);
    grid.setSize (6 * 160 + 20, 10 * 160);

    const auto timeRefresh = [&grid] (bool layout)
    {
        const auto start = BenchClock::now();
        if (layout)
            grid.refresh();
        else
            grid.refreshVisibleCells();
        return benchSince (start) * 1000.0;
    };

    const auto first = timeRefresh (true);   // makes the 60 components and queues 50 keys
    while (model.getNumThumbnails() < 60)
    {
        grid.refreshVisibleCells();           // the last 50 asked wait, so ask again for the rest
        while (! model.getPendingKeys().isEmpty())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    double longest = 0.0, total = 0.0;
    constexpr int refreshes = 200;
    for (int i = 0; i < refreshes; ++i)
    {
        const auto ms = timeRefresh (false);
        longest = std::max (longest, ms);
        total += ms;
    }
    int cells = 0;
    for (int i = 0; i < 60; ++i)
        cells += grid.getComponentForItem (i) != nullptr ? 1 : 0;
    // A second grid over the same, now cached, model: making its components once more, without
    // the one-time costs of the first components of the process.
    QLPosterViewComponent again (&model);
    again.setSize (6 * 160 + 20, 10 * 160);
    const auto start = BenchClock::now();
    again.refresh();
    const auto second = benchSince (start) * 1000.0;

    std::printf ("refresh of %d cells: first ever (makes components, queues keys) %.3f ms; new grid over cached "
                 "thumbnails %.3f ms; cached: longest %.3f ms, mean %.3f ms over %d\n",
                 cells, first, second, longest, total / refreshes, refreshes);
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int rounds = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 3;

    std::map<juce::String, boost::shared_ptr<juce::MemoryBlock>> blobs;
    juce::StringArray keys;
    size_t jpegBytes = 0, pngBytes = 0;
    for (int i = 0; i < benchKeys; ++i)
    {
        const auto key = juce::String::toHexString ((juce::int64) (0x5a5a0000 + i));
        keys.add (key);
        blobs[key] = benchBlob (i);
        (i % 2 == 0 ? jpegBytes : pngBytes) += blobs[key]->getSize();
    }
    std::printf ("%d blobs of 1000 x 1000: JPEG mean %zu KiB, PNG mean %zu KiB\n", benchKeys,
                 jpegBytes / (benchKeys / 2) / 1024, pngBytes / (benchKeys / 2) / 1024);

    double bestModel = 0.0, bestDirect = 0.0;
    for (int round = 0; round < rounds; ++round)
    {
        // Alternate the order, so that neither side always runs on a warmer machine.
        double viaModel = 0.0, direct = 0.0;
        if (round % 2 == 0)
        {
            viaModel = benchThroughModel (blobs, keys);
            direct = benchDirect (blobs, keys);
        }
        else
        {
            direct = benchDirect (blobs, keys);
            viaModel = benchThroughModel (blobs, keys);
        }
        std::printf ("round %d: model %.1f thumbnails/s, direct %.1f thumbnails/s (direct/model %.3f)\n",
                     round + 1, viaModel, direct, direct / viaModel);
        bestModel = std::max (bestModel, viaModel);
        bestDirect = std::max (bestDirect, direct);
    }
    std::printf ("best: model %.1f thumbnails/s, direct %.1f thumbnails/s, ratio %.3f (aim <= 1.2)\n",
                 bestModel, bestDirect, bestDirect / bestModel);

    benchRefresh (blobs, keys);
    return 0;
}
