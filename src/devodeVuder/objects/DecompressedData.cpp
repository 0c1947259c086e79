#include "devodeVuder/objects/DecompressedData.h"

namespace devodeVuder {

void DecompressedData::dispose() {
    devodeVuderData = nullptr;
    textureAtlasData = nullptr;
    textureAtlasBytes = nullptr;
    textureAtlas = nullptr;
}

}  // namespace devodeVuder
