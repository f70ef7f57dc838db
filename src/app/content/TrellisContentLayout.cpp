#include "app/content/TrellisContent.h"

#include "app/window/TopToolbarComponent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/results/QLTableListBox.h"
#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "audition/player/QLAudioPlayerInterface.h"
#include "database/controller/QLDatabaseController.h"
#include "foundation/values/QLCFArray.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/QLSaveFailureNotice.h"
#include "platform/flex/QLFlexNode.h"
#include "rack/controller/QLVSTHQController.h"
#include "scanning/scanstate/QLBackgroundScanIndicator.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "search/browser/QLMetadataView.h"
#include "transfer/views/QLTransferViewer.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/buttons/QLRecallButtons.h"
#include "widgets/components/controls/FilepathComponent.h"
#include "widgets/components/browsing/LeftPanelSavedState.h"
#include "widgets/components/controls/QLColouredImageComponent.h"
#include "widgets/components/browsing/QLFilterBrowser.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"
#include "widgets/components/popouts/QLMetadataPopoutWindow.h"
#include "widgets/components/controls/QLPitchSlider.h"
#include "widgets/components/controls/QLRecButton.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/layout/QLYogaResizableLayoutBar.h"

#include <array>

namespace
{
    /** A node appended to parent, positioning component (none for fillers and rows). */
    QLFlexNode* appendContentNode (QLFlexNode* parent, juce::Component* component = nullptr)
    {
        auto* node = QLFlexNode::create();
        node->setContext (component);
        parent->insertChild (node, parent->getChildCount());
        return node;
    }

    QLFlexNode* appendContentRow (QLFlexNode* parent)
    {
        auto* node = appendContentNode (parent);
        node->setFlexDirection (QLFlexNode::Direction::Row);
        return node;
    }

    QLFlexNode* appendFixedWidth (QLFlexNode* parent, juce::Component* component, float width)
    {
        auto* node = appendContentNode (parent, component);
        node->setWidth (width);
        return node;
    }

    /** A flex-grow as a fraction: one never set counts as 0. */
    float contentGrowOf (const QLFlexNode* node)
    {
        if (node == nullptr)
            return 0.0f;

        const auto grow = node->getFlexGrow();
        return QLFlexNode::isUndefined (grow) ? 0.0f : grow;
    }

    /** A margin as the node resolves it: its own edge, else its axis, else all edges. */
    float contentMarginOf (const QLFlexNode* node, QLFlexNode::Edge edge, QLFlexNode::Edge axis)
    {
        for (auto e : { edge, axis, QLFlexNode::Edge::All })
            if (const auto margin = node->getMargin (e); ! QLFlexNode::isUndefined (margin))
                return margin;
        return 0.0f;
    }

    /** The least room a node keeps along a row (horizontal) or a column: the larger of its
        size and its minimum (an open side panel is 0 wide with a minimum), with its margins. */
    float contentLeastExtentOf (const QLFlexNode* node, bool horizontal)
    {
        if (node == nullptr)
            return 0.0f;

        auto definedOrZero = [] (float value) { return QLFlexNode::isUndefined (value) ? 0.0f : value; };
        const auto size = juce::jmax (definedOrZero (horizontal ? node->getWidth() : node->getHeight()),
                                      definedOrZero (horizontal ? node->getMinWidth() : node->getMinHeight()));

        using Edge = QLFlexNode::Edge;
        return size + (horizontal ? contentMarginOf (node, Edge::Left, Edge::Horizontal) + contentMarginOf (node, Edge::Right, Edge::Horizontal)
                                  : contentMarginOf (node, Edge::Top, Edge::Vertical) + contentMarginOf (node, Edge::Bottom, Edge::Vertical));
    }

    // The results' and the main area's minimums while the window has room for every minimum.
    constexpr float centreMinimumWidth = 600.0f, mainAreaMinimumHeight = 210.0f;
    // The audition row's controls that give way when it narrows: the volume slider, "Loop" and
    // "Sum to Mono", with their minimums while the row has room for every fixed width.
    constexpr float volumeMinimumWidth = 150.0f, loopMinimumWidth = 60.0f, monoMinimumWidth = 100.0f;

    /** The controls of the audition row beside the three that give way keep their widths; in a
        row too narrow for those and the three minimums, the three share what is left in
        proportion to their minimums, so that the time and duration read-outs at the row's end
        stay inside the window. With room to spare the minimums are as built. */
    void fitAuditionMinimums (const TrellisContent::LayoutNodes& nodes, float width)
    {
        if (nodes.auditionInner == nullptr || nodes.auditionVolume == nullptr || nodes.auditionLoop == nullptr
            || nodes.auditionMono == nullptr)
            return;

        float fixed = 0.0f;
        for (int i = 0; i < nodes.auditionInner->getChildCount(); ++i)
            if (auto* child = nodes.auditionInner->getChild (i);
                child != nodes.auditionVolume && child != nodes.auditionLoop && child != nodes.auditionMono)
                fixed += contentLeastExtentOf (child, true);

        const float built = volumeMinimumWidth + loopMinimumWidth + monoMinimumWidth;
        const float share = juce::jlimit (0.0f, 1.0f, (width - fixed) / built);
        nodes.auditionVolume->setMinWidth (volumeMinimumWidth * share);
        nodes.auditionLoop->setMinWidth (loopMinimumWidth * share);
        nodes.auditionMono->setMinWidth (monoMinimumWidth * share);
    }

    /** The side panels, the bars and the rows around the main area keep their sizes; in a window
        too small for every minimum, the results column and the main area take what is left, so that
        nothing is pushed out of the window. With room to spare the minimums are as built. */
    void fitContentMinimums (const TrellisContent::LayoutNodes& nodes, float width, float height)
    {
        if (nodes.root == nullptr || nodes.centre == nullptr || nodes.mainArea == nullptr)
            return;

        float besideCentre = 0.0f;
        for (auto* node : { nodes.leftPanel, nodes.leftBar, nodes.rightBar, nodes.rightPanel })
            besideCentre += contentLeastExtentOf (node, true);
        nodes.centre->setMinWidth (juce::jlimit (0.0f, centreMinimumWidth, width - besideCentre));

        float aroundMainArea = 0.0f;
        for (int i = 0; i < nodes.root->getChildCount(); ++i)
            if (auto* row = nodes.root->getChild (i); row != nodes.mainArea)
                aroundMainArea += contentLeastExtentOf (row, false);
        nodes.mainArea->setMinHeight (juce::jlimit (0.0f, mainAreaMinimumHeight, height - aroundMainArea));
        fitAuditionMinimums (nodes, width);
    }

    /** A divider of the panel row (the left panel, the results column, the right panel). The row
        shares its room by the three nodes' flex-grows, and a panel held at its minimum width
        takes no part in that sharing: moving a grow to or from such a panel would change nothing
        it borders and move the panel on the row's far side instead. So before a drag the divider
        restates the three grows as the shares the panels really have on screen (the layout
        stays as it is), and while dragging it stops where either neighbour would go below its
        minimum: a divider moves the two panels it borders and no other. The three nodes grow
        from no width of their own, so a share is a plain fraction of the row's room. */
    class PanelRowDivider : public QLYogaResizableLayoutBar
    {
    public:
        PanelRowDivider (QLFlexNode* first, QLFlexNode* second, std::array<QLFlexNode*, 3> rowPanels)
            : QLYogaResizableLayoutBar (first, second, true), firstNode (first), secondNode (second), panels (rowPanels)
        {
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            restateShares();
            QLYogaResizableLayoutBar::mouseDown (e);
        }

        void hasBeenMoved() override
        {
            keepMinimums();
            QLYogaResizableLayoutBar::hasBeenMoved();
        }

    private:
        void restateShares()
        {
            room = 0.0f;
            shareTotal = 0.0f;
            for (auto* panel : panels)
            {
                room += panel->getLayoutWidth();
                shareTotal += contentGrowOf (panel);
            }

            if (room <= 0.0f || shareTotal <= 0.0f)
            {
                room = 0.0f;
                return;
            }

            // A collapsed panel (no grow) stays collapsed.
            for (auto* panel : panels)
                if (contentGrowOf (panel) > 0.0f)
                    panel->setFlexGrow (panel->getLayoutWidth() / room * shareTotal);
        }

        /** The grow that gives the node its minimum width (0 without one). */
        float leastGrow (const QLFlexNode* node) const
        {
            const auto minimum = node->getMinWidth();
            return QLFlexNode::isUndefined (minimum) ? 0.0f : minimum / room * shareTotal;
        }

        void keepMinimums()
        {
            if (room <= 0.0f)
                return;

            const auto pair = contentGrowOf (firstNode) + contentGrowOf (secondNode);
            const auto leastFirst = leastGrow (firstNode), leastSecond = leastGrow (secondNode);
            if (leastFirst + leastSecond > pair)
                return;

            const auto first = juce::jlimit (leastFirst, pair - leastSecond, contentGrowOf (firstNode));
            firstNode->setFlexGrow (first);
            secondNode->setFlexGrow (pair - first);
        }

        QLFlexNode* firstNode;
        QLFlexNode* secondNode;
        std::array<QLFlexNode*, 3> panels;
        float room = 0.0f, shareTotal = 0.0f;
    };

    const juce::Identifier leftCollapsedKey ("leftPanelCollapsed"), rightCollapsedKey ("rightPanelCollapsed"),
                           leftFractionKey ("interfaceLeftPanel"), rightFractionKey ("interfaceRightPanel"),
                           waveHeightKey ("interfaceWaveHeight");
}

//==============================================================================
void TrellisContent::buildLayoutTree()
{
    auto* root = nodes.root;

    nodes.toolbar = appendContentRow (root);
    nodes.toolbar->setContext (topToolbar.get());
    nodes.toolbar->setMargin (QLFlexNode::Edge::Top, 4.0f);
    nodes.toolbar->setHeight (55.0f);

    nodes.mainArea = appendContentNode (root);
    nodes.mainArea->setMinHeight (mainAreaMinimumHeight);
    nodes.mainArea->setFlexGrow (1.0f);
    nodes.mainArea->setFlexShrink (1.5f);

    nodes.filterRow = appendContentRow (nodes.mainArea);
    nodes.filterRow->setMinHeight (25.0f);
    appendFixedWidth (nodes.filterRow, leftPanelButton.get(), 25.0f)->setMargin (QLFlexNode::Edge::Right, 3.0f);
    appendContentNode (nodes.filterRow, filterHolder.get())->setFlexGrow (1.0f);
    {
        auto* node = appendFixedWidth (nodes.filterRow, scanIndicator.get(), 75.0f);
        node->setMargin (QLFlexNode::Edge::All, 3.0f);
    }
    appendFixedWidth (nodes.filterRow, rightPanelButton.get(), 25.0f)->setMargin (QLFlexNode::Edge::Left, 3.0f);

    auto* panels = appendContentRow (nodes.mainArea);
    panels->setFlexGrow (1.0f);

    nodes.leftPanel = appendFixedWidth (panels, leftTabs.get(), 0.0f);
    nodes.leftBar = appendFixedWidth (panels, nullptr, 0.0f);

    nodes.centre = appendContentNode (panels);
    nodes.centre->setMinWidth (centreMinimumWidth);
    nodes.centre->setFlexGrow (0.9f);
    // The side panels and the results column grow from nothing, so that their grows are the
    // fractions of the row they take.
    nodes.centre->setFlexBasis (0.0f);
    // Shrinking only comes in when the row is short of room: the results then give way first.
    nodes.centre->setFlexShrink (1.0f);

    nodes.filterBrowser = appendContentNode (nodes.centre, filterBrowser.get());
    nodes.filterBrowser->setMinHeight (0.0f);
    nodes.filterBrowser->setHeight (0.0f);
    nodes.filterBrowser->setFlexShrink (1.0f);
    appendContentNode (nodes.centre, resultsTable.get())->setFlexGrow (1.0f);

    auto* labelRow = appendContentRow (nodes.centre);
    labelRow->setHeight (30.0f);
    // In a narrow window the texts give up room, so that the row stays inside the results'
    // column; the buttons keep their widths.
    auto appendYieldingWidth = [labelRow] (juce::Component* component, float width, float least)
    {
        auto* node = appendFixedWidth (labelRow, component, width);
        node->setMinWidth (least);
        node->setFlexShrink (1.0f);
    };
    appendYieldingWidth (recordLabel.get(), 150.0f, 70.0f);
    appendYieldingWidth (databaseSelector.get(), 200.0f, 120.0f);
    appendContentNode (labelRow)->setFlexGrow (0.25f);
    appendFixedWidth (labelRow, expandWidthsButton.get(), 30.0f);
    appendFixedWidth (labelRow, rowHeightButton.get(), 30.0f);
    appendYieldingWidth (screensetLabel.get(), 100.0f, 0.0f);
    appendFixedWidth (labelRow, recallButtons.get(), 100.0f);
    {
        auto* filler = appendContentNode (labelRow);
        filler->setFlexGrow (1.0f);
        filler->setMinWidth (1.0f);
    }
    {
        auto* node = appendFixedWidth (labelRow, countLabel.get(), 100.0f);
        node->setMinWidth (10.0f);
        node->setFlexShrink (1.0f);
    }

    nodes.rightBar = appendFixedWidth (panels, nullptr, 8.0f);
    nodes.rightPanel = appendContentNode (panels, browserTabs.get());
    nodes.rightPanel->setFlexGrow (0.25f);
    nodes.rightPanel->setFlexBasis (0.0f);

    const std::array<QLFlexNode*, 3> rowPanels { nodes.leftPanel, nodes.centre, nodes.rightPanel };
    leftBar = std::make_unique<PanelRowDivider> (nodes.leftPanel, nodes.centre, rowPanels);
    addChildComponent (*leftBar);
    nodes.leftBar->setContext (leftBar.get());

    rightBar = std::make_unique<PanelRowDivider> (nodes.centre, nodes.rightPanel, rowPanels);
    addAndMakeVisible (*rightBar);
    nodes.rightBar->setContext (rightBar.get());

    auto* overviewBarRow = appendContentRow (root);
    overviewBarRow->setMinHeight (7.0f);
    overviewBarRow->setMaxHeight (7.0f);

    nodes.auditionRow = appendContentRow (root);
    nodes.auditionRow->setHeight (30.0f);
    nodes.auditionRow->setJustifyContent (QLFlexNode::Justify::SpaceBetween);
    nodes.auditionInner = appendContentRow (nodes.auditionRow);
    nodes.auditionInner->setFlexGrow (1.0f);
    nodes.auditionInner->setFlexShrink (1.0f);
    {
        auto* row = nodes.auditionInner;
        appendFixedWidth (row, speakerSmall.get(), 15.0f)->setMargin (QLFlexNode::Edge::Left, 10.0f);
        auto* volume = nodes.auditionVolume = appendContentNode (row, volumeSlider.get());
        volume->setFlexBasis (200.0f);
        volume->setMinWidth (volumeMinimumWidth);
        volume->setFlexShrink (1.0f);
        appendFixedWidth (row, speakerLarge.get(), 20.0f);
        auto* gap = appendContentNode (row);
        gap->setFlexBasis (50.0f);
        gap->setFlexShrink (1.0f);
        gap->setMinWidth (1.0f);
        appendFixedWidth (row, keyboardButton.get(), 25.0f)->setMargin (QLFlexNode::Edge::Top, 4.0f);
        appendFixedWidth (row, pitchSlider.get(), 200.0f);
        appendFixedWidth (row, pitchToggleButton.get(), 23.0f)->setMargin (QLFlexNode::Edge::Top, 4.0f);
        auto* spring = appendContentNode (row);
        spring->setFlexGrow (1.0f);
        spring->setFlexShrink (1.0f);
        auto* rec = appendFixedWidth (row, recButton.get(), 50.0f);
        rec->setMargin (QLFlexNode::Edge::Left, 5.0f);
        rec->setMargin (QLFlexNode::Edge::Right, 10.0f);
        auto* loop = nodes.auditionLoop = appendContentNode (row, loopButton.get());
        loop->setFlexBasis (70.0f);
        loop->setMinWidth (loopMinimumWidth);
        loop->setFlexShrink (1.0f);
        auto* mono = nodes.auditionMono = appendContentNode (row, sumToMonoButton.get());
        mono->setMinWidth (monoMinimumWidth);
        mono->setFlexBasis (125.0f);
        mono->setFlexShrink (1.0f);
        appendFixedWidth (row, timeTextLabel.get(), 60.0f);
        appendFixedWidth (row, playPositionLabel.get(), 70.0f);
        appendFixedWidth (row, durationTextLabel.get(), 80.0f);
        appendFixedWidth (row, durationLabel.get(), 70.0f);
    }

    nodes.transferRow = appendContentRow (root);
    nodes.transferRow->setHeight (24.0f);
    appendFixedWidth (nodes.transferRow, setTransferButton.get(), 25.0f);
    appendFixedWidth (nodes.transferRow, xferLabel.get(), (float) (int) xferLabel->getProperties()["width"]);
    {
        auto* path = appendContentNode (nodes.transferRow, xferPathLabel.get());
        path->setFlexGrow (0.25f);
        path->setFlexShrink (1.0f);
        auto* file = appendContentNode (nodes.transferRow, filepathComponent.get());
        file->setMargin (QLFlexNode::Edge::Left, 10.0f);
        file->setMargin (QLFlexNode::Edge::Right, 3.0f);
        file->setFlexGrow (0.75f);
        file->setFlexShrink (1.0f);
    }

    nodes.overview = appendContentRow (root);
    nodes.overview->setMinHeight (60.0f);
    nodes.overview->setFlexBasis (160.0f);
    nodes.overview->setFlexShrink (1.0f);
    appendContentNode (nodes.overview, overviewArea.get())->setFlexGrow (1.0f);

    overviewBar = std::make_unique<QLYogaResizableLayoutBar> (nodes.mainArea, nodes.overview, false);
    addAndMakeVisible (*overviewBar);
    overviewBarRow->setContext (overviewBar.get());

    nodes.bottomRow = appendContentRow (root);
    nodes.bottomRow->setHeight (18.0f);
    // Without the customisation's picture the button is no child, and its slot stays empty.
    appendFixedWidth (nodes.bottomRow, rewireButton->getParentComponent() == this ? rewireButton.get() : nullptr, 75.0f)
        ->setMargin (QLFlexNode::Edge::Right, 10.0f);
    {
        auto* filler = appendContentNode (nodes.bottomRow);
        filler->setMargin (QLFlexNode::Edge::Left, 10.0f);
        filler->setFlexGrow (1.0f);
    }

    // The overview's share of the height, when a sensible one is stored.
    const auto waveHeight = (double) v5Prefs.getProperty (waveHeightKey, QLApplication::getInstance()->v5Prefs.getProperty (waveHeightKey, 0.0));

    if (waveHeight > 0.0 && waveHeight < 1.0)
    {
        nodes.overview->setFlexGrow ((float) waveHeight);
        nodes.mainArea->setFlexGrow ((float) (1.0 - waveHeight));
    }
}

void TrellisContent::layOut()
{
    if (nodes.root == nullptr)
        return;

    fitContentMinimums (nodes, (float) getWidth(), (float) getHeight());
    nodes.root->setWidth ((float) getWidth());
    nodes.root->setHeight ((float) getHeight());
    nodes.root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (nodes.root, 0, 0, false);
}

void TrellisContent::resized()
{
    layOut();
}

//==============================================================================
float TrellisContent::getLeftPanelFraction() const   { return contentGrowOf (nodes.leftPanel); }
float TrellisContent::getRightPanelFraction() const  { return contentGrowOf (nodes.rightPanel); }
float TrellisContent::getOverviewFraction() const    { return contentGrowOf (nodes.overview); }

bool TrellisContent::isLeftPanelCollapsed() const
{
    return nodes.leftPanel != nullptr && leftPanelButton != nullptr && ! leftPanelButton->getToggleState();
}

bool TrellisContent::isRightPanelCollapsed() const
{
    return nodes.rightPanel != nullptr && rightPanelButton != nullptr && ! rightPanelButton->getToggleState();
}

void TrellisContent::setLeftPanelCollapsed (bool collapse)
{
    if (nodes.leftPanel == nullptr)
        return;

    auto prefs = QLApplication::getInstance()->v5Prefs;
    prefs.setProperty (leftCollapsedKey, collapse, nullptr);
    const auto right = contentGrowOf (nodes.rightPanel);

    if (collapse)
    {
        prefs.setProperty (leftFractionKey, getLeftPanelFraction(), nullptr);
        nodes.leftPanel->setMinWidth (QLFlexNode::undefined);
        nodes.leftPanel->setFlexGrow (0.0f);
        nodes.leftPanel->setWidth (0.0f);
        leftBar->setVisible (false);
        nodes.centre->setFlexGrow (1.0f - right);
    }
    else
    {
        const auto grow = (float) (double) prefs.getProperty (leftFractionKey, 0.1);
        nodes.leftPanel->setFlexGrow (grow);
        nodes.leftPanel->setWidth (0.0f);
        nodes.leftPanel->setMinWidth (185.0f);
        leftBar->setVisible (true);
        nodes.leftBar->setWidth (8.0f);
        nodes.centre->setFlexGrow (1.0f - grow - right);
    }

    if (rdbFilterHolder != nullptr)
        rdbFilterHolder->setVisible (! collapse);

    layOut();
}

void TrellisContent::showRightPanel()
{
    if (nodes.rightPanel == nullptr)
        return;

    const auto grow = (float) (double) QLApplication::getInstance()->v5Prefs.getProperty (rightFractionKey, 0.25);
    nodes.rightPanel->setFlexGrow (grow);
    nodes.rightPanel->setMinWidth (125.0f);
    nodes.centre->setFlexGrow (1.0f - contentGrowOf (nodes.leftPanel) - grow);
    rightBar->setVisible (true);
    nodes.rightBar->setWidth (8.0f);
    nodes.rightBar->setMargin (QLFlexNode::Edge::Left, 3.0f);
    nodes.rightBar->setMargin (QLFlexNode::Edge::Right, 3.0f);
    layOut();
}

void TrellisContent::collapseRightPanel()
{
    if (nodes.rightPanel == nullptr)
        return;

    QLApplication::getInstance()->v5Prefs.setProperty (rightFractionKey, getRightPanelFraction(), nullptr);
    nodes.rightPanel->setFlexGrow (0.0f);
    nodes.rightPanel->setMinWidth (QLFlexNode::undefined);
    nodes.centre->setFlexGrow (1.0f - contentGrowOf (nodes.leftPanel));
    nodes.rightBar->setWidth (0.0f);
    nodes.rightBar->setMargin (QLFlexNode::Edge::Left, 0.0f);
    nodes.rightBar->setMargin (QLFlexNode::Edge::Right, 0.0f);
    rightBar->setVisible (false);
    layOut();
}

void TrellisContent::restorePanelState()
{
    if (leftPanelButton == nullptr || rightPanelButton == nullptr)
        return;

    auto prefs = QLApplication::getInstance()->v5Prefs;
    const auto leftOpen = ! (bool) prefs.getProperty (leftCollapsedKey, false);
    const auto rightOpen = ! (bool) prefs.getProperty (rightCollapsedKey, false);

    // The tree starts with the left panel closed: opening it is the toggle's own work.
    if (leftOpen)
        leftPanelButton->setToggleState (true, juce::sendNotificationSync);

    // The tree starts with the right panel at its default share. Opening reads the stored share;
    // a panel stored as closed is closed without storing that default over the share it had.
    if (rightOpen)
    {
        showRightPanel();
    }
    else
    {
        const auto stored = prefs.getProperty (rightFractionKey);
        rightPanelButton->setToggleState (false, juce::sendNotificationSync);
        if (! stored.isVoid())
            prefs.setProperty (rightFractionKey, stored, nullptr);
    }
}

void TrellisContent::setFilterBrowserVisible (int shown)
{
    filterBrowserShown = shown;

    if (filterBrowser != nullptr)
        filterBrowser->clear();

    if (nodes.filterBrowser != nullptr)
        nodes.filterBrowser->setHeight (shown != 0 ? 200.0f : 0.0f);

    layOut();
}

void TrellisContent::setFilterBrowserData (boost::shared_ptr<QLSQLite> browseData, const juce::StringArray& facetFields)
{
    if (filterBrowser == nullptr)
        return;

    // The controller answers both signals by changing the results or rebuilding the browser,
    // which deletes the column that is still handling the click or the drag: answer later.
    if (filterBrowser->recordsSelected.empty())
        filterBrowser->recordsSelected.connect ([] (std::shared_ptr<std::vector<juce::uint32>> ids)
        {
            juce::MessageManager::callAsync ([ids]
            {
                if (auto& hooks = TrellisContentHooks::get(); hooks.showFilterBrowserResults && ids != nullptr)
                    hooks.showFilterBrowserResults (*ids);
            });
        });

    if (filterBrowser->columnsChanged.empty())
        filterBrowser->columnsChanged.connect ([] (std::shared_ptr<juce::StringArray> fields)
        {
            juce::MessageManager::callAsync ([fields]
            {
                if (auto& hooks = TrellisContentHooks::get(); hooks.setFilterBrowserFields && fields != nullptr)
                    hooks.setFilterBrowserFields (*fields);
            });
        });

    filterBrowser->setDatabase (browseData, facetFields);
}

//==============================================================================
void TrellisContent::showMetadataTab()
{
    jassert (browserTabs != nullptr && metadataView != nullptr);

    if (browserTabs == nullptr || metadataView == nullptr)
        return;

    if (browserTabs->getNumTabs() > 0 && browserTabs->getTabContentComponent (0) == metadataView.get())
        return;

    browserTabs->setCurrentTabIndex (-1);
    browserTabs->addTab ("Metadata",
                         QLCustomization::getInstance()->getCustomColour ("MetadataPanelBGColour", juce::Colours::black),
                         metadataView.get(), false, 0);
    browserTabs->setCurrentTabIndex (0);
    browserTabs->repaint();
    metadataPopout = nullptr;
}

void TrellisContent::popOutMetadata()
{
    jassert (browserTabs != nullptr && metadataView != nullptr);

    if (browserTabs == nullptr || metadataView == nullptr || browserTabs->getNumTabs() == 0
        || browserTabs->getTabContentComponent (0) != metadataView.get())
        return;

    browserTabs->removeTab (0);

    // The window calls back from inside its own close button: dock later, once that returned.
    juce::Component::SafePointer<TrellisContent> safeThis (this);
    metadataPopout = std::make_shared<QLMetadataPopoutWindow> ([safeThis]
    {
        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr)
                safeThis->showMetadataTab();
        });
    }, metadataView.get());
    metadataPopout->setBounds (browserTabs->getScreenBounds());
    metadataPopout->setVisible (true);
    metadataPopout->toFront (false);
    browserTabs->setCurrentTabIndex (0);
}

void TrellisContent::toggleMetadataPopout()
{
    if (metadataPopout != nullptr)
        showMetadataTab();
    else
        popOutMetadata();
}

//==============================================================================
void TrellisContent::restoreSavedFacetFields()
{
    const auto saved = readLeftPanelSavedState();

    if (saved.isEmpty())
        return;

    const auto fieldList = QLApplication::getInstance()->temp["fieldList"];

    if (! fieldList.isArray())
        return;

    juce::StringArray fields;

    for (const auto& name : saved)
        for (const auto& field : *fieldList.getArray())
            if (field.toString() == name)
                fields.add (name);

    savedFacetFields = fields;

    if (fields.isEmpty() || rdbFilterHolder == nullptr)
        return;

    rdbFilterHolder->clearAllFilters();
    rdbFilterHolder->setPanelFields (fields);
}

void TrellisContent::updateToolbarForDatabase (QLDatabaseController* database, int type)
{
    if (topToolbar == nullptr)
        return;

    // The folders of the database left go at once; the new one's list follows from its read.
    topToolbar->setFolderList (boost::shared_ptr<juce::StringArray>());
    topToolbar->setPromptForDatabaseType (type);
    const auto reading = ++folderListReads;

    if (database == nullptr)
        return;

    juce::Component::SafePointer<TrellisContent> self (this);
    database->readDistinctValuesInBackground ("Pathname", [self, reading] (boost::shared_ptr<juce::StringArray> folders)
    {
        juce::MessageManager::callAsync ([self, reading, folders]
        {
            if (self != nullptr && self->folderListReads == reading && self->topToolbar != nullptr)
                self->topToolbar->setFolderList (folders);
        });
    });
}

void TrellisContent::afterResultsPainted (std::function<void()> callback)
{
    if (resultsTable != nullptr)
        resultsTable->afterNextPaint (std::move (callback));
    else if (callback != nullptr)
        callback();
}

void TrellisContent::readRecordCount (QLDatabaseController* database)
{
    recordCount = 0;
    const auto reading = ++recordCountReads;

    if (database == nullptr)
        return;

    juce::Component::SafePointer<TrellisContent> self (this);
    database->readTotalRecordCountInBackground ([self, reading] (int count)
    {
        juce::MessageManager::callAsync ([self, reading, count]
        {
            if (self != nullptr && self->recordCountReads == reading)
                self->recordCount = count;
        });
    });
}

//==============================================================================
void TrellisContent::releaseRack()
{
    rackController = nullptr;
}

void TrellisContent::storeStateAtClose()
{
    auto prefs = QLApplication::getInstance()->v5Prefs;
    prefs.setProperty (leftCollapsedKey, isLeftPanelCollapsed(), nullptr);
    prefs.setProperty (leftFractionKey, getLeftPanelFraction(), nullptr);
    prefs.setProperty (rightFractionKey, getRightPanelFraction(), nullptr);
    prefs.setProperty (rightCollapsedKey, isRightPanelCollapsed(), nullptr);
    prefs.setProperty (waveHeightKey, getOverviewFraction(), nullptr);

    if (rdbFilterHolder != nullptr)
        storeLeftPanelSavedState (rdbFilterHolder->getPanelFields());
}

void TrellisContent::recallLastRackState()
{
    auto app = QLApplication::getInstance();
    if (rackController == nullptr || ! (bool) app->v5Prefs.getProperty ("recallRackState", true))
        return;

    // One message-loop turn later: the start-up finishes first, so that the plug-ins open into
    // the audition chain the content has just bound to the rack, behind a window already shown.
    juce::Component::SafePointer<TrellisContent> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (self == nullptr || self->rackController == nullptr)
            return;
        const auto file = QLApplication::getInstance()->getSupportFolder().getChildFile ("lastdspstate.plist");
        if (! file.existsAsFile())
            return;
        // The editors the rack had shown come back with it, and belong to the main window.
        self->rackController->registerContent (self.getComponent());
        self->rackController->loadPresetFile (file);
    });
}

void TrellisContent::writeLastRackState()
{
    const auto file = QLApplication::getInstance()->getSupportFolder().getChildFile ("lastdspstate.plist");

    // The audition chain holds what the rack plays: its state is the rack's. An empty rack
    // leaves nothing to recall.
    auto* player = getPlayer();
    const auto state = player != nullptr ? player->copyRackState() : boost::shared_ptr<QLCFArray>();

    if (state == nullptr || CFArrayGetCount (state->getArrayRef()) < 1)
    {
        file.deleteFile();
        return;
    }

    if (auto data = CFPropertyListCreateXMLData (nullptr, state->getArrayRef()))
    {
        // Written over the old state, which stays whole when this one cannot be.
        static QLSaveFailureNotice failure { "The rack's last state" };
        failure.note (writeFileWhole (file, [data] (juce::OutputStream& out)
        {
            return out.write (CFDataGetBytePtr (data), (size_t) CFDataGetLength (data));
        }));
        CFRelease (data);
    }
}
