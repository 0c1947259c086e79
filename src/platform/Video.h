#pragma once
// Video sources: a network stream and a camera. This platform plays and captures no video; the types
// exist so that video paths can name their sources. Nothing here decodes or captures anything.

#include <string>

#include "platform/Object.h"
#include "platform/Value.h"

namespace platform {

// What a stream reports to. This one takes every report and ignores it.
class NetStreamClient : public Object {
public:
    std::string qualifiedClassName() const override { return "Object"; }
    // The stream's metadata (size, duration, …) once it is known.
    virtual void onMetaData(const Value& info) { (void)info; }
};

class NetStream : public Object {
public:
    std::string qualifiedClassName() const override { return "native.net::NetStream"; }

    // The object the stream reports to: the stream itself until another one is set (null sets the
    // stream itself again).
    Object* client() noexcept { return mClient ? mClient.get() : this; }
    void setClient(Ref<Object> client) noexcept { mClient = std::move(client); }
    // Whether the stream itself takes its metadata, as a stream class of an application may.
    virtual bool hasOnMetaData() const { return false; }

private:
    Ref<Object> mClient;
};

class Camera : public Object {
public:
    std::string qualifiedClassName() const override { return "native.media::Camera"; }
};

}  // namespace platform
