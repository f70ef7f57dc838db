#pragma once

#include "QLJuce.h"

/**
    Keeps one owned object per suitable child of a parent tree, in the children's order, by
    listening to the tree: a child added makes its object, a child removed destroys it. The
    derived class says which children are its own and how their objects are made and destroyed;
    it calls buildObjects from its constructor and releaseObjects from its destructor (the
    template cannot, because both need the derived class's virtual functions).

    CriticalSectionType guards the object array for readers on other threads; a list used only
    on the message thread passes juce::DummyCriticalSection.
*/
template <typename ObjectType, typename CriticalSectionType = juce::DummyCriticalSection>
class ValueTreeObjectList : public juce::ValueTree::Listener
{
public:
    explicit ValueTreeObjectList (const juce::ValueTree& parentTree)
        : parent (parentTree)
    {
        parent.addListener (this);
    }

    ~ValueTreeObjectList() override
    {
        parent.removeListener (this);
        jassert (objects.size() == 0);   // the derived destructor must call releaseObjects
    }

    // Hand these to the derived class.
    virtual bool acceptsTree (const juce::ValueTree&) const = 0;
    virtual ObjectType* makeObjectFor (const juce::ValueTree&) = 0;
    virtual void destroyObject (ObjectType*) = 0;
    virtual void onObjectAdded (ObjectType*) = 0;
    virtual void onObjectRemoved (ObjectType*) = 0;
    virtual void onOrderChanged() = 0;

    void buildObjects()
    {
        jassert (objects.size() == 0);

        for (const auto& child : parent)
            if (acceptsTree (child))
                if (auto* o = makeObjectFor (child))
                    objects.add (o);
    }

    void releaseObjects()
    {
        while (objects.size() > 0)
            destroyObject (objects.removeAndReturn (objects.size() - 1));
    }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
    {
        if (! isChildTree (child))
            return;

        const int index = parent.indexOf (child);
        jassert (index >= 0);
        auto* o = makeObjectFor (child);
        jassert (o != nullptr);
        if (o == nullptr)
            return;

        {
            const ScopedLockType sl (lock);

            if (index == parent.getNumChildren() - 1)
            {
                objects.add (o);
            }
            else
            {
                // Objects follow the children's order: go before the first object whose tree
                // comes after the new child.
                int position = 0;
                while (position < objects.size() && parent.indexOf (objects.getUnchecked (position)->state) < index)
                    ++position;
                objects.insert (position, o);
            }
        }

        onObjectAdded (o);
    }

    void valueTreeChildRemoved (juce::ValueTree& exParent, juce::ValueTree& child, int) override
    {
        if (exParent != parent || ! acceptsTree (child))
            return;

        const int index = indexOfTree (child);
        if (index < 0)
            return;

        ObjectType* o;
        {
            const ScopedLockType sl (lock);
            o = objects.removeAndReturn (index);
        }
        onObjectRemoved (o);
        destroyObject (o);
    }

    void valueTreeChildOrderChanged (juce::ValueTree& tree, int, int) override
    {
        if (tree != parent)
            return;

        {
            const ScopedLockType sl (lock);
            std::stable_sort (objects.begin(), objects.end(), [this] (ObjectType* a, ObjectType* b)
                              { return parent.indexOf (a->state) < parent.indexOf (b->state); });
        }
        onOrderChanged();
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override { jassertfalse; }   // not supported

    juce::Array<ObjectType*> objects;
    CriticalSectionType lock;

protected:
    using ScopedLockType = typename CriticalSectionType::ScopedLockType;

    bool isChildTree (juce::ValueTree& child) const
    {
        return acceptsTree (child) && child.getParent() == parent;
    }

    int indexOfTree (const juce::ValueTree& tree) const
    {
        for (int i = 0; i < objects.size(); ++i)
            if (objects.getUnchecked (i)->state == tree)
                return i;
        return -1;
    }

    juce::ValueTree parent;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeObjectList)
};
