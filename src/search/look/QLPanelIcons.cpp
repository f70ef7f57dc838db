/*
 * Looks up a named path and, if it is empty, draws two crossing bars, 2 thick and 10 long.
 */
#include "search/look/QLPanelIcons.h"

#include "app/branding/QLCustomization.h"

juce::Path qlPanelPlusPath()
{
    auto path = QLCustomization::getInstance()->getPath ("plus");
    if (path.isEmpty())
    {
        path.addRectangle (4.0f, 0.0f, 2.0f, 10.0f);
        path.addRectangle (0.0f, 4.0f, 10.0f, 2.0f);
    }
    return path;
}
