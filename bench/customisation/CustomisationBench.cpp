// Times making the customisation over graphics packs of 500 PNG icons (64 x 64) and 500 SVG
// icons, as every start does, beside reading and decoding the same entries with plain
// juce::ZipFile, PNGImageFormat and Drawable::createFromSVG in the same run; then the cost of
// one getImage and one getPath.
// Usage: bench_customisation [rounds] (5 by default; the best round of each is printed).

#include "QLJuce.h"
#include "foundation/formats/QLJuceXml.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/mainstate/QLLua.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
using BenchClock = std::chrono::steady_clock;

double benchSince (BenchClock::time_point start)
{
    return std::chrono::duration<double> (BenchClock::now() - start).count();
}

constexpr int benchIcons = 500;

juce::MemoryBlock benchPng (int index)
{
    juce::Image icon (juce::Image::ARGB, 64, 64, true);
    juce::Random random (index + 1);
    {
        juce::Graphics g (icon);
        for (int i = 0; i < 6; ++i)
        {
            g.setColour (juce::Colour (random.nextInt()).withAlpha (0.8f));
            g.fillEllipse ((float) random.nextInt (48), (float) random.nextInt (48), 16.0f, 16.0f);
        }
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (icon, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock benchSvg (int index)
{
    juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><g>");
    juce::Random random (index + 7);
    for (int i = 0; i < 4; ++i)
        svg << "<path d=\"M" << random.nextInt (64) << " " << random.nextInt (64) << " L" << random.nextInt (64) << " "
            << random.nextInt (64) << " L" << random.nextInt (64) << " " << random.nextInt (64) << " Z\"/>";
    svg << "<rect x=\"4\" y=\"4\" width=\"20\" height=\"12\"/></g></svg>";
    return juce::MemoryBlock (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
}

void benchWriteZip (const juce::File& file, const juce::String& folder, const juce::String& extension,
                    juce::MemoryBlock (*make) (int))
{
    juce::ZipFile::Builder builder;
    for (int i = 0; i < benchIcons; ++i)
        builder.addEntry (new juce::MemoryInputStream (make (i), true), 6, folder + "/icon" + juce::String (i) + "." + extension,
                          juce::Time::getCurrentTime());
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
}

/** What any program must do with the packs: open them, decode every PNG and parse every SVG. */
int benchPlainDecode (const juce::File& images, const juce::File& paths)
{
    int decoded = 0;
    juce::PNGImageFormat png;
    juce::ZipFile imageZip (images);
    for (int i = 0; i < imageZip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> stream (imageZip.createStreamForEntry (i));
        decoded += png.decodeImage (*stream).isValid() ? 1 : 0;
    }
    juce::ZipFile pathZip (paths);
    for (int i = 0; i < pathZip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> stream (pathZip.createStreamForEntry (i));
        if (auto xml = parseJuceXml (stream->readEntireStreamAsString()))
            decoded += juce::Drawable::createFromSVG (*xml) != nullptr ? 1 : 0;
    }
    return decoded;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int rounds = argc > 1 ? juce::jmax (1, QLUTF8Text::toString (argv[1]).getIntValue()) : 5;

    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope (alerts);
    juce::TemporaryFile folder;
    const auto program = folder.getFile().getChildFile ("program");
    const auto resources = program.getChildFile ("Resources");
    const auto support = folder.getFile().getChildFile ("support");
    resources.createDirectory();
    support.createDirectory();
    QLApplication::setProgramFolderOverride (program);
    QLApplication::setSupportFolderOverride (support);

    const auto images = resources.getChildFile ("Default.zip");
    const auto paths = resources.getChildFile ("PathGraphics.zip");
    benchWriteZip (images, "Graphics", "png", benchPng);
    benchWriteZip (paths, "PathGraphics", "svg", benchSvg);
    resources.getChildFile ("quillon.lua").replaceWithText ("qlcustom = {}\n");

    auto application = QLApplication::getInstance();
    auto* L = QLLua::getInstance()->getLuaState();
    registerQlSystem (L, resources.getFullPathName() + "/");
    QLLua::getInstance()->runString (("package.path = '" + resources.getFullPathName() + "/?.lua;' .. package.path").toRawUTF8());
    lua_settop (L, 0);

    double bestCustomisation = 1.0e9, bestPlain = 1.0e9;
    int icons = 0;
    for (int round = 0; round < rounds; ++round)
    {
        QLLua::getInstance()->runString ("qlcustom = nil; package.loaded.quillon = nil");
        lua_settop (L, 0);
        auto start = BenchClock::now();
        {
            auto customisation = QLCustomization::getInstance();
            icons = customisation->getImageNames().size();
            bestCustomisation = std::min (bestCustomisation, benchSince (start));
        }

        start = BenchClock::now();
        const int decoded = benchPlainDecode (images, paths);
        bestPlain = std::min (bestPlain, benchSince (start));
        if (decoded != 2 * benchIcons)
            std::printf ("plain decoding read %d of %d entries\n", decoded, 2 * benchIcons);
    }

    auto customisation = QLCustomization::getInstance();
    constexpr int lookups = 200000;
    std::int64_t sink = 0;
    auto start = BenchClock::now();
    for (int i = 0; i < lookups; ++i)
        sink += customisation->getImage ("icon" + juce::String (i % benchIcons)).getWidth();
    const double imageLookup = benchSince (start) / lookups;
    start = BenchClock::now();
    for (int i = 0; i < lookups; ++i)
        sink += (std::int64_t) customisation->getPath ("icon" + juce::String (i % benchIcons)).getBounds().getWidth();
    const double pathLookup = benchSince (start) / lookups;

    std::printf ("packs of %d PNG (64 x 64) and %d SVG icons, best of %d rounds (%d images kept)\n",
                 benchIcons, benchIcons, rounds, icons);
    std::printf ("  QLCustomization construction: %8.2f ms\n", bestCustomisation * 1000.0);
    std::printf ("  plain ZipFile + PNG + SVG:    %8.2f ms\n", bestPlain * 1000.0);
    std::printf ("  ratio:                        %8.2f\n", bestCustomisation / bestPlain);
    std::printf ("  one getImage: %.3f us, one getPath: %.3f us (name built per call, %lld)\n",
                 imageLookup * 1.0e6, pathLookup * 1.0e6, (long long) sink);

    customisation = nullptr;
    application = nullptr;
    QLApplication::setProgramFolderOverride ({});
    QLApplication::setSupportFolderOverride ({});
    return 0;
}
