#pragma once
// A GPU program: one vertex and one fragment program in the shader bytecode, uploaded together.

#include "platform/ByteArray.h"
#include "platform/Object.h"

namespace platform {

class Program3D : public Object {
public:
    std::string qualifiedClassName() const override { return "native.gpu::Program3D"; }

    // Replaces the program's code; bytecode that does not decode is refused with an error.
    virtual void upload(const ByteArray& vertexProgram, const ByteArray& fragmentProgram) = 0;
    virtual void dispose() = 0;

protected:
    Program3D() = default;
};

}  // namespace platform
