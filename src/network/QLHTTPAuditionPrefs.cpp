/*
 * Runs the page around the preferences tree. Several controls are bound to a property, and
 * valueTreePropertyChanged tidies what they store and passes it on to the other controls; the two
 * secrets bypass the binding and go through editorHidden, storeSecret and updateSecretDisplay. For
 * S3 one step leads to the next: a new key id or secret lists the buckets, the bucket picked is
 * stored and located, and its region comes back through the tree to the label. The flex nodes are
 * built once, before anything may call resized, and each later change of size or visibility lays
 * them out again.
 */
#include "network/QLHTTPAuditionPrefs.h"

#include "app/preferences/QLApplication.h"
#include "network/QLMappingPreferences.h"
#include "network/signing/QLSignature.h"
#include "platform/flex/QLFlexNode.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/lookandfeel/QLRadioLookAndFeel.h"

namespace
{
    const juce::Colour httpPrefsTextColour (0xffd3d3d3);
    const juce::juce_wchar secretDot = 0x25cf;

    QLFlexNode* httpPrefsAddNode (QLFlexNode* parent, float width, float height, juce::Component* c = nullptr)
    {
        // The component goes in as a juce::Component pointer, the type httpPrefsPlace casts the
        // context back to, so a node may carry nothing else.
        return parent->appendNewChild (c, width, height);
    }

    QLFlexNode* httpPrefsAddRow (QLFlexNode* parent, float height, float marginV)
    {
        // The width is left to the layout. The margins add to the height: 25 with a margin of 3
        // takes 31 in the column.
        auto* row = httpPrefsAddNode (parent, QLFlexNode::undefined, height);
        row->setFlexDirection (QLFlexNode::Direction::Row);
        row->setMargin (QLFlexNode::Edge::Top, marginV);
        row->setMargin (QLFlexNode::Edge::Bottom, marginV);
        return row;
    }

    /** Places the components that nodes carry, each relative to the page (both groups cover
        the page, so their children take page coordinates too). */
    void httpPrefsPlace (QLFlexNode* node, int x, int y)
    {
        for (int i = 0; i < node->getChildCount(); ++i)
        {
            auto* child = node->getChild (i);
            // Layout positions count from the parent node, so they are summed on the way down: a
            // row at 15 with a child at 200 puts that child at 215.
            const int cx = x + (int) child->getLayoutLeft(), cy = y + (int) child->getLayoutTop();
            if (auto* c = static_cast<juce::Component*> (child->getContext()))
                c->setBounds (cx, cy, (int) child->getLayoutWidth(), (int) child->getLayoutHeight());
            httpPrefsPlace (child, cx, cy);
        }
    }

    void styleCaption (juce::Label& caption, const juce::String& text)
    {
        caption.setText (juce::translate (text) + ":", juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centredRight);
        caption.setFont (juce::Font (14.0f, juce::Font::bold));
        caption.setColour (juce::Label::textColourId, httpPrefsTextColour);
    }

    void styleField (juce::Label& field)
    {
        field.setEditable (true, false, false);
        field.setColour (juce::Label::textColourId, httpPrefsTextColour);
        field.setColour (juce::Label::outlineColourId, juce::Colour (0xff555555));
        // JUCE's label hands its explicit colours to the editor it opens, so the highlight and
        // caret colours are set here although the label draws neither.
        field.setColour (juce::TextEditor::highlightColourId, httpPrefsTextColour.withAlpha (0.4f));
        field.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    }

    juce::String dots (int count)
    {
        return juce::String::repeatedString (juce::String::charToString (secretDot), count);
    }
}

//==============================================================================
juce::String QLHTTPAuditionPrefs::decodeSettingsTree (const juce::ValueTree& holder)
{
    // The name must be the one storeSecret and readAuditionToken encode with, otherwise stored
    // secrets can't be read back. The holder may be an invalid tree, as callers look it up without
    // creating it.
    return QLSignature::decodeSecureSetting (holder, QLApplication::getInstance()->getShortName());
}

juce::String QLHTTPAuditionPrefs::readAuditionToken()
{
    auto app = QLApplication::getInstance();
    auto& v5 = app->v5Prefs;
    if (v5.hasProperty ("httpToken"))
    {
        // A token an older version kept in the clear: enciphered once, the plain key goes.
        const auto plain = v5.getProperty ("httpToken").toString();
        auto holder = v5.getOrCreateChildWithName ("httpTokenSecret", nullptr);
        holder.removeAllChildren (nullptr);
        if (auto info = QLSignature::encodeSecureSetting (plain, app->getShortName()); info.isValid())
            holder.appendChild (info, nullptr);
        v5.removeProperty ("httpToken", nullptr);
    }
    return decodeSettingsTree (v5.getChildWithName ("httpTokenSecret"));
}

//==============================================================================
QLHTTPAuditionPrefs::QLHTTPAuditionPrefs()
    : prefs (QLApplication::getInstance()->v5Prefs),
      radioLookAndFeel (std::make_unique<QLRadioLookAndFeel>()),
      helpButton (std::make_unique<QLHelpButton> ("prefs-http", juce::Colour (0xffadd8e6)))
{
    // Called for its side effect: a plain token has to be in its tree before updateSecretDisplay
    // counts the characters below.
    readAuditionToken();

    addAndMakeVisible (*helpButton);
    styleCaption (auditionCaption, "AUDITION FORMAT");
    styleCaption (transferCaption, "LOSSLESS (TRANSFER) FORMAT");
    // Ids run from 1, so ORIGINAL is 1, ogg 2, mp3 3 and flac 4; the selection below and
    // comboBoxChanged rely on that order.
    auditionCombo.addItemList ({ "ORIGINAL", "ogg", "mp3", "flac" }, 1);
    transferCombo.addItemList ({ "ORIGINAL", "flac" }, 1);
    for (auto* combo : { &auditionCombo, &transferCombo, &bucketCombo })
    {
        combo->setJustificationType (juce::Justification::centred);
        combo->addListener (this);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &auditionCaption, &auditionCombo, &transferCaption, &transferCombo,
                                                              &noHTTP, &useHTTP, &useS3, &basicAuth, &remappings })
        addAndMakeVisible (c);

    for (auto* toggle : { &noHTTP, &useHTTP, &useS3, &basicAuth, &remappings })
        toggle->setColour (juce::ToggleButton::textColourId, httpPrefsTextColour);
    for (auto* radio : { &noHTTP, &useHTTP, &useS3 })
    {
        // One group under one parent: switching a button on switches the others off. NO HTTP has
        // no property of its own; choosing it writes false to the two that are bound.
        radio->setRadioGroupId (1);
        radio->setLookAndFeel (radioLookAndFeel.get());
    }
    useHTTP.getToggleStateValue().referTo (prefs.getPropertyAsValue ("useHTTP", nullptr));
    useS3.getToggleStateValue().referTo (prefs.getPropertyAsValue ("useS3", nullptr));
    basicAuth.getToggleStateValue().referTo (prefs.getPropertyAsValue ("httpAuthenticate", nullptr));
    remappings.getToggleStateValue().referTo (prefs.getPropertyAsValue ("useHttpMappings", nullptr));

    // The groups cover the page and only pass clicks on to their children.
    for (auto* group : { &httpGroup, &s3Group })
    {
        group->setInterceptsMouseClicks (false, true);
        addAndMakeVisible (group);
    }

    styleCaption (httpCaption, "HTTP Server");
    styleCaption (jwtCaption, "JWT");
    styleField (httpField);
    styleField (jwtField);
    // Bound straight to its property, unlike the token field beside it, whose dots would otherwise
    // be stored as the token.
    httpField.getTextValue().referTo (prefs.getPropertyAsValue ("httpurl", nullptr));
    jwtField.addListener (this);
    for (auto* c : std::initializer_list<juce::Component*> { &httpCaption, &httpField, &jwtCaption, &jwtField })
        httpGroup.addAndMakeVisible (c);

    auto mappings = prefs.getOrCreateChildWithName ("httpmappings", nullptr);
    mappingHolder = std::make_unique<HTTPMappingHolder> (mappings);
    addAndMakeVisible (*mappingHolder);

    styleCaption (accessCaption, "Access Key ID");
    styleCaption (secretCaption, "Secret");
    styleCaption (bucketCaption, "BUCKET");
    styleCaption (regionCaption, "S3 REGION");
    styleField (accessField);
    styleField (secretField);
    accessField.getTextValue().referTo (prefs.getPropertyAsValue ("s3accessID", nullptr));
    secretField.addListener (this);
    region.setJustificationType (juce::Justification::centredLeft);
    region.setColour (juce::Label::textColourId, httpPrefsTextColour);
    for (auto* c : std::initializer_list<juce::Component*> { &accessCaption, &accessField, &secretCaption, &secretField,
                                                              &bucketCaption, &bucketCombo, &regionCaption, &region })
        s3Group.addAndMakeVisible (c);

    // Needs mappingHolder, whose pointer goes into a node, and must come before the calls below
    // that reach setMappingsShown or resized.
    buildLayout();

    if (! (bool) prefs.getProperty ("useHTTP", false) && ! (bool) prefs.getProperty ("useS3", false))
        noHTTP.setToggleState (true, juce::dontSendNotification);

    // A format that isn't in the list shows as ORIGINAL, and the stored text stays until the user
    // picks another.
    const auto audition = prefs.getProperty ("auditionext").toString();
    auditionCombo.setSelectedId (audition == "ogg" ? 2 : audition == "mp3" ? 3 : audition == "flac" ? 4 : 1, juce::dontSendNotification);
    transferCombo.setSelectedId (prefs.getProperty ("transferext").toString() == "flac" ? 2 : 1, juce::dontSendNotification);

    updateSecretDisplay();
    // With stored credentials this waits for the network. The bucket's selection is announced
    // asynchronously, so comboBoxChanged runs after the listener below is in place and the region
    // it stores reaches the label.
    refreshBuckets();
    selectS3Region();
    prefs.addListener (this);
    // The listener reports changes only, so the current values are passed through it by hand to
    // set the groups and the mapping table to their starting state.
    for (auto* key : { "useS3", "useHTTP", "useHttpMappings" })
        valueTreePropertyChanged (prefs, key);

    setSize (990, 400);
}

QLHTTPAuditionPrefs::~QLHTTPAuditionPrefs()
{
    prefs.removeListener (this);
    for (auto* radio : { &noHTTP, &useHTTP, &useS3 })
        radio->setLookAndFeel (nullptr);
    if (rootNode != nullptr)
        QLFlexNode::freeRecursive (rootNode);
}

void QLHTTPAuditionPrefs::buildLayout()
{
    // Nodes are appended in the order they appear down the page. Runs once, as it overwrites
    // rootNode and mappingsNode without freeing what they held.
    rootNode = QLFlexNode::create();
    rootNode->setFlexDirection (QLFlexNode::Direction::Column);
    for (auto edge : { QLFlexNode::Edge::Left, QLFlexNode::Edge::Right, QLFlexNode::Edge::Bottom })
        rootNode->setMargin (edge, 15.0f);
    rootNode->setMargin (QLFlexNode::Edge::Top, 40.0f);

    auto* auditionRow = httpPrefsAddRow (rootNode, 25.0f, 3.0f);
    httpPrefsAddNode (auditionRow, 200.0f, QLFlexNode::undefined, &auditionCaption);
    httpPrefsAddNode (auditionRow, 150.0f, QLFlexNode::undefined, &auditionCombo);
    auto* transferRow = httpPrefsAddRow (rootNode, 25.0f, 3.0f);
    transferRow->setMargin (QLFlexNode::Edge::Bottom, 20.0f);
    httpPrefsAddNode (transferRow, 200.0f, QLFlexNode::undefined, &transferCaption);
    httpPrefsAddNode (transferRow, 150.0f, QLFlexNode::undefined, &transferCombo);
    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 20.0f, &noHTTP);
    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 20.0f, &useHTTP);

    // No component and no fixed height: the rows inside make it 31 + 56 = 87 tall. httpGroup isn't
    // attached, because it covers the page and isn't placed by the layout.
    auto* httpColumn = httpPrefsAddNode (rootNode, QLFlexNode::undefined, QLFlexNode::undefined);
    httpColumn->setFlexGrow (1.0f);
    auto* urlRow = httpPrefsAddRow (httpColumn, 25.0f, 3.0f);
    httpPrefsAddNode (urlRow, 110.0f, QLFlexNode::undefined, &httpCaption);
    httpPrefsAddNode (urlRow, 350.0f, QLFlexNode::undefined, &httpField);
    auto* tokenRow = httpPrefsAddRow (httpColumn, 50.0f, 3.0f);
    httpPrefsAddNode (tokenRow, 60.0f, QLFlexNode::undefined, &jwtCaption);
    httpPrefsAddNode (tokenRow, QLFlexNode::undefined, QLFlexNode::undefined, &jwtField)->setFlexGrow (1.0f);

    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 25.0f, &basicAuth)->setMargin (QLFlexNode::Edge::Left, 25.0f);
    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 25.0f, &remappings)->setMargin (QLFlexNode::Edge::Left, 25.0f);
    mappingsNode = httpPrefsAddNode (rootNode, QLFlexNode::undefined, 0.0f, mappingHolder.get());
    mappingsNode->setMargin (QLFlexNode::Edge::Left, 30.0f);
    httpPrefsAddNode (rootNode, QLFlexNode::undefined, 20.0f, &useS3)->setMargin (QLFlexNode::Edge::Top, 20.0f);

    auto* s3Column = httpPrefsAddNode (rootNode, QLFlexNode::undefined, QLFlexNode::undefined);
    s3Column->setFlexGrow (1.0f);
    const struct { juce::Component* caption; juce::Component* field; float width; } rows[] = {
        { &accessCaption, &accessField, 225.0f }, { &secretCaption, &secretField, 325.0f },
        { &bucketCaption, &bucketCombo, 325.0f }, { &regionCaption, &region, 225.0f } };
    for (const auto& r : rows)
    {
        auto* row = httpPrefsAddRow (s3Column, 25.0f, 3.0f);
        httpPrefsAddNode (row, 150.0f, QLFlexNode::undefined, r.caption);
        httpPrefsAddNode (row, r.width, QLFlexNode::undefined, r.field);
    }
}

void QLHTTPAuditionPrefs::setMappingsShown (bool shown)
{
    // Shown, the table adds 10 + 70 = 80 to the page; hidden, it adds nothing. Changing the node
    // moves no component until resized lays the tree out again.
    mappingsNode->setMargin (QLFlexNode::Edge::Top, shown ? 10.0f : 0.0f);
    mappingsNode->setHeight (shown ? 70.0f : 0.0f);
    mappingHolder->setVisible (shown);
    resized();
}

void QLHTTPAuditionPrefs::selectS3Region()
{
    auto code = prefs.getProperty ("s3region").toString();
    // The default is for the label only and isn't written to the preferences.
    if (code.isEmpty())
        code = "us-east-1";
    region.setText (regionNames.get().getLabel (code), juce::dontSendNotification);
}

void QLHTTPAuditionPrefs::updateSecretDisplay()
{
    secretField.setText (dots (decodeSettingsTree (prefs.getChildWithName ("s3secret")).length()), juce::dontSendNotification);
    jwtField.setText (dots (decodeSettingsTree (prefs.getChildWithName ("httpTokenSecret")).length()), juce::dontSendNotification);
}

void QLHTTPAuditionPrefs::refreshBuckets()
{
    // Cleared before the checks, so that missing credentials leave an empty list and not the
    // buckets of an earlier key.
    bucketCombo.clear (juce::dontSendNotification);
    bucketNames.clear();

    const auto keyId = prefs.getProperty ("s3accessID").toString();
    const auto holder = prefs.getChildWithName ("s3secret");
    if (keyId.isEmpty() || ! holder.isValid())
        return;
    const auto secret = decodeSettingsTree (holder);
    if (secret.isEmpty())
        return;

    bucketNames = QLSignature::listBuckets (keyId, secret);
    for (int i = 0; i < bucketNames.size(); ++i)
        bucketCombo.addItem (bucketNames[i], i + 1);

    const int stored = bucketNames.indexOf (prefs.getProperty ("s3bucket").toString());
    // A stored bucket that isn't listed gives -1 and the first one is taken: with a and b listed,
    // a stored c selects a, which comboBoxChanged then stores. The clear above reset the
    // selection, so even an unchanged bucket is announced and its region looked up again.
    if (bucketNames.size() > 0)
        bucketCombo.setSelectedItemIndex (stored >= 0 ? stored : 0, juce::sendNotificationAsync);
    else
        comboBoxChanged (&bucketCombo);
}

void QLHTTPAuditionPrefs::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &bucketCombo)
    {
        const auto bucket = bucketCombo.getText();
        prefs.setProperty ("s3bucket", bucket, nullptr);
        const auto keyId = prefs.getProperty ("s3accessID").toString();
        const auto secret = decodeSettingsTree (prefs.getChildWithName ("s3secret"));
        if (bucket.isEmpty() || keyId.isEmpty() || secret.isEmpty())
            return;
        juce::var error;
        // Blocks until the request ends. A failure fills error and the stored region stays; a new
        // region comes back through valueTreePropertyChanged to the label.
        const auto location = QLSignature::listBucket (keyId, secret, bucket, error);
        if (error.isVoid())
            prefs.setProperty ("s3region", location, nullptr);
    }
    else if (combo == &auditionCombo)
    {
        // ORIGINAL is kept as a missing property, not as text, and so is an empty selection, whose
        // id is 0.
        if (auditionCombo.getSelectedId() <= 1)
            prefs.removeProperty ("auditionext", nullptr);
        else
            prefs.setProperty ("auditionext", auditionCombo.getText(), nullptr);
    }
    else if (combo == &transferCombo)
    {
        if (transferCombo.getSelectedId() <= 1)
            prefs.removeProperty ("transferext", nullptr);
        else
            prefs.setProperty ("transferext", "flac", nullptr);
    }
}

void QLHTTPAuditionPrefs::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes in child trees, such as the path mappings, are reported here as well and don't
    // concern the page.
    if (tree != prefs)
        return;

    if (property == juce::Identifier ("s3accessID"))
    {
        const auto value = prefs.getProperty (property).toString();
        // A padded id is stored trimmed and only the nested call lists the buckets, which saves a
        // second request.
        if (value != value.trim())
            prefs.setProperty (property, value.trim(), nullptr);   // comes back here once more
        else
            refreshBuckets();
    }
    else if (property == juce::Identifier ("s3region"))
        selectS3Region();
    else if (property == juce::Identifier ("useS3"))
        s3Group.setEnabled ((bool) prefs.getProperty (property, false));
    else if (property == juce::Identifier ("useHTTP"))
        httpGroup.setEnabled ((bool) prefs.getProperty (property, false));
    else if (property == juce::Identifier ("useHttpMappings"))
        setMappingsShown ((bool) prefs.getProperty (property, false));
    else if (property == juce::Identifier ("httpurl"))
    {
        const auto v = prefs.getProperty (property).toString();
        auto stored = v;
        if (! v.startsWith ("http"))
            stored = "http://" + (v.contains ("://") ? v.fromLastOccurrenceOf ("//", false, false)
                                                     : v.startsWith ("/") ? v.substring (1) : v);
        if (! stored.endsWith ("/"))
            stored << "/";
        // The tidied address passes both tests unchanged, so the call this sets off stores nothing
        // more.
        if (stored != v)
            prefs.setProperty (property, stored, nullptr);
    }
}

void QLHTTPAuditionPrefs::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    // Secrets are typed anew, never shown to be edited.
    if (label == &secretField || label == &jwtField)
        editor.setText ({}, false);
}

void QLHTTPAuditionPrefs::storeSecret (const juce::Identifier& holderName, const juce::String& text)
{
    // The holder stays and its content is replaced, so it has one entry at most. Adding or
    // removing a child isn't a property change, so callers refresh the page themselves.
    auto holder = prefs.getOrCreateChildWithName (holderName, nullptr);
    holder.removeAllChildren (nullptr);
    if (auto info = QLSignature::encodeSecureSetting (text.trim(), QLApplication::getInstance()->getShortName()); info.isValid())
        holder.appendChild (info, nullptr);
}

void QLHTTPAuditionPrefs::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    // The label takes the editor's text once the listeners have run: it gets the dots too, so
    // that the typed secret never stays on the page.
    if (label == &secretField)
    {
        // The order matters: the dots are counted from the stored secret, the editor copies them
        // from the label, and the listing needs the new secret.
        storeSecret ("s3secret", editor.getText());
        updateSecretDisplay();
        editor.setText (secretField.getText(), false);
        refreshBuckets();
    }
    else if (label == &jwtField)
    {
        storeSecret ("httpTokenSecret", editor.getText());
        updateSecretDisplay();
        editor.setText (jwtField.getText(), false);
    }
}

void QLHTTPAuditionPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (juce::translate ("HTTP PREFERENCES"), 0, 0, getWidth(), 36, juce::Justification::centred, false);
}

void QLHTTPAuditionPrefs::resized()
{
    // With the height undefined the tree takes the height its rows need, which sets the page's
    // height below.
    rootNode->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    httpPrefsPlace (rootNode, (int) rootNode->getLayoutLeft(), (int) rootNode->getLayoutTop());
    httpGroup.setBounds (getLocalBounds());
    s3Group.setBounds (getLocalBounds());
    helpButton->setTopLeftPosition (5, 5);

    // The page is as tall as its layout plus 100 whatever its holder gave it; setSize calls
    // resized again only when the height changes, and then ends here with the same height.
    setSize (getWidth(), (int) rootNode->getLayoutHeight() + 100);

    // Comes after setSize so that the callee sees the final height. When the height changed, the
    // nested resized has called it already, so it must bear two calls in a row.
    if (onResized)
        onResized();
}
