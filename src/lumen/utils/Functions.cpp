/*
 * Holds two independent helpers, one that rounds a size up to a power of two and one that fills
 * numbered placeholders in a text.
 */
#include "lumen/utils/Functions.h"

#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

namespace lumen {

int32_t getNextPowerOfTwo(double number) {
    if (platform::isInt32Value(number) && number > 0) {
        int32_t n = static_cast<int32_t>(number);
        // n & (n - 1) clears the lowest set bit, so only a power of two leaves 0: 64 & 63 is 0,
        // but 96 & 95 is 64.
        if ((n & (n - 1)) == 0) return n;
    }
    // This limit also keeps the doubling below from overflowing.
    if (number - 0.000000001 > 1073741824.0)
        throw platform::RangeError("No power of two fits an int above 1073741824: " + platform::numberToString(number));
    int32_t result = 1;
    // The tolerance absorbs rounding errors: 64.0000000001 gives 64, while 65 gives 128. Zero and
    // negative numbers give 1.
    double threshold = number - 0.000000001;
    while (result < threshold) result *= 2;
    return result;
}

std::string formatStringWith(std::string format, const std::vector<platform::Value>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string placeholder = "{" + std::to_string(i) + "}";
        const std::string text = args[i].toString();
        size_t pos = 0;
        std::string out;
        for (;;) {
            size_t hit = format.find(placeholder, pos);
            if (hit == std::string::npos) {
                out.append(format, pos, std::string::npos);
                break;
            }
            out.append(format, pos, hit - pos);
            out += text;
            // Resumes after the placeholder in the source text, so an argument containing its own
            // placeholder cannot loop forever.
            pos = hit + placeholder.size();
        }
        format = std::move(out);
    }
    return format;
}

}  // namespace lumen
