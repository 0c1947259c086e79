#pragma once
// A display object with an ordered list of children: index 0 is drawn first (at the back).
//
// Adding a child dispatches "added" (bubbling) and, on stage, "addedToStage" to its whole subtree;
// removing dispatches "removed" and "removedFromStage" while the links still hold, and only then cuts
// the parent link. Moving a child inside one container sends no events.
//
// Listeners may change the tree at any moment: walks over the children check the list's length at
// every step and hold each child while it is being visited.

#include <functional>
#include <string_view>
#include <vector>

#include "lumen/display/DisplayObject.h"

namespace lumen {

class DisplayObjectContainer : public DisplayObject {
public:
    ~DisplayObjectContainer() override;

    // Children from the last to the first, then this object; the children stay linked.
    void dispose() override;
    // The union of the children's bounds; an empty container is a point at its origin.
    platform::Rectangle getBounds(DisplayObject* targetSpace, platform::Rectangle* resultRect = nullptr) override;
    // Front to back; the container's own area is never a target. With touchGroup, a touch hit on any
    // child answers the container itself.
    DisplayObject* hitTest(const platform::Point& localPoint, bool forTouch = false) override;
    // The children in index order, each with its matrix, blend mode, mask and filter; children
    // without a visible area push nothing.
    void render(RenderSupport& support, double parentAlpha) override;

    // Takes the child from any other parent first. RangeError "Invalid child index" outside
    // 0..numChildren; ArgumentError when the child is this container or one of its ancestors.
    virtual platform::Ref<DisplayObject> addChild(const platform::Ref<DisplayObject>& child);
    virtual platform::Ref<DisplayObject> addChildAt(const platform::Ref<DisplayObject>& child, int32_t index);
    // Nothing when the object is not a child; returns it either way.
    virtual platform::Ref<DisplayObject> removeChild(DisplayObject* child, bool dispose = false);
    virtual platform::Ref<DisplayObject> removeChildAt(int32_t index, bool dispose = false);
    // Removes the children beginIndex..endIndex; a negative or too large endIndex means the last.
    virtual void removeChildren(int32_t beginIndex = 0, int32_t endIndex = -1, bool dispose = false);
    // A negative index counts from the end (−1 is the last child).
    virtual DisplayObject* getChildAt(int32_t index) const;
    // The first direct child with that name, or null.
    virtual DisplayObject* getChildByName(std::string_view name) const;
    // −1 when the object is not a child.
    virtual int32_t getChildIndex(const DisplayObject* child) const;
    // The index applies to the list without the child: a negative one counts from that list's end,
    // a too large one puts the child last.
    virtual void setChildIndex(DisplayObject* child, int32_t index);
    virtual void swapChildren(DisplayObject* child1, DisplayObject* child2);
    // Negative indices count from the end, as for getChildAt; both are checked before anything moves.
    virtual void swapChildrenAt(int32_t index1, int32_t index2);
    // Stable: a result ≤ 0 keeps a before b. The compare function may itself sort containers; when it
    // changes this container's children, the sorted order is dropped and its changes stay.
    virtual void sortChildren(const std::function<double(DisplayObject*, DisplayObject*)>& compareFunction);
    // True for this container and everything below it.
    virtual bool contains(const DisplayObject* child) const;
    // Dispatches a non-bubbling event to every object of the subtree that listens for it, collected
    // before any listener runs (parents before children, children in index order).
    virtual void broadcastEvent(Event* event);
    virtual void broadcastEventWith(std::string_view type, const platform::Value& data = platform::Value(nullptr));

    int32_t numChildren() const noexcept { return static_cast<int32_t>(mChildren.size()); }
    bool touchGroup() const noexcept { return mTouchGroup; }
    virtual void setTouchGroup(bool value) { mTouchGroup = value; }

protected:
    DisplayObjectContainer();

    // Display package only. Appends object and every object below it that listens for eventType.
    virtual void getChildEventListeners(DisplayObject* object, std::string_view eventType,
                                        std::vector<platform::Ref<DisplayObject>>& listeners);

    // The children, for subclasses that draw or compile them.
    const std::vector<platform::Ref<DisplayObject>>& children() const noexcept { return mChildren; }

private:
    friend struct lumen_internal::Access;

    // The child list's own splice: a negative start counts from the end; no events, no links.
    void spliceChildren(int32_t startIndex, uint32_t deleteCount = 0xFFFFFFFFu,
                        const platform::Ref<DisplayObject>& insertee = nullptr);

    std::vector<platform::Ref<DisplayObject>> mChildren;
    bool mTouchGroup = false;

    // The collection list of broadcasts; each broadcast works on its own range at the end, so
    // broadcasts nest. Holds the objects so that a listener cannot free one still to be called.
    static std::vector<platform::Ref<DisplayObject>> sBroadcastListeners;
};

}  // namespace lumen
