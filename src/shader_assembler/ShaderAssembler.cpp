/*
 * Translates text into instructions through three lookup tables, for opcodes, registers and
 * sampler options. The opcode and sampler tables are static and shared, while the register table
 * is built anew in each assemble call, because its limits depend on the version and on
 * ignorelimits. assemble takes a line apart from the outside in: comment, sampler options, opcode,
 * operands, then the parts of each operand. The first failure stores a message in _error, which
 * stops the line loop and empties the output. assemble clears _error and replaces _bytecode on
 * entry, so a caller that runs it twice, as assemble2 does, has to look at the error between the
 * calls.
 */
#include "shader_assembler/ShaderAssembler.h"

#include <array>
#include <cstdio>
#include <optional>
#include <regex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/Program3D.h"

namespace lumen {

using platform::ByteArray;
using platform::Ref;

namespace {

// The three table entries are only ever seen through the debug and verbose traces.
struct OpCode {
    std::string name;
    // The exact operand count a line must supply, with the destination included: "add" needs 3,
    // "els" needs 0. Values above 3 would not fit the 160 operand bits of an instruction.
    uint32_t numRegister;
    uint32_t emitCode;
    uint32_t flags;

    std::string toString() const {
        return "[OpCode name=\"" + name + "\", numRegister=" + std::to_string(numRegister) +
               ", emitCode=" + std::to_string(emitCode) + ", flags=" + std::to_string(flags) + "]";
    }
};

struct Register {
    std::string name;
    std::string longName;
    // Shared between the two program types: vc and fc both emit 1, vt and ft both emit 2. The
    // header's program type byte is what tells them apart in the output.
    uint32_t emitCode;
    // The highest index allowed; −1 when no index is valid (the depth output in version 1).
    int64_t range;
    uint32_t flags;

    std::string toString() const {
        return "[Register name=\"" + name + "\", longName=\"" + longName + "\", emitCode=" +
               std::to_string(emitCode) + ", range=" + std::to_string(range) + ", flags=" + std::to_string(flags) +
               "]";
    }
};

struct Sampler {
    std::string name;
    // A bit position rather than a flag: the option's mask value is shifted left by this amount in
    // the 32-bit sampler word.
    uint32_t flag;
    uint32_t mask;

    std::string toString() const {
        return "[Sampler name=\"" + name + "\", flag=\"" + std::to_string(flag) + "\", mask=" + std::to_string(mask) +
               "]";
    }
};

using S = ShaderAssembler;

const std::unordered_map<std::string, OpCode>& opmap() {
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together. Later calls return the same map, so pointers to its entries stay valid.
    static const std::unordered_map<std::string, OpCode> map = [] {
        const OpCode ops[] = {
            {"mov", 2, 0x00, 0},
            {"add", 3, 0x01, 0},
            {"sub", 3, 0x02, 0},
            {"mul", 3, 0x03, 0},
            {"div", 3, 0x04, 0},
            {"rcp", 2, 0x05, 0},
            {"min", 3, 0x06, 0},
            {"max", 3, 0x07, 0},
            {"frc", 2, 0x08, 0},
            {"sqt", 2, 0x09, 0},
            {"rsq", 2, 0x0A, 0},
            {"pow", 3, 0x0B, 0},
            {"log", 2, 0x0C, 0},
            {"exp", 2, 0x0D, 0},
            {"nrm", 2, 0x0E, 0},
            {"sin", 2, 0x0F, 0},
            {"cos", 2, 0x10, 0},
            {"crs", 3, 0x11, 0},
            {"dp3", 3, 0x12, 0},
            {"dp4", 3, 0x13, 0},
            {"abs", 2, 0x14, 0},
            {"neg", 2, 0x15, 0},
            {"sat", 2, 0x16, 0},
            {"m33", 3, 0x17, S::OP_SPECIAL_MATRIX},
            {"m44", 3, 0x18, S::OP_SPECIAL_MATRIX},
            {"m34", 3, 0x19, S::OP_SPECIAL_MATRIX},
            {"ddx", 2, 0x1A, S::OP_VERSION2 | S::OP_FRAG_ONLY},
            {"ddy", 2, 0x1B, S::OP_VERSION2 | S::OP_FRAG_ONLY},
            {"ife", 2, 0x1C, S::OP_INCNEST | S::OP_VERSION2 | S::OP_NO_DEST | S::OP_SCALAR},
            {"ine", 2, 0x1D, S::OP_INCNEST | S::OP_VERSION2 | S::OP_NO_DEST | S::OP_SCALAR},
            {"ifg", 2, 0x1E, S::OP_INCNEST | S::OP_VERSION2 | S::OP_NO_DEST | S::OP_SCALAR},
            {"ifl", 2, 0x1F, S::OP_INCNEST | S::OP_VERSION2 | S::OP_NO_DEST | S::OP_SCALAR},
            {"els", 0, 0x20, S::OP_DECNEST | S::OP_INCNEST | S::OP_VERSION2 | S::OP_NO_DEST | S::OP_SCALAR},
            {"eif", 0, 0x21, S::OP_DECNEST | S::OP_VERSION2 | S::OP_NO_DEST | S::OP_SCALAR},
            {"kil", 1, 0x27, S::OP_NO_DEST | S::OP_FRAG_ONLY},
            {"tex", 3, 0x28, S::OP_FRAG_ONLY | S::OP_SPECIAL_TEX},
            {"sge", 3, 0x29, 0},
            {"slt", 3, 0x2A, 0},
            {"sgn", 2, 0x2B, 0},
            {"seq", 3, 0x2C, 0},
            {"sne", 3, 0x2D, 0},
        };
        std::unordered_map<std::string, OpCode> m;
        for (const auto& op : ops) m.emplace(op.name, op);
        return m;
    }();
    return map;
}

// Keyed by option name. Synonyms are separate entries with equal values, such as "repeat" and
// "wrap", or "mipnone" and "nomip".
const std::unordered_map<std::string, Sampler>& samplemap() {
    static const std::unordered_map<std::string, Sampler> map = [] {
        const Sampler samplers[] = {
            {"rgba", S::SAMPLER_TYPE_SHIFT, 0},
            {"dxt1", S::SAMPLER_TYPE_SHIFT, 1},
            {"dxt5", S::SAMPLER_TYPE_SHIFT, 2},
            {"video", S::SAMPLER_TYPE_SHIFT, 3},
            {"2d", S::SAMPLER_DIM_SHIFT, 0},
            {"3d", S::SAMPLER_DIM_SHIFT, 2},
            {"cube", S::SAMPLER_DIM_SHIFT, 1},
            {"mipnearest", S::SAMPLER_MIPMAP_SHIFT, 1},
            {"miplinear", S::SAMPLER_MIPMAP_SHIFT, 2},
            {"mipnone", S::SAMPLER_MIPMAP_SHIFT, 0},
            {"nomip", S::SAMPLER_MIPMAP_SHIFT, 0},
            {"nearest", S::SAMPLER_FILTER_SHIFT, 0},
            {"linear", S::SAMPLER_FILTER_SHIFT, 1},
            {"anisotropic2x", S::SAMPLER_FILTER_SHIFT, 2},
            {"anisotropic4x", S::SAMPLER_FILTER_SHIFT, 3},
            {"anisotropic8x", S::SAMPLER_FILTER_SHIFT, 4},
            {"anisotropic16x", S::SAMPLER_FILTER_SHIFT, 5},
            {"centroid", S::SAMPLER_SPECIAL_SHIFT, 1},
            {"single", S::SAMPLER_SPECIAL_SHIFT, 2},
            {"ignoresampler", S::SAMPLER_SPECIAL_SHIFT, 4},
            {"repeat", S::SAMPLER_REPEAT_SHIFT, 1},
            {"wrap", S::SAMPLER_REPEAT_SHIFT, 1},
            {"clamp", S::SAMPLER_REPEAT_SHIFT, 0},
            {"clamp_u_repeat_v", S::SAMPLER_REPEAT_SHIFT, 2},
            {"repeat_u_clamp_v", S::SAMPLER_REPEAT_SHIFT, 3},
        };
        std::unordered_map<std::string, Sampler> m;
        for (const auto& s : samplers) m.emplace(s.name, s);
        return m;
    }();
    return map;
}

// The register table with its limits for one version and limit mode, aliases included.
class RegisterMap {
public:
    RegisterMap(uint32_t version, bool ignorelimits) {
        // Picks the highest index for the version; a version other than 1 or 2 takes the third
        // value. For vt that is 7 in version 1, so vt0 to vt7, and 25 from version 2 on. With
        // ignorelimits each register gets 1024, which also opens the depth output in version 1.
        auto range = [&](int64_t v1, int64_t v2, int64_t other) -> int64_t {
            if (ignorelimits) return 1024;
            return version == 1 ? v1 : version == 2 ? v2 : other;
        };
        mEntries = {{
            {"va", "vertex attribute", 0, range(7, 7, 15), S::REG_VERT | S::REG_READ},
            {"vc", "vertex constant", 1, range(127, 249, 249), S::REG_VERT | S::REG_READ},
            {"vt", "vertex temporary", 2, range(7, 25, 25), S::REG_VERT | S::REG_WRITE | S::REG_READ},
            {"vo", "vertex output", 3, range(0, 0, 0), S::REG_VERT | S::REG_WRITE},
            {"vi", "varying", 4, range(7, 9, 9), S::REG_VERT | S::REG_FRAG | S::REG_WRITE | S::REG_READ},
            {"fc", "fragment constant", 1, range(27, 63, 199), S::REG_FRAG | S::REG_READ},
            {"ft", "fragment temporary", 2, range(7, 25, 25), S::REG_FRAG | S::REG_WRITE | S::REG_READ},
            {"fs", "texture sampler", 5, range(7, 7, 7), S::REG_FRAG | S::REG_READ},
            {"fo", "fragment output", 3, range(0, 3, 3), S::REG_FRAG | S::REG_WRITE},
            {"fd", "fragment depth output", 6, range(-1, 0, 0), S::REG_FRAG | S::REG_WRITE},
        }};
    }

    // Exact, case-sensitive lookup of a name or alias.
    const Register* find(std::string_view name) const {
        static constexpr std::pair<std::string_view, std::string_view> aliases[] = {
            {"op", "vo"}, {"oc", "fo"}, {"od", "fd"}, {"i", "vi"}, {"v", "vi"}, {"fi", "vi"}};
        // No canonical name is itself an alias, so going on with the loop after a replacement
        // cannot chain into a second one. "i", "v" and "fi" all end at "vi".
        for (const auto& [alias, canonical] : aliases)
            if (name == alias) name = canonical;
        for (const auto& e : mEntries)
            if (e.name == name) return &e;
        // The pointers handed out above point into mEntries, so they are valid only while this
        // RegisterMap lives. A null result is the caller's signal for an unknown name.
        return nullptr;
    }

private:
    std::array<Register, 10> mEntries;
};

// These helpers compare plain ASCII ranges, so the result does not depend on the locale and a
// negative char is no problem, unlike with the <cctype> functions.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isComponent(char c) { return c == 'x' || c == 'y' || c == 'z' || c == 'w'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Every run of form feeds, line feeds, carriage returns and vertical tabs separates two lines.
std::vector<std::string> splitLines(const std::string& source) {
    // Starting with one empty line means the result is never empty, which the error report in
    // assemble relies on when it indexes lines.
    std::vector<std::string> lines(1);
    bool inBreak = false;
    for (char c : source) {
        if (c == '\f' || c == '\n' || c == '\r' || c == '\v') {
            // Only the first character of a run opens a new line, so "\r\n" counts once and
            // "a\n\n\nb" yields two lines. Line numbers in messages are therefore zero-based
            // counts of these pieces, and can be lower than the numbers a text editor shows.
            if (!inBreak) lines.emplace_back();
            inBreak = true;
        } else {
            lines.back() += c;
            inBreak = false;
        }
    }
    return lines;
}

// The first run of digits, read without wrapping: a text too long for 64 bits saturates, so it
// always fails a limit test instead of coming back as a small number.
std::optional<uint64_t> firstNumber(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && !isDigit(s[i])) ++i;
    // No digits at all is kept apart from the number 0, so the caller chooses the default.
    if (i == s.size()) return std::nullopt;
    uint64_t v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        unsigned d = static_cast<unsigned>(s[i] - '0');
        // The division tests for overflow before the multiplication happens. Once v has reached
        // UINT64_MAX the test holds for each further digit, so it stays there.
        v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
    }
    return v;
}

// The first "." followed by one to maxLen component letters (as many as there are, up to maxLen).
std::string_view firstComponents(std::string_view s, size_t maxLen) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '.') continue;
        size_t n = 0;
        while (n < maxLen && i + 1 + n < s.size() && isComponent(s[i + 1 + n])) ++n;
        // The view includes the dot, so the letters start at index 1. A dot with no component
        // letter after it is passed over and the search goes on. The view points into the caller's
        // text and must not outlive it or a change to it.
        if (n > 0) return s.substr(i, n + 1);
    }
    return {};
}

// Maps x, y, z, w to 0, 1, 2, 3. w needs its own case because it comes before x in ASCII. The
// argument must already be a component letter.
uint32_t componentCode(char c) { return c == 'w' ? 3u : static_cast<uint32_t>(c - 'x'); }

// The indexed form comes first so that "vc[va0.x+4].xyzw" is matched as one operand; the plain
// form alone would split it into "vc" and "va0.x". Matching ignores case but the register lookup
// does not, so "VT0" is found here and then rejected as an unknown register.
const std::regex& operandExpression() {
    static const std::regex re(
        R"(vc\[([vof][acostdip]?)(\d*)?(\.[xyzw](\+\d{1,3})?)?\](\.[xyzw]{1,4})?|([vof][acostdip]?)(\d*)?(\.[xyzw]{1,4})?)",
        std::regex::ECMAScript | std::regex::icase);
    return re;
}

std::string hexByte(uint8_t b) {
    // Two hex digits plus the terminating null.
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", b);
    return buf;
}

}  // namespace

// _bytecode gets an array right away, so bytecode() has one to return before the first assemble
// call.
ShaderAssembler::ShaderAssembler(bool debugging) : debugEnabled(debugging), _bytecode(platform::makeRef<ByteArray>()) {
    // The opcode and sampler tables are built on first use and shared by every instance.
    opmap();
    samplemap();
}

Ref<platform::Program3D> ShaderAssembler::assemble2(platform::GpuContext* ctx3d, uint32_t version,
                                                    const std::string& vertexsrc, const std::string& fragmentsrc) {
    platform::GpuContext& context = platform::deref(ctx3d, "ctx3d");
    Ref<ByteArray> vertexBytes = assemble(VERTEX, vertexsrc, version, false);
    // This test has to come before the second assemble call, which clears _error and would hide a
    // vertex failure. The program is created only after both texts have passed.
    if (!_error.empty()) throw platform::Error(_error);
    Ref<ByteArray> fragmentBytes = assemble(FRAGMENT, fragmentsrc, version, false);
    if (!_error.empty()) throw platform::Error(_error);
    Ref<platform::Program3D> program = context.createProgram();
    program->upload(*vertexBytes, *fragmentBytes);
    return program;
}

Ref<ByteArray> ShaderAssembler::assemble(const std::string& mode, const std::string& source, uint32_t version,
                                         bool ignorelimits) {
    const double start = platform::clock().nowMs();
    // Each call fills a new array, so one returned earlier is left alone. assemble2 needs this, as
    // it still holds the vertex bytes while the fragment text is assembled. The member and the
    // return value share the same array.
    auto out = platform::makeRef<ByteArray>();
    _bytecode = out;
    _error.clear();
    ByteArray& bytes = *out;

    bool isFrag = false;
    if (mode == FRAGMENT) {
        isFrag = true;
    } else if (mode != VERTEX) {
        _error = "ERROR: mode needs to be \"fragment\" or \"vertex\" but is \"" + mode + "\".";
    }

    // The byte order has to be set before the first multi-byte write. For a version 1 fragment
    // program the header bytes are a0 01 00 00 00 a1 01.
    bytes.setEndian(platform::Endian::LittleEndian);
    bytes.writeByte(0xA0);
    bytes.writeUnsignedInt(version);
    bytes.writeByte(0xA1);
    bytes.writeByte(isFrag ? 1 : 0);

    const RegisterMap regmap(version, ignorelimits);
    const std::vector<std::string> lines = splitLines(source);

    uint32_t nops = 0;
    size_t i = 0;
    // An invalid mode has already set _error, so the loop then does not run and i stays 0.
    // Failures inside the body leave by break, which skips the increment and keeps i on the
    // failing line.
    for (; i < lines.size() && _error.empty(); ++i) {
        std::string line = trimmed(lines[i]);

        // Comments go first, so that angle brackets or register names inside them are not read as
        // options or operands. A line holding only a comment becomes empty and is skipped without
        // a warning.
        if (size_t c = line.find("//"); c != std::string::npos) line.erase(c);

        // A line's sampler options start from nothing, never from an earlier line's list.
        std::vector<std::string> opts;
        if (size_t lt = line.find('<'), gt = line.rfind('>'); lt != std::string::npos && gt != std::string::npos &&
                                                               gt > lt) {
            std::string word;
            for (size_t k = lt; k <= line.size(); ++k) {
                // The blank supplied past the end flushes a word that reaches the end of the line.
                // Dot, minus and plus count as word characters so that a bias such as "-0.5" stays
                // in one piece.
                char ch = k < line.size() ? line[k] : ' ';
                if (isWordChar(ch) || ch == '.' || ch == '-' || ch == '+') {
                    word += ch;
                } else if (!word.empty()) {
                    opts.push_back(std::move(word));
                    word.clear();
                }
            }
            // The options have to be cut off before the operand search, which would otherwise
            // match letters inside them as registers.
            line.erase(lt);
        }

        const OpCode* opFound = nullptr;
        if (line.size() >= 3 && isWordChar(line[0]) && isWordChar(line[1]) && isWordChar(line[2])) {
            auto it = opmap().find(line.substr(0, 3));
            if (it != opmap().end()) opFound = &it->second;
        }
        if (debugEnabled) platform::traceLine(opFound ? opFound->toString() : "null");
        // An unknown opcode is not an error: the line yields no instruction and assembly goes on.
        // The warning is held back for lines under three characters, which include blank ones.
        if (!opFound) {
            if (line.size() >= 3) platform::traceLine("warning: bad line " + std::to_string(i) + ": " + lines[i]);
            continue;
        }
        const OpCode& op = *opFound;
        // The opcode was matched at the start of the line, so this removes exactly those three
        // characters and leaves the operand text.
        line.erase(0, line.find(op.name) + op.name.size());

        if ((op.flags & OP_VERSION2) && version < 2) {
            _error = "error: opcode requires version 2.";
            break;
        }
        if ((op.flags & OP_VERT_ONLY) && isFrag) {
            _error = "error: opcode is only allowed in vertex programs.";
            break;
        }
        if ((op.flags & OP_FRAG_ONLY) && !isFrag) {
            _error = "error: opcode is only allowed in fragment programs.";
            break;
        }
        if (verbose) platform::traceLine("emit opcode=" + op.toString());

        bytes.writeUnsignedInt(op.emitCode);
        // The opcode is already written when the limit is tested, which does no harm because an
        // error empties the array. Instruction 2048 is accepted and the next one fails.
        if (++nops > MAX_OPCODES) {
            _error = "error: too many opcodes. maximum is 2048.";
            break;
        }

        std::vector<std::string> operands;
        // The iterator refers to the characters of line, so line must not change while the matches
        // are collected.
        for (std::sregex_iterator m(line.begin(), line.end(), operandExpression()), end; m != end; ++m)
            operands.push_back(m->str());
        if (operands.size() != op.numRegister) {
            _error = "error: wrong number of operands. found " + std::to_string(operands.size()) + " but expected " +
                     std::to_string(op.numRegister) + ".";
            break;
        }

        bool badreg = false;
        // Counted in bits: the operand space of one instruction, made of a 32-bit destination and
        // two 64-bit sources. Each operand subtracts what it writes, and the rest is filled with
        // zeros so that instructions keep their fixed size.
        uint32_t pad = 64 + 64 + 32;
        for (uint32_t j = 0; j < operands.size(); ++j) {
            std::string opText = operands[j];

            bool isRelative = false;
            std::string relreg;
            if (size_t lb = opText.find('['), rb = opText.rfind(']'); lb != std::string::npos &&
                                                                      rb != std::string::npos && rb > lb) {
                relreg = opText.substr(lb, rb - lb + 1);
                // Splits an indexed operand in two: "vc[va0.x+4].xyzw" leaves "vc0.xyzw" in opText
                // and "[va0.x+4]" in relreg. Taking the brackets out keeps the inner ".x" from
                // being read as the operand's own components.
                opText.replace(lb, relreg.size(), "0");
                isRelative = true;
                if (verbose) platform::traceLine("IS REL");
            }

            // A name is one or two letters, so "v0" looks up "v" and "vt0" looks up "vt".
            size_t nameLen = 0;
            while (nameLen < 2 && nameLen < opText.size() && isLetter(opText[nameLen])) ++nameLen;
            const Register* reg = nameLen ? regmap.find(std::string_view(opText).substr(0, nameLen)) : nullptr;
            if (debugEnabled) platform::traceLine(reg ? reg->toString() : "null");
            if (!reg) {
                _error = "error: could not find register name for operand " + std::to_string(j) + " (" + opText + ").";
                badreg = true;
                break;
            }

            // Only the bit for the current program type is tested. vi carries both bits, so it is
            // accepted in vertex and fragment programs alike.
            if (isFrag) {
                if (!(reg->flags & REG_FRAG)) {
                    _error = "error: register operand " + std::to_string(j) + " (" + opText +
                             ") only allowed in vertex programs.";
                    badreg = true;
                    break;
                }
            } else if (!(reg->flags & REG_VERT)) {
                _error = "error: register operand " + std::to_string(j) + " (" + opText +
                         ") only allowed in fragment programs.";
                badreg = true;
                break;
            }

            // Cutting after the canonical name drops one character for an alias such as "op" or
            // "oc", which leaves the index and the components in place all the same.
            {
                size_t at = opText.find(reg->name);
                opText.erase(0, at == std::string::npos ? reg->name.size() - 1 : at + reg->name.size());
            }

            // For an indexed operand the number comes from the register inside the brackets, so
            // "vc[va3.x+4]" gives 3. An operand without digits, such as "op", means index 0.
            const uint64_t regidx = firstNumber(isRelative ? relreg : opText).value_or(0);
            // The negative range is tested first because −1 converted to unsigned would become the
            // largest limit of all. The range is inclusive and the message gives the count: vt8 in
            // version 1 exceeds a range of 7 and is reported with a limit of 8.
            if (reg->range < 0 || regidx > static_cast<uint64_t>(reg->range)) {
                _error = "error: register operand " + std::to_string(j) + " (" + opText + ") index exceeds limit of " +
                         std::to_string(reg->range + 1) + ".";
                badreg = true;
                break;
            }

            // comps is a view into opText, so opText must not be modified from here on.
            const std::string_view comps = firstComponents(opText, 4);
            const bool isDest = j == 0 && !(op.flags & OP_NO_DEST);
            const bool isSampler = j == 2 && (op.flags & OP_SPECIAL_TEX);
            // The destination field holds just an index, a mask and a register code, with no room
            // for an index register or an offset.
            if (isDest && isRelative) {
                _error = "error: relative can not be destination";
                badreg = true;
                break;
            }

            // A destination gets a write mask with one bit per component, in which order does not
            // matter: ".xz" gives 1 + 4 = 5. A source gets a swizzle with two bits for each of
            // four slots.
            uint32_t regmask = 0;
            if (!comps.empty()) {
                if (isDest) {
                    for (size_t k = 1; k < comps.size(); ++k) regmask |= 1u << componentCode(comps[k]);
                } else {
                    uint32_t cv = 0;
                    size_t k = 1;
                    for (; k < comps.size(); ++k) {
                        cv = componentCode(comps[k]);
                        regmask |= cv << ((k - 1) * 2);
                    }
                    // A short swizzle repeats its last component in the remaining slots: ".xy" is
                    // read as x, y, y, y and gives 4 + 16 + 64 = 0x54.
                    for (; k <= 4; ++k) regmask |= cv << ((k - 1) * 2);
                }
            } else {
                // With no components written, the mask enables all four and the swizzle is the
                // identity: 0xE4 is 3, 2, 1, 0 in two-bit groups from the top, which is x, y, z, w
                // from the lowest slot up.
                regmask = isDest ? 0x0F : 0xE4;
            }

            uint32_t reltype = 0, relsel = 0, reloffset = 0;
            if (isRelative) {
                size_t r = 0;
                while (r < relreg.size() && !isLetter(relreg[r])) ++r;
                size_t rl = 0;
                while (rl < 2 && r + rl < relreg.size() && isLetter(relreg[r + rl])) ++rl;
                const Register* relReg = rl ? regmap.find(std::string_view(relreg).substr(r, rl)) : nullptr;
                if (!relReg) {
                    _error = "error: bad index register";
                    badreg = true;
                    break;
                }
                reltype = relReg->emitCode;

                const std::string_view sel = firstComponents(relreg, 1);
                // The operand expression lets the component be left out, so "vc[va0]" gets this
                // far and is refused here.
                if (sel.empty()) {
                    _error = "error: bad index register select";
                    badreg = true;
                    break;
                }
                relsel = componentCode(sel[1]);

                int64_t offset = 0;
                for (size_t p = 0; p + 1 < relreg.size(); ++p) {
                    if (relreg[p] != '+' || !isDigit(relreg[p + 1])) continue;
                    // At most three digits are taken, which keeps std::stoll far from overflow.
                    // Without a "+" the offset stays 0.
                    size_t n = 1;
                    while (n < 3 && p + 1 + n < relreg.size() && isDigit(relreg[p + 1 + n])) ++n;
                    offset = std::stoll(relreg.substr(p + 1, n));
                    break;
                }
                // The offset is written as a single byte, so 256 to 999, which the expression
                // accepts, have to be rejected here.
                if (offset < 0 || offset > 255) {
                    _error = "error: index offset " + std::to_string(offset) + " out of bounds. [0..255]";
                    badreg = true;
                    break;
                }
                reloffset = static_cast<uint32_t>(offset);
                if (verbose)
                    platform::traceLine("RELATIVE: type=" + std::to_string(reltype) + "==" +
                                        relreg.substr(r, rl) + " sel=" + std::to_string(relsel) + "==" +
                                        std::string(sel) + " idx=" + std::to_string(regidx) +
                                        " offset=" + std::to_string(offset));
            }

            if (verbose)
                platform::traceLine("  emit argcode=" + reg->toString() + "[" + std::to_string(regidx) + "][" +
                                    std::to_string(regmask) + "]");

            if (isDest) {
                // Four bytes: a 16-bit index, the write mask and the register code. The index
                // passed the range check, so it is at most 1024 and fits.
                bytes.writeShort(static_cast<int32_t>(regidx));
                bytes.writeByte(static_cast<int32_t>(regmask));
                bytes.writeByte(static_cast<int32_t>(reg->emitCode));
                pad -= 32;
            } else if (isSampler) {
                if (verbose) platform::traceLine("  emit sampler");
                // The word starts from 5, the same code the register table gives fs. The options
                // sit at bit 8 and above, so they leave it untouched. "<2d,linear,miplinear>"
                // results in 0x12000005.
                uint32_t samplerbits = 5;
                double bias = 0;
                for (const std::string& optText : opts) {
                    if (verbose) platform::traceLine("    opt: " + optText);
                    auto it = samplemap().find(optText);
                    if (it == samplemap().end()) {
                        // Anything that is not an option is the level-of-detail bias.
                        bias = platform::stringToNumber(optText);
                        if (verbose) platform::traceLine("    bias: " + platform::numberToString(bias));
                    } else {
                        const Sampler& s = it->second;
                        // Clearing the four-bit field first lets a later option replace an earlier
                        // one: "linear" followed by "nearest" ends as nearest. The special field
                        // is not cleared, so its options add up: "centroid" with "ignoresampler"
                        // gives 1 | 4 = 5.
                        if (s.flag != SAMPLER_SPECIAL_SHIFT) samplerbits &= ~(0xFu << s.flag);
                        samplerbits |= s.mask << s.flag;
                    }
                }
                bytes.writeShort(static_cast<int32_t>(regidx));
                // The bias is stored in eighths in one byte, with negative values in two's
                // complement: 0.5 becomes 4 and -1 becomes 0xF8.
                bytes.writeByte(platform::toInt32(bias * 8) & 0xFF);
                bytes.writeByte(0);
                bytes.writeUnsignedInt(samplerbits);
                if (verbose) platform::traceLine("    bits: " + std::to_string(samplerbits - 5));
                pad -= 64;
            } else {
                // An opcode without a destination still gets four zero bytes in its place, so the
                // first source sits at the same offset in each instruction.
                if (j == 0) {
                    bytes.writeUnsignedInt(0);
                    pad -= 32;
                }
                bytes.writeShort(static_cast<int32_t>(regidx));
                bytes.writeByte(static_cast<int32_t>(reloffset));
                bytes.writeByte(static_cast<int32_t>(regmask));
                bytes.writeByte(static_cast<int32_t>(reg->emitCode));
                bytes.writeByte(static_cast<int32_t>(reltype));
                // Bit 15 marks the operand as indexed and the low bits select the index component,
                // so x gives 0x8000 and y gives 0x8001. The marker is needed because the other
                // index fields may all be zero, as for "vc[va0.x]". This completes the eight bytes
                // of a source.
                bytes.writeShort(isRelative ? static_cast<int32_t>(relsel | (1u << 15)) : 0);
                pad -= 64;
            }
        }

        // "add" uses all 160 bits and gets no padding, "mov" leaves 64 and gets eight zero bytes,
        // and "els" gets twenty.
        for (uint32_t k = 0; k < pad; k += 8) bytes.writeByte(0);
        // The breaks above leave only the operand loop. Ending the line loop here as well stops i
        // from moving on, so the message names the right line.
        if (badreg) break;
    }

    if (!_error.empty()) {
        // The loop has not advanced past the failing line; a mode error names line 0.
        const size_t at = i < lines.size() ? i : lines.size() - 1;
        _error += "\n  at line " + std::to_string(at) + " " + lines[at];
        // out and _bytecode are the same array, so the caller's result and bytecode() both become
        // empty.
        bytes.setLength(0);
        platform::traceLine(_error);
    }

    // Dumps sixteen bytes to a row in groups of four. After an error the array is already empty
    // and only the heading is traced.
    if (debugEnabled) {
        std::string dbg = "generated bytecode:";
        const auto& data = bytes.data();
        for (size_t k = 0; k < data.size(); ++k) {
            if (k % 16 == 0) dbg += "\n";
            if (k % 4 == 0) dbg += " ";
            dbg += hexByte(data[k]);
        }
        platform::traceLine(dbg);
    }

    if (verbose)
        platform::traceLine("ShaderAssembler.assemble time: " +
                            platform::numberToString((platform::clock().nowMs() - start) / 1000) + "s");
    return out;
}

}  // namespace lumen
