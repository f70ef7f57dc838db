/*
 * Checks that the id encoder splits its characters into three separate groups, gives fixed ids for
 * known numbers and gives neighbouring numbers different ids. It also covers the shuffle on its
 * own and the fallback for an encoder that could not be set up. Ids are made either through an
 * object or through the static encodeNumber(), and both must agree.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/presets/ids/QLHashID.h"

#include <limits>
#include <optional>
#include <set>

namespace
{
TEST (QLHashID, TheSetupLeaves44AlphabetCharacters14SeparatorsAnd4Guards)
{
    const QLHashID ids;
    ASSERT_TRUE (ids.isValid());
    EXPECT_EQ (ids.getAlphabet().size(), 44u);
    EXPECT_EQ (ids.getSeparators().size(), 14u);
    EXPECT_EQ (ids.getGuards().size(), 4u);

    std::set<char> all;
    for (const auto* part : { &ids.getAlphabet(), &ids.getSeparators(), &ids.getGuards() })
        all.insert (part->begin(), part->end());
    // 44 + 14 + 4 = 62, and a set drops duplicates, so a character in two groups would make the
    // total smaller.
    EXPECT_EQ (all.size(), 62u);   // the three are disjoint and hold the whole alphabet
}

TEST (QLHashID, NumbersEncodeToTheirKnownIds)
{
    struct Case { std::uint64_t n; const char* id; };
    const Case cases[] = {
        { 0, "N7" },
        { 1, "eW" },
        { 1700000000000ull, "Nm3DJRlyw" },
        { std::numeric_limits<std::uint64_t>::max(), "K9GadVX3dBPe9" },
    };
    // The ids are fixed text, so any change to the setup or the encoding that alters existing ids
    // fails here. The cases include both ends of the 64-bit range.
    for (const auto& c : cases)
        EXPECT_EQ (QLHashID::encodeNumber (c.n), juce::String (c.id)) << c.n;
    EXPECT_EQ (QLHashID::encodeNumber (1700000000000ull).length(), 9);
    EXPECT_EQ (QLHashID::encodeNumber (std::numeric_limits<std::uint64_t>::max()).length(), 13);
}

TEST (QLHashID, IdsAreStableDistinctForNeighboursAndHoldNoSeparator)
{
    const QLHashID ids;
    const juce::String separators (ids.getSeparators());
    const juce::String guards (ids.getGuards());
    std::set<juce::String> seen;
    // Runs through 2000 consecutive numbers, from 1000 below 1700000000000 to 999 above it.
    for (std::uint64_t n = 1699999999000ull; n < 1700000001000ull; ++n)
    {
        const auto id = ids.encode (n);
        ASSERT_TRUE (id.containsOnly (juce::String (ids.getAlphabet()))) << id;
        ASSERT_FALSE (id.containsAnyOf (separators)) << id;
        ASSERT_FALSE (id.containsAnyOf (guards)) << id;
        // The insertion reports false for an id already in the set, which is how a repeated id is
        // caught.
        ASSERT_TRUE (seen.insert (id).second) << id;
    }
    EXPECT_EQ (ids.encode (42), QLHashID::encodeNumber (42));
}

TEST (QLHashID, TheShuffleFollowsTheKeyAndAnEmptyKeyKeepsTheText)
{
    std::string text = "abcdef";
    QLHashID::consistentShuffle (text, "");
    EXPECT_EQ (text, "abcdef");
    QLHashID::consistentShuffle (text, "salt");
    std::string again = "abcdef";
    QLHashID::consistentShuffle (again, "salt");
    EXPECT_EQ (text, again);
    // Equal results alone would also come from a shuffle that does nothing, so the text must
    // differ from the input too.
    EXPECT_NE (text, "abcdef");
}

TEST (QLHashID, WithoutAnEncoderStateTheIdIsTheNumbersDecimalText)
{
    // Memory ran out while the encoder was set up: an export is still named, by the number.
    if (! qlsamplertest::FailingAllocationScope::reachesOperatorNew())
        GTEST_SKIP() << "operator new cannot be made to fail under AddressSanitizer";
    // The optional lets the encoder be constructed inside the failing scope and used after it,
    // when allocation works again for the strings below.
    std::optional<QLHashID> ids;
    {
        const qlsamplertest::FailingAllocationScope failing;
        ids.emplace();
    }
    ASSERT_FALSE (ids->isValid());
    // An invalid encoder still gives different names for different numbers, since decimal text is
    // unique, and 0 gives "0" and not an empty name.
    EXPECT_EQ (ids->encode (1700000000000ull), "1700000000000");
    EXPECT_EQ (ids->encode (0), "0");
}
}
