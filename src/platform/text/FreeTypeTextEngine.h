#pragma once
// The text engine on FreeType: device fonts are the files fontconfig picks for a family and style
// ("Verdana" becomes the system's sans face where Verdana is not installed); embedded fonts are
// files the application registers. Glyphs are hinted lightly and antialiased; bold and italic are
// made up (emboldened or slanted outlines) when the family has no such face. Without fontconfig's
// fonts or FreeType itself it falls back to FixedTextEngine's boxes rather than drawing nothing.

#include <memory>
#include <string>

#include "platform/native/TextEngine.h"

namespace platform {

class FreeTypeTextEngine : public TextEngine {
public:
    FreeTypeTextEngine();
    ~FreeTypeTextEngine() override;

    Ref<FontFace> face(const std::string& family, double size, bool bold, bool italic, bool embedded) override;
    void registerEmbeddedFont(const std::string& family, const std::string& path, bool bold = false,
                              bool italic = false) override;

    // The font file fontconfig picks for the family and style, or "" without one.
    static std::string findDeviceFont(const std::string& family, bool bold = false, bool italic = false);

    struct Impl;

private:
    std::shared_ptr<Impl> mImpl;
};

}  // namespace platform
