// The OpenGL device: resources, targets, state and drawing.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Error.h"
#include "platform/core/Trace.h"
#include "platform/gpu/GpuStage.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/gl/GlInternal.h"

namespace platform::gpu::gl {

namespace {

// Where uploads bind buffers, so that they leave the vertex array's bindings alone.
constexpr GLenum UPLOAD_TARGET = GL_COPY_WRITE_BUFFER;

// The device sets one pair of factors with glBlendFunc, so each applies to colour and alpha alike.
// A value outside the enum falls back to GL_ONE.
GLenum blendFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::SourceAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::SourceColor: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DestinationAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DestinationColor: return GL_DST_COLOR;
        case BlendFactor::OneMinusDestinationColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// The test is (reference & readMask) compare (stencil & readMask), in GL's order too.
GLenum compareFunction(CompareMode m) {
    switch (m) {
        case CompareMode::Always: return GL_ALWAYS;
        case CompareMode::Never: return GL_NEVER;
        case CompareMode::Equal: return GL_EQUAL;
        case CompareMode::NotEqual: return GL_NOTEQUAL;
        case CompareMode::Less: return GL_LESS;
        case CompareMode::LessEqual: return GL_LEQUAL;
        case CompareMode::Greater: return GL_GREATER;
        case CompareMode::GreaterEqual: return GL_GEQUAL;
    }
    return GL_ALWAYS;
}

// Set becomes GL_REPLACE, which writes the reference value given to glStencilFuncSeparate. The
// saturating actions stop at 0 and 255, the wrapping ones go from 255 to 0 and back.
GLenum stencilOperation(StencilAction a) {
    switch (a) {
        case StencilAction::Keep: return GL_KEEP;
        case StencilAction::Zero: return GL_ZERO;
        case StencilAction::Invert: return GL_INVERT;
        case StencilAction::Set: return GL_REPLACE;
        case StencilAction::IncrementSaturate: return GL_INCR;
        case StencilAction::DecrementSaturate: return GL_DECR;
        case StencilAction::IncrementWrap: return GL_INCR_WRAP;
        case StencilAction::DecrementWrap: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

// A channel as the software device quantises it, so that GL's conversion of the clear colour
// cannot round a tie the other way.
float quantized(double v) { return float(std::floor(v * 255.0 + 0.5) / 255.0); }

// The packed depth and stencil format is one that GL 3.3 guarantees for rendering; the depth part
// goes unused, as draws switch the depth test off. The content is undefined until the caller
// clears it.
GLuint makeStencilBuffer(int width, int height) {
    GLuint r = 0;
    glGenRenderbuffers(1, &r);
    glBindRenderbuffer(GL_RENDERBUFFER, r);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    return r;
}

// Judges whatever is bound to GL_FRAMEBUFFER, so call it right after attaching.
void checkFramebuffer(const char* what) {
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw Error(std::string(what) + ": the framebuffer is incomplete");
}

// Whether a draw reads or writes the stencil at all: one that passes every pixel and keeps every
// value needs no stencil buffer.
bool touchesStencil(const StencilState& s) {
    // Both faces count, even one that culling would drop: a needless stencil buffer costs time, a
    // missing one would change pixels. A face that compares Always but increments on pass still
    // counts, because it writes.
    for (const StencilFace* f : {&s.front, &s.back})
        if (f->compare != CompareMode::Always || f->onBothPass != StencilAction::Keep ||
            f->onDepthFail != StencilAction::Keep || f->onStencilFail != StencilAction::Keep)
            return true;
    return false;
}

// Clears what is bound, whole, whatever the scissor and masks were.
void clearBound(bool color, float r, float g, float b, float a, bool stencil, int stencilValue) {
    // glClear obeys the scissor and the write masks, so both are opened first. They stay that way
    // afterwards, which is fine for drawTriangles(), as it sets them for each draw.
    glDisable(GL_SCISSOR_TEST);
    GLbitfield bits = 0;
    if (color) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(r, g, b, a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (stencil) {
        glStencilMask(0xFF);
        glClearStencil(stencilValue);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits) glClear(bits);
}

// Returns a shader the caller has to delete. On failure the shader is deleted before the throw,
// and the message carries the driver's log, cut to the buffer's size, and the whole source.
GLuint compile(GLenum kind, const std::string& source) {
    const GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw Error(std::string("The OpenGL driver refused a translated program: ") + log + "\n" + source);
    }
    return s;
}

GLuint link(const std::string& vertex, const std::string& fragment) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = 0;
    // The vertex shader exists already, so a refused fragment shader must not leave it behind.
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragment);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Shaders attached to a program are only marked here and go when the program does, so both the
    // success and the failure path below are left with just the program to care for.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw Error(std::string("The OpenGL driver could not link a translated program: ") + log);
    }
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resources

GlBuffer::GlBuffer(ContextRef c, size_t bytes, const char* what) : context(std::move(c)), size(bytes) {
    context->makeCurrent();
    // Passing null to glBufferData would leave the content undefined; the zeros give draws defined
    // values before the first upload.
    const std::vector<uint8_t> zeros(bytes, 0);
    glGenBuffers(1, &buffer);
    glBindBuffer(UPLOAD_TARGET, buffer);
    glBufferData(UPLOAD_TARGET, GLsizeiptr(bytes), zeros.data(), GL_DYNAMIC_DRAW);
    checkGl(what);
}

GlBuffer::~GlBuffer() {
    // The name is meaningful only in its own context: it is deleted with that context current, or
    // not at all once the context went with its window.
    if (context->makeCurrentIfAlive()) glDeleteBuffers(1, &buffer);
}

// Offset and size are in bytes and have to stay within the buffer's size, which is fixed at
// construction.
void GlBuffer::write(size_t offset, size_t bytes, const void* data) {
    context->makeCurrent();
    glBindBuffer(UPLOAD_TARGET, buffer);
    // A whole new content gets new storage, so that the draws still reading the old one need not
    // be waited for.
    if (offset == 0 && bytes == size) glBufferData(UPLOAD_TARGET, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
    else glBufferSubData(UPLOAD_TARGET, GLintptr(offset), GLsizeiptr(bytes), data);
}

// Narrows the doubles to floats in a scratch vector that is kept between uploads. data starts with
// startVertex's first value and must hold numVertices times stride values. With a stride of 5,
// starting at vertex 10 means byte 10 × 5 × 4 = 200.
void GlVertexBuffer::upload(std::span<const double> data, int startVertex, int numVertices) {
    scratch.resize(size_t(numVertices) * size_t(stride));
    for (size_t i = 0; i < scratch.size(); ++i) scratch[i] = float(data[i]);
    storage.write(size_t(startVertex) * size_t(stride) * 4, scratch.size() * 4, scratch.data());
}

// Allocates the levels without filling them and marks each as unwritten, one bit a level: four
// levels give binary 1111. Thirty-two levels take the all-ones value directly, because shifting a
// 32-bit one by 32 is undefined.
GlTexture::GlTexture(ContextRef c, TextureKind k, int w, int h, int numLevels, bool blocks)
    : context(std::move(c)), kind(k), width(w), height(h), levels(numLevels), driverBlocks(blocks) {
    context->makeCurrent();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Every level exists from the start, so any mip filter finds the chain complete. Made one
    // level at a time, the chain would be allocated once more, and every level copied into it,
    // when the texture is first drawn.
    if (context->textureStorage()) {
        glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, width, height);
    } else {
        for (int l = 0; l < levels; ++l)
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, std::max(1, width >> l), std::max(1, height >> l), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    }
    // GL would otherwise expect a chain down to 1 × 1 and treat a texture with fewer levels as
    // incomplete when a mip filter samples it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    checkGl("Creating a texture");
    // Transparent black until uploaded, as on the software device: see materialize().
    unwritten = levels >= 32 ? ~0u : (1u << levels) - 1;
}

// Has to run before the texture is sampled or drawn into. It rebinds the framebuffer and changes
// the scissor and colour mask, so callers bind their target afterwards. Once no level is unwritten
// it returns at once.
void GlTexture::materialize() {
    if (!unwritten) return;
    context->makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, context->scratchFramebuffer());
    for (int l = 0; l < levels; ++l) {
        // Levels that were uploaded keep their content: with binary 101 only levels 0 and 2 are
        // cleared.
        if (!(unwritten >> l & 1)) continue;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, l);
        clearBound(true, 0, 0, 0, 0, false, 0);
    }
    // Detached again, because a texture still attached to a framebuffer that is not bound keeps
    // its storage after it is deleted.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    unwritten = 0;
}

GlTexture::~GlTexture() {
    // With the window's context gone, the texture, its framebuffer and its stencil buffer are gone
    // too.
    if (!context->makeCurrentIfAlive()) return;
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (stencil) glDeleteRenderbuffers(1, &stencil);
    glDeleteTextures(1, &texture);
}

// Replaces one whole level. stride is the source's row length in pixels, not bytes, and may be
// larger than the level's width.
void GlTexture::uploadLevel(int level, const uint32_t* pixels, int stride) {
    context->makeCurrent();
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    // ARGB in a 32-bit word is BGRA with the bytes reversed, whatever the byte order.
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, std::max(1, width >> level), std::max(1, height >> level), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    // The row length belongs to the context, not to this texture, so it goes back to the default
    // of tightly packed rows for the uploads that follow.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The level is now written in full, and materialize() must not clear it.
    unwritten &= ~(1u << level);
}

// Hands the blocks to the driver as they are when the texture was made for that; otherwise the
// base class takes over, as it does for plain Bgra data. The texture's name can change here, so
// read it afresh for each use instead of keeping a copy.
void GlTexture::uploadEncoded(TextureFormat format, std::span<const EncodedLevel> encoded) {
    if (format == TextureFormat::Bgra || !driverBlocks) {
        DeviceTexture::uploadEncoded(format, encoded);
        return;
    }
    context->makeCurrent();
    if (context->textureStorage()) {
        // Storage made for ARGB levels takes no other format: the blocks go into a texture of
        // their own. (A texture of compressed blocks is never a target.)
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        // The framebuffer and stencil buffer belong to the old texture object. Zeroing both names
        // makes bindTarget() build new ones should they ever be needed.
        if (stencil) glDeleteRenderbuffers(1, &stencil);
        framebuffer = stencil = 0;
        glDeleteTextures(1, &texture);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    // The DXT1 variant with transparency: a block in three-colour mode makes index 3 transparent
    // black, as the decoder on the CPU does.
    const GLenum internal =
        format == TextureFormat::Compressed ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    // The data size has to match the dimensions exactly or GL refuses the level. A DXT1 block
    // takes 8 bytes for 4 × 4 pixels, so a 256 × 256 level is 64 × 64 × 8 = 32768 bytes; DXT5
    // takes twice that.
    for (size_t l = 0; l < encoded.size(); ++l)
        glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), internal, encoded[l].width, encoded[l].height, 0,
                               GLsizei(encoded[l].data.size()), encoded[l].data.data());
    // Sampling stops at the last level given: the levels below, where there are any, are in
    // another format, and a chain that mixed the two would not be complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(encoded.size()) - 1);
    checkGl("Uploading compressed texture data");
    // Nothing samples or draws into the levels below any more.
    unwritten = 0;
}

// Links the program and, where there is one, its probe, then looks up what draws need. The unit
// count is checked first, so that a program sampling in too many ways gets a clear message and not
// a driver's link log.
GlProgram::GlProgram(ContextRef c, const GlslProgram& source) : context(std::move(c)) {
    context->makeCurrent();
    if (int(source.units.size()) > context->maxTextureUnits())
        throw IllegalOperationError("The fragment program samples in " + std::to_string(source.units.size()) +
                                    " different ways; this OpenGL device has " +
                                    std::to_string(context->maxTextureUnits()) + " texture units");
    program = link(source.vertex, source.fragment);
    // Without probe source probe stays unset, and drawTriangles() skips the check for constants
    // read out of range.
    if (!source.probeVertex.empty()) {
        try {
            probe = link(source.probeVertex, source.probeFragment);
        } catch (...) {
            // A constructor that throws does not run its destructor, so the program linked above
            // is deleted by hand.
            glDeleteProgram(program);
            throw;
        }
        probeVcLocation = glGetUniformLocation(probe, "vc");
    }
    // The location is -1 when the linked program does not use the array; uploadConstants() skips
    // such an array.
    vcLocation = glGetUniformLocation(program, "vc");
    fcLocation = glGetUniformLocation(program, "fc");
    vertexConstants = source.vertexConstants;
    fragmentConstants = source.fragmentConstants;
    units = source.units;
    // glUniform1i writes to the program in use. The program remembers its units, so once is
    // enough: s0 reads texture unit 0, s1 unit 1, and so on.
    glUseProgram(program);
    for (size_t u = 0; u < units.size(); ++u)
        glUniform1i(glGetUniformLocation(program, ("s" + std::to_string(u)).c_str()), GLint(u));
    // A register is four floats, so a program that reads 5 registers compares and uploads 20
    // floats.
    vcShadow.resize(size_t(vertexConstants) * 4);
    fcShadow.resize(size_t(fragmentConstants) * 4);
}

GlProgram::~GlProgram() {
    if (!context->makeCurrentIfAlive()) return;
    glDeleteProgram(program);
    if (probe) glDeleteProgram(probe);
}

// ---------------------------------------------------------------------------------------------
// The device

class GlDevice final : public Device {
public:
    // Makes no GL call; there is nothing to draw into until configureBackBuffer() has run.
    GlDevice(Ref<GlBackend> backend, ContextRef context) : mBackend(std::move(backend)), mContext(std::move(context)) {}

    ~GlDevice() override {
        if (mContext->makeCurrentIfAlive()) {
            // The last presented frame may still be in this back buffer. It moves to the backend
            // first, so that it can be read back after the device is gone.
            mBackend->keepPresented(mBackFramebuffer, mBackColor, false);
            releaseBackBuffer();
        }
    }

    std::string driverInfo() const override { return mContext->description(); }

    // Replaces the back buffer, so it serves for resizing as well. The order matters: keep the
    // presented frame, release the old buffers, then make new ones. The third parameter is
    // ignored.
    void configureBackBuffer(int width, int height, int, bool depthAndStencil) override {
        mContext->makeCurrent();
        mBackend->keepPresented(mBackFramebuffer, mBackColor, false);
        releaseBackBuffer();
        mWidth = width;
        mHeight = height;
        glGenRenderbuffers(1, &mBackColor);
        glBindRenderbuffer(GL_RENDERBUFFER, mBackColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        // The stencil buffer is made when a draw first tests or writes it (see bindTarget).
        mBackWantsStencil = depthAndStencil;
        mBackStencilValue = 0;
        glGenFramebuffers(1, &mBackFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mBackFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mBackColor);
        checkGl("Configuring the back buffer");
        checkFramebuffer("Configuring the back buffer");
        // New renderbuffer storage has undefined content, so the buffer starts as transparent
        // black.
        clearBound(true, 0, 0, 0, 0, false, 0);
    }

    // A program the driver refuses, or one that needs more texture units than there are, surfaces
    // as an exception from GlProgram's constructor.
    std::unique_ptr<DeviceProgram> createProgram(const ShaderCode& vertex, const ShaderCode& fragment) override {
        return std::make_unique<GlProgram>(mContext, translateProgram(vertex, fragment));
    }

    std::unique_ptr<DeviceVertexBuffer> createVertexBuffer(int numVertices, int data32PerVertex) override {
        return std::make_unique<GlVertexBuffer>(mContext, numVertices, data32PerVertex);
    }

    std::unique_ptr<DeviceIndexBuffer> createIndexBuffer(int numIndices) override {
        return std::make_unique<GlIndexBuffer>(mContext, numIndices);
    }

    // Whether the texture passes blocks on is settled here, once: a later setDriverBlocks() leaves
    // existing textures as they are.
    std::unique_ptr<DeviceTexture> createTexture(TextureKind kind, int width, int height, int levels) override {
        return std::make_unique<GlTexture>(mContext, kind, width, height, levels,
                                           mContext->s3tc() && mBackend->mDriverBlocks);
    }

    void clear(const ClearCall& c) override {
        mContext->makeCurrent();
        // Comes before bindTarget(), because it may swap the back buffer's colour attachment and
        // rebinds framebuffers. Only a colour clear lets it swap, as nothing of the old content
        // survives that; a stencil-only clear must keep the pixels.
        if (!c.target.texture) mBackend->keepPresented(mBackFramebuffer, mBackColor, c.color);
        // A clear does not ask for a stencil buffer, so one the back buffer lacks stays unmade.
        // Clearing to 5 then just remembers 5, and the first draw that needs the stencil gets a
        // buffer filled with 5.
        const bool stencil = bindTarget(c.target);
        // A stencil buffer not made yet holds the value cleared last when it is made.
        if (!c.target.texture && c.target.depthAndStencil && c.clearStencil && !stencil) mBackStencilValue = c.stencil;
        // Channels are rounded to steps of 1/255 first: 0.5 gives floor(127.5 + 0.5) = 128, passed
        // on as 128/255.
        clearBound(c.color, quantized(c.red), quantized(c.green), quantized(c.blue), quantized(c.alpha),
                   c.clearStencil && stencil, c.stencil);
    }

    // Sets the complete state for one draw and issues it. The result is false only when the probe
    // finds a vertex that read a constant outside the file, and by then the triangles have been
    // drawn.
    bool drawTriangles(const DrawCall& c) override {
        mContext->makeCurrent();
        auto& program = static_cast<GlProgram&>(*c.program);
        // This draw is about to change the back buffer, so a presented frame still in it is copied
        // out first.
        if (!c.target.texture) mBackend->keepPresented(mBackFramebuffer, mBackColor, false);
        // The state no call changes is set again each time too: a window host may have drawn in
        // between.
        glBindVertexArray(mContext->vertexArray());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_DITHER);
        // Blending stays on for every draw; the factors One and Zero amount to plain overwriting.
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // Counter-clockwise in GL's terms, after the flip of y, is clockwise on the screen.
        glFrontFace(GL_CCW);
        // Has to come before bindTarget(): clearing an unwritten level binds the scratch
        // framebuffer, and the draw would otherwise land there. Each sampler the program uses
        // needs a texture in the call.
        for (const SamplerUnit& unit : program.units)
            static_cast<GlTexture*>(c.textures[unit.sampler])->materialize();
        const bool stencil = bindTarget(c.target, touchesStencil(c.stencil));
        glUseProgram(program.program);
        uploadConstants(program, c);
        // A unit stands for one way of sampling, not one texture: a texture sampled in two ways
        // takes two units with different sampler objects. The sampler object overrides the
        // texture's own filter and wrap settings.
        for (size_t u = 0; u < program.units.size(); ++u) {
            const SamplerUnit& unit = program.units[u];
            glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glBindTexture(GL_TEXTURE_2D, static_cast<const GlTexture*>(c.textures[unit.sampler])->texture);
            glBindSampler(GLuint(u), mContext->sampler(unit.state));
        }
        for (int i = 0; i < NUM_ATTRIBUTES; ++i) {
            const AttributeBinding& a = c.attributes[size_t(i)];
            if (!a.buffer) {
                // The vertex array is shared by all draws, so an attribute enabled by the draw
                // before would still read its old buffer.
                glDisableVertexAttribArray(GLuint(i));
                continue;
            }
            const auto* vb = static_cast<const GlVertexBuffer*>(a.buffer);
            // glVertexAttribPointer captures the buffer bound at the time of the call, so it has
            // to be bound for each attribute anew.
            glBindBuffer(GL_ARRAY_BUFFER, vb->storage.buffer);
            // Strides and offsets count 32-bit words, GL counts bytes: a stride of 5 becomes 20,
            // an offset of 3 becomes 12.
            const auto stride = GLsizei(vb->stride * 4);
            const auto* offset = reinterpret_cast<const void*>(uintptr_t(a.offset) * 4);
            // The bytes are normalised, so 255 reaches the shader as 1.0; the other formats arrive
            // as floats, unchanged.
            if (a.format == VertexFormat::Bytes4)
                glVertexAttribPointer(GLuint(i), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset);
            else
                glVertexAttribPointer(GLuint(i), formatWidth(a.format), GL_FLOAT, GL_FALSE, stride, offset);
            glEnableVertexAttribArray(GLuint(i));
        }
        // The index buffer binding is part of the vertex array's state, so this must follow
        // glBindVertexArray.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<const GlIndexBuffer*>(c.indexBuffer)->storage.buffer);

        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlendFunc(blendFactor(c.sourceFactor), blendFactor(c.destinationFactor));
        if (c.scissor) {
            glEnable(GL_SCISSOR_TEST);
            // Memory rows run top down, so the rectangle needs no flipping.
            glScissor(c.scissor->x, c.scissor->y, c.scissor->width, c.scissor->height);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        if (stencil) {
            const StencilState& s = c.stencil;
            glEnable(GL_STENCIL_TEST);
            // The comparison and the actions differ by face; reference and masks are shared by
            // both.
            for (const auto& [face, f] : {std::pair{GL_FRONT, &s.front}, {GL_BACK, &s.back}}) {
                glStencilFuncSeparate(face, compareFunction(f->compare), s.reference, s.readMask);
                glStencilOpSeparate(face, stencilOperation(f->onStencilFail), stencilOperation(f->onDepthFail),
                                    stencilOperation(f->onBothPass));
            }
            glStencilMask(s.writeMask);
        } else {
            // Also taken when the target has no stencil buffer; the draw then passes every pixel.
            glDisable(GL_STENCIL_TEST);
        }
        if (c.culling == TriangleFace::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(c.culling == TriangleFace::Front  ? GL_FRONT
                       : c.culling == TriangleFace::Back ? GL_BACK
                                                         : GL_FRONT_AND_BACK);
        }
        // Indices are 16 bits wide, so starting at index 6 means byte 12, and two triangles read 6
        // indices from there.
        const auto* first = reinterpret_cast<const void*>(uintptr_t(c.firstIndex) * 2);
        glDrawElements(GL_TRIANGLES, c.numTriangles * 3, GL_UNSIGNED_SHORT, first);
        // The probe reuses the vertex array, index buffer and target bound above, so it has to run
        // straight after the draw.
        return program.probe ? !readOutsideConstants(program, c) : true;
    }

    // Notes the back buffer as the presented frame without copying it and, with a window host,
    // also draws it into the window.
    void present(int x, int y) override {
        mContext->makeCurrent();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mBackFramebuffer);
        // Clears and blits both obey the scissor, and the last draw may have left one on.
        glDisable(GL_SCISSOR_TEST);
        mBackend->framePresented(mBackFramebuffer, mWidth, mHeight);
        if (GlSurface* surface = mContext->surface()) {
            // The destination's y runs from high to low, which flips the frame. In a window 600
            // high, a frame of 400 at y = 10 goes from 590 down to 190, so its first row lands 10
            // below the top edge.
            const int ww = surface->drawableWidth(), wh = surface->drawableHeight();
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glViewport(0, 0, ww, wh);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            // The window's rows run bottom up: the frame's top row goes to the top.
            glBlitFramebuffer(0, 0, mWidth, mHeight, x, wh - y, x + mWidth, wh - y - mHeight, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            surface->framePresented();
        }
        // Checked last, because contextReset() forgets the frame that framePresented() has just
        // noted; the other way round, a buffer of the lost context would stay recorded.
        if (mContext->robust() && glGetGraphicsResetStatus() != GL_NO_ERROR) mBackend->contextReset();
    }

    // out needs room for width times height words, packed without gaps: 640 × 480 takes 307200.
    // Rows come top first, as they lie in memory.
    void readBackBuffer(uint32_t* out) override {
        mContext->makeCurrent();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mBackFramebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, mWidth, mHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    }

private:
    // Binds the target's framebuffer and viewport; whether it has a stencil buffer to use. The back
    // buffer's stencil buffer is made when a draw first needs it: until then no frame pays for
    // clearing it, nor the driver for keeping it (with llvmpipe, a good part of a frame of few
    // sprites).
    bool bindTarget(const RenderTarget& t, bool stencilNeeded = false) {
        if (!t.texture) {
            glBindFramebuffer(GL_FRAMEBUFFER, mBackFramebuffer);
            glViewport(0, 0, mWidth, mHeight);
            // Four conditions meet here: the call wants a stencil, the back buffer was configured
            // with one, this draw really touches it, and none exists yet.
            if (t.depthAndStencil && mBackWantsStencil && stencilNeeded && !mBackStencil) {
                mBackStencil = makeStencilBuffer(mWidth, mHeight);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mBackStencil);
                checkGl("Making the back buffer's stencil buffer");
                checkFramebuffer("Making the back buffer's stencil buffer");
                // Catches up on the clears that came before the buffer existed by filling it with
                // the value cleared last.
                clearBound(false, 0, 0, 0, 0, true, mBackStencilValue);
            }
            // Once the buffer exists, draws that do not need it get true as well; their test
            // passes everything and keeps every value.
            return t.depthAndStencil && mBackStencil;
        }
        auto* tex = static_cast<GlTexture*>(t.texture);
        // Comes before the framebuffer is bound, as it binds another one. Drawing covers just part
        // of the texture, so unwritten pixels must be transparent black by now.
        tex->materialize();
        // Only level 0 is attached: drawing into a texture leaves its smaller levels as they were.
        if (!tex->framebuffer) {
            glGenFramebuffers(1, &tex->framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, tex->framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->texture, 0);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, tex->framebuffer);
        }
        // Unlike the back buffer's, this one is made as soon as a call asks for depth and stencil,
        // whether or not the draw touches it.
        if (t.depthAndStencil && !tex->stencil) {
            // Made on first use, zeroed, and kept with the texture.
            tex->stencil = makeStencilBuffer(tex->width, tex->height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, tex->stencil);
            checkGl("Making a stencil buffer");
            checkFramebuffer("Rendering to a texture");
            clearBound(false, 0, 0, 0, 0, true, 0);
        }
        glViewport(0, 0, tex->width, tex->height);
        return t.depthAndStencil;
    }

    // The program has to be in use, because glUniform4fv writes to the current one. The vertex and
    // fragment constants are compared separately, so a change in one does not upload the other.
    void uploadConstants(GlProgram& p, const DrawCall& c) {
        // Only what the program reads, and only when it changed since the program last drew.
        auto upload = [&p](std::vector<float>& shadow, const float* values, int registers, GLint location) {
            const size_t bytes = shadow.size() * sizeof(float);
            // Compares bits, not numbers: an unchanged NaN counts as equal, while 0 and -0 differ
            // and cost one more upload.
            if (bytes == 0 || (p.shadowValid && std::memcmp(shadow.data(), values, bytes) == 0)) return;
            std::memcpy(shadow.data(), values, bytes);
            if (location >= 0) glUniform4fv(location, registers, values);
        };
        upload(p.vcShadow, c.vertexConstants, p.vertexConstants, p.vcLocation);
        upload(p.fcShadow, c.fragmentConstants, p.fragmentConstants, p.fcLocation);
        // Set after both uploads, since both test it: on a program's first draw the shadows hold
        // nothing it was given.
        p.shadowValid = true;
    }

    // Draws the draw's vertices again as points with the probe program, which covers a pixel
    // only for a vertex that read a constant outside the file, and counts whether any did.
    bool readOutsideConstants(const GlProgram& p, const DrawCall& c) {
        glUseProgram(p.probe);
        // The probe gets the whole constant file, not only the registers that the drawing program
        // reads, and gets it on every probe, as no shadow is kept for it.
        if (p.probeVcLocation >= 0) glUniform4fv(p.probeVcLocation, NUM_VERTEX_CONSTANTS, c.vertexConstants);
        // The probe must leave no trace: no colour is written, and with the stencil test off no
        // stencil value changes and no point is rejected by it.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glPointSize(4.0f);
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_ANY_SAMPLES_PASSED, query);
        glDrawElements(GL_POINTS, c.numTriangles * 3, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t(c.firstIndex) * 2));
        glEndQuery(GL_ANY_SAMPLES_PASSED);
        GLuint any = 0;
        // Asking for the result waits until the GPU has finished the points, so draws with a probe
        // cannot simply be queued.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &any);
        glDeleteQueries(1, &query);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        return any != 0;
    }

    // Needs the context current, and keepPresented() called before it, or the last presented frame
    // would be deleted along with the buffer.
    void releaseBackBuffer() {
        if (mBackFramebuffer) glDeleteFramebuffers(1, &mBackFramebuffer);
        if (mBackColor) glDeleteRenderbuffers(1, &mBackColor);
        if (mBackStencil) glDeleteRenderbuffers(1, &mBackStencil);
        // Zero means not made yet: bindTarget() then makes a new stencil buffer, and a second
        // release does nothing.
        mBackFramebuffer = mBackColor = mBackStencil = 0;
    }

    Ref<GlBackend> mBackend;
    ContextRef mContext;
    int mWidth = 0, mHeight = 0;
    GLuint mBackFramebuffer = 0, mBackColor = 0, mBackStencil = 0;
    bool mBackWantsStencil = false;
    uint8_t mBackStencilValue = 0;  // what the stencil buffer holds when it is made
};

// ---------------------------------------------------------------------------------------------
// The backend

GlBackend::GlBackend() = default;

GlBackend::~GlBackend() { releaseFront(); }

bool GlBackend::headlessAvailable(std::string* why) {
    // Makes a real context once and drops it again; the answer then holds for the whole process.
    // An empty reason means success, so a failure without a text is given one.
    static const std::string reason = [] {
        std::string r;
        if (!GlContext::createHeadless(r) && r.empty()) r = "unknown";
        return r;
    }();
    if (why) *why = reason;
    return reason.empty();
}

BackendFactory GlBackend::factoryFallingBackTo(std::string fallbackName, BackendFactory fallback) {
    // Shared by all copies of the returned function, so the reason is traced once however often
    // the factory is copied or called.
    auto told = std::make_shared<bool>(false);
    return [fallbackName = std::move(fallbackName), fallback = std::move(fallback), told]() -> Ref<Backend> {
        std::string why;
        // With a window host the headless test is skipped altogether. The choice is made anew on
        // each call, so a host that appears later is noticed.
        if (currentGlSurface() || headlessAvailable(&why)) return makeRef<GlBackend>();
        if (!*told) trace("OpenGL is not available (" + why + "); drawing with the " + fallbackName + " renderer");
        *told = true;
        return fallback();
    };
}

// A context that was made is kept, a failure is not: the next call tries again. While a window
// host lives only its context is tried, even if that fails; there is no change to a headless one.
std::shared_ptr<GlContext> GlBackend::context(std::string& why) {
    if (mContext) return mContext;
    if (GlSurface* surface = currentGlSurface()) {
        try {
            mContext = GlContext::forSurface(*surface);
        } catch (const Error& e) {
            why = e.message();
        }
    } else {
        mContext = GlContext::createHeadless(why);
    }
    return mContext;
}

// Reports failure through the request's error fields. The render mode is ignored; the profile
// matters for the largest texture it promises, which the driver has to support.
DeviceRequest GlBackend::createDevice(std::string_view, Profile profile) {
    DeviceRequest r;
    std::string why;
    ContextRef c = context(why);
    if (!c) why = "OpenGL is not available: " + why;
    else if (c->maxTextureSize() < maxTextureSize(profile))
        why = "OpenGL textures are limited to " + std::to_string(c->maxTextureSize()) + " pixels, the profile needs " +
              std::to_string(maxTextureSize(profile));
    if (!why.empty()) {
        r.errorID = 3702;
        r.errorText = why;
        return r;
    }
    r.device = std::make_unique<GlDevice>(Ref<GlBackend>(this), std::move(c));
    return r;
}

bool GlBackend::driverTakesBlocks() const { return mContext && mContext->s3tc(); }

// Returns at once when no context was made, as nothing can be pending then.
void GlBackend::finish() {
    if (!mContext) return;
    mContext->makeCurrent();
    glFinish();
}

// Records the name and size only. The device still owns the buffer, so it has to call
// keepPresented() before it changes or deletes it.
void GlBackend::framePresented(unsigned backFramebuffer, int width, int height) {
    mPresentedBack = backFramebuffer;
    mPresentedWidth = width;
    mPresentedHeight = height;
}

// Does nothing unless this very buffer holds the presented frame, so devices call it before every
// change, and only the first call after a present() has an effect. The context must be current.
void GlBackend::keepPresented(unsigned backFramebuffer, unsigned& backColor, bool wholeColorCleared) {
    if (!mPresentedBack || mPresentedBack != backFramebuffer) return;
    mPresentedBack = 0;
    // Trading needs a front of the same size. The first presented frame is therefore copied into a
    // new front; from the second on, a frame followed by a full clear changes hands without a
    // copy.
    if (wholeColorCleared && mFront && mFrontWidth == mPresentedWidth && mFrontHeight == mPresentedHeight) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFront);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColor);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backFramebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mFrontColor);
        // backColor is the device's own member, so ownership moves with the names: each side later
        // deletes the buffer it holds by then.
        std::swap(backColor, mFrontColor);
        return;
    }
    // The frame's pixels are still needed in the back buffer, or the front does not fit, so they
    // are copied. The scissor would cut the blit.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer);
    glDisable(GL_SCISSOR_TEST);
    keepFront(mPresentedWidth, mPresentedHeight);
}

// Expects the source bound as the read framebuffer, and so binds its own only for drawing. A front
// of another size is dropped and made anew.
void GlBackend::keepFront(int width, int height) {
    if (width != mFrontWidth || height != mFrontHeight) releaseFront();
    if (!mFront) {
        glGenRenderbuffers(1, &mFrontColor);
        glBindRenderbuffer(GL_RENDERBUFFER, mFrontColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &mFront);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFront);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mFrontColor);
        mFrontWidth = width;
        mFrontHeight = height;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFront);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// A front exists only together with a context, so mContext is not null past the first check. The
// names are zeroed even when the context is gone, as they mean nothing any more.
void GlBackend::releaseFront() {
    if (!mFront) return;
    if (mContext->makeCurrentIfAlive()) {
        glDeleteFramebuffers(1, &mFront);
        glDeleteRenderbuffers(1, &mFrontColor);
    }
    mFront = mFrontColor = 0;
    mFrontWidth = mFrontHeight = 0;
}

// Reads the device's back buffer while the frame is still there, otherwise the kept front. Returns
// null before the first present() and after a context reset.
Ref<BitmapData> GlBackend::presentedFrame() const {
    const unsigned source = mPresentedBack ? mPresentedBack : mFront;
    const int width = mPresentedBack ? mPresentedWidth : mFrontWidth;
    const int height = mPresentedBack ? mPresentedHeight : mFrontHeight;
    if (!source) return nullptr;
    mContext->makeCurrent();
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    auto bitmap = makeRef<BitmapData>(width, height, true, 0);
    uint32_t* out = bitmap->pixels();
    // The frame holds premultiplied colour, so each pixel is converted before it goes into the
    // bitmap.
    for (size_t i = 0; i < pixels.size(); ++i) out[i] = unpremultiply(pixels[i]);
    return bitmap;
}

void GlBackend::contextReset() {
    // The objects went with the context; the next request makes a new one.
    mFront = mFrontColor = 0;
    mFrontWidth = mFrontHeight = 0;
    mPresentedBack = 0;
    // Gives up the backend's share only; devices keep the old context until they go themselves,
    // and their later deletes still have one to run in.
    mContext.reset();
    // Posted and not called directly, because the present() that noticed the reset is still
    // running.
    postCompletion(mLifeline, [this] { loseContext(); });
}

}  // namespace platform::gpu::gl
