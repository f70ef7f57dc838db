#include "widgets/images/QLFreeImage.h"
#include "platform/text/QLUTF8Text.h"

#include <FreeImage.h>

namespace
{
void qlFreeImageMessage (FREE_IMAGE_FORMAT format, const char* message)
{
    juce::Logger::writeToLog ("FreeImage (format " + juce::String ((int) format) + "): "
                              + QLUTF8Text::toString (message != nullptr ? message : ""));
    jassertfalse;
}
}

JUCE_IMPLEMENT_SINGLETON (QLFreeImage)

QLFreeImage::QLFreeImage()
{
    // FALSE: load the plug-ins of every format, not only the local ones.
    FreeImage_Initialise (FALSE);
    FreeImage_SetOutputMessage (qlFreeImageMessage);
}

QLFreeImage::~QLFreeImage()
{
    FreeImage_SetOutputMessage (nullptr);
    FreeImage_DeInitialise();
    clearSingletonInstance();
}
