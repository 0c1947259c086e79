/*
 * Keeps an ordered list of child Refs and carries the work of a display node down through it:
 * events, bounds, hit tests, drawing and disposal. Adding and removing dispatch events while the
 * tree is changing, so the code holds Refs and looks up indices again after listeners have run.
 * Changes of the child list by index go through one splice helper, which clamps positions and
 * sends no events. Broadcasts first collect the listening objects into a static list shared by all
 * containers and then dispatch, so nested broadcasts stack their entries on it. Sorting likewise
 * works on a copy and writes back at the end.
 */
#include "lumen/display/DisplayObjectContainer.h"

#include <algorithm>

#include "lumen/core/Access.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/display/Stage.h"
#include "lumen/utils/MatrixUtil.h"
#include "platform/core/Error.h"
#include "platform/core/ScopeExit.h"

namespace lumen {

using platform::KeepAlive;
using platform::Matrix;
using platform::Point;
using platform::Rectangle;
using platform::Ref;

// Used as a stack: each running broadcast owns the entries from its start index on and truncates
// the list back to that index when it ends.
std::vector<Ref<DisplayObject>> DisplayObjectContainer::sBroadcastListeners;

namespace {
using Children = std::vector<Ref<DisplayObject>>;
using CompareFunction = std::function<double(DisplayObject*, DisplayObject*)>;

// Seeds the minimum and maximum searches in getBounds, so that the first child's edges replace it.
constexpr double MAX_VALUE = 1.7976931348623157e308;

[[noreturn]] void throwInvalidChildIndex() { throw platform::RangeError("Invalid child index"); }

// Stable merge sort of input[startIndex, startIndex + length) through buffer[0, length).
void mergeSort(Children& input, const CompareFunction& compareFunc, size_t startIndex, size_t length,
               Children& buffer) {
    // Ends the recursion; a range of zero or one elements is already in order, so an empty child
    // list is fine too.
    if (length <= 1) return;
    const size_t halfLength = length / 2;
    const size_t endIndex = startIndex + length;
    mergeSort(input, compareFunc, startIndex, halfLength, buffer);
    mergeSort(input, compareFunc, startIndex + halfLength, length - halfLength, buffer);

    // Both halves are sorted now. With startIndex 2 and length 5, l walks 2 to 3 and r walks 4 to
    // 6, while the merged result fills buffer[0] to buffer[4].
    size_t l = startIndex, r = startIndex + halfLength;
    const size_t lEnd = r;
    for (size_t i = 0; i < length; ++i) {
        // A result ≤ 0 keeps the left element first; a positive one or NaN takes the right.
        if (l < lEnd && (r == endIndex || compareFunc(input[l].get(), input[r].get()) <= 0))
            buffer[i] = input[l++];
        else
            buffer[i] = input[r++];
    }
    // The buffer is shared by all levels of the recursion, so the merged run has to go back into
    // input before the caller merges it with its neighbour.
    for (size_t i = 0; i < length; ++i) input[startIndex + i] = buffer[i];
}

// The sort works on a copy of the child list with a merge buffer beside it. The outermost sort uses
// these shared lists; a sort started from inside a compare function gets lists of its own.
Children sSortInput;
Children sSortBuffer;
// Counts the sorts in progress; above zero the shared lists are taken.
int sSortDepth = 0;

// The stage events reach a whole subtree.
void dispatchToSubtree(DisplayObject& object, const std::string& type) {
    // A container's broadcast includes the container itself, so it needs no dispatch of its own
    // here.
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object))
        container->broadcastEventWith(type);
    else
        object.dispatchEventWith(type);
}
}  // namespace

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children may outlive the container through other Refs, and their plain parent pointer would
    // dangle. The comparison spares a child that already has another parent.
    for (const Ref<DisplayObject>& child : mChildren)
        if (child->mParent == this) child->mParent = nullptr;
}

// ---- adding and removing ----

Ref<DisplayObject> DisplayObjectContainer::addChild(const Ref<DisplayObject>& child) {
    // For a child that is already here this index is one too high once the child is taken out; the
    // clamp in spliceChildren turns that into a move to the end.
    return addChildAt(child, numChildren());
}

Ref<DisplayObject> DisplayObjectContainer::addChildAt(const Ref<DisplayObject>& childArg, int32_t index) {
    // Our own Ref: the caller's may be one that a listener resets.
    const Ref<DisplayObject> child = childArg;
    platform::deref(child, "child");
    const int32_t numChildren = this->numChildren();
    if (index < 0 || index > numChildren) throwInvalidChildIndex();

    // A child of this container is only reordered: no removal or added events, and its parent link
    // stays.
    if (child->mParent == this) {
        setChildIndex(child.get(), index);
        return child;
    }
    // The walk starts at this container, which also catches adding it to itself. It runs before
    // anything changes, so a refused call leaves both trees as they were.
    for (const DisplayObject* ancestor = this; ancestor; ancestor = ancestor->mParent) {
        if (ancestor == child.get())
            throw platform::ArgumentError(
                "An object cannot be added as a child to itself or one of its children "
                "(or children's children, etc.)");
    }

    KeepAlive holdThis(this);
    // Runs the listeners of the old parent's side, which is why the list is examined again below.
    child->removeFromParent();

    // The old parent's listeners may have changed this list; splicing clamps the index.
    if (index == numChildren && static_cast<size_t>(index) == mChildren.size())
        mChildren.push_back(child);
    else
        spliceChildren(index, 0, child);

    // The child is in the list and linked to its parent before the events go out, so listeners see
    // the finished state and ADDED can bubble up through this container.
    child->setParent(this);
    child->dispatchEventWith(Event::ADDED, true);
    // The stage is looked up after the ADDED listeners have run, since they may have moved this
    // container on or off it.
    if (stage()) dispatchToSubtree(*child, Event::ADDED_TO_STAGE);
    return child;
}

Ref<DisplayObject> DisplayObjectContainer::removeChild(DisplayObject* child, bool dispose) {
    // Lets a child that is not in this container be returned as it is, without events or disposal.
    const Ref<DisplayObject> held(child);
    const int32_t childIndex = getChildIndex(child);
    if (childIndex != -1) return removeChildAt(childIndex, dispose);
    return held;
}

Ref<DisplayObject> DisplayObjectContainer::removeChildAt(int32_t index, bool dispose) {
    if (index < 0 || index >= numChildren()) throwInvalidChildIndex();

    KeepAlive holdThis(this);
    const Ref<DisplayObject> child = mChildren[static_cast<size_t>(index)];
    // Both events go out while the child is still linked: REMOVED needs the parent to bubble, and
    // REMOVED_FROM_STAGE reaches an object only while it is on a stage.
    child->dispatchEventWith(Event::REMOVED, true);
    if (stage()) dispatchToSubtree(*child, Event::REMOVED_FROM_STAGE);

    // A listener that moved the child into another container has given it a new parent already.
    if (child->mParent == this) child->setParent(nullptr);
    // Listeners may have reordered the list or taken the child out, so the index passed in no
    // longer counts; -1 means there is nothing left to erase.
    const int32_t currentIndex = getChildIndex(child.get());
    if (currentIndex != -1) spliceChildren(currentIndex, 1);
    // Comes last because disposing drops the listeners that the removal events are meant for.
    if (dispose) child->dispose();
    return child;
}

void DisplayObjectContainer::removeChildren(int32_t beginIndex, int32_t endIndex, bool dispose) {
    // A negative or too large endIndex means the last child. In an empty container it becomes -1,
    // so a beginIndex of 0 removes nothing.
    if (endIndex < 0 || endIndex >= numChildren()) endIndex = numChildren() - 1;
    KeepAlive holdThis(this);
    // Every removal moves the next child down to beginIndex. With five children, a range of 1 to 3
    // removes index 1 three times and leaves the first and the last.
    for (int64_t i = beginIndex; i <= endIndex; ++i) removeChildAt(beginIndex, dispose);
}

// ---- lookup and order ----

DisplayObject* DisplayObjectContainer::getChildAt(int32_t index) const {
    const int32_t numChildren = this->numChildren();
    // Negative indices count from the end: with three children -1 gives 2, while -4 gives -1 and
    // throws.
    if (index < 0) index += numChildren;
    if (index < 0 || index >= numChildren) throwInvalidChildIndex();
    return mChildren[static_cast<size_t>(index)].get();
}

DisplayObject* DisplayObjectContainer::getChildByName(std::string_view name) const {
    // Searches direct children only; among equal names the one furthest back in drawing order
    // wins.
    for (const Ref<DisplayObject>& child : mChildren)
        if (child->name() == name) return child.get();
    return nullptr;
}

int32_t DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i].get() == child) return static_cast<int32_t>(i);
    return -1;
}

void DisplayObjectContainer::setChildIndex(DisplayObject* child, int32_t index) {
    const int32_t oldIndex = getChildIndex(child);
    if (oldIndex == index) return;
    if (oldIndex == -1) throw platform::ArgumentError("Not a child of this container");
    // The list may hold the last Ref, so this one carries the child across the two splices.
    const Ref<DisplayObject> held = mChildren[static_cast<size_t>(oldIndex)];
    spliceChildren(oldIndex, 1);
    // The index applies to the list without the child: moving A to 1 in A, B, C goes through B, C
    // and ends as B, A, C.
    spliceChildren(index, 0, held);
}

void DisplayObjectContainer::swapChildren(DisplayObject* child1, DisplayObject* child2) {
    const int32_t index1 = getChildIndex(child1);
    const int32_t index2 = getChildIndex(child2);
    if (index1 == -1 || index2 == -1) throw platform::ArgumentError("Not a child of this container");
    swapChildrenAt(index1, index2);
}

void DisplayObjectContainer::swapChildrenAt(int32_t index1, int32_t index2) {
    // Both indices are resolved and checked before the list is touched, so a swap is all or nothing.
    const int32_t numChildren = this->numChildren();
    if (index1 < 0) index1 += numChildren;
    if (index2 < 0) index2 += numChildren;
    if (index1 < 0 || index1 >= numChildren || index2 < 0 || index2 >= numChildren) throwInvalidChildIndex();
    std::swap(mChildren[static_cast<size_t>(index1)], mChildren[static_cast<size_t>(index2)]);
}

void DisplayObjectContainer::spliceChildren(int32_t startIndex, uint32_t deleteCount,
                                            const Ref<DisplayObject>& insertee) {
    const int64_t length = static_cast<int64_t>(mChildren.size());
    // Negative positions count from the end before clamping. With a length of 4, -1 becomes 3, -9
    // becomes 0 and 9 becomes 4, which appends.
    int64_t start = startIndex < 0 ? startIndex + length : startIndex;
    start = std::clamp<int64_t>(start, 0, length);
    const int64_t count = std::min<int64_t>(deleteCount, length - start);
    const auto first = mChildren.begin() + start;
    // Replacing exactly one child overwrites its slot and spares shifting the rest of the list.
    if (insertee && count == 1) {
        *first = insertee;
        return;
    }
    // Erasing invalidates first, so the insert position is computed anew.
    mChildren.erase(first, first + count);
    if (insertee) mChildren.insert(mChildren.begin() + start, insertee);
}

void DisplayObjectContainer::sortChildren(const CompareFunction& compareFunction) {
    KeepAlive holdThis(this);
    const size_t numChildren = mChildren.size();
    Children ownInput, ownBuffer;
    // Has to be read before the depth goes up, or the outermost sort would count as nested.
    const bool nested = sSortDepth > 0;
    Children& input = nested ? ownInput : sSortInput;
    Children& buffer = nested ? ownBuffer : sSortBuffer;
    ++sSortDepth;
    // Also runs when the compare function throws: the child list is then still in its old order,
    // and the shared lists let go of their Refs.
    platform::ScopeExit done([&] {
        --sSortDepth;
        input.clear();
        buffer.clear();
    });

    input.assign(mChildren.begin(), mChildren.end());
    buffer.resize(numChildren);
    mergeSort(input, compareFunction, 0, numChildren, buffer);

    // Write back only the same children: a compare function that changed the list keeps its changes.
    if (mChildren.size() != numChildren) return;
    for (const Ref<DisplayObject>& child : input)
        if (child->mParent != this) return;
    for (size_t i = 0; i < numChildren; ++i) mChildren[i] = std::move(input[i]);
}

bool DisplayObjectContainer::contains(const DisplayObject* child) const {
    // Climbs from the child to the top of its tree, so the container contains itself, and null
    // gives false.
    for (; child; child = child->mParent)
        if (child == this) return true;
    return false;
}

// ---- broadcasts ----

void DisplayObjectContainer::broadcastEvent(Event* event) {
    if (platform::deref(event, "event").bubbles())
        throw platform::ArgumentError("Broadcast of bubbling events is prohibited");

    KeepAlive holdThis(this);
    // If an outer broadcast has collected three objects, a nested one starts at 3, handles its own
    // entries and cuts the list back to three.
    const size_t fromIndex = sBroadcastListeners.size();
    // Also on a throwing listener: the collected objects would otherwise stay alive in the list.
    platform::ScopeExit truncate([fromIndex] {
        if (sBroadcastListeners.size() > fromIndex)
            sBroadcastListeners.erase(sBroadcastListeners.begin() + static_cast<std::ptrdiff_t>(fromIndex),
                                      sBroadcastListeners.end());
    });
    // The receivers are fixed before the first dispatch; an object that gains a listener or joins
    // the tree during the broadcast is not added.
    getChildEventListeners(this, event->type(), sBroadcastListeners);
    const size_t toIndex = sBroadcastListeners.size();

    for (size_t i = fromIndex; i < toIndex && i < sBroadcastListeners.size(); ++i) {
        // A copy: a nested broadcast may move the list's storage.
        const Ref<DisplayObject> object = sBroadcastListeners[i];
        object->dispatchEvent(event);
    }
}

void DisplayObjectContainer::broadcastEventWith(std::string_view type, const platform::Value& data) {
    Ref<Event> event = lumen_internal::Access::fromPool<Event>(type, false, data);
    // The event goes back to the pool even if a listener throws.
    platform::ScopeExit giveBack([&] { lumen_internal::Access::toPool<Event>(std::move(event)); });
    broadcastEvent(event.get());
}

void DisplayObjectContainer::getChildEventListeners(DisplayObject* object, std::string_view eventType,
                                                    Children& listeners) {
    // Adds the object before its descendants, so parents receive a broadcast ahead of their
    // children.
    if (object->hasEventListener(eventType)) listeners.emplace_back(object);
    auto* container = dynamic_cast<DisplayObjectContainer*>(object);
    if (!container) return;
    const Children& children = container->mChildren;
    const size_t numChildren = children.size();
    for (size_t i = 0; i < numChildren && i < children.size(); ++i)
        getChildEventListeners(children[i].get(), eventType, listeners);
}

// ---- bounds, hit test, disposal ----

Rectangle DisplayObjectContainer::getBounds(DisplayObject* targetSpace, Rectangle* resultRect) {
    Rectangle result;
    const size_t numChildren = mChildren.size();
    if (numChildren == 0) {
        // An empty container still has a place: a rectangle of zero size at its own origin, mapped
        // into targetSpace.
        const Matrix m = getTransformationMatrix(targetSpace);
        const Point origin = MatrixUtil::transformCoords(m, 0.0, 0.0);
        result.setTo(origin.x, origin.y, 0.0, 0.0);
    } else if (numChildren == 1) {
        result = mChildren[0]->getBounds(targetSpace);
    } else {
        double minX = MAX_VALUE, maxX = -MAX_VALUE;
        double minY = MAX_VALUE, maxY = -MAX_VALUE;
        for (size_t i = 0; i < numChildren && i < mChildren.size(); ++i) {
            const Ref<DisplayObject> child = mChildren[i];
            // The child maps its bounds straight into targetSpace, so they can be merged without
            // another transformation. Spans of 10 to 30 and 5 to 20 on x give x 5 and width 25.
            const Rectangle r = child->getBounds(targetSpace);
            if (minX > r.x) minX = r.x;
            if (maxX < r.right()) maxX = r.right();
            if (minY > r.y) minY = r.y;
            if (maxY < r.bottom()) maxY = r.bottom();
        }
        result.setTo(minX, minY, maxX - minX, maxY - minY);
    }
    if (resultRect) *resultRect = result;
    return result;
}

DisplayObject* DisplayObjectContainer::hitTest(const Point& localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    if (!hitTestMask(localPoint)) return nullptr;

    const double localX = localPoint.x;
    const double localY = localPoint.y;
    // Runs from the last child to the first, because later children are drawn on top and should be
    // hit first.
    for (size_t i = mChildren.size(); i-- > 0;) {
        // A child's hit test may have shortened the list; indices past its end are skipped.
        if (i >= mChildren.size()) continue;
        const Ref<DisplayObject> child = mChildren[i];
        if (child->isMask()) continue;
        // A copy, because transformationMatrix() returns the child's cached instance and inverting
        // that in place would change its placement.
        Matrix toChild = child->transformationMatrix();
        toChild.invert();
        const Point childPoint = MatrixUtil::transformCoords(toChild, localX, localY);
        if (DisplayObject* target = child->hitTest(childPoint, forTouch))
            return forTouch && mTouchGroup ? this : target;
    }
    return nullptr;
}

void DisplayObjectContainer::render(RenderSupport& support, double parentAlpha) {
    // Opacity multiplies on the way down: 0.5 inside 0.5 draws the children at 0.25, before their
    // own alpha.
    const double alpha = parentAlpha * this->alpha();
    const size_t numChildren = mChildren.size();
    // Restored after each child, so that a sibling with "auto" takes the mode in force here and
    // not that of the child before it.
    const BlendMode::Id blendMode = support.blendModeId();

    for (size_t i = 0; i < numChildren && i < mChildren.size(); ++i) {
        const Ref<DisplayObject> child = mChildren[i];
        if (!child->hasVisibleArea()) continue;
        // Keeps the filter alive for the whole draw, even if the child's filter is replaced
        // meanwhile.
        const Ref<FragmentFilter> filter(child->filter());
        DisplayObject* mask = child->mask();

        support.pushMatrix();
        support.transformMatrix(*child);
        support.setBlendMode(child->blendModeId());
        if (mask) support.pushMask(mask);

        if (filter)
            filter->render(child.get(), support, alpha);
        else
            child->render(support, alpha);

        // Undoes the state in reverse order of the pushes. The mask pointer read at the start is
        // tested again, so push and pop stay paired even if the child's mask changes while
        // drawing.
        if (mask) support.popMask();
        support.setBlendMode(blendMode);
        support.popMatrix();
    }
}

void DisplayObjectContainer::dispose() {
    KeepAlive holdThis(this);
    for (size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        // Holds the child while its dispose() runs. Children are disposed but not removed, so they
        // remain in the list afterwards.
        const Ref<DisplayObject> child = mChildren[i];
        child->dispose();
    }
    DisplayObject::dispose();
}

}  // namespace lumen
