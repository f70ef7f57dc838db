#pragma once

#include "LuaTestState.h"

#include "scripting/ui/builder/LuaComponentBuilder.h"
#include "scripting/ui/LuaFlexbox.h"
#include "scripting/ui/ScriptMenuRunner.h"
#include "scripting/ui/builder/ViewComponent.h"

#include <memory>

/** A Lua state with `qlbuilder` and `Flexbox`; the views its scripts build are deleted with it
    (before the state closes, as the workflow editor does). */
struct BuilderTestState : LuaTestState
{
    BuilderTestState()
    {
        LuaComponentBuilder::registerClass (L);
        registerLuaFlexbox (L);
    }
    ~BuilderTestState() { views.clear(); }

    /** Runs a chunk that returns a view's light userdata and takes ownership of the view. */
    ViewComponent* view (const char* chunk)
    {
        const auto error = run (chunk);
        EXPECT_EQ (error, "") << chunk;
        ViewComponent* result = error.empty() ? ViewComponent::fromLua (L, -1) : nullptr;
        lua_settop (L, 0);
        if (result != nullptr && ! owns (result))
            views.emplace_back (result);
        return result;
    }

    bool owns (ViewComponent* v) const
    {
        for (auto& o : views)
            if (o.get() == v)
                return true;
        return false;
    }

    template <class T>
    T* widget (ViewComponent* v, const juce::String& id)
    {
        for (auto* c : v->getWidgets())
            if (c->getComponentID() == id)
                return dynamic_cast<T*> (c);
        return nullptr;
    }

    std::vector<std::unique_ptr<ViewComponent>> views;
};
