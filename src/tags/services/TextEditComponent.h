#pragma once

#include "QLJuce.h"
#include "tags/services/TypeaheadEditor.h"

/** The floating field editor of the results list: a type-ahead editor inside a dark speech bubble
    with a drop shadow, the bubble's arrow pointing up from the middle of the top edge. The owner
    (the results list's in-place editing) owns it and puts it on the desktop over the cell.

    So far this is its frame: the inner editor, the layout and the painting of the bubble. The
    bubble's shape (updateOutline) is built by the metadata library, which stands above this one;
    a layout reaches it through outlineUpdater, which TextEditComponentOutline::install() fills at
    start-up. Until then a layout places the editor and leaves the outline as it was. */
class TextEditComponent : public juce::Component
{
public:
    /** The flag asks the inner editor for suggestions while the user types. */
    explicit TextEditComponent (bool typeAhead);

    /** The inner editor sits 8 pixels in from the left and right, 15 below the top and 12 above the
        bottom (no size below 0); then the outline is rebuilt. */
    void resized() override;

    /** The cached drop shadow (rendered again when it has been dropped), then the bubble filled
        dark and translucent and stroked in white. */
    void paint (juce::Graphics& g) override;

    /** Rebuilds the bubble around the inner editor's current bounds and drops the cached shadow.
        Defined by the metadata library (metadata/TextEditComponentOutline.cpp). */
    void updateOutline();

    TypeaheadEditor& getEditor() noexcept                  { return *editor; }
    const juce::Path& getOutline() const noexcept          { return outline; }
    const juce::Image& getShadowImage() const noexcept     { return shadowImage; }
    juce::Point<float> getArrowTip() const noexcept        { return arrowTip; }

    /** How a layout rebuilds the outline; null until the metadata library installs it. */
    static void (*outlineUpdater) (TextEditComponent&);

private:
    std::unique_ptr<TypeaheadEditor> editor;
    juce::Path outline;
    juce::Image shadowImage;
    juce::Point<float> arrowTip;

    JUCE_DECLARE_NON_COPYABLE (TextEditComponent)
};
