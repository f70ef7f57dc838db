// What the Wwise authoring API answers, as the Wwise connector reads it, from a stand-in server
// on the loopback port of the preference "wwisePort" that answers every request with the input's
// bytes (status line, headers and body as sent, the connection closed after). The first byte
// picks (bit 0): the probe (QLWWise::getWwiseInfo: the answer's JSON and its "apiVersion"), or a
// spotting run of one region that ends with the import request (QLWWise::endSpotting: an answer
// other than 200 is logged and shown, with its text).
#include "FuzzReplyServer.h"
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "spotting/wwise/QLWWise.h"

#include <boost/make_shared.hpp>

namespace
{
struct WwiseFuzzWorld
{
    WwiseFuzzWorld()
    {
        qlfuzz::silenceAlerts();
        const auto support = qlfuzz::scratchFolder ("wwise_answers").getChildFile ("support");
        QLApplication::setSupportFolderOverride (support);
        app = QLApplication::getInstance();
        app->valuePrefs.setProperty ("wwisePort", server.port, nullptr);
        sound = support.getChildFile ("Door.wav");
        sound.replaceWithText ("a sound");
        record = boost::make_shared<QLCFDictionary>();
        record->setInt (48000, "SampleRate");
        record->setInt (48000, "TotalFrames");
        record->setString ("a door", "Description");
    }

    QLApplication::Ptr app;
    qlfuzz::ReplyServer server;
    juce::File sound;
    boost::shared_ptr<QLCFDictionary> record;
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static auto* world = new WwiseFuzzWorld();   // never destroyed: its server thread runs to the end
    const qlfuzz::Split input (data, size);
    world->server.setReply (std::string (reinterpret_cast<const char*> (input.bytes), input.length));

    if ((input.selector & 1) == 0)
    {
        QLWWise::resetProbe();
        QLWWise().getWwiseInfo();
        return 0;
    }

    QLWWise spotter;
    spotter.beginSpotting (0);
    spotter.setSourceFile (world->sound);
    spotter.setMetadata (world->record);
    spotter.spot ("Door", 12000, 36000, 0, 0, 0);
    spotter.endSpotting (false);
    // The alert of a failed import is posted to the message thread (this one): shown and gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    return 0;
}
