/*
 * Checks that dragging several rows is described by an array of their source names.
 */
#include "QLTestSupport.h"

#include "widgets/lists/QLReOrderModel.h"

TEST (QLReOrderModel, ADragOfSeveralRowsDescribesTheirSourcesInRowOrder)
{
    juce::ValueTree tree ("dbOrder");
    for (auto* name : { "A", "B", "C", "D" })
        tree.appendChild (juce::ValueTree ("item", { { "source", name } }), nullptr);

    QLReOrderModel model (false);
    model.setTree (tree);
    EXPECT_EQ (model.getNumRows(), 4);

    juce::SparseSet<int> rows;
    // Ranges exclude their end, so { 3, 4 } is row 3 alone. The set keeps itself sorted, which
    // puts B before D although row 3 was added first.
    rows.addRange ({ 3, 4 });
    rows.addRange ({ 1, 2 });
    rows.addRange ({ 9, 10 });   // a row the tree does not have is left out
    const auto description = model.getDragSourceDescription (rows);
    ASSERT_TRUE (description.isArray());
    EXPECT_EQ (juce::JSON::toString (description, true), "[\"B\", \"D\"]");
}
