#include "../SearchTestSupport.h"

#include "search/filters/AmalgamFilterHolder.h"
#include "search/filters/QLSearchRequest.h"

using searchtest::json;
using searchtest::list;

TEST (QLSearchRequest, EmptyOrNonArrayListsGiveAVoidRequest)
{
    EXPECT_TRUE (QLSearchRequest::build (juce::Array<juce::var>()).isVoid());
    EXPECT_TRUE (QLSearchRequest::build (juce::var()).isVoid());
    EXPECT_TRUE (QLSearchRequest::build (json (R"({"term":"rain"})")).isVoid());
    EXPECT_TRUE (AmalgamFilterHolder::buildSearchRequest ("text").isVoid());
}

TEST (QLSearchRequest, FiltersOfNoKnownKindOrNoObjectAddNoMember)
{
    for (const auto& filters : { list ({ R"({"colour":"red"})" }), list ({ R"("text")", "12" }) })
    {
        const auto request = QLSearchRequest::build (filters);
        ASSERT_TRUE (request.isObject()) << juce::JSON::toString (filters, true);
        EXPECT_EQ (request.getDynamicObject()->getProperties().size(), 0);
    }
}

TEST (QLSearchRequest, TheLaterListWinsAndCacheStampIsTheMergeTime)
{
    const auto before = juce::Time::currentTimeMillis();
    const auto request = QLSearchRequest::build (list ({ R"({"list":{"name":"A","uuid":"u1"}})",
                                                         R"({"list":{"name":"B","uuid":"u2"}})" }));
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_EQ (request["pl"]["uuid"].toString(), "u2");
    EXPECT_TRUE (request["cache"].isBool());
    EXPECT_FALSE ((bool) request["cache"]);
    const auto stamp = (juce::int64) request["cachestamp"];
    EXPECT_GE (stamp, before);
    EXPECT_LE (stamp, after);
}

TEST (QLSearchRequest, TermAndFacetFiltersKeepTheirOwnObjects)
{
    const auto filters = list ({ R"({"term":"rain"})",
                                 R"({"facet":"Category","value":"AMBIENCE","mode":"exclude","operator":">="})",
                                 R"({"field":"Library","value":"X"})" });
    const auto request = QLSearchRequest::build (filters);

    ASSERT_EQ (request["facets"].size(), 2);
    EXPECT_EQ (request["facets"][0].getDynamicObject(), filters[1].getDynamicObject());
    EXPECT_EQ (request["facets"][0]["mode"].toString(), "exclude");
    EXPECT_EQ (request["facets"][0]["operator"].toString(), ">=");
    EXPECT_EQ (request["facets"][1]["field"].toString(), "Library");
    EXPECT_EQ (request["terms"][0].getDynamicObject(), filters[0].getDynamicObject());

    // The log line lists "facets" before "terms".
    const auto line = QLSearchRequest::logLine (request);
    EXPECT_TRUE (line.startsWith ("Search:{"));
    EXPECT_LT (line.indexOf ("\"facets\""), line.indexOf ("\"terms\""));
}

TEST (QLSearchRequest, AFilterIsReadAsItsFirstKindInTheMergeOrder)
{
    // Each pair of kinds in one filter: the earlier kind of the merge order decides.
    struct Case { const char* filter; const char* member; };
    const Case cases[] = {
        { R"({"facet":"Category","value":"A","term":"t"})", "terms" },
        { R"({"field":"Library","value":"A","facet":"Category"})", "facets" },
        { R"({"list":{"uuid":"u"},"field":"x"})", "facets" },
        { R"({"listleg":{"recid":3},"list":{"uuid":"u"}})", "pl" },
        { R"({"excludeartwork":"h","listleg":{"recid":3}})", "plleg" },
        { R"({"artwork":"h","excludeartwork":"h2"})", "excludeartwork" },
        { R"({"faves":1,"artwork":"h"})", "artwork" },
        { R"({"tag":{"tag_name":"a"},"faves":1})", "faves" },
        { R"({"mb":{"field":"f"},"tag":{"tag_name":"a"}})", "multitags" },
        { R"({"advanced":{"items":[]},"mb":{"field":"f"}})", "mb" },
        { R"({"dur":{"items":[]},"advanced":{"items":[]}})", "adv" },
        { R"({"vector":"v","dur":{"items":[]}})", "dur" },
        { R"({"vector":"v"})", "vec" },
    };
    for (const auto& c : cases)
    {
        const auto request = QLSearchRequest::build (list ({ c.filter }));
        const auto& members = request.getDynamicObject()->getProperties();
        const auto first = members.size() > 0 ? members.getName (0).toString() : juce::String();
        EXPECT_EQ (first, c.member) << c.filter;
    }
}

TEST (QLSearchRequest, MembersComeInTheirFixedOrderWithArraysAsSingleElements)
{
    const auto request = QLSearchRequest::build (list ({
        R"({"mb":{"field":"Category","values":["A","B"]}})",
        R"({"dur":{"items":[],"labl":"TIME"}})",
        R"({"tag":{"tag_type":"mood","tag_name":"calm"}})",
        R"({"faves":true})",
        R"({"artwork":["h1","h2"]})",
        R"({"term":"rain"})",
        R"({"advanced":{"items":[]}})",
        R"({"excludeartwork":"h3"})",
        R"({"listleg":{"name":"L","recid":4}})",
        R"({"vector":"wind","umid":"abc"})",
        R"({"facet":"Category","value":"AMBIENCE"})" }));

    juce::StringArray names;
    for (const auto& member : request.getDynamicObject()->getProperties())
        names.add (member.name.toString());
    EXPECT_EQ (names.joinIntoString (","),
               "dur,faves,cache,cachestamp,adv,plleg,vec,artwork,excludeartwork,facets,terms,mb,multitags");

    ASSERT_EQ (request["artwork"].size(), 1);
    EXPECT_TRUE (request["artwork"][0].isArray());
    EXPECT_EQ (request["vec"]["umid"].toString(), "abc");
    EXPECT_EQ (request["plleg"]["recid"].toString(), "4");
}

TEST (QLSearchRequest, SavedFilterTextRoundTripsAndBadTextGivesVoid)
{
    const auto filters = list ({ R"({"term":"rain"})", R"({"facet":"Category","value":"AMBIENCE"})" });
    const auto text = QLSearchRequest::filtersToText (filters);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_EQ (juce::JSON::toString (QLSearchRequest::filtersFromText (text), true), text);
    EXPECT_TRUE (QLSearchRequest::filtersFromText ("{not json").isVoid());

    // A term holding BEL, which the framework's writer escapes as "\a", comes back as it went.
    juce::var bell (new juce::DynamicObject());
    bell.getDynamicObject()->setProperty ("term", "rain\a");
    const auto withBell = QLSearchRequest::filtersToText (juce::Array<juce::var> { bell });
    ASSERT_TRUE (withBell.contains ("\\a"));
    EXPECT_EQ (QLSearchRequest::filtersFromText (withBell)[0]["term"].toString(), "rain\a");
}

TEST (QLSearchRequest, UmidsAreFreshLowerCaseHex)
{
    const auto a = QLSearchRequest::newUmid(), b = QLSearchRequest::newUmid();
    EXPECT_EQ (a.length(), 32);
    EXPECT_TRUE (a.containsOnly ("0123456789abcdef")) << a;
    EXPECT_NE (a, b);
}
