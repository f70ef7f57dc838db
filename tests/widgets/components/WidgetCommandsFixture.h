#pragma once

#include "../WidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

#include <map>
#include <set>

namespace widgettest
{
    /** A command target with the commands the toolbar and mini tools bind to: each has a
        description, can be ticked from the test, and counts how often it ran. */
    struct RecordingCommandTarget : juce::ApplicationCommandTarget
    {
        std::map<int, juce::String> descriptions;
        std::set<int> ticked;
        std::map<int, int> performed;

        juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override
        {
            for (const auto& entry : descriptions)
                ids.add (entry.first);
        }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Command " + juce::String (id), descriptions[id], "Test", 0);
            info.setTicked (ticked.count (id) != 0);
        }
        bool perform (const InvocationInfo& info) override
        {
            ++performed[info.commandID];
            return true;
        }
    };

    /** Preferences, an empty customisation to fill, and a command manager registered as the
        global one, with `target` as its first target. */
    struct WidgetCommandsFixture : PreferencesFixture
    {
        QLCustomization::Ptr customization;
        RecordingCommandTarget target;
        juce::ApplicationCommandManager commands;

        WidgetCommandsFixture()
        {
            qltest::prepareXServer();
            customization = QLCustomization::getInstance();
            for (int id : { 8195, 8197, 8202, 8204, 8208, 8214, 8215, 8218, 8219, 8220, 8221, 8223, 8226, 8228, 8245,
                            8253, 8283, 8289, 8304, 8323, 8332, 8333, 8337, 8342, 8343, 8362, 8367, 8388, 12444, 12454 })
                target.descriptions[id] = id == 8195 ? "Brings back all records" : "Description " + juce::String (id);
            commands.registerAllCommandsForTarget (&target);
            commands.setFirstCommandTarget (&target);
            QLGlobalCommandManager::set (&commands);
        }

        ~WidgetCommandsFixture() override
        {
            QLGlobalCommandManager::set (nullptr);
            commands.setFirstCommandTarget (nullptr);
        }

        static juce::Path square()
        {
            juce::Path p;
            p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
            return p;
        }
    };

    /** The image of the first DrawableImage child of a component, null without one. */
    inline juce::Image shownImage (juce::Component& component)
    {
        for (auto* child : component.getChildren())
            if (auto* drawable = dynamic_cast<juce::DrawableImage*> (child))
                if (drawable->isVisible())
                    return drawable->getImage();
        return {};
    }
}
