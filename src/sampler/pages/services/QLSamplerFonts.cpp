#include "sampler/pages/services/QLSamplerFonts.h"

#include "widgets/freetype/QLFreeType.h"

namespace
{
    juce::CriticalSection samplerFontsLock;
    QLSamplerFonts* samplerFontsInstance = nullptr;
    juce::File samplerFontFolder;

    juce::File defaultSamplerFontFolder()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                   .getParentDirectory().getChildFile ("Resources").getChildFile ("Fonts");
    }
}

QLSamplerFonts::Ptr QLSamplerFonts::getInstance()
{
    const juce::ScopedLock sl (samplerFontsLock);
    if (samplerFontsInstance == nullptr)
        samplerFontsInstance = new QLSamplerFonts();
    return Ptr (samplerFontsInstance);
}

void QLSamplerFonts::setFontFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (samplerFontsLock);
    samplerFontFolder = folder;
}

QLSamplerFonts::QLSamplerFonts()
{
    static const char* const faces[][2] = {
        { "Oswald", "DemiBold" }, { "Raleway", "Bold" }, { "Roboto", "Regular" }, { "Barlow", "SemiBold" }
    };

    const auto folder = samplerFontFolder != juce::File() ? samplerFontFolder : defaultSamplerFontFolder();
    auto registry = QLFreeType::getInstance();

    for (auto& face : faces)
    {
        const juce::String family (face[0]), style (face[1]);
        const auto file = folder.getChildFile (family + "-" + style + ".ttf");
        auto data = std::make_unique<juce::MemoryBlock>();
        if (! file.existsAsFile() || ! file.loadFileAsData (*data) || data->getSize() == 0)
            continue;
        if (registry->addFontData (data->getData(), (int) data->getSize(), family, style))
        {
            registered.add (family + " " + style);
            fontData.add (data.release());
        }
    }
}

QLSamplerFonts::~QLSamplerFonts()
{
    const juce::ScopedLock sl (samplerFontsLock);
    if (samplerFontsInstance == this)
        samplerFontsInstance = nullptr;
}
