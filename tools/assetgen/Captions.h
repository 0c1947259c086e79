#pragma once
// The caption table: the words of every captioned frame in both editions, side by side.
//
// captions.txt, one frame a line: atlas|frame|English|Simplified Chinese. Labels printed at several
// places of one frame are separated by ';', and "\n" forces a line break.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

struct Caption {
    std::string english, chinese;
};

class CaptionTable {
public:
    // Reads the table; throws on a malformed line, a frame named twice or an empty edition.
    static CaptionTable read(const std::string& path);

    // The caption of the frame, or null.
    const Caption* find(const std::string& atlas, const std::string& frame) const;
    // Every (atlas, frame) the table names.
    std::vector<std::pair<std::string, std::string>> frames() const;

private:
    std::map<std::pair<std::string, std::string>, Caption> mRows;
};

}  // namespace assetgen
