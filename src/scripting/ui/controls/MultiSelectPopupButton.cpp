/*
 * Turns a flat list of path strings into a nested popup menu and maps the chosen item back to its
 * path. setOptions() splits the options into a temporary tree, then fills the menu and the id
 * table from it; buttonClicked() relies on those two matching, so they are rebuilt together.
 */
#include "scripting/ui/controls/MultiSelectPopupButton.h"

#include "scripting/ui/ScriptMenuRunner.h"

#include <memory>
#include <vector>

namespace
{
// One node of the option tree; children keep the order in which they first appeared.
struct TreePopupNode
{
    juce::String name;
    std::vector<std::unique_ptr<TreePopupNode>> children;

    // Returns the existing child or appends a new one, so options with a common prefix share a
    // node. Nodes are held by pointer, so the returned reference stays valid when the vector
    // grows.
    TreePopupNode& child (const juce::String& childName)
    {
        for (auto& c : children)
            if (c->name == childName)
                return *c;
        children.push_back (std::make_unique<TreePopupNode>());
        children.back()->name = childName;
        return *children.back();
    }
};

// Splits at the split character; text between double quotes stays one token.
juce::StringArray treePopupTokens (const juce::String& option, juce::juce_wchar splitChar)
{
    // With '/' as split character, Drums/"Kick/Snare" gives the tokens Drums and Kick/Snare; the
    // quotes are dropped. An unclosed quote keeps the rest as one token.
    juce::StringArray tokens;
    juce::String current;
    bool quoted = false;
    for (auto p = option.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
            quoted = ! quoted;
        else if (c == splitChar && ! quoted)
        {
            tokens.add (current);
            current.clear();
        }
        else
            current += juce::String::charToString (c);
    }
    tokens.add (current);
    return tokens;
}

void treePopupFill (const TreePopupNode& node, const juce::String& path, juce::juce_wchar splitChar,
                    juce::PopupMenu& menu, std::map<int, juce::String>& pathById, int& counter)
{
    for (const auto& child : node.children)
    {
        const auto childPath = path.isEmpty() ? child->name : path + juce::String::charToString (splitChar) + child->name;
        juce::PopupMenu sub;
        treePopupFill (*child, childPath, splitChar, sub, pathById, counter);
        // Counted after the recursion, so for Drums/Kick and Drums/Snare the ids are Kick 1, Snare
        // 2, Drums 3. The counter is shared by all levels, which keeps ids unique across the tree.
        ++counter;
        // The submenu must be filled before it is added. The non-zero id is what makes the entry
        // itself choosable.
        menu.addSubMenu (child->name, sub, true, nullptr, false, counter);
        pathById[counter] = childPath;
    }
}
}

MultiSelectPopupButton::MultiSelectPopupButton (lua_State* L, juce::juce_wchar splitCharacter)
    : PopupButton (L), splitChar (splitCharacter)
{
}

void MultiSelectPopupButton::setOptions (const juce::StringArray& newOptions)
{
    options = newOptions;
    menu.clear();
    pathById.clear();
    if (options.isEmpty())
        return;

    TreePopupNode root;
    for (const auto& option : options)
    {
        TreePopupNode* node = &root;
        for (const auto& token : treePopupTokens (option, splitChar))
            if (token.isNotEmpty())
                node = &node->child (token);
    }

    int counter = 0;
    treePopupFill (root, {}, splitChar, menu, pathById, counter);
}

void MultiSelectPopupButton::buttonClicked (juce::Button*)
{
    const int result = ScriptMenuRunner::show (menu);
    if (result < 1)
    {
        // Dismissal removes the stored value and the tooltip, then tells the script with an empty
        // string.
        getProperties().remove ("uservalue");
        setTooltip ({});
        changeListener.call ([] (lua_State* S) { lua_pushstring (S, ""); return 1; });
        return;
    }

    const auto found = pathById.find (result);
    // An id missing from the table gives an empty path.
    const auto path = found != pathById.end() ? found->second : juce::String();
    setTooltip (path);
    choose (path);
}
