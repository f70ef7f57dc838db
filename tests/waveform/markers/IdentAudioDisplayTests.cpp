/*
 * Checks how the spans of an ident tree become shading and bars over a waveform, and what a press
 * on a bar does. Spans are in and out points from 0 to 1, given to the display that a 400-pixel
 * container holds, so 0.1 lands at x 40. Colours are read by painting components by hand over
 * black, which needs no window. The last test passes trees from a worker thread and relies on the
 * message thread dispatching nothing until the worker has been joined.
 */
#include "QLTestSupport.h"
#include "../support/QLTestMouse.h"

#include "app/preferences/QLApplication.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/markers/QLIdentAudioDisplay.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
    // Adds the spans in the order given, which the tests rely on when they index getBars().
    juce::ValueTree identSpans (std::initializer_list<std::pair<double, double>> spans)
    {
        juce::ValueTree ident ("ident");
        for (const auto& [in, out] : spans)
        {
            juce::ValueTree span ("marker");
            span.setProperty ("inpoint", in, nullptr);
            span.setProperty ("outpoint", out, nullptr);
            ident.appendChild (span, nullptr);
        }
        return ident;
    }

    /** A 400 x 100 container (20-pixel timeline) over black, its layer painted alone. */
    struct IdentFixture
    {
        explicit IdentFixture (const juce::ValueTree& colourTree)
            : container (juce::ValueTree ("ovPrefs"), colourTree)
        {
            container.setSize (400, 100);
            display = container.getIdentDisplay();
        }
        // Runs before the members are destroyed, so app is still held here. The "regions" tree
        // hangs on the application object, not on the container, so its children could otherwise
        // reach the next test.
        ~IdentFixture()
        {
            app->temp.getOrCreateChildWithName ("regions", nullptr).removeAllChildren (nullptr);
        }

        // Calling paint() directly leaves out child components, so the bars do not cover the rows
        // from y 90 down.
        juce::Image paintLayer()
        {
            juce::Image image (juce::Image::ARGB, 400, 100, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            display->paint (g);
            return image;
        }

        // Declared before the container, so it is built first and released last.
        QLApplication::Ptr app { QLApplication::getInstance() };
        QLOverviewContainer container;
        // Borrowed from the container, and valid as long as that lives.
        QLIdentAudioDisplay* display = nullptr;
    };

    // withAlpha replaces the colour's own alpha before the blend: dark red with red 139 at alpha
    // 0.1 gives a red of about 14 over black.
    juce::Colour identOverBlack (juce::Colour colour, float alpha)
    {
        return juce::Colours::black.overlaidWith (colour.withAlpha (alpha));
    }
}

TEST (IdentAudioDisplay, SpansAreShadedUnderTheTimelineWithABarEachAlongTheBottom)
{
    IdentFixture f { juce::ValueTree() };
    f.display->setIdentTree (identSpans ({ { 0.1, 0.2 }, { 0.5, 1.0 } }));

    ASSERT_EQ (f.display->getBars().size(), 2);
    // In 0.1 x 400 is x 40, and the length 0.1 x 400 is 40 pixels. The bar takes the bottom 10 of
    // the 100 rows.
    EXPECT_EQ (f.display->getBars()[0]->getBounds(), juce::Rectangle<int> (40, 90, 40, 10));
    EXPECT_EQ (f.display->getBars()[1]->getBounds(), juce::Rectangle<int> (200, 90, 200, 10));

    // Without a colour tree the shade is dark red at alpha 0.1, from y 20 to y 90.
    const auto image = f.paintLayer();
    const auto shade = identOverBlack (juce::Colour (0xff8b0000), 0.1f);
    // The points sit near the edges: 79 is the last column of the first span and 89 the last
    // shaded row, while 19 is in the timeline, 90 belongs to the bar and 120 lies between the
    // spans.
    for (const auto& [x, y, shaded] : { std::tuple { 50, 50, true }, std::tuple { 79, 21, true }, std::tuple { 250, 89, true },
                                        std::tuple { 50, 19, false }, std::tuple { 50, 90, false }, std::tuple { 120, 50, false } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), (shaded ? shade : juce::Colours::black).getARGB()) << x << "," << y;

    // A span without properties covers the whole width.
    juce::ValueTree bare ("ident");
    // The child's type is "span" here and "marker" elsewhere, so a bar does not depend on the
    // type. A missing in point counts as 0 and a missing out point as 1.
    bare.appendChild (juce::ValueTree ("span"), nullptr);
    f.display->setIdentTree (bare);
    EXPECT_EQ (f.display->getBars()[0]->getBounds(), juce::Rectangle<int> (0, 90, 400, 10));
    EXPECT_EQ (f.paintLayer().getPixelAt (5, 50).getARGB(), shade.getARGB());
}

TEST (IdentAudioDisplay, TheColourTreesIdentColorRecoloursShadeAndBars)
{
    juce::ValueTree colours ("colours");
    // The tree is valid but empty, which gives white, while the invalid tree of the test before
    // gives dark red. ValueTree copies share their data, so the colour set further down reaches
    // the display.
    IdentFixture f { colours };
    f.display->setIdentTree (identSpans ({ { 0.5, 1.0 } }));
    EXPECT_EQ (f.display->getShadeColour(), juce::Colours::white.withAlpha (0.1f));

    colours.setProperty ("identColor", "ff00ff00", nullptr);
    EXPECT_EQ (f.paintLayer().getPixelAt (300, 50).getARGB(), identOverBlack (juce::Colour (0xff00ff00), 0.1f).getARGB());

    // The bar paints in its own coordinates: half of 400 pixels wide and 10 high. It has the same
    // colour as the shade but alpha 0.3 instead of 0.1.
    juce::Image bar (juce::Image::ARGB, 200, 10, true);
    {
        juce::Graphics g (bar);
        g.fillAll (juce::Colours::black);
        f.display->getBars()[0]->paint (g);
    }
    EXPECT_EQ (bar.getPixelAt (100, 5).getARGB(), identOverBlack (juce::Colour (0xff00ff00), 0.3f).getARGB());

    if (const char* dir = std::getenv ("QL_SNAPSHOT_DIR"))
    {
        f.display->setIdentTree (identSpans ({ { 0.05, 0.3 }, { 0.45, 0.9 } }));
        // FileOutputStream opens an existing file at its end, so the stream is rewound and cut
        // before the new picture is written.
        juce::FileOutputStream png (juce::File (dir).getChildFile ("ident.png"));
        png.setPosition (0);
        png.truncate();
        juce::Image shot (juce::Image::ARGB, 400, 100, true);
        juce::Graphics g (shot);
        g.fillAll (juce::Colours::black);
        f.display->paintEntireComponent (g, true);
        juce::PNGImageFormat().writeImageToStream (shot, png);
    }
}

TEST (IdentAudioDisplay, APressOnABarSelectsItsSpanAsThePlayRange)
{
    IdentFixture f { juce::ValueTree() };
    juce::StringArray events;
    f.display->identClicked.connect ([&] (float s, float e) { events.add ("ident " + juce::String (s) + " " + juce::String (e)); });
    f.container.selectionUpdated.connect ([&] (float in, float out, bool picked)
                                          { events.add ("selection " + juce::String (in) + " " + juce::String (out) + (picked ? " picked" : "")); });
    f.display->setIdentTree (identSpans ({ { 0.1, 0.2 }, { 0.5, 1.0 } }));

    auto* second = f.display->getBars()[1];
    second->mouseDown (qlmousetest::at (*second, 5.0f, 5.0f));
    // The container, connected first, selects the span before later handlers hear of it.
    EXPECT_EQ (events, juce::StringArray ({ "selection 0.5 1 picked", "ident 0.5 1" }));
    EXPECT_FLOAT_EQ (f.container.getInPoint(), 0.5f);
    EXPECT_FLOAT_EQ (f.container.getOutPoint(), 1.0f);
}

TEST (IdentAudioDisplay, ATreeFromAWorkerIsStoredOnTheMessageThreadWhilePainting)
{
    IdentFixture f { juce::ValueTree() };
    f.display->setIdentTree (identSpans ({ { 0.0, 0.5 } }));

    std::atomic<bool> done { false };
    std::thread worker ([&]
    {
        for (int i = 1; i <= 50; ++i)
            f.display->setIdentTree (identSpans ({ { 0.0, 0.01 * i }, { 0.6, 0.7 } }));
        done = true;
    });
    // The message thread keeps painting from the tree it stores while the worker posts.
    while (! done)
        f.paintLayer();
    // Joined ahead of the assertions, because leaving the scope with a joinable std::thread would
    // end the program.
    worker.join();
    // The painting loop dispatches no messages, so the worker's trees are still waiting and the
    // first tree's single span remains.
    EXPECT_EQ (f.display->getIdentTree().getNumChildren(), 1);   // nothing stored off the message thread

    qltest::waitUntil ([&] { return f.display->getIdentTree().getNumChildren() == 2; });
    ASSERT_EQ (f.display->getIdentTree().getNumChildren(), 2);
    // The worker's trees all have two spans, so the count does not tell which one arrived. The out
    // point does: 0.01 x 50 = 0.5 belongs to the last one posted.
    EXPECT_DOUBLE_EQ ((double) f.display->getIdentTree().getChild (0).getProperty ("outpoint"), 0.5);
    EXPECT_EQ (f.display->getBars().size(), 2);

    // The container's reset shows nothing.
    f.container.clearSound();
    EXPECT_FALSE (f.display->getIdentTree().isValid());
    EXPECT_TRUE (f.display->getBars().isEmpty());
}
