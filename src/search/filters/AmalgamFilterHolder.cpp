/*
 * Keeps the active filters in the child components themselves: there is no separate list, and the
 * order of the children is the order of the filters. addFilter applies the rules of each kind and
 * restoreFilters bypasses them, but both create their pills through addPill. Changes end with
 * layoutPills and then notifyFiltersChanged, and bulk changes work silently and notify once at the
 * end. A closed pill comes back through removeFilterPill, which also drops the matching entry from
 * suggestReference, the tree shared with the facet panel. Building the merged request is left to
 * QLSearchRequest.
 */
#include "search/filters/AmalgamFilterHolder.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDate.h"
#include "search/filters/QLSearchRequest.h"
#include "widgets/buttons/QLRoundedTextButton.h"

namespace
{
// A value that is not an object, or lacks the key, gives an empty string, so callers can chain
// lookups without checking first.
juce::String pillText (const juce::var& object, const char* key)
{
    return object.getProperty (key, {}).toString();
}

juce::String pillLocalised (const juce::String& fieldName)
{
    auto app = QLApplication::getInstance();
    return juce::translate (app != nullptr ? app->localise (fieldName) : fieldName);
}

// The tooltip of a duration or advanced pill: each criterion as "field:value".
juce::String pillCriteriaTooltip (const juce::var& items)
{
    // Two criteria give a text such as "BPM:120 Key:Am". Items that are no array give an empty
    // text, and addFilter then sets no tooltip.
    juce::StringArray parts;
    if (const auto* criteria = items.getArray())
        for (const auto& criterion : *criteria)
            parts.add (juce::translate (pillText (criterion, "field")) + ":" + pillText (criterion, "value"));
    return parts.joinIntoString (" ");
}

// The tooltip of a multi-value pill: the field, then at most five of its values.
juce::String pillMultiValueTooltip (const juce::var& mb)
{
    // Seven values a to g under the field "Genre" give "Genre:a,b,c,d,e...". Exactly five values
    // are shown in full, without the dots.
    juce::StringArray shown;
    int count = 0;
    if (const auto* values = mb.getProperty ("values", {}).getArray())
    {
        count = values->size();
        for (int i = 0; i < juce::jmin (5, count); ++i)
            shown.add (values->getReference (i).toString());
    }
    return pillText (mb, "field") + ":" + shown.joinIntoString (",") + (count > 5 ? "..." : "");
}
}

AmalgamFilterHolder::AmalgamFilterHolder()
{
    setName ("filterholder");
    if (auto app = QLApplication::getInstance())
        preferencesTree = app->v5Prefs;
    // Without an application the tree is invalid and the setting reads as its default, false.
    // Otherwise the cached value follows later changes of the preference.
    clearTermsOnLock.referTo (preferencesTree, "clearTermsOnLock", nullptr, false);
}

AmalgamFilterHolder::~AmalgamFilterHolder()
{
    // Slots and callback go first, so nothing set off by the pills' destruction can reach the
    // owner. The children are raw pointers that this row owns and has to delete itself.
    filterCloseRequested.disconnect_all_slots();
    onFiltersChanged.clear();
    deleteAllChildren();
}

//==============================================================================
juce::Array<QLRoundedTextButton*> AmalgamFilterHolder::getPills() const
{
    // Newly added children go to the end, so walking backwards gives the newest first. The result
    // is a snapshot, which lets callers delete pills while looping over it.
    juce::Array<QLRoundedTextButton*> pills;
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* pill = dynamic_cast<QLRoundedTextButton*> (getChildComponent (i)))
            pills.add (pill);
    return pills;
}

QLRoundedTextButton* AmalgamFilterHolder::newestPillWith (const juce::Identifier& key) const
{
    for (auto* pill : getPills())
        if (pill->getUserData().hasProperty (key))
            return pill;
    return nullptr;
}

juce::var AmalgamFilterHolder::getFilters() const
{
    // The array is new at each call, but its elements are the pills' own objects: writing to one
    // changes the pill's filter.
    juce::Array<juce::var> filters;
    for (auto* pill : getPills())
        filters.add (pill->getUserData());
    return filters;
}

juce::var AmalgamFilterHolder::getSearchRequest() const
{
    return buildSearchRequest (getFilters());
}

juce::var AmalgamFilterHolder::buildSearchRequest (const juce::var& filterList)
{
    return QLSearchRequest::build (filterList);
}

juce::var AmalgamFilterHolder::getLegacyListFilter() const
{
    if (auto* pill = newestPillWith ("listleg"))
        return pill->getUserData().getProperty ("listleg", {});
    return {};
}

bool AmalgamFilterHolder::hasLegacyListFilter() const
{
    return newestPillWith ("listleg") != nullptr;
}

//==============================================================================
QLRoundedTextButton* AmalgamFilterHolder::addPill (const juce::var& filter, bool withCloseRequest)
{
    // The new pill is owned through the child list and freed by deletePill, removeLastFilter or
    // the destructor. This method neither lays out nor notifies, so that callers can add several
    // pills first.
    auto* pill = new QLRoundedTextButton (describeFilter (filter), filter);

    auto customisation = QLCustomization::getInstance();
    pill->setColour (QLRoundedTextButton::backgroundColourId,
                     customisation->getCustomColour ("pillBGColor", juce::Colour (0xff64b5f6)));
    pill->setColour (QLRoundedTextButton::outlineColourId,
                     customisation->getCustomColour ("pillStrokeColor", juce::Colour (0xff7ba2f7)));
    pill->setColour (QLRoundedTextButton::textColourId,
                     customisation->getCustomColour ("pillTextColor", juce::Colour (0xffe2f2ff)));
    pill->setSize (pill->getIdealWidth(), 18);
    pill->setAlpha (1.0f);

    // removeFilterPill deletes the pill from within the pill's own callback, so nothing may follow
    // that call in the lambda.
    pill->removed = [this] (QLRoundedTextButton* closed) { removeFilterPill (closed, true); };
    if (withCloseRequest)
        pill->removeRequested = [this, pill] { return filterCloseRequested (pill->getUserData()); };

    addAndMakeVisible (pill);
    return pill;
}

// Takes the pill out of the row before freeing it. Callers must lay out and notify afterwards and
// must not use the pointer again.
void AmalgamFilterHolder::deletePill (QLRoundedTextButton* pill)
{
    removeChildComponent (pill);
    delete pill;
}

// The first kind key found, in the order of the tests below, decides which rule applies. A rule
// either returns, leaving the row as it is without any notification, or deletes at most one older
// pill and falls through to addPill. "list" and "faves" filters have no rule and are added each
// time.
void AmalgamFilterHolder::addFilter (const juce::var& filter, bool notify)
{
    if (! filter.isObject())
    {
        // Only a hand-edited saved search brings such a value: no pill comes of it.
        jassertfalse;
        return;
    }

    // The newest pill of a kind is the first met from the last child on (getPills' order).
    const auto pills = getPills();
    bool closeRequest = false;
    juce::String tooltip;

    if (filter.hasProperty ("term"))
    {
        // An empty term means no filters at all: the row is emptied, no pill is added, and the
        // change is announced whatever notify says.
        if (pillText (filter, "term").isEmpty())
        {
            clearFilters (true);
            return;
        }
        // With the preference off, terms pile up side by side. With it on, the newest term pill
        // makes way for the new one.
        if (clearTermsOnLock.get())
            if (auto* older = newestPillWith ("term"))
                deletePill (older);
    }
    else if (filter.hasProperty ("facet"))
    {
        const auto summary = (bool) filter.getProperty ("summary", false);
        const auto field = pillText (filter, "facet");
        const auto value = pillText (filter, "value");
        const auto mode = filter.getProperty ("mode", {});

        // Suppose the row holds Artist = X without a mode. The same filter again has an equal mode
        // and is ignored; Artist = X with mode "exclude" replaces it; Artist = Y is added beside
        // it. A summary filter for Artist replaces the newest Artist pill whatever its value.
        for (auto* pill : pills)
        {
            const auto& existing = pill->getUserData();
            if (! existing.hasProperty ("facet") || ! existing.hasProperty ("value"))
                continue;

            const bool sameField = pillText (existing, "facet") == field;
            if (summary && sameField)
            {
                deletePill (pill);
                break;
            }
            // Only a pill of the same field is a duplicate or is replaced: the same value in
            // another field is another filter and must not be dropped or lost.
            if (! sameField || pillText (existing, "value") != value)
                continue;
            if (existing.getProperty ("mode", {}) != mode)
            {
                deletePill (pill);
                break;
            }
            return;
        }
        closeRequest = true;
    }
    else if (filter.hasProperty ("artwork") || filter.hasProperty ("excludeartwork"))
    {
        // Each of the two keys is compared only with pills of its own kind. An equal value is a
        // duplicate, a different one replaces the older pill.
        const juce::Identifier key (filter.hasProperty ("artwork") ? "artwork" : "excludeartwork");
        if (auto* older = newestPillWith (key))
        {
            if (older->getUserData().getProperty (key, {}).toString() == filter.getProperty (key, {}).toString())
                return;
            deletePill (older);
        }
        closeRequest = true;
    }
    else if (filter.hasProperty ("field"))
    {
        // An identical field filter is replaced instead of ignored, so repeating it moves its pill
        // to the front of the row.
        for (auto* pill : pills)
        {
            const auto& existing = pill->getUserData();
            if (existing.hasProperty ("field") && existing.hasProperty ("value")
                && pillText (existing, "value") == pillText (filter, "value")
                && pillText (existing, "field") == pillText (filter, "field"))
            {
                deletePill (pill);
                break;
            }
        }
    }
    else if (filter.hasProperty ("list") || filter.hasProperty ("faves"))
    {
    }
    else if (filter.hasProperty ("tag"))
    {
        // A tag is identified by name and type together: the same name under another type is a
        // separate filter.
        const auto tag = filter.getProperty ("tag", {});
        for (auto* pill : pills)
        {
            const auto existing = pill->getUserData().getProperty ("tag", {});
            if (pill->getUserData().hasProperty ("tag")
                && pillText (existing, "tag_name") == pillText (tag, "tag_name")
                && pillText (existing, "tag_type") == pillText (tag, "tag_type"))
                return;
        }
    }
    else if (filter.hasProperty ("mb"))
    {
        // One multi-value pill per field: a new set of values for a field replaces the older set
        // as a whole.
        const auto field = pillText (filter.getProperty ("mb", {}), "field");
        for (auto* pill : pills)
        {
            if (pill->getUserData().hasProperty ("mb")
                && pillText (pill->getUserData().getProperty ("mb", {}), "field") == field)
            {
                deletePill (pill);
                break;
            }
        }
        tooltip = pillMultiValueTooltip (filter.getProperty ("mb", {}));
    }
    else if (filter.hasProperty ("dur") || filter.hasProperty ("advanced"))
    {
        // At most one duration and one advanced pill come from here; the two kinds do not replace
        // each other.
        const juce::Identifier key (filter.hasProperty ("dur") ? "dur" : "advanced");
        if (auto* older = newestPillWith (key))
            deletePill (older);
        closeRequest = true;
        tooltip = pillCriteriaTooltip (filter.getProperty (key, {}).getProperty ("items", {}));
    }
    else if (filter.hasProperty ("vector"))
    {
        if (auto* older = newestPillWith ("vector"))
            deletePill (older);
        // Written into the shared value itself: the database names its result table after it.
        filter.getDynamicObject()->setProperty ("umid", QLSearchRequest::newUmid());
    }
    else if (filter.hasProperty ("listleg"))
    {
        if (auto* older = newestPillWith ("listleg"))
            deletePill (older);
    }
    else
    {
        jassertfalse;
        return;
    }

    auto* pill = addPill (filter, closeRequest);

    // Tooltips are set for multi-value, duration and advanced pills, whose captions do not show
    // the single values.
    if (tooltip.isNotEmpty())
        pill->setTooltip (tooltip);

    layoutPills();
    if (notify)
        notifyFiltersChanged();
}

void AmalgamFilterHolder::setFilters (const juce::var& filterList, bool notify)
{
    // The old pills go silently, so that listeners hear of one change and not of an empty row in
    // between.
    clearFilters (false);
    if (const auto* filters = filterList.getArray())
        for (int i = filters->size(); --i >= 0;)
            addFilter (filters->getReference (i), false);
    if (notify)
        notifyFiltersChanged();
}

// Adds to the pills already present; a caller that wants a fresh row must clear it first. As
// addFilter is not involved, a vector filter keeps the umid it was stored with.
void AmalgamFilterHolder::restoreFilters (const juce::var& filterList)
{
    if (const auto* filters = filterList.getArray())
    {
        for (const auto& filter : *filters)
        {
            if (! filter.isObject())
            {
                jassertfalse;
                continue;
            }
            addPill (filter, true);
            layoutPills();
        }
    }
    notifyFiltersChanged();
}

void AmalgamFilterHolder::clearFilters (bool notify)
{
    // While "searching" is set the selections stay in the tree although their pills go. Otherwise
    // they are removed here in one go, since deletePill does not touch the tree.
    if (! (bool) suggestReference.getProperty ("searching", false))
        suggestReference.removeAllChildren (nullptr);

    for (auto* pill : getPills())
        deletePill (pill);

    layoutPills();
    if (notify)
        notifyFiltersChanged();
}

void AmalgamFilterHolder::removeTermFilters()
{
    // Deleting inside the loop is fine because getPills returned a snapshot. The notification goes
    // out even if there was no term pill.
    for (auto* pill : getPills())
        if (pill->getUserData().hasProperty ("term"))
            deletePill (pill);
    layoutPills();
    notifyFiltersChanged();
}

void AmalgamFilterHolder::removeLastFilter()
{
    if (getNumChildComponents() == 0)
        return;

    // The last child is the newest pill. This takes it without a cast, which relies on the row
    // having pills as its only children. An empty row returns before any notification.
    auto* newest = getChildComponent (getNumChildComponents() - 1);
    removeChildComponent (newest);
    delete newest;
    layoutPills();
    notifyFiltersChanged();
}

void AmalgamFilterHolder::removeFilterPill (QLRoundedTextButton* pill, bool notify)
{
    // A null pointer or a pill with another parent changes nothing and notifies nobody.
    if (pill == nullptr || pill->getParentComponent() != this)
        return;

    const auto filter = pill->getUserData();
    if (suggestReference.getNumChildren() > 0 && filter.hasProperty ("facet"))
    {
        const auto field = filter.getProperty ("facet", {});
        // Selections are matched by field alone, and the assertion checks that the value agrees.
        // With the selections Album = Y and Artist = X, closing the Artist pill removes index 1.
        // The loop ends there, as the removal shifts the later indexes. This happens before the
        // notification, so the callback finds tree and pills in agreement.
        for (int i = 0; i < suggestReference.getNumChildren(); ++i)
        {
            auto selection = suggestReference.getChild (i);
            if (selection.getProperty ("field") == field)
            {
                jassert (selection.getProperty ("value").toString() == pillText (filter, "value"));
                suggestReference.removeChild (i, nullptr);
                break;
            }
        }
    }

    deletePill (pill);
    layoutPills();
    if (notify)
        notifyFiltersChanged();
}

void AmalgamFilterHolder::clearSideFilterMarks()
{
    // Writes into the shared filter objects, so others holding the same value see the mark change
    // too. Captions and layout do not depend on it, and no notification is sent.
    for (auto* pill : getPills())
        if (auto* object = pill->getUserData().getDynamicObject())
            if (object->hasProperty ("facet"))
                object->setProperty ("sidefilter", false);
}

void AmalgamFilterHolder::notifyFiltersChanged()
{
    // Calling an empty boost::function throws, hence the test before the call.
    if (! onFiltersChanged)
    {
        // The owner installs the callback right after making the row; a change before that
        // has nobody to tell, which is a programming error but no reason to crash.
        jassertfalse;
        return;
    }
    onFiltersChanged();
}

//==============================================================================
juce::String AmalgamFilterHolder::describeFilter (const juce::var& filter)
{
    const auto kind = QLSearchRequest::kindOf (filter);
    if (kind.isEmpty())
    {
        jassertfalse;
        return {};
    }

    // The kind doubles as the key of the main value: plain text for a term, an object with its own
    // properties for a list or tag.
    const auto value = filter.getProperty (juce::Identifier (kind), {});

    if (kind == "term")
        return juce::translate ("term") + ": " + value.toString();

    if (kind == "facet")
    {
        const auto field = value.toString();
        const auto facetValue = filter.getProperty ("value", {});
        // Date facets carry a number, which is formatted as a date instead of being shown raw.
        if (field == "EntryDate" || field == "TouchedDate")
            return pillLocalised (field) + ": " + QLCFDate ((double) facetValue).format (true);

        auto shown = facetValue.toString();
        // Long values keep their end: the 26 letters of the alphabet become
        // "...ghijklmnopqrstuvwxyz", while 20 characters still fit unchanged. The exclusion mark
        // is added afterwards so that shortening cannot cut it off.
        if (shown.length() > 20)
            shown = "..." + shown.getLastCharacters (20);
        if (filter.getProperty ("mode", {}).toString() == "exclude")
            shown = "<> " + shown;
        return pillLocalised (field) + ": " + shown;
    }

    if (kind == "field")
        return pillLocalised (value.toString()) + ": " + pillText (filter, "value");
    if (kind == "list")
        return juce::translate ("List") + ": " + pillText (value, "name");
    if (kind == "mb")
        return juce::translate ("MB") + ": " + pillText (value, "field");
    if (kind == "listleg")
        return juce::translate ("PL") + ":" + pillText (value, "name");
    if (kind == "faves")
        return juce::translate ("User Favorites");
    if (kind == "artwork")
        return juce::translate ("Artwork");
    if (kind == "excludeartwork")
        return juce::translate ("<> Artwork");
    if (kind == "tag")
        return pillLocalised (pillText (value, "tag_type")) + ": " + pillText (value, "tag_name");
    if (kind == "vector")
        return value.toString();
    // A label stored with the filter wins over the general caption, here and for the advanced
    // kind.
    if (kind == "dur")
        return value.hasProperty ("labl") ? pillText (value, "labl") : juce::translate ("TIME");
    // advanced
    return value.hasProperty ("labl") ? pillText (value, "labl") : juce::translate ("ADV");
}

//==============================================================================
void AmalgamFilterHolder::layoutPills()
{
    // Pills flow from left to right and wrap. In a row 200 wide, pills of 90, 80 and 60 go to x =
    // 0, then 95 (95 + 80 + 5 = 180 fits), then 180, where 245 exceeds 200, so the third starts a
    // new line at x = 0, y = 3 + 18 + 5 = 26. The first pill never wraps, even if it is wider than
    // the row.
    bool moved = false;
    int x = 0, y = 3;
    bool first = true;

    for (auto* pill : getPills())
    {
        if (! first)
        {
            x += 5;
            if (x + pill->getWidth() + 5 > getWidth())
            {
                x = 0;
                y += pill->getHeight() + 5;
            }
        }
        first = false;

        // Compares both the recorded place and the real position, so a pill moved by other means
        // is put back, and an unchanged layout costs no repaint.
        if (pill->getPlacedX() != x || pill->getPlacedY() != y || pill->getAlpha() != 1.0f
            || pill->getPosition() != juce::Point<int> (x, y))
        {
            pill->setPlacedX (x);
            pill->setPlacedY (y);
            pill->setAlpha (1.0f);
            pill->setTopLeftPosition (x, y);
            moved = true;
        }
        x += pill->getWidth();
    }

    if (moved)
        repaint();
}

void AmalgamFilterHolder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);
}

void AmalgamFilterHolder::resized()
{
    // The width decides where lines break, so a new size needs a new layout.
    layoutPills();
}
