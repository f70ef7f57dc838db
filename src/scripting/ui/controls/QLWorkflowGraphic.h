#pragma once

#include "scripting/ui/LuaCallbackRef.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <memory>

/** The "graphic" widget of script-built panels: an icon drawn from a path of the current
    customisation, square in its bounds, whose clicks call the Lua click callback. Owned by its
    panel; it owns its button. */
class QLWorkflowGraphic : public juce::Component
{
public:
    QLWorkflowGraphic (lua_State* L, const juce::String& identifier, const juce::String& pathName, juce::Colour fill);
    ~QLWorkflowGraphic() override;

    void resized() override;

    std::unique_ptr<QLInterfaceButton> button;
    LuaCallbackRef clickListener;

private:
    boost::signals2::scoped_connection clickConnection;
};
