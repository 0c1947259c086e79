/*
 * Packs a small skeleton and atlas together with image bytes, unpacks them again, and feeds the
 * unpacker damaged variants to check which error each one raises. A package is the image, the
 * compressed atlas block, its four-byte length, the compressed skeleton block and its four-byte
 * length, so it is read from the end backwards. The image kind is told by the first bytes, and a
 * kind that is not supported is refused with a message of its own. The damaged variants are cut
 * from a good package by these offsets, so a change of layout must be followed there.
 */
#include <gtest/gtest.h>

#include "devodeVuder/objects/DataSerializer.h"
#include "devodeVuder/utils/BytesType.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

using namespace devodeVuder;
using namespace platform;
using Bytes = std::vector<uint8_t>;

namespace {

// The PNG signature followed by three filler bytes. It is no complete picture, which is enough
// because the image is carried as plain bytes and only its start is inspected.
const Bytes kPng{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};

Value skeletonValue() {
    Value bone = Value::newObject({{"name", "root"}, {"length", 0}});
    return Value::newObject({{"version", "4.0"}, {"name", "human"}, {"frameRate", 24},
                             {"armature", Value::newArray({Value::newObject({{"bone", Value::newArray({bone})}})})}});
}

Value atlasValue() {
    return Value::newObject(
        {{"SubTexture", Value::newArray({Value::newObject({{"name", "Img/body0"}, {"x", 0}, {"width", 60}})})}});
}

Ref<ByteArray> package() {
    ByteArray img{Bytes(kPng)};
    return DataSerializer::compressDataToByteArray(skeletonValue(), atlasValue(), &img);
}

// The message of the error decompressData raises for these bytes, or "" when it unpacks.
std::string unpackError(const Bytes& bytes) {
    // Works on a copy, so one set of bytes can be unpacked repeatedly without one attempt
    // affecting the next.
    ByteArray b{Bytes(bytes)};
    try {
        DataSerializer::decompressData(&b);
        return "";
    } catch (const Error& e) {
        return e.message();
    }
}

}  // namespace

// Each kind needs its whole mark: three letters for swf and ctf, four bytes for png, a single 0xFF
// for jpg. A png mark cut to three bytes, or wrong in the fourth, gives the empty string, as does
// empty input.
TEST(BytesType, TellsTheImageKindByItsFirstBytes) {
    struct Case {
        Bytes bytes;
        std::string type;
    } cases[] = {
        {{'F', 'W', 'S'}, "swf"},         {{'C', 'W', 'S', 9}, "swf"},  {{'Z', 'W', 'S'}, "swf"},
        {{0x41, 'W', 'S'}, ""},           {{0x89, 'P', 'N', 'G'}, "png"}, {{0x89, 'P', 'N', 'X'}, ""},
        {{0x89, 'P', 'N'}, ""},           {{0xFF}, "jpg"},              {{'C', 'T', 'F'}, "ctf"},
        {{'P', 'K', 3, 4}, "zip"},        {{}, ""},
    };
    for (const auto& c : cases) {
        ByteArray b{Bytes(c.bytes)};
        EXPECT_EQ(BytesType::getType(&b), c.type) << testing::PrintToString(c.bytes);
    }
    EXPECT_THROW(BytesType::getType(nullptr), NullReferenceError);
}

TEST(DataSerializer, PackageRoundTripsAndLeavesTheCallersArrayAlone) {
    Ref<ByteArray> pack = package();
    EXPECT_EQ(pack->position(), pack->length());
    // Neither the read position nor the byte order of the caller's array matters.
    pack->setEndian(Endian::LittleEndian);
    // A copy taken before unpacking, to show that the package bytes are not altered in place.
    Bytes before = pack->data();
    Ref<DecompressedData> d = DataSerializer::decompressData(pack.get());
    EXPECT_EQ(pack->data(), before);
    EXPECT_EQ(pack->position(), pack->length());
    EXPECT_EQ(pack->endian(), Endian::LittleEndian);

    EXPECT_EQ(d->textureBytesDataType, "png");
    EXPECT_EQ(d->textureAtlasBytes->data(), kPng);
    EXPECT_EQ(d->devodeVuderData.get("name").string(), "human");
    EXPECT_EQ(d->devodeVuderData.get("armature")[0].get("bone")[0].get("name").string(), "root");
    EXPECT_EQ(d->textureAtlasData.get("SubTexture")[0].get("width").toInt(), 60);
    // Unpacking leaves the name and the texture atlas unset; the name is assigned below to show
    // that dispose keeps it, along with the image kind, while it drops the two data values and the
    // bytes.
    EXPECT_TRUE(d->name.empty());
    EXPECT_FALSE(d->textureAtlas);

    d->name = "human";
    d->dispose();
    EXPECT_EQ(d->name, "human");
    EXPECT_EQ(d->textureBytesDataType, "png");
    EXPECT_TRUE(d->devodeVuderData.isNull());
    EXPECT_TRUE(d->textureAtlasData.isNull());
    EXPECT_FALSE(d->textureAtlasBytes);
}

TEST(DataSerializer, RefusesUnknownKindsAndDamagedPackages) {
    Bytes good = package()->data();
    // Exchange the two length fields: the skeleton block's length now reads the atlas block's.
    Bytes swapped = good;
    // Despite its name this is the offset of the length field, not the length, which is read into
    // d with the high byte first.
    size_t skeletonLength = good.size() - 4;
    uint32_t d = uint32_t(good[skeletonLength]) << 24 | good[skeletonLength + 1] << 16 |
                 good[skeletonLength + 2] << 8 | good[skeletonLength + 3];
    // Steps back over the last field, the skeleton block and the atlas field. With 200 bytes and a
    // skeleton block of 80, the fields start at 196 and at 200 - 4 - 80 - 4 = 112.
    size_t atlasLength = good.size() - 4 - d - 4;
    std::swap_ranges(swapped.begin() + skeletonLength, swapped.end(), swapped.begin() + atlasLength);
    Bytes negative = good;
    // Setting the high byte to 0xFF turns the sign bit on, so the length is negative as a signed
    // number; 0x01 below makes it at least 16777216, far more than the package holds.
    negative[skeletonLength] = 0xFF;
    Bytes tooLong = good;
    tooLong[skeletonLength] = 0x01;
    Bytes cutShort(good.begin(), good.end() - 1);
    Bytes corrupt = good;
    // This byte lies inside the skeleton block, six bytes from its end, so both lengths stay right
    // and only the decompression can fail.
    corrupt[good.size() - 10] ^= 0x55;
    // Here the lengths and the compression are both valid, so the failure comes only when the
    // unpacked byte is decoded. One block serves as atlas and as skeleton, and it is short enough
    // for its length to fit in the last byte of the field.
    Bytes notAmf3 = kPng;
    {
        ByteArray block;
        block.writeByte(0x12);  // no such marker
        block.compress();
        for (int i = 0; i < 2; ++i) {
            notAmf3.insert(notAmf3.end(), block.data().begin(), block.data().end());
            notAmf3.insert(notAmf3.end(), {0, 0, 0, static_cast<uint8_t>(block.length())});
        }
    }
    // A zip is recognised by its first bytes yet not accepted as an image, while a lone 0xFF
    // passes as a jpg and fails only later, for want of the length fields.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "Nonsupport data!"},
        {"zip", {'P', 'K', 3, 4, 0, 0, 0, 0}, "Nonsupport data!"},
        {"unknown kind", {'G', 'I', 'F', '8'}, "Nonsupport data!"},
        {"a lone jpg byte", {0xFF}, "Data error!"},
        {"image alone", kPng, "Data error!"},
        {"length fields exchanged", swapped, "Data error!"},
        {"negative length", negative, "Data error!"},
        {"length beyond the data", tooLong, "Data error!"},
        {"cut short", cutShort, "Data error!"},
        {"corrupt stream", corrupt, "Data error!"},
        {"no AMF3 value", notAmf3, "Data error!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TraceCapture log;
        EXPECT_EQ(unpackError(c.bytes), c.message);
        // The cause of a damaged package is logged; an unsupported kind needs no further word.
        EXPECT_EQ(log.contains("[devodeVuder] damaged package:"), std::string(c.message) == "Data error!");
    }
    // The untouched package still unpacks, so the errors above come from the damage and not from
    // the way the package was built.
    EXPECT_EQ(unpackError(good), "");
    EXPECT_THROW(DataSerializer::decompressData(nullptr), NullReferenceError);
}
