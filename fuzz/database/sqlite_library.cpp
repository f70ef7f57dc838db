// A library file another program, another version or a damaged disk made, opened the way the user
// opens one (QLSQLiteController::selectDatabase on "<support>/Databases/<name>.sqlite", or
// openDatabaseFile): the file checks, the schema and its upgrade, identity, fields and facets,
// then every record listed and read (metadata, path, artwork), as the results view does. Alerts
// go to a silent presenter. The first byte: bit 0 opens by path (openDatabaseFile), bit 1 runs a
// full-text search over what opened.
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"

#include <memory>

namespace
{
struct LibraryFuzzWorld
{
    LibraryFuzzWorld()
    {
        qlfuzz::silenceAlerts();
        support = qlfuzz::scratchFolder ("library").getChildFile ("support");
        support.getChildFile ("Databases").createDirectory();
        QLApplication::setSupportFolderOverride (support);
        app = QLApplication::getInstance();
        app->setLanguage ("en");
    }

    juce::File support;
    QLApplication::Ptr app;
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new LibraryFuzzWorld();   // never destroyed: the application lives to the end
    const qlfuzz::Split input (data, size);

    const auto file = world->support.getChildFile ("Databases").getChildFile ("Fuzzed.sqlite");
    for (auto* suffix : { "-journal", "-wal", "-shm" })
        file.getSiblingFile (file.getFileName() + suffix).deleteFile();
    file.replaceWithData (input.bytes, input.length);

    {
        auto controller = std::make_unique<QLSQLiteController>();
        const auto opened = (input.selector & 1) != 0 ? controller->openDatabaseFile (file) : controller->selectDatabase ("Fuzzed");
        if (opened.wasOk())
        {
            controller->getDatabaseUUID();
            controller->readIdentity();
            controller->getFacetsWithValues();
            if ((input.selector & 2) != 0)
                controller->searchTextAndCriteria ("door", SearchCriteria());
            controller->whereAll();
            if (auto* results = controller->getResults())
            {
                const std::vector<int> ids (results->begin(), results->begin() + (std::ptrdiff_t) std::min<size_t> (results->size(), 20));
                for (const int id : ids)
                {
                    if (auto record = controller->getMetadataForRecID (id, false, false))
                        record->toXmlString ("record", false);
                    controller->filePathForRecID (id);
                    controller->getArtworkImageForRecID (id);
                }
            }
        }
    }
    return 0;
}
