/*
 * Runs search texts through ExpressionTree and compares the resulting tree, written as one string
 * by describe, with the expected shape. Most checks go through parsed, which parses, normalizes
 * and describes in that order, so their expected strings show normalized trees. Other tests keep
 * the tree itself to look at its needsSql flags, node counts, copies and release of ownership. The
 * last test skips the parser and hands a single Term node and a thesaurus session to
 * expandSynonyms.
 */
#include "SearchTestSupport.h"

using searchtest::describe;

namespace
{
// A search text and its expected tree in describe's notation, where "-" means that no node is
// left.
struct TreeCase
{
    const char* text;
    const char* tree;
};

juce::String parsed (const juce::String& text, int32_t defaultOperator = ExpressionNode::And, bool allWordsPlain = false)
{
    ExpressionTree tree;
    tree.parse (text, defaultOperator, allWordsPlain);

    // normalize takes a reference, so a text that leaves no root has to skip it; describe then
    // gets the null pointer.
    if (auto* root = tree.getRoot())
        ExpressionTree::normalize (*root);

    return describe (tree.getRoot());
}
}

// Binding from loosest to tightest is comma, space or plus, minus, comparison: "dog,cat -bark"
// groups as dog or (cat and not bark), and "-cat^mew" negates the whole comparison. Equal
// operators nest to the right. A comparison is spread over the names on its left, so "(a,b c)^x"
// holds x three times while keeping the Or and And between a, b and c.
TEST (ExpressionTree, ParsesAndNormalizesSearchTerms)
{
    // A lone star means everything and folds away: "dog *" leaves dog, "dog,*" becomes All and
    // "-*" becomes None. On a word the trailing star counts first, so "*Rain*" is a Prefix with
    // the leading star still in its text, while "*RAIN" is a lowercased Contains.
    const TreeCase cases[] = {
        { "dog,cat -bark",                 "Or(dog,And(cat,Not(bark)))" },
        { "dog cat",                       "And(dog,cat)" },
        { "dog+cat",                       "And(dog,cat)" },
        { "dog,cat,fish",                  "Or(dog,Or(cat,fish))" },
        { "(dog,cat) bark",                "And(Or(dog,cat),bark)" },
        { "Dog",                           "dog" },
        { "Rain*",                         "Prefix:Rain" },
        { "*RAIN",                         "Contains:rain" },
        { "*Rain*",                        "Prefix:*Rain" },
        { "dog's",                         "Quoted:s" },
        { "(dog,cat",                      "Or(dog,cat)" },
        { "dog)",                          "dog" },
        { "+dog",                          "dog" },
        { "--dog",                         "Not(Not(dog))" },
        { "-(dog)",                        "Not(dog)" },
        { "* -*",                          "None" },
        { "-*",                            "None" },
        { "dog,*",                         "All" },
        { "dog *",                         "dog" },
        { "dog,-*",                        "dog" },
        { "a<>b",                          "Greater(a,b)" },
        { "Description<rain",              "Less(description,rain)" },
        { "(Description,Category)^rain",   "Or(Equal(description,rain),Equal(category,rain))" },
        { "(a,b c)^x",                     "Or(Equal(a,x),And(Equal(b,x),Equal(c,x)))" },
        { "dog -cat^mew",                  "And(dog,Not(Equal(cat,mew)))" },
        { "\"Big Cat\" {RecID<100}",       "And(Quoted:Big Cat,Braced:RecID<100)" },
        { "\u96e8 dog",                    "And(Contains:\u96e8,dog)" },
        { "\u00e9t\u00e9",                 "\u00e9t\u00e9" },
    };

    // Both strings are decoded as UTF-8 because this table has non-ASCII rows. The loops of the
    // next two tests use juce::String's plain const char* constructor, which expects ASCII.
    for (auto& c : cases)
        EXPECT_EQ (parsed (juce::CharPointer_UTF8 (c.text)), juce::String (juce::CharPointer_UTF8 (c.tree))) << "text: " << c.text;
}

TEST (ExpressionTree, KeepsEveryWordAroundEmptyTokens)
{
    // An empty token, from doubled spaces or an empty pair of quotes, adds no node and must not
    // swallow the word after it.
    const TreeCase cases[] = {
        { "dog  a",                  "And(dog,a)" },
        { "dog   cat  fish",         "And(dog,And(cat,fish))" },
        { "  dog  ",                 "dog" },
        { "\"big cat\"  dog",        "And(Quoted:big cat,dog)" },
        { "\"big cat\" a",           "And(Quoted:big cat,a)" },
        { "{RecID<100} a",           "And(Braced:RecID<100,a)" },
        { "dog \"\" a",              "And(dog,a)" },
        { "\"\"",                    "-" },
    };

    for (auto& c : cases)
        EXPECT_EQ (parsed (c.text), juce::String (c.tree)) << "text: " << c.text;
}

TEST (ExpressionTree, AbsorbsMalformedInput)
{
    // Operators without an operand drop out ("a,-" is a), an open bracket is closed by the end of
    // the text, and a stray closing one still separates words, so "a))b" joins a and b with the
    // default operator.
    const TreeCase cases[] = {
        { "",             "-" },
        { "    ",         "-" },
        { ",,,",          "-" },
        { "+-,^<>",       "-" },
        { "((((",         "-" },
        { "))))",         "-" },
        { "()",           "-" },
        { "-",            "-" },
        { "\"",           "-" },
        { "{",            "-" },
        { "a,-",          "a" },
        { "^rain",        "rain" },
        { "Description^", "description" },
        { "dog ) ( cat",  "cat" },
        { "((a,b)",       "Or(a,b)" },
        { "a))b",         "And(a,b)" },
    };

    for (auto& c : cases)
        EXPECT_EQ (parsed (c.text), juce::String (c.tree)) << "text: " << c.text;
}

TEST (ExpressionTree, DefaultOperatorAndPlainWordsFollowTheSettings)
{
    EXPECT_EQ (parsed ("dog cat", ExpressionNode::Or), "Or(dog,cat)");
    // With Or as default the space binds no tighter than a comma, and the negated word is joined
    // by Or as well.
    EXPECT_EQ (parsed ("dog cat -bark", ExpressionNode::Or), "Or(dog,Or(cat,Not(bark)))");
    // allWordsPlain keeps this word a plain term, where the default turns it into Contains; an
    // explicit leading star still gives Contains.
    EXPECT_EQ (parsed (juce::CharPointer_UTF8 ("\u96e8"), ExpressionNode::And, true), juce::String (juce::CharPointer_UTF8 ("\u96e8")));
    EXPECT_EQ (parsed ("*RAIN", ExpressionNode::And, true), "Contains:rain");
}

TEST (ExpressionTree, MarksWhatFullTextCannotExpress)
{
    ExpressionTree tree;
    tree.parse ("dog -*rain", ExpressionNode::And, false);
    auto* root = tree.getRoot();
    ASSERT_NE (root, nullptr);
    ExpressionTree::normalize (*root);

    EXPECT_EQ (describe (root), "And(dog,Not(Contains:rain))");
    // One Contains leaf marks the Not above it and the root, while the sibling dog stays unmarked.
    EXPECT_TRUE (root->needsSql());
    EXPECT_FALSE (root->left->needsSql());
    EXPECT_TRUE (root->right->needsSql());
    EXPECT_TRUE (root->right->left->needsSql());

    const std::pair<const char*, bool> flagged[] = {
        { "dog,cat -bark", false }, { "Description^rain", false }, { "{RecID<100}", true },
        { "*", true }, { "* -*", true }, { "a^*b", true }, { "\"x\"", false },
    };

    for (auto& [text, needsSql] : flagged)
    {
        ExpressionTree t;
        t.parse (text, ExpressionNode::And, false);
        // The root is dereferenced unchecked, so a text that parses to nothing cannot go in this
        // table.
        ExpressionTree::normalize (*t.getRoot());
        EXPECT_EQ (t.getRoot()->needsSql(), needsSql) << "text: " << text;
    }
}

TEST (ExpressionTree, CountsNodesAndCopiesSubtrees)
{
    ExpressionTree tree;
    tree.parse ("dog,cat -bark", ExpressionNode::And, false);
    // Or, dog, And, cat, Not and bark make six.
    EXPECT_EQ (ExpressionTree::nodeCount (tree.getRoot()), 6);
    EXPECT_EQ (ExpressionTree::nodeCount (nullptr), 0);

    auto copy = tree.getRoot()->deepCopy();
    EXPECT_EQ (describe (copy.get()), describe (tree.getRoot()));
    // Equal descriptions but different addresses show that the copy has nodes of its own.
    EXPECT_NE (copy->right.get(), tree.getRoot()->right.get());

    // Ownership moves to the returned pointer and the tree is left empty.
    auto released = tree.release();
    EXPECT_EQ (tree.getRoot(), nullptr);
    EXPECT_EQ (describe (released.get()), "Or(dog,And(cat,Not(bark)))");
}

TEST (ExpressionTree, LongTermsParseAndFreeWithoutDeepRecursion)
{
    juce::StringArray words;
    for (int i = 0; i < 20000; ++i)
        words.add ("w" + juce::String (i));

    // The words form a chain of And nodes about 20000 deep, so a step that recursed once per level
    // could exhaust the stack. The tree's destructor at the end of the test is part of the check.
    ExpressionTree tree;
    tree.parse (words.joinIntoString (" "), ExpressionNode::And, false);
    ASSERT_NE (tree.getRoot(), nullptr);
    ExpressionTree::normalize (*tree.getRoot());
    // 20000 words need 19999 And nodes to join them, 39999 in all.
    EXPECT_EQ (ExpressionTree::nodeCount (tree.getRoot()), 2 * 20000 - 1);
}

TEST (ExpressionTree, ExpandsTermsIntoTheirSynonyms)
{
    searchtest::TestThesaurus thesaurus;
    searchtest::TestThesaurus categoriesOnly (true);
    // The sign of the session number tells the two kinds apart: positive here, negative for
    // categories only.
    ASSERT_GT (*thesaurus.get(), 0);
    ASSERT_LT (*categoriesOnly.get(), 0);

    auto expand = [] (const char* word, const int16_t* session)
    {
        ExpressionNode term (ExpressionNode::Term, juce::CharPointer_UTF8 (word));
        // The temporary result lives until the end of this full expression, long enough for
        // describe to read it.
        return describe (ExpressionTree::expandSynonyms (term, session).get());
    };

    EXPECT_EQ (expand ("dog", thesaurus.get()), "Or(Quoted:hound,Quoted:mutt)");
    EXPECT_EQ (expand ("dog", categoriesOnly.get()), "Quoted:hound");
    // Synonyms nest to the left, unlike the parser's chains, and the looked-up word itself is not
    // among them.
    EXPECT_EQ (expand ("storm", thesaurus.get()), "Or(Or(Quoted:gale,Quoted:squall),Quoted:tempest)");
    EXPECT_EQ (expand ("rain", thesaurus.get()), juce::String (juce::CharPointer_UTF8 ("Contains:\u96e8")));
    EXPECT_EQ (expand ("cat", thesaurus.get()), "-");
    EXPECT_EQ (expand ("", thesaurus.get()), "-");
    EXPECT_EQ (expand ("dog", nullptr), "-");
}
