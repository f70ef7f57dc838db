// The live-relink page's folder menu over the library's folder paths: every line of the input is
// one stored "Pathname" (paths come from databases other machines wrote).
#include "FuzzSupport.h"

#include "transfer/views/QLRelinkerComponent.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const auto folders = juce::StringArray::fromLines (qlfuzz::text (data, size));

    std::map<int, juce::String> paths;
    const auto menu = QLRelinkerComponent::makeFolderMenu (folders, paths);
    // Every item id of the menu names a folder.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID > 0 && paths.count (it.getItem().itemID) == 0)
            __builtin_trap();
    return 0;
}
