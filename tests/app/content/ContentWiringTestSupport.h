#pragma once

#include "ContentTestSupport.h"
#include "../results/ResultsTestSupport.h"

#include "app/results/QLTableListBox.h"
#include "controller/loadedsound/playerAttributes.h"

#include <map>
#include <vector>

namespace qltest
{
/** A string list from the texts given (StringArray's own braces are ambiguous in a macro). */
inline juce::StringArray strings (std::initializer_list<juce::String> texts)
{
    juce::StringArray list;
    for (const auto& text : texts)
        list.add (text);
    return list;
}

/** The controller's side as the content's drops, sorts and edits reach it. */
class WiringDelegate : public ContentTestDelegate
{
public:
    void filesDropped (const juce::StringArray& paths) override  { dropped.push_back (paths); }
    void sortOrderChanged (const juce::String& field, int direction) override  { sorts.push_back ({ field, direction }); }
    void metadataChanged (int recordId, const juce::var& oldValue, const juce::var& newValue) override
    {
        edits.push_back ({ recordId, oldValue, newValue });
    }

    struct Edit
    {
        int recID;
        juce::var oldValue, newValue;
    };

    std::vector<juce::StringArray> dropped;
    std::vector<std::pair<juce::String, int>> sorts;
    std::vector<Edit> edits;
};

/** A player that keeps the mid/side decode it was last told. */
class WiringPlayer : public ContentTestPlayer
{
public:
    void setMidSideDecode (int on) override  { decodes.push_back (on); }
    std::vector<int> decodes;
};

/** A result list whose rows are files of the test's folder (record id 1000 + row); a row
    without a path has no file. */
struct FileRowsProvider : public CountingProvider
{
    explicit FileRowsProvider (juce::StringArray pathsToList) : CountingProvider (pathsToList.size()), paths (pathsToList) {}

    juce::String filePathForRecID (int recID) override  { return paths[recID - 1000]; }

    juce::StringArray paths;
};

/** The content over stand-in hooks that record what reaches the controller. */
class WiringFixture : public ContentFixture
{
public:
    WiringFixture()
    {
        auto& hooks = TrellisContentHooks::get();
        hooks.player = [this] { return &wiringPlayer; };
        hooks.attachContent = [this] (TrellisContent* view)
        {
            model = std::make_unique<QLListboxModel> (view->getResultsTable(), &wiring);
            return model.get();
        };
        hooks.clearPlayer = [this] { ++playerClears; };
        hooks.markFilesDraggedOut = [this] { ++draggedOutMarks; };
        hooks.showBubbleMessage = [this] (const juce::String& text, int, int, bool) { bubbles.add (text); };
        hooks.isSpotDatabaseCurrent = [this] { return spotDatabaseCurrent; };
        hooks.currentSound = [this] { return currentSound; };
    }

    ~WiringFixture() override
    {
        // The content and its model use this fixture's player, delegate and rows.
        content = nullptr;
        model = nullptr;
    }

    /** Gives the results the files (an empty path: a record without a file). */
    void listFiles (const juce::StringArray& paths)
    {
        provider = std::make_unique<FileRowsProvider> (paths);
        model->setDataProvider (provider.get());
        content->getResultsTable()->updateContent();
    }

    static void writeFile (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("RIFF"));
    }

    WiringDelegate wiring;
    WiringPlayer wiringPlayer;
    std::unique_ptr<FileRowsProvider> provider;
    TempFolder folder;
    juce::StringArray bubbles;
    playerAttributes currentSound;
    bool spotDatabaseCurrent = false;
    int playerClears = 0, draggedOutMarks = 0;
};
}
