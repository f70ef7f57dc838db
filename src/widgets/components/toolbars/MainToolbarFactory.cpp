/*
 * Turns toolbar item ids into buttons. One table ties a button's id to its label, pictures and
 * command, and both createItem and commandForItem look ids up there; the current-database item has
 * no row and gets a component of its own. The two id lists, which say what is offered and what a
 * default toolbar holds, are kept apart from the table, so a new item needs a row and an entry in
 * each list it should appear in. Multi-Tag is dropped from both lists while its preference is off,
 * yet createItem still builds it on request.
 */
#include "widgets/components/toolbars/MainToolbarFactory.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/buttons/QLToolbarButton.h"

namespace
{
    // Decides how a picture is fetched and coloured: a raster image is used as it comes, a vector
    // path is filled in the icon colour, and the last kind is outlined in that colour too.
    enum class ToolbarPictureKind { none, raster, vectorFill, vectorFillAndOutline };

    struct ToolbarPicture
    {
        ToolbarPictureKind kind;
        const char* name;
        // Applied equally to all four sides of a vector picture; raster pictures ignore it.
        int inset;
    };

    struct ToolbarItemDescription
    {
        int itemId;
        const char* label;
        // A toggled picture of kind none becomes a null drawable, so the button is handed no
        // second picture.
        ToolbarPicture picture, toggled;
        // Ids may share a command: 15 and 20 both trigger 8195, and 11 and 24 both trigger 8253.
        int commandId;
    };

    constexpr ToolbarPicture toolbarRaster (const char* name)   { return { ToolbarPictureKind::raster, name, 0 }; }
    constexpr ToolbarPicture toolbarFill (const char* name, int inset)  { return { ToolbarPictureKind::vectorFill, name, inset }; }
    constexpr ToolbarPicture toolbarFillAndOutline (const char* name, int inset)
    {
        return { ToolbarPictureKind::vectorFillAndOutline, name, inset };
    }
    constexpr ToolbarPicture noToolbarPicture { ToolbarPictureKind::none, "", 0 };

    // Item 9 shows the same rendered picture in both states; its toggled entry says so by
    // repeating the normal one.
    const ToolbarItemDescription toolbarItems[] = {
        { 1,  "Toggle Play",           toolbarRaster ("play"),            toolbarRaster ("stop"),            8214 },
        { 2,  "Reveal",                toolbarRaster ("reveal"),          noToolbarPicture,                  8202 },
        { 3,  "Autoplay",              toolbarRaster ("tbautoplayoff"),   toolbarRaster ("tbautoplayon"),    8218 },
        { 4,  "Linked Playback",       toolbarRaster ("unlinked"),        toolbarRaster ("linked"),          8220 },
        { 5,  "Continuous",            toolbarRaster ("tbcontinuousOff"), toolbarRaster ("tbcontinuousOn"),  8221 },
        { 7,  "Play History",          toolbarFillAndOutline ("playhistory", 4), noToolbarPicture,           8223 },
        { 8,  "Checkmarks",            toolbarFill ("checkmark", 4),      noToolbarPicture,                  8228 },
        { 9,  "Filter Browser",        toolbarFill ("browser", 6),        toolbarFill ("browser", 6),        8245 },
        { 10, "Lyrics",                toolbarRaster ("showlyrics"),      noToolbarPicture,                  8226 },
        { 11, "Website",               toolbarFillAndOutline ("qllogo", 3), noToolbarPicture,                8253 },
        { 12, "Scan",                  toolbarRaster ("scan"),            noToolbarPicture,                  8208 },
        { 14, "Spot to DAW",           toolbarFillAndOutline ("spotdaw", 3), noToolbarPicture,               8204 },
        { 15, "Find All",              toolbarFillAndOutline ("findall", 3), noToolbarPicture,               8195 },
        { 16, "Randomize",             toolbarFill ("random", 4),         noToolbarPicture,                  8219 },
        { 17, "Toggle Spot as Region", toolbarRaster ("spotasregionoff"), toolbarRaster ("spotasregionon"),  8215 },
        { 19, "Advanced Search",       toolbarRaster ("findall"),         noToolbarPicture,                  8197 },
        { 20, "Reset Search",          toolbarFillAndOutline ("findall", 3), noToolbarPicture,               8195 },
        { 21, "New Releases",          toolbarRaster ("newreleases"),     noToolbarPicture,                  8323 },
        { 22, "Multi-Tag",             toolbarFill ("tag", 6),            noToolbarPicture,                  8304 },
        { 23, "Info",                  toolbarRaster ("info"),            noToolbarPicture,                  8332 },
        { 24, "Logo",                  toolbarRaster ("logo"),            noToolbarPicture,                  8253 },
        { 25, "DSP Rack",              toolbarFill ("plugin", 4),         noToolbarPicture,                  8333 },
        { 26, "Workflows",             toolbarFillAndOutline ("flow", 6), noToolbarPicture,                  8337 },
        { 27, "Same Folder",           toolbarFillAndOutline ("folder", 3), noToolbarPicture,                8342 },
        { 28, "Sampler",               toolbarFill ("sampler", 3),        noToolbarPicture,                  8362 },
        { 29, "Mirror",                toolbarFill ("mirror", 3),         noToolbarPicture,                  8367 },
        { 30, "Combine",               toolbarFill ("combine", 3),        noToolbarPicture,                  12444 },
        { 31, "SpellCheck",            toolbarFill ("spellcheck", 3),     noToolbarPicture,                  8388 },
        { 32, "UCS",                   toolbarFill ("ucs_transparent", 4), noToolbarPicture,                 12454 },
    };

    // Walks the table in order and returns a pointer into it, valid for the life of the program.
    // Ids without a row give null, among them 6, 13 and 18.
    const ToolbarItemDescription* findToolbarItem (int itemId)
    {
        for (const auto& item : toolbarItems)
            if (item.itemId == itemId)
                return &item;
        return nullptr;
    }

    // The Multi-Tag item is listed only while the multi-tag browser is switched on; absent
    // counts as off.
    void removeMultiTagUnlessShown (juce::Array<int>& ids)
    {
        const auto app = QLApplication::getInstance();
        if (! (bool) app->valuePrefs.getProperty ("showMultiTags", false))
            ids.removeFirstMatchingValue (MainToolbarFactory::multiTagItem);
    }

    // Returns null only for kind none; the other kinds give a drawable even when the customisation
    // has no such picture. createItem relies on this when it copies the filter browser's normal
    // picture.
    std::unique_ptr<juce::Drawable> makeToolbarPicture (const ToolbarPicture& picture, const QLCustomization& customization,
                                                        juce::Colour iconColour)
    {
        if (picture.kind == ToolbarPictureKind::none)
            return nullptr;

        // A picture the customisation lacks gives an empty icon; the item is still made.
        auto drawable = std::make_unique<juce::DrawableImage>();

        if (picture.kind == ToolbarPictureKind::raster)
        {
            drawable->setImage (customization.getImage (picture.name));
            return drawable;
        }

        // A transparent stroke leaves the plain fill kind without an outline while both vector
        // kinds share the rendering call below.
        const auto stroke = picture.kind == ToolbarPictureKind::vectorFillAndOutline ? iconColour
                                                                                      : juce::Colours::transparentBlack;
        const int size = MainToolbarFactory::vectorIconSize;
        const int inset = picture.inset;
        auto image = QLInterfaceButton::makeStateImage (customization.getPath (picture.name), size, size, iconColour, stroke,
                                                        inset, inset, inset, inset, juce::Justification::centred);
        // A blank, fully transparent image of the same size takes the place of a failed rendering,
        // so the drawable keeps its 36 x 36 extent.
        if (! image.isValid())
            image = juce::Image (juce::Image::ARGB, size, size, true);
        drawable->setImage (image);
        return drawable;
    }
}

//==============================================================================
MainToolbarFactory::MainToolbarFactory (bool, juce::ApplicationCommandManager* manager)
    : commandManager (manager)
{
}

// Answers from the table alone, without building a button: 17 gives 8215, while 18, which has a
// component but no row, gives 0.
int MainToolbarFactory::commandForItem (int itemId)
{
    if (const auto* item = findToolbarItem (itemId))
        return item->commandId;
    return 0;
}

void MainToolbarFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    // Ids 19, 20, 21, 23 and 24 are not offered here, though createItem can still build them from
    // their rows.
    ids.addArray ({ 1, 2, 3, 4, 5, 7, 8, 9, 10, 15, 12, 14, 16, 17, 18, 11, 22, 26, 27, 29, 31, 32, 25, 28, 30 });
    removeMultiTagUnlessShown (ids);
    ids.addArray ({ spacerId, flexibleSpacerId });
}

void MainToolbarFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    ids.addIfNotAlreadyThere (workflowsItem);
    // The cast gives the list a single element type, which addArray has to deduce; plain ints
    // mixed with the enum value would not compile.
    ids.addArray ({ 29, 28, 30, 22, 31, 25, 32, 15, 27, 7, 8, 9, 16, 14, (int) flexibleSpacerId });
    removeMultiTagUnlessShown (ids);
}

juce::ToolbarItemComponent* MainToolbarFactory::createItem (int itemId)
{
    // Tested before the lookup, because this id has no row and would otherwise come back as null.
    if (itemId == currentDatabaseItem)
        return new DBListToolbarItem (itemId);

    const auto* item = findToolbarItem (itemId);
    if (item == nullptr)
        return nullptr;

    const auto customization = QLCustomization::getInstance();
    const auto app = QLApplication::getInstance();
    // An empty or unparsable colour parses to transparent black: vector icons vanish, raster
    // ones are unaffected.
    const auto iconColour = juce::Colour::fromString (app->colours.getProperty ("toolbarIconColor").toString());

    auto normal = makeToolbarPicture (item->picture, *customization, iconColour);
    std::unique_ptr<juce::Drawable> toggled;
    // Both states look alike for this item, so the picture already rendered is copied instead of
    // being rendered a second time. The copy needs a non-null normal picture, which the row's
    // vector kind ensures.
    if (itemId == filterBrowserItem)
        toggled = normal->createCopy();
    else
        toggled = makeToolbarPicture (item->toggled, *customization, iconColour);

    auto* button = new QLToolbarButton (itemId, item->label, std::move (normal), std::move (toggled));

    // The last argument makes the button build its tooltip from the command's own description.
    if (commandManager != nullptr)
        button->setCommandToTrigger (commandManager, item->commandId, true);

    return button;
}

//==============================================================================
MainToolbarFactory::DBListToolbarItem::DBListToolbarItem (int itemId)
    : juce::ToolbarItemComponent (itemId, "DBList", false)
{
    button = std::make_unique<juce::TextButton> ("Current Database");
    // The button fires on the press, not on the release.
    button->setTriggeredOnMouseDown (true);
    addAndMakeVisible (*button);
}

MainToolbarFactory::DBListToolbarItem::~DBListToolbarItem() = default;

bool MainToolbarFactory::DBListToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferredSize,
                                                                 int& minSize, int& maxSize)
{
    // False tells the toolbar the item cannot be shown in this orientation; the three sizes are
    // left unset.
    if (isVertical)
        return false;

    preferredSize = 250;
    minSize = 80;
    maxSize = 300;
    return true;
}

void MainToolbarFactory::DBListToolbarItem::contentAreaChanged (const juce::Rectangle<int>& newArea)
{
    // The button stays 2 pixels narrower than the area and at most 22 high: an area of 250 x 40
    // gives 248 x 22, one of 250 x 20 gives 248 x 18. The size is set first because centring works
    // from the current size.
    button->setSize (newArea.getWidth() - 2, juce::jmin (newArea.getHeight() - 2, 22));
    button->setCentrePosition (newArea.getCentre());
}
