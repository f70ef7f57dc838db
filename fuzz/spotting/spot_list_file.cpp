// The spot list's interchange file (".sxml"): the base64 text deciphered into the legacy spot XML,
// which is checked, parsed and imported into a folder tree; with the selector's bit 0 set the
// input is taken as that plain XML directly, so the importer is reached without the cipher.
#include "FuzzSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "spotting/spotlists/QLSpotListFormats.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    static QLRecordingAlertPresenter alerts;
    static QLScopedAlertPresenter scoped (alerts);
    alerts.clear();

    const qlfuzz::Split input (data, size);
    const auto text = qlfuzz::text (input.bytes, input.length);
    const auto plain = (input.selector & 1) != 0 ? text : QLSpotListFormats::decodeSxml (text, "4m$q7z&p");

    if (auto document = QLSpotListFormats::parseLegacyXml (plain))
    {
        juce::ValueTree root ("f");
        QLSpotListFormats::importFolderElement (*document, root);
        root.toXmlString();
    }
    return 0;
}
