#include "metadata/categories/CatFullBuilder.h"
#include "scripting/modules/LuaSearchPaths.h"

#include "tags/categories/QLMasterCategoryLuaList.h"

#include <lua.hpp>

namespace
{
juce::StringArray catFullTokens (const juce::String& option)
{
    juce::StringArray tokens;
    tokens.addTokens (option, "/", "\"");
    return tokens;
}
}

CatFullBuilder::CatFullBuilder()
    : luaState (luaL_newstate(), [] (lua_State* L) { if (L != nullptr) lua_close (L); })
{
    auto* L = luaState.get();
    openLuaLibraries (L);
    QLMasterCategoryLuaList::loadCategoryList (L);
    QLMasterCategoryLuaList::installNullObject (L);

    categoryOptions = QLMasterCategoryLuaList::buildCategoryOptions (L);

    if (categoryOptions.isEmpty())
        return;

    auto* root = new juce::DynamicObject();
    categoryTree = juce::var (root);

    for (auto& option : categoryOptions)
    {
        auto* node = root;

        for (auto& token : catFullTokens (option))
        {
            if (token.isEmpty())
                continue;

            const juce::Identifier name (token);

            if (! node->hasProperty (name))
                node->setProperty (name, juce::var (new juce::DynamicObject()));

            node = node->getProperty (name).getDynamicObject();
        }
    }

    int counter = 2000;
    addMenuItems (categoryMenu, categoryTree, {}, counter);
}

CatFullBuilder::~CatFullBuilder() = default;

void CatFullBuilder::addMenuItems (juce::PopupMenu& menu, const juce::var& node, const juce::String& parentPath, int& counter)
{
    auto* object = node.getDynamicObject();

    if (object == nullptr)
        return;

    for (auto& property : object->getProperties())
    {
        const auto name = property.name.toString();
        const auto path = parentPath.isEmpty() ? name : parentPath + juce::String::charToString (separator) + name;

        // Children first, then the item itself: a category with subcategories can be chosen too.
        juce::PopupMenu subMenu;
        addMenuItems (subMenu, property.value, path, counter);

        ++counter;
        menu.addSubMenu (name, subMenu, true, nullptr, false, counter);
        menuPaths[counter] = path;
    }
}

int CatFullBuilder::maxMenuItemId (const juce::PopupMenu& menu)
{
    int highest = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        highest = juce::jmax (highest, it.getItem().itemID);

    return highest;
}

juce::StringPairArray CatFullBuilder::getAssignmentForMenuId (int id)
{
    juce::String path;

    if (auto found = menuPaths.find (id); found != menuPaths.end())
        path = found->second;
    else
        jassertfalse;

    return QLMasterCategoryLuaList::getAssignmentForChoice (luaState.get(), path);
}

juce::StringArray CatFullBuilder::getCatIdList()
{
    if (! catIdListFilled)
    {
        catIdList = QLMasterCategoryLuaList::buildLongCatIDs (luaState.get());
        catIdListFilled = true;
    }

    return catIdList;
}

juce::StringPairArray CatFullBuilder::getCatIdAssignment (int index)
{
    const auto list = getCatIdList();

    if (! juce::isPositiveAndBelow (index, list.size()))
        return {};

    return QLMasterCategoryLuaList::getCatID (luaState.get(), list[index].upToFirstOccurrenceOf (" ", false, false));
}

juce::PopupMenu CatFullBuilder::buildLocalizedMenu (const juce::String& language, std::map<int, juce::String>& idToPath)
{
    juce::PopupMenu result;
    int counter = 4000;

    for (auto& option : QLMasterCategoryLuaList::buildLocalisedCategoryOptions (luaState.get(), language))
    {
        const auto tokens = catFullTokens (option);
        auto* menu = &result;
        juce::String path;

        for (int t = 0; t < tokens.size() && menu != nullptr; ++t)
        {
            const auto& token = tokens[t];

            if (t > 0)
                path << "-";

            path << token;

            juce::PopupMenu* existing = nullptr;

            for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
                if (it.getItem().text == token)
                {
                    existing = it.getItem().subMenu.get();
                    break;
                }

            if (existing != nullptr)
            {
                menu = existing;
                continue;
            }

            ++counter;
            idToPath[counter] = path;

            juce::PopupMenu::Item item (token);
            item.itemID = counter;
            const bool last = t == tokens.size() - 1;

            if (! last)
                item.subMenu = std::make_unique<juce::PopupMenu>();

            menu->addItem (std::move (item));

            if (last)
                break;

            juce::PopupMenu* added = nullptr;

            for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
                if (it.getItem().itemID == counter)
                    added = it.getItem().subMenu.get();

            jassert (added != nullptr);
            menu = added;
        }
    }

    return result;
}

juce::StringPairArray CatFullBuilder::getLocalizedAssignment (const juce::String& choice)
{
    return QLMasterCategoryLuaList::getAssignmentForLocalisedChoice (luaState.get(), choice);
}
