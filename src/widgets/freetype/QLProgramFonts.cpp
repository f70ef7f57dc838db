#include "widgets/freetype/QLProgramFonts.h"

#include "widgets/freetype/QLFreeType.h"

namespace
{
const char* const oneSlotStandInPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

const juce::MemoryBlock& QLProgramFonts::oneSlotFontData()
{
    static const juce::MemoryBlock data = []
    {
        juce::MemoryBlock bytes;
        juce::File (oneSlotStandInPath).loadFileAsData (bytes);
        return bytes;
    }();
    return data;
}

bool QLProgramFonts::registerOneSlot()
{
    const auto& data = oneSlotFontData();
    if (data.getSize() == 0)
        return false;
    return QLFreeType::getInstance()->addFontData (data.getData(), (int) data.getSize(), oneSlotFamily, oneSlotStyle);
}
