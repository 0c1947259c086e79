// Checked input, bytecode validation, the stage's context requests and context loss.

#include <functional>

#include "GpuTestKit.h"
#include "platform/runtime/Completions.h"
#include "platform/native/NativeEvent.h"
#include "platform/core/ScopeExit.h"
#include "platform/gpu/Bytecode.h"
#include "platform/gpu/GpuStage.h"
#include "support/ProcessDefaults.h"

using namespace gputest;

namespace {

// Catches E by reference, so a class derived from E passes too, while an unrelated std::exception
// is reported with its what() text. Failures here are non-fatal, so a loop over a table goes on to
// its remaining cases. The message need only contain the fragment, and an empty fragment is found
// in any message, which leaves just the type checked.
template <class E>
void expectThrows(const std::function<void()>& call, const std::string& fragment, const char* what) {
    try {
        call();
        ADD_FAILURE() << what << ": no error";
    } catch (const E& e) {
        EXPECT_NE(e.message().find(fragment), std::string::npos) << what << ": " << e.message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": another error: " << e.what();
    }
}

}  // namespace

TEST(GpuContext, RefusesBadInputWithClearErrors) {
    Fixture f;
    GpuContext& c = *f.context;
    // Four vertices of 8 numbers, six indices and a 32 x 32 texture with 6 levels (32, 16, 8, 4,
    // 2, 1). The numbers in the tables below are chosen against these sizes, so changing one here
    // means changing the cases and their messages.
    auto vb = c.createVertexBuffer(4, 8);
    auto ib = c.createIndexBuffer(6);
    auto colour = quadProgram(c, false, false);
    auto textured = quadProgram(c, true, false);
    auto tex = c.createTexture(32, 32, "bgra", true);
    BitmapData small(8, 8);

    // The name in what is printed when a case fails. The calls capture by reference and run only
    // in the loops below, against whatever state the objects have by then.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* fragment;
    };
    // Values just past a limit. The float4 at offset 6 ends at 10 in a vertex of 8; 12 numbers are
    // three registers, 126 to 128, where 127 is the last; a matrix at fragment constant 25 takes
    // 25 to 28, one past 27. The upload at vertex 2 brings enough data for its 3 vertices but ends
    // at 5 in a buffer of 4, so the range check answers and not the data check.
    const std::vector<Case> ranges = {
        {"back buffer too small", [&] { c.configureBackBuffer(0, 10, 0); }, "outside 1 to 2048"},
        {"back buffer too large", [&] { c.configureBackBuffer(4096, 64, 0); }, "outside 1 to 2048"},
        {"attribute index", [&] { c.setVertexBufferAt(8, vb.get()); }, "attribute 8"},
        {"attribute offset", [&] { c.setVertexBufferAt(0, vb.get(), 6, "float4"); }, "does not fit a vertex of 8"},
        {"sampler index", [&] { c.setTextureAt(-1, tex.get()); }, "Sampler -1"},
        {"constants past the file", [&] { c.setProgramConstantsFromVector("vertex", 126, std::vector<double>(12)); }, "126 to 128"},
        {"fragment constants", [&] { c.setProgramConstantsFromMatrix("fragment", 25, Matrix3D()); }, "outside 0 to 27"},
        {"constant data short", [&] { c.setProgramConstantsFromVector("vertex", 0, std::vector<double>(4), 2); }, "fewer than 2"},
        {"vertex upload range", [&] { vb->uploadFromVector(std::vector<double>(40), 2, 3); }, "does not fit"},
        {"vertex data short", [&] { vb->uploadFromVector(std::vector<double>(8), 0, 2); }, "fewer than 2"},
        {"index too large", [&] { ib->uploadFromVector(std::vector<uint32_t>{0, 1, 70000}, 0, 3); }, "16 bits"},
        {"mip level", [&] { tex->uploadFromBitmapData(small, 6); }, "outside the texture's 6 levels"},
        {"stencil reference", [&] { c.setStencilReferenceValue(256); }, "0 to 255"},
        {"index buffer size", [&] { c.createIndexBuffer(0); }, "1 to 524287"},
    };
    for (const auto& k : ranges) expectThrows<RangeError>(k.call, k.fragment, k.what);

    // Unknown names and unusable objects give ArgumentError, where a number out of range above
    // mostly gave RangeError. Texture sides are the exception: 100 is no power of two, while 4096
    // is one but exceeds 2048, so the two cases reach the same message for different reasons.
    const std::vector<Case> arguments = {
        {"vertex format", [&] { c.setVertexBufferAt(0, vb.get(), 0, "float5"); }, "\"float5\""},
        {"blend factor", [&] { c.setBlendFactors("one", "two"); }, "Invalid blend factor: \"two\""},
        {"stencil action", [&] { c.setStencilActions("frontAndBack", "equal", "explode"); }, "\"explode\""},
        {"compare mode", [&] { c.setStencilActions("frontAndBack", "sometimes"); }, "\"sometimes\""},
        {"program type", [&] { c.setProgramConstantsFromVector("geometry", 0, std::vector<double>(4)); }, "\"geometry\""},
        {"texture side", [&] { c.createTexture(100, 64, "bgra", false); }, "powers of two from 1 to 2048"},
        {"texture too large", [&] { c.createTexture(4096, 64, "bgra", false); }, "powers of two from 1 to 2048"},
        {"rectangle too large", [&] { c.createRectangleTexture(3000, 10, "bgra", false); }, "within 1 to 2048"},
        {"texture format", [&] { c.createTexture(64, 64, "rgb", false); }, "Invalid texture format"},
        {"bitmap smaller than level", [&] { tex->uploadFromBitmapData(small, 0); }, "smaller than level 0 (32 x 32)"},
        {"destination bitmap", [&] { c.drawToBitmapData(&small); }, "smaller than the back buffer (64 x 64)"},
        {"empty program", [&] { colour->upload(ByteArray(), ByteArray()); }, "Invalid vertex program: the bytecode is empty"},
        {"buffer usage", [&] { c.createVertexBuffer(4, 8, "sometimes"); }, "buffer usage"},
        {"compressed upload of no CTF file", [&] { tex->uploadCompressedTextureFromByteArray(ByteArray(), 0); },
         "Invalid CTF data"},
    };
    for (const auto& k : arguments) expectThrows<ArgumentError>(k.call, k.fragment, k.what);

    // A third error type: these names are recognised but refused, unlike "rgb" above, which is an
    // invalid format.
    const std::vector<Case> unsupported = {
        {"packed textures", [&] { c.createTexture(64, 64, "bgraPacked4444", false); }, "not supported"},
        {"depth test", [&] { c.setDepthTest(true, "less"); }, "not supported"},
    };
    for (const auto& k : unsupported) expectThrows<IllegalOperationError>(k.call, k.fragment, k.what);
    // The empty fragment matches any text, so only the error type counts here.
    expectThrows<NullReferenceError>([&] { c.drawToBitmapData(nullptr); }, "", "null destination");
    // Only switching the depth test on is refused; setting it to off has to stay possible.
    EXPECT_NO_THROW(c.setDepthTest(false, "always"));

    // Draw-time checks: each call below sets up a complete draw and breaks one thing.
    std::vector<double> quad(32, 0.0);
    // The 32 zeros fill all 4 vertices, so the data is complete and a refused draw can't be blamed
    // on a missing upload.
    vb->uploadFromVector(quad, 0, 4);
    ib->uploadFromVector(std::vector<uint32_t>{0, 1, 2, 1, 3, 2}, 0, 6);
    // Binds everything again before each case, which undoes what the case before it broke, such as
    // a cleared attribute or sampler. The layout fills the 8 numbers of a vertex: 2 from offset 0,
    // 4 from offset 2 and 2 from offset 6.
    auto bindAll = [&](Program3D* p) {
        c.setProgram(p);
        c.setVertexBufferAt(0, vb.get(), 0, "float2");
        c.setVertexBufferAt(1, vb.get(), 2, "float4");
        c.setVertexBufferAt(2, vb.get(), 6, "float2");
        c.setTextureAt(0, tex.get());
    };
    // The break comes after bindAll, since bindAll would otherwise repair it. The target case
    // binds tex to sampler 0 and then makes the same texture the render target.
    const std::vector<Case> draws = {
        {"no program", [&] { bindAll(nullptr); c.drawTriangles(ib.get()); }, "needs a program"},
        {"unbound attribute", [&] { bindAll(colour.get()); c.setVertexBufferAt(1, nullptr); c.drawTriangles(ib.get()); }, "reads va1"},
        {"unbound sampler", [&] { bindAll(textured.get()); c.setTextureAt(0, nullptr); c.drawTriangles(ib.get()); }, "samples fs0"},
        {"sampling the target", [&] { bindAll(textured.get()); c.setRenderToTexture(tex.get()); c.drawTriangles(ib.get()); }, "current render target"},
        {"no code", [&] { auto empty = c.createProgram(); bindAll(empty.get()); c.drawTriangles(ib.get()); }, "no code"},
    };
    for (const auto& k : draws) {
        expectThrows<Error>(k.call, k.fragment, k.what);
        // bindAll doesn't touch the render target, so without this the case after "sampling the
        // target" would still draw into tex.
        c.setRenderToBackBuffer();
    }
    // The last case left a program without code bound.
    bindAll(colour.get());
    // Two triangles from index 3 need indices 3 to 8, but the buffer ends at 5.
    expectThrows<RangeError>([&] { c.drawTriangles(ib.get(), 3, 2); }, "exceed the index buffer of 6", "triangles past the end");
    expectThrows<RangeError>([&] { c.drawTriangles(ib.get(), 7); }, "firstIndex 7", "first index");
    // Replaces only the first three indices. Index 4 is one past the last vertex, 3.
    ib->uploadFromVector(std::vector<uint32_t>{0, 1, 4}, 0, 3);
    expectThrows<RangeError>([&] { c.drawTriangles(ib.get(), 0, 1); }, "past the 4 vertices", "index past the vertices");
    // Indices 3 to 5 still hold 1, 3, 2, so this draw passes although the buffer contains a bad
    // index: the vertex check covers just the range being drawn.
    EXPECT_NO_THROW(c.drawTriangles(ib.get(), 3, 1));

    Fixture other;
    // The temporary program lives until the call ends, so it is refused for its context and not
    // because it is gone.
    expectThrows<Error>([&] { c.setProgram(quadProgram(*other.context, false, false).get()); }, "another context", "foreign program");
    Fixture fresh;
    // Built directly on a new device and never given a back buffer; the error has to name the call
    // that was left out.
    auto fresh2 = makeRef<GpuContext>(nullptr, fresh.backend->createDevice("auto", Profile::Baseline).device, Profile::Baseline);
    expectThrows<Error>([&] { fresh2->clear(); }, "configureBackBuffer", "no back buffer");
}

TEST(GpuContext, BytecodeIsValidatedAtUpload) {
    using gpu::ShaderKind;
    auto bytes = [](const ByteArray& b) { return std::vector<uint8_t>(b.data().begin(), b.data().end()); };
    // The smallest valid vertex program: one instruction that copies va0 to the output. The
    // patched cases start from it.
    const auto good = bytes(program(false, {op(MOV, dst(OUT, 0), src(VA, 0))}));
    // Works on a copy, so good stays intact for the next case. The offsets used below depend on
    // the encoding: 0 is the header, 1 the version, 7 the first opcode, 14 the destination's
    // register type and 19 the source's.
    auto patched = [&](size_t at, uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        std::vector<uint8_t> code;
        ShaderKind kind;
        std::string message;
    };
    const std::string vp = "Invalid vertex program: ", fp = "Invalid fragment program: ";
    // Each case has one defect, as the decoder stops at its first error. Opcode bytes are reported
    // in decimal: 0x22 as 34, 0x1A as 26. An m44 reads four rows, so from vc125 it would reach
    // vc128, past the last register, 127.
    const std::vector<Case> cases = {
        {{}, ShaderKind::Vertex, vp + "the bytecode is empty"},
        {std::vector<uint8_t>(good.begin(), good.end() - 1), ShaderKind::Vertex, vp + "the bytecode is truncated"},
        {patched(0, 0xA1), ShaderKind::Vertex, vp + "bad header"},
        {patched(1, 2), ShaderKind::Vertex, vp + "version 2 is not supported"},
        {good, ShaderKind::Fragment, fp + "the bytecode is a vertex program"},
        {patched(7, 0x22), ShaderKind::Vertex, vp + "unknown opcode 34 (instruction 0)"},
        {patched(7, 0x1A), ShaderKind::Vertex, vp + "opcode 26 requires version 2 (instruction 0)"},
        {patched(14, 0), ShaderKind::Vertex, vp + "cannot write register type 0 (instruction 0)"},
        {patched(19, 3), ShaderKind::Vertex, vp + "cannot read register type 3 (instruction 0)"},
        {bytes(program(false, {op(MOV, dst(TMP, 8), src(VA, 0)), op(MOV, dst(OUT, 0), src(VA, 0))})), ShaderKind::Vertex,
         vp + "destination vt8 is out of range (instruction 0)"},
        {bytes(program(false, {op(M44, dst(OUT, 0), src(VA, 0), src(VC, 125))})), ShaderKind::Vertex,
         vp + "source vc125 (4 rows) is out of range (instruction 0)"},
        {bytes(program(true, {op(MOV, dst(OUT, 0), src(VC, 28))})), ShaderKind::Fragment,
         fp + "source fc28 is out of range (instruction 0)"},
        {bytes(program(true, {tex(dst(OUT, 0), src(VAR, 0), 0, samplerWord(1u << 12))})), ShaderKind::Fragment,
         fp + "only two-dimensional samplers are supported (instruction 0)"},
        {bytes(program(true, {tex(dst(OUT, 0), src(VAR, 0), 8, samplerWord(0))})), ShaderKind::Fragment,
         fp + "sampler fs8 is out of range (instruction 0)"},
        {bytes(program(false, {tex(dst(OUT, 0), src(VA, 0), 0, samplerWord(0))})), ShaderKind::Vertex,
         vp + "tex in a vertex program (instruction 0)"},
        {bytes(program(true, {op(MOV, dst(OUT, 0), relative(TMP, 0, 0, 0))})), ShaderKind::Fragment,
         fp + "only vertex constants can be addressed relatively (instruction 0)"},
        {bytes(program(false, {op(MOV, dst(TMP, 0), src(VA, 0))})), ShaderKind::Vertex, vp + "the program never writes op"},
    };
    // The whole message must match, including the instruction number. Only ArgumentError is
    // caught, so an error of another type ends the test as a failure.
    for (const auto& k : cases) {
        try {
            gpu::decodeShader(k.code, k.kind);
            ADD_FAILURE() << "accepted: " << k.message;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), k.message);
        }
    }
    // The unpatched bytes decode, which shows that the refusals above come from the changed byte
    // and not from the base program.
    const gpu::ShaderCode sc = gpu::decodeShader(good, ShaderKind::Vertex);
    EXPECT_EQ(sc.attributesRead, 1);
}

namespace {

// backend is declared before stage because the stage is constructed from it. The connections come
// last and so are destroyed first, while the event list and strings their listeners write to still
// exist.
struct StageFixture {
    Ref<gpu::soft::SoftBackend> backend = makeRef<gpu::soft::SoftBackend>();
    Ref<GpuStage> stage = makeRef<GpuStage>(backend);
    std::vector<std::string> events;
    int lastErrorID = 0;
    std::string lastErrorText;
    ScopedConnection created, failed;

    StageFixture() {
        // The queue is shared by the whole process, so completions left by an earlier test would
        // otherwise run in this fixture's first settle().
        CompletionQueue::instance().clear();
        created = stage->addEventListener("gpuContextCreate", Listener([this] { events.push_back("create"); }));
        failed = stage->addEventListener("error", Listener([this](NativeErrorEvent* e) {
                                             events.push_back("error");
                                             lastErrorID = e->errorID();
                                             lastErrorText = e->text();
                                         }));
    }
    // Stands in for the gap between frames: answers to requests wait in the queue until this runs
    // them.
    void settle() { CompletionQueue::instance().runPending(); }
};

}  // namespace

TEST(GpuStage, RequestsAnswerBetweenFramesWithAContextOrAnError) {
    StageFixture s;
    s.stage->requestGpuContext("auto", "baselineConstrained");
    // The request has returned, but neither context nor event may appear before settle().
    EXPECT_EQ(s.stage->gpuContext(), nullptr);
    EXPECT_TRUE(s.events.empty());
    s.settle();
    ASSERT_EQ(s.events, std::vector<std::string>{"create"});
    GpuContext* c = s.stage->gpuContext();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->profile(), "baselineConstrained");
    EXPECT_EQ(c->driverInfo(), gpu::soft::SoftBackend::DRIVER_INFO);
    // Changed after the context was made, so the next check shows that driverInfo() asks the
    // backend each time.
    s.backend->setDriverInfo("Software Hw_disabled=explicit");
    EXPECT_EQ(c->driverInfo(), "Software Hw_disabled=explicit");

    // Two ways to fail: this one throws out of the request call itself, while
    // answerNextRequestWithError lets the call return and reports through an error event after
    // settle().
    s.backend->failNextRequest("no device today");
    expectThrows<Error>([&] { s.stage->requestGpuContext("auto", "standard"); }, "no device today", "failed request");
    s.backend->answerNextRequestWithError(3702, "Context not available");
    s.stage->requestGpuContext("auto", "standard");
    s.settle();
    // A single error event: the request that threw queued nothing.
    EXPECT_EQ(s.events, (std::vector<std::string>{"create", "error"}));
    EXPECT_EQ(s.lastErrorID, 3702);
    EXPECT_EQ(s.lastErrorText, "Context not available");
    EXPECT_EQ(s.stage->gpuContext(), c);  // an error leaves the context as it was

    expectThrows<ArgumentError>([&] { s.stage->requestGpuContext("direct", "baseline"); }, "render mode", "render mode");
    expectThrows<ArgumentError>([&] { s.stage->requestGpuContext("auto", "best"); }, "Invalid profile", "profile");
}

// The platform names no backend: a stage made without one takes the program's default.
TEST(GpuStage, AStageWithoutABackendTakesTheInstalledDefaultAndNeedsOne) {
    // The default factory is global to the process, so it is put back on leaving the test, even by
    // an exception.
    ScopeExit restore([] { testsupport::installProcessDefaults(); });
    int made = 0;
    gpu::setDefaultBackendFactory([&] {
        ++made;
        return Ref<gpu::Backend>(makeRef<gpu::soft::SoftBackend>());
    });
    EXPECT_NE(makeRef<GpuStage>()->backend(), nullptr);
    EXPECT_EQ(made, 1);
    // An empty factory removes the default, so constructing a stage without a backend has to fail.
    gpu::setDefaultBackendFactory({});
    expectThrows<IllegalOperationError>([] { makeRef<GpuStage>(); }, "No GPU backend was installed", "no default");
}

TEST(GpuStage, LostContextsAreMadeAgainAndOldResourcesRefuseUse) {
    StageFixture s;
    s.stage->requestGpuContext("software", "baseline");
    s.settle();
    // Holds a reference of its own, because the stage switches to another context while the old
    // one is still being checked.
    Ref<GpuContext> old(s.stage->gpuContext());
    old->configureBackBuffer(16, 16, 0);
    auto program = quadProgram(*old, false, false);
    auto buffer = old->createVertexBuffer(4, 8);
    auto texture = old->createTexture(8, 8, "bgra", false);
    old->setProgram(program.get());
    EXPECT_EQ(s.backend->stats().programUploads, 1u);

    // The loss takes effect at once: the checks up to settle() run before any replacement exists.
    s.backend->loseContext();
    EXPECT_EQ(old->driverInfo(), "Disposed");
    EXPECT_FALSE(old->valid());
    // The data would fit the buffer, so the loss alone explains the error.
    expectThrows<Error>([&] { buffer->uploadFromVector(std::vector<double>(32), 0, 4); }, "VertexBuffer3D was disposed or its context was lost", "lost buffer");
    expectThrows<Error>([&] { texture->uploadFromBitmapData(BitmapData(8, 8), 0); }, "Texture was disposed", "lost texture");
    expectThrows<Error>([&] { old->clear(); }, "disposed or lost", "lost context");
    // Disposing after a loss must be harmless, since owners clean up without knowing that the
    // context has gone.
    EXPECT_NO_THROW(buffer->dispose());
    EXPECT_NO_THROW(old->dispose());

    // The stage makes the replacement without a new request, keeps the requested profile and sends
    // a second create event, which is the cue to build resources again.
    s.settle();
    EXPECT_EQ(s.events, (std::vector<std::string>{"create", "create"}));
    GpuContext* fresh = s.stage->gpuContext();
    ASSERT_NE(fresh, old.get());
    EXPECT_TRUE(fresh->valid());
    EXPECT_EQ(fresh->profile(), "baseline");
    // Programs don't carry over to the new context, even though it belongs to the same stage.
    expectThrows<Error>([&] { fresh->setProgram(program.get()); }, "another context or was disposed", "stale program");

    // dispose(true) lets the stage make a new context; dispose(false) does not.
    fresh->dispose(true);
    // The third event comes from the context that replaces the disposed one.
    s.settle();
    EXPECT_EQ(s.events.size(), 3u);
    s.stage->gpuContext()->dispose(false);
    s.settle();
    EXPECT_EQ(s.events.size(), 3u);
    // After dispose(false) the stage still returns the disposed context and not null.
    EXPECT_EQ(s.stage->gpuContext()->driverInfo(), "Disposed");
}

TEST(GpuStage, CountsDrawsAndUploadsAndPresentsFrames) {
    StageFixture s;
    s.stage->requestGpuContext();
    s.settle();
    GpuContext& c = *s.stage->gpuContext();
    c.configureBackBuffer(8, 4, 0);
    c.clear(1, 0, 0, 1);
    // Clearing draws into the back buffer only; no frame exists until present().
    EXPECT_EQ(s.backend->presentedFrame(), nullptr);
    std::vector<uint32_t> sinkFrame;
    int sinkX = -1;
    s.stage->setX(12);
    // The sink receives the pixels with the stage's position. It copies them out, 8 x 4 = 32
    // values, so they can be checked after present() returns.
    s.backend->setPresentSink([&](const uint32_t* p, int w, int h, int x, int) {
        sinkFrame.assign(p, p + w * h);
        sinkX = x;
    });
    c.present();
    auto frame = s.backend->presentedFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 8);
    // The last pixel of the last row, so a frame with swapped sides or missing rows would show.
    // The clear colour 1, 0, 0, 1 reads back as opaque red in ARGB order.
    EXPECT_EQ(frame->getPixel32(7, 3), 0xFFFF0000u);
    EXPECT_EQ(sinkFrame.size(), 32u);
    EXPECT_EQ(sinkX, 12);
    const auto& st = s.backend->stats();
    EXPECT_EQ(st.clears, 1u);
    EXPECT_EQ(st.presents, 1u);
}
