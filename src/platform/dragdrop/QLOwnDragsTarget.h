#pragma once

#include "QLJuce.h"

/**
    Mixed into the component that fills a window and starts drags that may leave the window as
    files (juce::DragAndDropContainer::shouldDropFilesWhenDraggedExternally): that component is a
    target of those drags anywhere over it, a fallback behind its real targets, and a drop on it
    does nothing.

    The framework asks whether a drag leaves the window as files once the drag has been over no
    target for 700 ms (at its first move, as it starts counting from the epoch), and on X11 its
    test of whether the pointer is still over one of the program's windows counts the drag's own
    image, a window of its own, as covering them wherever it lies under the pointer. A list's
    drag (juce::ListBox) puts the image of its rows under the pointer, so that every such drag
    went outside at its first move and no target of the window (a playlist, a spot list) could
    take it. Over this component a drag is always over a target; once the pointer has left the
    window, the framework asks as before.

    `leavesAsFiles` names the drags the window can hand out; the component itself must be a
    juce::Component, and only drags that start inside it are taken.
*/
class QLOwnDragsTarget : public juce::DragAndDropTarget
{
public:
    bool isInterestedInDragSource (const SourceDetails& details) override
    {
        auto* self = dynamic_cast<juce::Component*> (this);
        auto* source = details.sourceComponent.get();
        return self != nullptr && source != nullptr && (source == self || self->isParentOf (source)) && leavesAsFiles (details);
    }

    void itemDropped (const SourceDetails&) override {}

protected:
    /** Whether the drag is one that the window turns into files when it leaves. */
    virtual bool leavesAsFiles (const SourceDetails& details) = 0;
};
