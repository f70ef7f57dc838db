// Rack states read from outside: the selector picks where the bytes come from.
//   0: a sound's "_vstPropData" as stored (snappy-compressed property list), unsigned;
//   1: the same bytes compressed here first, so that the property-list reader sees them raw;
//   2: a rack preset file (".dsppreset" / ".vstpreset");
//   3: a preset's readable column (`human_data` with `use_human` 1) in the preset database.
// Each state found is recalled into the rack, whose catalogue is empty: nothing may crash, and
// no plug-in may be opened (every stored library is unknown to the catalogue).
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "rack/state/QLPlugInRecall.h"
#include "rack/controller/QLVSTHQController.h"
#include "rack/state/QLVSTPresetDB.h"

#include <boost/make_shared.hpp>

#include <snappy.h>

namespace
{
QLVSTHQController& rack()
{
    static QLVSTHQController* controller = []
    {
        // Made once and never destroyed: destroyed by an exit handler, JUCE's shutdown would run
        // after the statics it uses and free its list of objects deleted at shutdown twice.
        static const auto* juceUp = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juceUp);
        const auto folder = qlfuzz::scratchFolder ("rack_state");
        QLApplication::setSupportFolderOverride (folder);
        auto held = QLVSTHQController::getInstance();
        held->incReferenceCount();   // kept for the run
        return held.get();
    }();
    return *controller;
}

void recall (const boost::shared_ptr<QLCFArray>& state)
{
    auto& controller = rack();
    controller.loadRackState (state);
    for (int slot = 0; slot < 24; ++slot)
        if (controller.getSlotEffect (slot) != nullptr)
            std::abort();
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    rack();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    auto& controller = rack();

    switch (input.selector & 3)
    {
        case 0:
        case 1:
        {
            auto metadata = boost::make_shared<QLCFDictionary>();
            if ((input.selector & 3) == 0)
            {
                metadata->setData (juce::MemoryBlock (input.bytes, input.length), "_vstPropData");
            }
            else
            {
                std::string compressed;
                snappy::Compress (reinterpret_cast<const char*> (input.bytes), input.length, &compressed);
                metadata->setData (juce::MemoryBlock (compressed.data(), compressed.size()), "_vstPropData");
            }
            QLPlugInRecall::verifyRackState (metadata, [] (boost::shared_ptr<QLCFArray> state) { recall (state); }, {});
            break;
        }
        case 2:
        {
            const auto file = qlfuzz::scratchFolder ("rack_state").getChildFile ("input.dsppreset");
            file.replaceWithData (input.bytes, input.length);
            controller.loadPresetFile (file);
            break;
        }
        default:
        {
            auto& presets = controller.getPresetDatabase();
            auto* connection = presets.getConnection();
            if (connection == nullptr)
                break;
            connection->execute ("DELETE FROM `pluginpresets`");
            auto insert = connection->prepare ("INSERT INTO `pluginpresets` (`id`,`preset_name`,`human_data`,`use_human`) VALUES (1,'fuzz',?,1)");
            if (insert == nullptr)
                break;
            insert->bindMemoryBlock (1, boost::make_shared<juce::MemoryBlock> (input.bytes, input.length));
            try
            {
                insert->run();
            }
            catch (...)
            {
            }
            insert->reset();
            if (auto state = presets.loadPresetArrayById (1))
                recall (state);
            presets.loadPresetById (1);
            break;
        }
    }
    return 0;
}
