#pragma once
// Shared objects with an intrusive reference count.
//
// Everything that the original runtime passed around by reference derives from Object and is held
// by Ref<T>. Back links (a parent, an event target) are plain pointers cleared when the link ends;
// closures capture raw pointers or WeakRef, never a Ref to their owner, so that no cycle keeps an
// object alive. All of this runs on the main thread only, so the counts are not atomic.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {
struct WeakControl {
    uint32_t weakRefs = 1;  // the object's own share counts as one
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object() = default;
    // A copy is a new object: it starts with no owners and no weak references.
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object();

    // The class name in the form "package::Class", as error texts and toString show it.
    virtual std::string qualifiedClassName() const;
    // The class name without its package ("Sprite").
    std::string className() const;

    void retain() const noexcept { ++mRefCount; }
    void release() const noexcept;
    uint32_t refCount() const noexcept { return mRefCount; }

    detail::WeakControl* weakControl() const;

private:
    mutable uint32_t mRefCount = 0;
    mutable detail::WeakControl* mWeak = nullptr;
};

// Demangled C++ type name with "::" between namespaces ("lumen::Sprite").
std::string demangledTypeName(const std::type_info& info);

template <class T>
class Ref {
public:
    using element_type = T;

    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Adopts a raw pointer. Safe for objects already owned elsewhere: the count is shared.
    explicit Ref(T* p) noexcept : mPtr(p) {
        if (mPtr) mPtr->retain();
    }
    Ref(const Ref& o) noexcept : mPtr(o.mPtr) {
        if (mPtr) mPtr->retain();
    }
    Ref(Ref&& o) noexcept : mPtr(std::exchange(o.mPtr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : mPtr(o.get()) {
        if (mPtr) mPtr->retain();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : mPtr(o.detach()) {}
    ~Ref() {
        if (mPtr) mPtr->release();
    }

    Ref& operator=(const Ref& o) noexcept {
        Ref(o).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    void reset() noexcept { Ref().swap(*this); }
    void swap(Ref& o) noexcept { std::swap(mPtr, o.mPtr); }
    // Gives up ownership without releasing; the caller owns one count.
    T* detach() noexcept { return std::exchange(mPtr, nullptr); }

    T* get() const noexcept { return mPtr; }
    T* operator->() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }

    template <class U>
    bool operator==(const Ref<U>& o) const noexcept {
        return static_cast<const void*>(mPtr) == static_cast<const void*>(o.get());
    }
    bool operator==(std::nullptr_t) const noexcept { return mPtr == nullptr; }
    bool operator==(const T* p) const noexcept { return mPtr == p; }

private:
    T* mPtr = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

template <class T, class U>
Ref<T> refCast(const Ref<U>& r) noexcept {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

// Keeps an object alive for a scope when something owns it, so that code running listeners can go
// on using `this` after a listener dropped the last outside Ref. An object that no Ref owns (one
// living inside another or on the stack) is left alone: a Ref to it would delete it on release.
class KeepAlive {
public:
    explicit KeepAlive(const Object* o) noexcept : mObject(o && o->refCount() > 0 ? o : nullptr) {
        if (mObject) mObject->retain();
    }
    ~KeepAlive() {
        if (mObject) mObject->release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    const Object* mObject;
};

// Observes an object without owning it; lock() gives a Ref while the object lives.
template <class T>
class WeakRef {
public:
    WeakRef() noexcept = default;
    WeakRef(std::nullptr_t) noexcept {}
    WeakRef(T* p) : mPtr(p), mCtl(p ? p->weakControl() : nullptr) {
        if (mCtl) ++mCtl->weakRefs;
    }
    WeakRef(const Ref<T>& r) : WeakRef(r.get()) {}
    WeakRef(const WeakRef& o) noexcept : mPtr(o.mPtr), mCtl(o.mCtl) {
        if (mCtl) ++mCtl->weakRefs;
    }
    WeakRef(WeakRef&& o) noexcept : mPtr(std::exchange(o.mPtr, nullptr)), mCtl(std::exchange(o.mCtl, nullptr)) {}
    ~WeakRef() { drop(); }
    WeakRef& operator=(WeakRef o) noexcept {
        std::swap(mPtr, o.mPtr);
        std::swap(mCtl, o.mCtl);
        return *this;
    }

    bool expired() const noexcept { return !mCtl || !mCtl->alive; }
    Ref<T> lock() const { return expired() ? Ref<T>() : Ref<T>(mPtr); }
    // The pointer while the object lives, else null; does not keep it alive.
    T* get() const noexcept { return expired() ? nullptr : mPtr; }

private:
    void drop() noexcept {
        if (mCtl && --mCtl->weakRefs == 0) delete mCtl;
        mCtl = nullptr;
        mPtr = nullptr;
    }
    T* mPtr = nullptr;
    detail::WeakControl* mCtl = nullptr;
};

}  // namespace platform

template <class T>
struct std::hash<platform::Ref<T>> {
    size_t operator()(const platform::Ref<T>& r) const noexcept { return std::hash<T*>()(r.get()); }
};
