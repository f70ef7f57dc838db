// Build tool: renders the program's desktop icon in the sizes of the hicolor icon theme.
//
//     ql_make_app_icons <icon.svg> <output folder> <name> <size>...
//
// writes <output folder>/<size>x<size>/apps/<name>.png for every size (the layout under
// share/icons/hicolor that the desktop's menus read; the drawing itself is installed as the
// scalable one). Fails, naming the file, when the drawing cannot be read or an image cannot be
// written.

#include "QLJuce.h"
#include "platform/files/FileReplacement.h"
#include "platform/text/QLUTF8Text.h"

#include <cstdio>

namespace
{
int failWith (const juce::String& message)
{
    std::fprintf (stderr, "ql_make_app_icons: %s\n", message.toRawUTF8());
    return 1;
}
}

int main (int argc, char* argv[])
{
    if (argc < 5)
        return failWith ("usage: ql_make_app_icons <icon.svg> <output folder> <name> <size>...");

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File source { QLUTF8Text::toString (argv[1]) }, output { QLUTF8Text::toString (argv[2]) };
    const auto name = QLUTF8Text::toString (argv[3]);

    auto xml = juce::parseXML (source);
    auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    if (drawable == nullptr)
        return failWith ("cannot read the drawing " + source.getFullPathName());

    for (int i = 4; i < argc; ++i)
    {
        const auto sizeText = QLUTF8Text::toString (argv[i]);
        const int size = sizeText.getIntValue();
        if (size <= 0 || size > 1024)
            return failWith ("not an icon size: " + sizeText);

        juce::Image image (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, { (float) size, (float) size }, juce::RectanglePlacement::centred, 1.0f);
        }
        const auto target = output.getChildFile (juce::String (size) + "x" + juce::String (size)).getChildFile ("apps")
                                  .getChildFile (name + ".png");
        // Whole or not at all, so that a stopped build leaves no half image behind.
        if (! target.getParentDirectory().createDirectory()
            || ! writeFileWhole (target, [&image] (juce::OutputStream& out) { return juce::PNGImageFormat().writeImageToStream (image, out); }))
            return failWith ("cannot write " + target.getFullPathName());
    }

    return 0;
}
