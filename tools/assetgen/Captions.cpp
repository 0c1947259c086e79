/*
 * Loads the caption table from a text file into a map keyed by atlas and frame. read does the
 * checking and throws with path and line number; find and frames then only look things up.
 */
#include "Captions.h"

#include <fstream>
#include <stdexcept>

namespace assetgen {

namespace {

// "\n" in the table is a line break of the caption.
std::string unescape(const std::string& s) {
    std::string out;
    // A backslash before any other character, or at the very end, is kept as it is.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

CaptionTable CaptionTable::read(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    CaptionTable table;
    std::string line;
    // Skipped lines are counted too, so errors name the line as an editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
            f.push_back(line.substr(start, bar - start));
        // The rest after the last bar is a field as well, possibly empty; "a|b|c|d" gives four.
        f.push_back(line.substr(start));
        const std::string where = path + ":" + std::to_string(number);
        if (f.size() != 4) throw std::runtime_error(where + ": a caption line has four fields: atlas|frame|English|Chinese");
        if (f[2].empty() || f[3].empty()) throw std::runtime_error(where + ": " + f[1] + " lacks the words of an edition");
        // emplace leaves an existing entry alone and reports false, which exposes the duplicate.
        if (!table.mRows.emplace(std::make_pair(f[0], f[1]), Caption{unescape(f[2]), unescape(f[3])}).second)
            throw std::runtime_error(where + ": " + f[0] + " " + f[1] + " has a caption already");
    }
    return table;
}

// The pointer refers into the table and is good only while the table lives.
const Caption* CaptionTable::find(const std::string& atlas, const std::string& frame) const {
    auto it = mRows.find({atlas, frame});
    return it == mRows.end() ? nullptr : &it->second;
}

// The order is the map's, by atlas and then frame, not that of the file.
std::vector<std::pair<std::string, std::string>> CaptionTable::frames() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, caption] : mRows) out.push_back(key);
    return out;
}

}  // namespace assetgen
