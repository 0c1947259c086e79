#pragma once
// The frame list of the three screen atlases and the painting of each frame.
//
// frames.txt, one frame a line: atlas|name|size|basis|cap|look
//   atlas    title (both editions), map (one edition) or battle (both editions)
//   size     W x H in pixels, which the game draws at 1 pixel per design unit
//   basis    implied (the layout depends on it), min (a lower bound), family (the size of the
//            frame it replaces on screen), fit (chosen so that the layout's elements neither
//            overlap nor leave the screen, at both screen heights) or free (our choice)
//   cap      Y the frame carries words (the editions differ), ? words on a picture (treated as
//            Y), N a picture (both editions alike)
//   look     what the painter draws, "kind:argument"
// The words of the captioned frames come from the caption table (Captions.h).

#include <string>
#include <vector>

#include "Canvas.h"
#include "Captions.h"
#include "Text.h"

namespace assetgen {

struct FrameSpec {
    std::string atlas, name, basis, cap, look;
    Caption words;  // empty for a picture
    int width = 0, height = 0;

    bool captioned() const { return cap != "N"; }
};

// Reads the list; throws on a malformed line.
std::vector<FrameSpec> readFrameList(const std::string& path);
// Gives every captioned frame its words; throws when one has none, or the table names a frame
// that is not in the list or carries no words.
void attachCaptions(std::vector<FrameSpec>& specs, const CaptionTable& table);

// The words a captioned frame shows in an edition.
const std::string& captionFor(const FrameSpec& fs, Edition edition);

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
