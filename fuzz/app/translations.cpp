// The translation files as the start reads them (buildTranslationText): the input as "jp.txt" of
// the Resources folder, read as a regular file within its bound and decoded strictly as UTF-8,
// its lines checked for the shapes the framework's reader reads past, then the framework's
// localised strings made of what is kept and asked for a few texts, as the views ask. The first
// byte picks whether an English table comes first (bit 0) and whether the text goes straight to
// the line check as well (bit 1).
#include "FuzzSupport.h"

#include "app/startup/QLTranslations.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const auto resources = qlfuzz::scratchFolder ("translations");

    const auto english = resources.getChildFile ("engstrings.txt");
    if ((input.selector & 1) != 0)
        qlfuzz::overwriteFile (english, reinterpret_cast<const uint8_t*> ("\"Search\" = \"Search\"\n"), 21);
    else
        english.deleteFile();
    qlfuzz::scratchFile ("translations", "jp.txt", input.bytes, input.length);

    const juce::LocalisedStrings strings (buildTranslationText (resources, resources), false);
    for (auto* text : { "Search", "Stop", "", "\"" })
        strings.translate (text);
    strings.getLanguageName();
    strings.getCountryCodes();

    if ((input.selector & 2) != 0)
    {
        int dropped = 0;
        const juce::LocalisedStrings direct (checkedTranslationLines (qlfuzz::text (input.bytes, input.length), dropped), true);
        direct.translate ("Search");
    }
    qlfuzz::releasePooledStrings();
    return 0;
}
