#include "database/search/findparsesqlite.h"

#include "database/sqlite/SQLiteQuoting.h"

namespace
{
using Node = ExpressionNode;

void addPiece (juce::String& output, juce::Array<juce::var>& pieces, const juce::String& piece)
{
    output << piece;
    pieces.add (piece);
}

/** Two AND-ed operands written edge to edge would fuse into one word ("big cat" + "dog* "
    giving "big catdog* "); a space keeps them apart unless a space or a parenthesis already does. */
bool needsSeparator (const juce::String& leftText, const juce::String& rightText)
{
    if (leftText.isEmpty() || rightText.isEmpty())
        return false;

    const auto last = leftText.getLastCharacter();
    const auto first = rightText[0];
    return last != ' ' && last != ')' && first != ' ' && first != '(';
}
}

findparsesqlite::findparsesqlite (const juce::StringArray* fieldList, const int16_t* thesaurusSession)
{
    defaultAnd = true;
    fields = fieldList;
    thesaurus = thesaurusSession;
    identifierQuote = "`";
}

namespace
{
/** A double quote inside a word would open a phrase in the MATCH text and make the whole query
    fail; the tokenizer drops it from the stored text anyway, so it is dropped here too. */
juce::String withoutQuoteMarks (const juce::String& text)
{
    return text.removeCharacters ("\"");
}
}

void findparsesqlite::translateExpression (juce::String& output, juce::Array<juce::var>& pieces, ExpressionNode* root)
{
    output.clear();

    if (root != nullptr && root->kind != Node::All)
        translate (*root, output, pieces, Node::NoOperator, Node::Equal, thesaurus);
}

bool findparsesqlite::translateWhere (juce::String& output, ExpressionNode* root)
{
    juce::String expression;
    juce::Array<juce::var> pieces;
    translateExpression (expression, pieces, root);

    output = "recid in (SELECT docid from `fulltext` WHERE `fulltext` MATCH '"
           + sqliteEscapeString (expression)
           + "')";
    return true;
}

void findparsesqlite::translate (const ExpressionNode& node, juce::String& output, juce::Array<juce::var>& pieces,
                                 int32_t parentKind, int32_t context, const int16_t* thesaurusSession)
{
    switch (node.kind)
    {
        case Node::Or:
        case Node::And:
        {
            juce::String leftText, rightText;

            if (node.left != nullptr)
                translate (*node.left, leftText, pieces, node.kind, context, thesaurusSession);
            if (node.right != nullptr)
                translate (*node.right, rightText, pieces, node.kind, context, thesaurusSession);

            const bool grouped = node.kind < parentKind;
            juce::String group;

            if (grouped)
                group << "(";

            group << leftText;

            if (node.kind == Node::Or)
                group << " OR ";
            else if (needsSeparator (leftText, rightText))
                group << " ";

            group << rightText;

            if (grouped)
                group << ")";

            output << group;
            break;
        }

        case Node::Not:
        {
            const bool grouped = Node::Not < parentKind;
            juce::String group;

            if (grouped)
                group << "(";

            group << " NOT ";

            if (node.left != nullptr)
                translate (*node.left, group, pieces, Node::Not, context, thesaurusSession);

            if (grouped)
                group << ")";

            addPiece (output, pieces, group);
            break;
        }

        case Node::Term:
        {
            if (auto synonyms = ExpressionTree::expandSynonyms (node, thesaurusSession))
            {
                juce::String expanded;
                translate (*synonyms, expanded, pieces, parentKind, context, nullptr);

                if (expanded.isNotEmpty())
                    addPiece (output, pieces, expanded);
            }
            else if (node.text[0] > 0xff)
            {
                addPiece (output, pieces, "%" + node.text + "%");
            }
            else if (auto word = withoutQuoteMarks (node.text); word.isNotEmpty())
            {
                addPiece (output, pieces, word + "* ");
            }
            break;
        }

        case Node::Prefix:
            if (auto word = withoutQuoteMarks (node.text); word.isNotEmpty())
                addPiece (output, pieces, word + "* ");
            break;

        // Quoted text is matched as written: a phrase, its words in their order and none of
        // them a prefix. Written bare, its words would be AND-ed and found anywhere in the record.
        case Node::Quoted:
            if (auto words = withoutQuoteMarks (node.text).trim(); words.isNotEmpty())
                addPiece (output, pieces, "\"" + words + "\"");
            break;

        case Node::Braced:    addPiece (output, pieces, "(" + node.text + ")");   break;
        case Node::Contains:  addPiece (output, pieces, "%" + node.text + "%");   break;
        case Node::All:       output << "(RecID>0)";                              break;
        case Node::None:      output << "(RecID=0)";                              break;

        case Node::Equal:
        case Node::Greater:
        case Node::Less:
        {
            // The field on the left does not narrow a MATCH: the right side is searched in
            // every full-text column.
            if (node.right != nullptr)
            {
                juce::String restricted;
                translate (*node.right, restricted, pieces, parentKind, node.kind,
                           node.kind == Node::Equal ? thesaurusSession : nullptr);

                if (restricted.isNotEmpty())
                    addPiece (output, pieces, restricted);
            }
            break;
        }

        default:
            break;
    }
}
