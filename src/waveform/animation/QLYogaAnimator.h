#pragma once

#include "platform/flex/QLFlexNode.h"
#include "waveform/animation/QLAnimatable.h"

#include <functional>

/** A handle on one flexbox layout node that animations of the node's height run on: the
    target of QLAnimatable<QLYogaAnimator>. It does not own the node; its owner (the component
    whose layout holds the node) keeps it as long as the node and calls removeAll on the shared
    juggler before either goes, the weak reference making any animation left over harmless.
    `update` runs after every height change, normally the owner's re-layout. */
class QLYogaAnimator
{
public:
    QLYogaAnimator (QLFlexNode* layoutNode, std::function<void()> onUpdate)
        : node (layoutNode), update (std::move (onUpdate))
    {
    }

    QLFlexNode* getNode() const noexcept  { return node; }

    /** The style height when it is set, else the computed one. */
    float getHeight() const
    {
        if (node == nullptr)
            return 0.0f;
        const float h = node->getHeight();
        return QLFlexNode::isUndefined (h) ? node->getLayoutHeight() : h;
    }

    void setHeight (float h)
    {
        if (node == nullptr)
            return;
        node->setHeight (h);
        if (update)
            update();
    }

    /** An animation of the node's height from where it stands to `target` over `seconds`, not
        yet handed to a juggler. */
    QLAnimatable<QLYogaAnimator>* makeHeightAnimation (float target, double seconds,
                                                       boost::function<double (double)> easing = QLEasing::linear)
    {
        auto* a = new QLAnimatable<QLYogaAnimator> (this, seconds, std::move (easing));
        a->addProperty ([this] (float v) { setHeight (v); }, [this] { return getHeight(); }, target);
        return a;
    }

    /** Starts a height animation on the shared juggler, restarting its frame timer. The caller
        holds a reference to the juggler: the last reference going deletes it and its animations. */
    void animateHeight (float target, double seconds)
    {
        auto juggler = QLAnimatableJuggler<QLYogaAnimator>::getInstance();
        juggler->add (makeHeightAnimation (target, seconds));
        juggler->restart();
    }

private:
    QLFlexNode* node = nullptr;
    std::function<void()> update;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLYogaAnimator)
};
