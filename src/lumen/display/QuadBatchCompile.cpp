// Flattening: a display subtree compiled into a short list of ready batches.

#include "lumen/core/Access.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/display/BlendMode.h"
#include "lumen/display/Image.h"
#include "lumen/display/Quad.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/Sprite3D.h"
#include "lumen/filters/FragmentFilter.h"
#include "lumen/filters/FragmentFilterMode.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

namespace lumen {

using platform::Matrix;
using platform::Ref;

// The root starts from an identity matrix, so every vertex ends up in the root's own coordinates,
// and a child at x 5 is stored at x 5 wherever the root itself stands.
void QuadBatch::compile(DisplayObject* object, std::vector<Ref<QuadBatch>>& quadBatches) {
    compileObject(object, quadBatches, -1, Matrix());
}

// Recursive worker behind compile. quadBatchID names the batch being filled and moves forward
// only; each call returns where it stopped and the caller goes on from there, which keeps the list
// in drawing order. Quads with textures A, B, A therefore give three batches. The alpha passed in
// covers the ancestors below the root but not object's own.
int32_t QuadBatch::compileObject(DisplayObject* object, std::vector<Ref<QuadBatch>>& quadBatches,
                                 int32_t quadBatchID, const Matrix& transformationMatrix, double alpha,
                                 std::string_view blendMode, bool ignoreCurrentFilter) {
    platform::deref(object, "object");
    // Tested ahead of the container branch, because a Sprite3D is a container too and would
    // otherwise be flattened with its depth lost. The test also covers the root.
    if (dynamic_cast<Sprite3D*>(object))
        throw platform::IllegalOperationError("Sprite3D objects cannot be flattened");

    double objectAlpha = object->alpha();
    const bool isRootObject = quadBatchID == -1;
    if (isRootObject) {
        // The root's own alpha, transformation and blend mode apply when the batches are drawn.
        quadBatchID = 0;
        // With 1.0 here the root's alpha stays out of the vertices; Sprite::render multiplies it
        // in at each draw, so it would otherwise count twice.
        objectAlpha = 1.0;
        blendMode = object->blendMode();
        // The root's filter is skipped, while its children are compiled with the default of false
        // and so have theirs compiled in.
        ignoreCurrentFilter = true;
        if (quadBatches.empty()) {
            quadBatches.push_back(platform::makeRef<QuadBatch>());
        } else {
            quadBatches[0]->reset();
            // A reused batch may still carry the flag from an earlier filter result. Left set, it
            // would make a later dispose release a texture that the batch now only borrows.
            quadBatches[0]->setOwnsTexture(false);
        }
    } else {
        if (object->mask()) platform::trace("[Lumen] Masks are ignored on children of a flattened sprite.");
        if (auto* sprite = dynamic_cast<Sprite*>(object); sprite && sprite->clipRect())
            platform::trace("[Lumen] ClipRects are ignored on children of a flattened sprite.");
    }

    const Ref<FragmentFilter> filter(object->filter());
    if (filter && !ignoreCurrentFilter) {
        // Earlier entries are drawn first, so in ABOVE mode the object goes in before the filter's
        // output, and in BELOW mode after it. Passing true for ignoreCurrentFilter sends the same
        // object on to the branches below; without it the call would enter this branch again
        // without end.
        if (filter->mode() == FragmentFilterMode::ABOVE)
            quadBatchID =
                compileObject(object, quadBatches, quadBatchID, transformationMatrix, alpha, blendMode, true);

        const Ref<QuadBatch> filterBatch = lumen_internal::Access::compileFilter(*filter, object);
        // The batch takes over the filter's texture only when the filter handed out a new one with
        // content: the filter keeps its cache, and an empty output leaves the current batch (and its
        // texture) as it was.
        const bool takesTexture =
            filterBatch->numQuads() > 0 && filterBatch.get() != lumen_internal::Access::cachedBatch(*filter);
        // Compiled like any other batch in the tree, with the object's matrix and the ancestors'
        // alpha. The returned index is the batch that received the output, which is the one that
        // may take the texture.
        quadBatchID = compileObject(filterBatch.get(), quadBatches, quadBatchID, transformationMatrix, alpha, blendMode);
        if (takesTexture) quadBatches[static_cast<size_t>(quadBatchID)]->setOwnsTexture(true);

        if (filter->mode() == FragmentFilterMode::BELOW)
            quadBatchID =
                compileObject(object, quadBatches, quadBatchID, transformationMatrix, alpha, blendMode, true);
    } else if (auto* container = dynamic_cast<DisplayObjectContainer*>(object)) {
        Matrix childMatrix;
        const int32_t numChildren = container->numChildren();
        // The count is read again on each pass, so getChildAt stays in range should the list
        // shrink; children appended meanwhile are not visited.
        for (int32_t i = 0; i < numChildren && i < container->numChildren(); ++i) {
            const Ref<DisplayObject> child(container->getChildAt(i));
            if (!child->hasVisibleArea()) continue;
            // AUTO means inherit: the nearest ancestor with a mode of its own decides, up to the
            // root.
            const std::string_view childBlendMode =
                child->blendMode() == BlendMode::AUTO ? blendMode : std::string_view(child->blendMode());
            // Each child starts from a fresh copy of the parent's matrix, otherwise the siblings'
            // transformations would add up.
            childMatrix.copyFrom(transformationMatrix);
            RenderSupport::transformMatrixForObject(childMatrix, *child);
            // Here the container's own alpha joins the product for its children.
            quadBatchID =
                compileObject(child.get(), quadBatches, quadBatchID, childMatrix, alpha * objectAlpha, childBlendMode);
        }
    } else if (dynamic_cast<Quad*>(object) || dynamic_cast<QuadBatch*>(object)) {
        auto* quad = dynamic_cast<Quad*>(object);
        auto* batch = dynamic_cast<QuadBatch*>(object);
        Texture* texture;
        TextureSmoothing::Id smoothing = TextureSmoothing::UNSET_ID;
        bool tinted;
        int32_t numQuads;
        if (quad) {
            auto* image = dynamic_cast<Image*>(quad);
            texture = image ? image->texture() : nullptr;
            if (image) smoothing = TextureSmoothing::idOf(image->smoothing());
            tinted = quad->tinted();
            numQuads = 1;
        } else {
            texture = batch->mTexture.get();
            smoothing = batch->mSmoothing;
            // The plain field is read rather than tinted(), so a forced tint on the source batch
            // does not count as tinted content.
            tinted = batch->mTinted;
            numQuads = batch->mNumQuads;
        }

        QuadBatch* current = quadBatches[static_cast<size_t>(quadBatchID)].get();
        // The comparison needs the full alpha, while the add calls take only the ancestors' part.
        // With ancestors at 0.5 and a quad at 0.8, the state check sees 0.4 and addQuad gets 0.5.
        if (current->isStateChange(tinted, alpha * objectAlpha, texture, smoothing, BlendMode::idOf(blendMode), numQuads)) {
            ++quadBatchID;
            // The index grows by one at a time, so a single new batch is always enough. An entry
            // left from an earlier compile is reused instead.
            if (quadBatches.size() <= static_cast<size_t>(quadBatchID))
                quadBatches.push_back(platform::makeRef<QuadBatch>());
            current = quadBatches[static_cast<size_t>(quadBatchID)].get();
            current->reset();
            current->setOwnsTexture(false);
        }
        // Both multiply by the object's own alpha.
        if (quad)
            current->addQuad(quad, alpha, texture, smoothing, &transformationMatrix,
                             blendMode.empty() ? OWN_MODE : BlendMode::idOf(blendMode));
        else
            current->addQuadBatch(batch, alpha, &transformationMatrix, blendMode);
    } else {
        throw platform::Error("Unsupported display object: " + object->qualifiedClassName());
    }

    if (isRootObject) {
        // Drops what a longer earlier compile left behind. With five batches in the list and a
        // last index of 2, two are disposed and three remain.
        while (quadBatches.size() > static_cast<size_t>(quadBatchID) + 1) {
            const Ref<QuadBatch> surplus = std::move(quadBatches.back());
            quadBatches.pop_back();
            surplus->dispose();
        }
    }
    return quadBatchID;
}

// Compares each batch with all later ones and pulls matching content forward. For states A, B, A,
// C the third batch is merged into the first, leaving A, B, C.
void QuadBatch::optimize(std::vector<Ref<QuadBatch>>& quadBatches) {
    for (size_t i = 0; i < quadBatches.size(); ++i) {
        QuadBatch& batch1 = *quadBatches[i];
        for (size_t j = i + 1; j < quadBatches.size();) {
            const Ref<QuadBatch> batch2 = quadBatches[j];
            if (!batch1.isStateChange(batch2->tinted(), 1.0, batch2->texture(), batch2->smoothingId(),
                                      batch2->blendModeId(), batch2->numQuads())) {
                batch1.addQuadBatch(batch2.get());
                batch2->dispose();
                // Erasing moves the next batch into position j, so j advances only when nothing
                // was merged; otherwise that batch would be skipped.
                quadBatches.erase(quadBatches.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
}

}  // namespace lumen
