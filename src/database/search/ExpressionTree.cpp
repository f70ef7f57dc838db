#include "database/search/ExpressionTree.h"

#include "foundation/text/scanner.h"
#include "platform/wthes/WTHES.h"
#include "platform/text/QLUTF8Text.h"

#include <new>
#include <vector>

namespace
{
using Node = ExpressionNode;

juce::String lowerAsciiLetters (const juce::String& text)
{
    juce::String lowered;
    lowered.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto c : text)
        lowered += (c >= 'A' && c <= 'Z') ? juce::juce_wchar (c + ('a' - 'A')) : c;

    return lowered;
}

bool isBinary (int32_t kind) noexcept
{
    return kind == Node::Or || kind == Node::And || Node::isComparison (kind);
}

/** Moves child's text, kind, children and flags into node; node's other child goes with the
    replaced contents. */
void replaceByChild (Node& node, std::unique_ptr<Node> Node::* which)
{
    auto child = std::move (node.*which);
    auto left = std::move (node.left);
    auto right = std::move (node.right);

    node.text = child->text;
    node.kind = child->kind;
    node.flags = child->flags;
    node.left = std::move (child->left);
    node.right = std::move (child->right);
}

int32_t kindOf (const std::unique_ptr<Node>& node) noexcept
{
    return node != nullptr ? node->kind : Node::NoOperator;
}
}

void ExpressionTree::parse (const juce::String& text, int32_t defaultOperator, bool allWordsPlain)
{
    operators.clear();
    operands.clear();

    scanner tokens (text, ' ', ",-+^<>()");
    int32_t pending = Node::NoOperator;
    juce::String token;

    for (;;)
    {
        const auto tokenClass = tokens.nextToken (token);

        // An empty token is what lies between two spaces or after a closing quote; the scanner
        // reports some of them as the end, so only the scanner's own position says when to stop.
        if (token.isEmpty())
        {
            if (tokens.isFinished())
                break;
            continue;
        }

        if (tokenClass == scanner::quotedToken || tokenClass == scanner::bracedToken)
        {
            pushOperator (pending);
            pushOperand (tokenClass == scanner::quotedToken ? Node::Quoted : Node::Braced, token);
            pending = defaultOperator;
            continue;
        }

        if (token.length() == 1)
        {
            switch (token[0])
            {
                case ',':  pending = Node::Or;       continue;
                case '+':  pending = Node::And;      continue;
                case '^':  pending = Node::Equal;    continue;
                case '<':  pending = Node::Less;     continue;
                case '>':  pending = Node::Greater;  continue;

                case '-':
                    pushOperator (pending);
                    pending = Node::Not;
                    continue;

                case '(':
                    pushOperator (pending);
                    operators.push_back (std::make_unique<Node> (Node::OpenParen));
                    pending = Node::NoOperator;
                    continue;

                case ')':
                    closeGroup();
                    pending = defaultOperator;
                    continue;

                case '*':
                    pushOperator (pending);
                    pushOperand (Node::All, {});
                    pending = defaultOperator;
                    continue;

                default:
                    break;
            }
        }

        pushOperator (pending);

        if (token.endsWithChar ('*'))
            pushOperand (Node::Prefix, token.dropLastCharacters (1));
        else if (token.startsWithChar ('*'))
            pushOperand (Node::Contains, lowerAsciiLetters (token.substring (1)));
        else if (! allWordsPlain && token[0] > 0xff)
            pushOperand (Node::Contains, lowerAsciiLetters (token));
        else
            pushOperand (Node::Term, lowerAsciiLetters (token));

        pending = defaultOperator;
    }

    while (! operators.empty() && operators.back()->kind >= Node::OpenParen)
        if (! reduceOnce())
            break;
}

ExpressionNode* ExpressionTree::getRoot() const noexcept
{
    return operands.empty() ? nullptr : operands.back().get();
}

std::unique_ptr<ExpressionNode> ExpressionTree::release()
{
    if (operands.empty())
        return {};

    auto root = std::move (operands.back());
    operands.pop_back();
    return root;
}

void ExpressionTree::pushOperator (int32_t kind)
{
    if (kind == Node::NoOperator)
        return;

    while (! operators.empty() && kind < operators.back()->kind)
        if (! reduceOnce())
            break;

    operators.push_back (std::make_unique<Node> (kind));
}

void ExpressionTree::pushOperand (int32_t kind, const juce::String& text)
{
    operands.push_back (std::make_unique<Node> (kind, text));
}

bool ExpressionTree::reduceOnce()
{
    if (operators.empty())
        return false;

    const auto kind = operators.back()->kind;

    if (isBinary (kind) && operands.size() >= 2)
    {
        auto op = std::move (operators.back());
        operators.pop_back();
        op->right = std::move (operands.back());
        operands.pop_back();
        op->left = std::move (operands.back());
        operands.pop_back();
        operands.push_back (std::move (op));
        return true;
    }

    if (kind == Node::Not && ! operands.empty())
    {
        auto op = std::move (operators.back());
        operators.pop_back();
        op->left = std::move (operands.back());
        operands.pop_back();
        operands.push_back (std::move (op));
        return true;
    }

    return false;
}

void ExpressionTree::closeGroup()
{
    if (operators.empty())
        return;

    while (! operators.empty() && operators.back()->kind != Node::OpenParen)
        if (! reduceOnce())
            break;

    if (! operators.empty() && operators.back()->kind == Node::OpenParen)
        operators.pop_back();
}

bool ExpressionTree::normalize (ExpressionNode& root, int maximumAddedNodes)
{
    long long added = 0;
    // Depth first with a stack of our own rather than by recursion: every word of a long term adds
    // a level, and a recursion per level runs out of stack (sooner under the sanitizers). Each
    // node is visited twice: before its children (distributing a comparison over a group) and
    // after them (folding All and None, passing needsSql up).
    struct Visit
    {
        Node* node;
        bool childrenDone;
    };
    std::vector<Visit> pending { { &root, false } };

    while (! pending.empty())
    {
        Node& node = *pending.back().node;

        if (! pending.back().childrenDone)
        {
            pending.back().childrenDone = true;

            if (node.isComparison() && (kindOf (node.left) == Node::And || kindOf (node.left) == Node::Or))
            {
                // f1,f2^x searches x in either field: (f1^x),(f2^x).
                added += 2 + nodeCount (node.right.get());
                if (added > maximumAddedNodes)
                    return false;

                auto group = std::move (node.left);
                auto rightSide = std::move (node.right);
                auto rightCopy = rightSide != nullptr ? rightSide->deepCopy() : nullptr;

                auto first = std::make_unique<Node> (node.kind);
                first->left = std::move (group->left);
                first->right = std::move (rightSide);

                auto second = std::make_unique<Node> (node.kind);
                second->left = std::move (group->right);
                second->right = std::move (rightCopy);

                node.kind = group->kind;
                node.left = std::move (first);
                node.right = std::move (second);
            }

            // Right pushed first so the left subtree is done first, as a recursion would.
            if (node.right != nullptr)
                pending.push_back ({ node.right.get(), false });
            if (node.left != nullptr)
                pending.push_back ({ node.left.get(), false });
            continue;
        }

        pending.pop_back();

        if ((node.left != nullptr && node.left->needsSql()) || (node.right != nullptr && node.right->needsSql()))
            node.setNeedsSql();

        const auto leftKind = kindOf (node.left);
        const auto rightKind = kindOf (node.right);

        switch (node.kind)
        {
            case Node::And:
                if (leftKind == Node::All)                               replaceByChild (node, &Node::right);
                else if (rightKind == Node::All || leftKind == Node::None)  replaceByChild (node, &Node::left);
                else if (rightKind == Node::None)                        replaceByChild (node, &Node::right);
                break;

            case Node::Or:
                if (leftKind == Node::None)                              replaceByChild (node, &Node::right);
                else if (rightKind == Node::None || leftKind == Node::All)  replaceByChild (node, &Node::left);
                else if (rightKind == Node::All)                         replaceByChild (node, &Node::right);
                break;

            case Node::Not:
                if (leftKind == Node::None || leftKind == Node::All)
                {
                    node.kind = (leftKind == Node::None) ? Node::All : Node::None;
                    node.left.reset();
                }
                break;

            case Node::Braced:
            case Node::Contains:
            case Node::All:
            case Node::None:
                node.setNeedsSql();
                break;

            default:
                break;
        }
    }

    return true;
}

int ExpressionTree::nodeCount (const ExpressionNode* node) noexcept
{
    // Iterative for the same reason as normalize(). A failed allocation counts what was seen.
    int count = 0;
    std::vector<const ExpressionNode*> pending;
    try
    {
        if (node != nullptr)
            pending.push_back (node);

        while (! pending.empty())
        {
            const auto* next = pending.back();
            pending.pop_back();
            ++count;
            if (next->left != nullptr)
                pending.push_back (next->left.get());
            if (next->right != nullptr)
                pending.push_back (next->right.get());
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    return count;
}

juce::StringArray ExpressionTree::getSynonyms (const juce::String& word, int16_t session)
{
    juce::StringArray synonyms;

    if (word.isEmpty())
        return synonyms;

    constexpr int bufferSize = 1024;
    char category[bufferSize] = {}, term[bufferSize] = {};
    juce::StringArray categories;

    for (auto found = WTHES_GetFirstCategory (session, word.toRawUTF8(), category, bufferSize);
         found > 0;
         found = WTHES_GetNextCategory (session, category, bufferSize))
    {
        categories.add (QLUTF8Text::toString (category));
    }

    // The category cursor is walked to its end before the term cursor starts, so the kit never
    // has to keep two walks of one session apart.
    for (auto& name : categories)
    {
        synonyms.add (name);

        if (session < 0)
            continue;

        for (auto found = WTHES_GetFirstTerm (session, name.toRawUTF8(), term, bufferSize);
             found > 0;
             found = WTHES_GetNextTerm (session, term, bufferSize))
        {
            synonyms.add (QLUTF8Text::toString (term));
        }
    }

    return synonyms;
}

std::unique_ptr<ExpressionNode> ExpressionTree::expandSynonyms (const ExpressionNode& term, const int16_t* thesaurus)
{
    if (thesaurus == nullptr)
        return {};

    const auto synonyms = getSynonyms (term.text, *thesaurus);
    std::unique_ptr<Node> chain;

    for (auto& synonym : synonyms)
    {
        auto leaf = std::make_unique<Node> (synonym[0] < 0x100 ? Node::Quoted : Node::Contains, synonym);

        if (chain == nullptr)
        {
            chain = std::move (leaf);
            continue;
        }

        auto joined = std::make_unique<Node> (Node::Or);
        joined->left = std::move (chain);
        joined->right = std::move (leaf);
        chain = std::move (joined);
    }

    return chain;
}
