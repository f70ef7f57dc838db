/*
 * Makes a bar that leaves keyboard focus and window order alone when clicked, and sets its
 * children in a row on resize.
 */
#include "widgets/components/QLMiniTools.h"

QLMiniTools::QLMiniTools()
{
    setName ("minitools");
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setBroughtToFrontOnMouseClick (false);
}

QLMiniTools::~QLMiniTools() = default;

void QLMiniTools::showToolsMenu()
{
}

void QLMiniTools::resized()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        getChildComponent (i)->setTopLeftPosition (20 * i, 3);
}
