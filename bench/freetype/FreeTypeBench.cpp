// Times what the program's own text rendering costs: building an FTFont (its kerning table reads
// every ordered pair of mapped characters, so it grows with the square of the character map) for
// the tiny pixel face's stand-in and for DejaVu Sans, and drawing one short label with
// QLFreeTypeFace::drawText beside juce::Graphics::drawText of the same text at the same height
// into the same software-rendered image.
//
//   bench_freetype [labels]      (default 20000 draws per renderer)

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLFreeTypeFace.h"
#include "widgets/freetype/QLProgramFonts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void timeTypeface (const char* family, const char* style)
{
    double best = 1.0e30;
    int characters = 0, pairs = 0;
    for (int run = 0; run < 3; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::ReferenceCountedObjectPtr<FTFont> typeface (new FTFont (family, style, 12));
        best = juce::jmin (best, secondsSince (start));
        characters = typeface->getNumCharacters();
        pairs = typeface->getNumKerningPairs();
    }
    std::printf ("FTFont %-20s %6d characters %8d kerning pairs   %9.3f ms\n", family, characters, pairs, best * 1000.0);
}

void timeLabels (const char* family, const char* style, int size, int labels)
{
    const juce::String text ("Door Slam 01");
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    std::unique_ptr<QLFreeTypeFace> face (QLFreeType::getInstance()->createFace (family, style, size));
    if (face == nullptr)
    {
        std::fprintf (stderr, "%s is not registered\n", family);
        std::exit (1);
    }

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < labels; ++i)
        face->drawText (g, 4, 4, 190, text, juce::Colours::white);
    const double own = secondsSince (start) / labels;

    g.setFont (FTFont::makeFont (family, style, (float) size));
    g.setColour (juce::Colours::white);
    g.drawText (text, 4, 4, 190, 30, juce::Justification::centredLeft, false);   // glyphs loaded
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < labels; ++i)
        g.drawText (text, 4, 4, 190, 30, juce::Justification::centredLeft, false);
    const double juceTyped = secondsSince (start) / labels;

    g.setFont (juce::Font ((float) size));
    g.drawText (text, 4, 4, 190, 30, juce::Justification::centredLeft, false);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < labels; ++i)
        g.drawText (text, 4, 4, 190, 30, juce::Justification::centredLeft, false);
    const double juceDefault = secondsSince (start) / labels;

    std::printf ("label \"%s\" %-20s size %2d: drawText %6.2f us, juce drawText (same face) %6.2f us, (system font) %6.2f us, ratio %.2f\n",
                 text.toRawUTF8(), family, size, own * 1.0e6, juceTyped * 1.0e6, juceDefault * 1.0e6, own / juceTyped);
}
}

int main (int argc, char** argv)
{
    const int labels = argc > 1 ? std::atoi (argv[1]) : 20000;
    juce::ScopedJuceInitialiser_GUI gui;
    auto registry = QLFreeType::getInstance();

    juce::MemoryBlock dejaVu;
    juce::File ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").loadFileAsData (dejaVu);
    if (! QLProgramFonts::registerTinyFont() || ! registry->addFontData (dejaVu.getData(), (int) dejaVu.getSize()))
    {
        std::fprintf (stderr, "the fonts are missing\n");
        return 1;
    }

    timeTypeface (QLProgramFonts::tinyFamily, QLProgramFonts::tinyStyle);
    timeTypeface ("DejaVu Sans", "Book");
    timeLabels (QLProgramFonts::tinyFamily, QLProgramFonts::tinyStyle, 9, labels);
    timeLabels ("DejaVu Sans", "Book", 14, labels);
    return 0;
}
