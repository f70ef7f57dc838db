/*
 * Writes an expression tree out as one string that a test can compare in a single check, and holds
 * a thesaurus session open for the lifetime of an object. The two parts do not depend on each
 * other.
 */
#pragma once

#include <QLTestSupport.h>

#include "database/search/ExpressionTree.h"
#include "platform/wthes/WTHES.h"

namespace searchtest
{
/** A tree written as Kind(children) with leaves as their text: Term as the bare word,
    other leaves as Kind:text. */
inline juce::String describe (const ExpressionNode* node)
{
    /* A missing child shows as a dash, so an Or with only a left leaf dog reads Or(dog,-); this
       also ends the recursion. */
    if (node == nullptr)
        return "-";

    switch (node->kind)
    {
        case ExpressionNode::Term:      return node->text;
        case ExpressionNode::Quoted:    return "Quoted:" + node->text;
        case ExpressionNode::Braced:    return "Braced:" + node->text;
        case ExpressionNode::Prefix:    return "Prefix:" + node->text;
        case ExpressionNode::Contains:  return "Contains:" + node->text;
        case ExpressionNode::All:       return "All";
        case ExpressionNode::None:      return "None";
        case ExpressionNode::Not:       return "Not(" + describe (node->left.get()) + ")";
        default:                        break;
    }

    const char* name = node->kind == ExpressionNode::Or ? "Or"
                     : node->kind == ExpressionNode::And ? "And"
                     : node->kind == ExpressionNode::Equal ? "Equal"
                     : node->kind == ExpressionNode::Greater ? "Greater"
                     : node->kind == ExpressionNode::Less ? "Less" : "?";

    /* A kind not named above still prints both children, under the name "?". */
    return juce::String (name) + "(" + describe (node->left.get()) + "," + describe (node->right.get()) + ")";
}

/** A thesaurus session over the lexicon the tests ship, closed on destruction. */
class TestThesaurus
{
public:
    explicit TestThesaurus (bool categoriesOnly = false)
        : session (WTHES_OpenSession (qltest::testSourceFolder().getChildFile ("search/lexicon.txt")
                                          .getFullPathName().toRawUTF8(), categoriesOnly))
    {
    }

    ~TestThesaurus()  { WTHES_CloseSession (session); }

    /* The pointer is to the member itself, so it must not be used once this object is gone. */
    const int16_t* get() const noexcept  { return &session; }

private:
    int16_t session;
    /* A copy would close the same session a second time. */
    JUCE_DECLARE_NON_COPYABLE (TestThesaurus)
};
}
