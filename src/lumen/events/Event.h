#pragma once
// The framework's event: a type, a bubbles flag, a payload and the two stop flags.
//
// Events live in Refs (the destructor is protected): a listener receives the event as an object
// reference and may keep it. Events taken by dispatchEventWith come from a pool and are reused
// once that call returns, so a listener must not keep those.

#include <string>
#include <string_view>
#include <vector>

#include "lumen/core/Internal.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace lumen {

class EventDispatcher;

class Event : public platform::Object {
public:
    static inline const std::string ADDED = "added";
    static inline const std::string ADDED_TO_STAGE = "addedToStage";
    static inline const std::string ENTER_FRAME = "enterFrame";
    static inline const std::string REMOVED = "removed";
    static inline const std::string REMOVED_FROM_STAGE = "removedFromStage";
    static inline const std::string TRIGGERED = "triggered";
    static inline const std::string FLATTEN = "flatten";
    static inline const std::string RESIZE = "resize";
    static inline const std::string COMPLETE = "complete";
    static inline const std::string GPU_CONTEXT_CREATE = "gpuContextCreate";
    static inline const std::string RENDER = "render";
    static inline const std::string ROOT_CREATED = "rootCreated";
    static inline const std::string REMOVE_FROM_JUGGLER = "removeFromJuggler";
    static inline const std::string TEXTURES_RESTORED = "texturesRestored";
    static inline const std::string IO_ERROR = "ioError";
    static inline const std::string SECURITY_ERROR = "securityError";
    static inline const std::string PARSE_ERROR = "parseError";
    static inline const std::string FATAL_ERROR = "fatalError";
    static inline const std::string CHANGE = "change";
    static inline const std::string CANCEL = "cancel";
    static inline const std::string SCROLL = "scroll";
    static inline const std::string OPEN = "open";
    static inline const std::string CLOSE = "close";
    static inline const std::string SELECT = "select";
    static inline const std::string READY = "ready";

    explicit Event(std::string type, bool bubbles = false, platform::Value data = platform::Value(nullptr));
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Lets the current object's remaining listeners run, but no object after it on the chain.
    virtual void stopPropagation();
    // Also skips the current object's remaining listeners.
    virtual void stopImmediatePropagation();
    // [ClassName type="type" bubbles=false]
    virtual std::string toString() const;

    bool bubbles() const noexcept { return mBubbles; }
    // Back links only: the event does not keep its targets alive.
    EventDispatcher* target() const noexcept { return mTarget; }
    EventDispatcher* currentTarget() const noexcept { return mCurrentTarget; }
    const std::string& type() const noexcept { return mType; }
    const platform::Value& data() const noexcept { return mData; }

protected:
    ~Event() override;

    // Event package only.
    void setTarget(EventDispatcher* value) noexcept { mTarget = value; }
    void setCurrentTarget(EventDispatcher* value) noexcept { mCurrentTarget = value; }
    void setData(platform::Value value) { mData = std::move(value); }
    bool stopsPropagation() const noexcept { return mStopsPropagation; }
    bool stopsImmediatePropagation() const noexcept { return mStopsImmediatePropagation; }

    // lumen_internal: pooling.
    Event* reset(std::string_view type, bool bubbles = false, const platform::Value& data = platform::Value(nullptr));
    static platform::Ref<Event> fromPool(std::string_view type, bool bubbles = false,
                                         const platform::Value& data = platform::Value(nullptr));
    static void toPool(platform::Ref<Event> event);

private:
    friend class EventDispatcher;
    friend struct lumen_internal::Access;

    EventDispatcher* mTarget = nullptr;
    EventDispatcher* mCurrentTarget = nullptr;
    std::string mType;
    bool mBubbles;
    bool mStopsPropagation = false;
    bool mStopsImmediatePropagation = false;
    platform::Value mData;

    static std::vector<platform::Ref<Event>> sEventPool;
};

}  // namespace lumen
