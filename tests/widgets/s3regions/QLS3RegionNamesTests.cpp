#include "QLTestSupport.h"

#include "widgets/s3regions/QLS3RegionNames.h"

#include <memory>

TEST (QLS3RegionNames, LooksCodesUpAsWholeCaseSensitiveTexts)
{
    const QLS3RegionNames names;
    const struct { const char* code; const char* shown; } cases[] = {
        { "us-east-1", "us-east-1 (N. Virginia)" },
        { "us-east-2", "us-east-2 (Ohio)" },
        { "eu-west-1", "eu-west-1 (EU)" },                       // the later text wins
        { "cn-north-1", "cn-north-1 China (Beijing)" },
        { "eu-central-1", "eu-central-1 (EU (Frankfurt) \t)" },  // blank and tab kept
        { "eu-west-2", "eu-west-2 (EU (London) \t)" },
        { "-", "-" },
        { "EU", "EU" },                                          // not found: shown as given
        { "US-EAST-1", "US-EAST-1" },
        { " us-east-1", " us-east-1" },
        { "us-east-1 ", "us-east-1 " },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (names.getLabel (c.code), juce::String (c.shown)) << c.code;

    EXPECT_EQ (names.getLabel ("sa-east-1"), juce::String::fromUTF8 ("sa-east-1 (South America (S\xc3\xa3o Paulo))"));
    EXPECT_EQ (names.getLabel ("eu-central-1").length(), 31);
    EXPECT_EQ (names.getLabel ("eu-west-2").length(), 25);
}

TEST (QLS3RegionNames, HoldsNineteenEntriesEachLabelStartingWithItsKey)
{
    const QLS3RegionNames names;
    EXPECT_EQ (names.size(), 19);
    for (const auto& [key, label] : names.getEntries())
        EXPECT_TRUE (label.startsWith (key)) << key;
}

TEST (QLS3RegionNames, HoldersShareOneTableThatGoesWithTheLast)
{
    ASSERT_EQ (QLS3RegionNames::getHolderCount(), 0);
    EXPECT_EQ (QLS3RegionNames::getShared(), nullptr);

    auto first = std::make_unique<QLS3RegionNames::Holder>();
    auto second = std::make_unique<QLS3RegionNames::Holder>();
    EXPECT_EQ (QLS3RegionNames::getHolderCount(), 2);
    EXPECT_EQ (&first->get(), &second->get());
    EXPECT_EQ (QLS3RegionNames::getShared(), &first->get());

    first.reset();
    EXPECT_EQ (QLS3RegionNames::getHolderCount(), 1);
    EXPECT_EQ (second->get().getLabel ("us-west-2"), "us-west-2 (Oregon)");

    second.reset();
    EXPECT_EQ (QLS3RegionNames::getHolderCount(), 0);
    EXPECT_EQ (QLS3RegionNames::getShared(), nullptr);

    QLS3RegionNames::Holder again;   // built afresh
    EXPECT_EQ (again.get().size(), 19);
}
