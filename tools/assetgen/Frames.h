#pragma once
// The frame list of the three screen atlases and the painting of each frame.
//
// frames.txt, one frame a line: atlas|name|size|basis|cap|look|caption
//   atlas    title (both editions), map (one edition) or battle (both editions)
//   size     W x H in pixels, which the game draws at 1 pixel per design unit
//   basis    implied (the layout depends on it), min (a lower bound), family (the size of the
//            frame it replaces on screen) or free (our choice)
//   cap      Y the frame carries words (the editions differ), ? words on a picture (treated as
//            Y), N a picture (both editions alike)
//   look     what the painter draws, "kind:argument"
//   caption  the English words; the Chinese edition shows its own stand-in of them

#include <string>
#include <vector>

#include "Canvas.h"

namespace assetgen {

enum class Edition { EN, CN };

struct FrameSpec {
    std::string atlas, name, basis, cap, look, caption;
    int width = 0, height = 0;
};

// Reads the list; throws on a malformed line.
std::vector<FrameSpec> readFrameList(const std::string& path);

// The words a captioned frame shows in an edition.
std::string captionFor(const FrameSpec& fs, Edition edition);

Canvas paintFrame(const FrameSpec& fs, Edition edition);

// Pictures shared with the skeleton packages.
struct HeroLook {
    Color tunic, hair, skin;
};
// The colours of hero type 1..6 (any other type: grey).
HeroLook heroLook(int type);
void drawHeroPortrait(Canvas& c, int x, int y, int size, int heroType);
void drawCoin(Canvas& c, int x, int y, int size);
void drawHeart(Canvas& c, int x, int y, int size, Color fill);
void drawSword(Canvas& c, int x, int y, int w, int h, Color blade);

}  // namespace assetgen
