/*
 * Checks ByteArray as a growing buffer with one position shared by reads and writes. The tests
 * write, move the position back and read, then cover byte order, failed reads, compression and
 * copying ranges. Failed reads must leave the position alone, and failed decompression must leave
 * the contents alone, so callers can recover.
 */
#include <gtest/gtest.h>

#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"

using namespace platform;

TEST(ByteArray, RoundTripsEveryTypeInBothByteOrders) {
    for (Endian e : {Endian::BigEndian, Endian::LittleEndian}) {
        ByteArray b;
        b.setEndian(e);
        b.writeBoolean(true);
        b.writeByte(-2);
        b.writeShort(-1234);
        b.writeShort(0xFFFF);
        b.writeInt(-123456789);
        b.writeUnsignedInt(0xDEADBEEF);
        b.writeFloat(1.5);
        b.writeDouble(-0.1);
        // writeUTF stores a length before the text, whereas writeUTFBytes stores the text alone,
        // so its reader must be told the 3 bytes.
        b.writeUTF("héllo");
        b.writeUTFBytes("end");
        // Writing left the position at the end. The reads below must follow the order of the
        // writes, as the data holds no type marks.
        b.setPosition(0);
        EXPECT_TRUE(b.readBoolean());
        EXPECT_EQ(b.readByte(), -2);
        EXPECT_EQ(b.readShort(), -1234);
        EXPECT_EQ(b.readUnsignedShort(), 0xFFFFu);
        EXPECT_EQ(b.readInt(), -123456789);
        EXPECT_EQ(b.readUnsignedInt(), 0xDEADBEEFu);
        EXPECT_EQ(b.readFloat(), 1.5);
        EXPECT_EQ(b.readDouble(), -0.1);
        EXPECT_EQ(b.readUTF(), "héllo");
        EXPECT_EQ(b.readUTFBytes(3), "end");
        EXPECT_EQ(b.bytesAvailable(), 0u);
    }
}

TEST(ByteArray, ByteOrderDecidesTheLayout) {
    ByteArray big;
    // No order is set here, so this also fixes big-endian as the default.
    big.writeInt(0x01020304);
    EXPECT_EQ(big.data(), (std::vector<uint8_t>{1, 2, 3, 4}));
    ByteArray little;
    little.setEndian(Endian::LittleEndian);
    little.writeInt(0x01020304);
    EXPECT_EQ(little.data(), (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST(ByteArray, ReadingPastTheEndThrowsAndKeepsThePosition) {
    ByteArray b;
    b.writeShort(7);
    // One byte is left where readInt needs four.
    b.setPosition(1);
    EXPECT_THROW(b.readInt(), EOFError);
    EXPECT_EQ(b.position(), 1u);
    b.setPosition(0);
    b.data() = {0x00, 0x05, 'a'};  // a UTF length larger than what follows
    EXPECT_THROW(b.readUTF(), EOFError);
    // The position returns to the start of the length prefix, not to the text after it, so the
    // whole read can be repeated.
    EXPECT_EQ(b.position(), 0u);
    // The position may be set beyond the end; only the read fails. The write below lands at index
    // 10, making the length 11 and filling indexes 3 to 9 with zeros.
    b.setPosition(10);
    EXPECT_THROW(b.readByte(), EOFError);
    b.writeByte(1);  // writing past the end pads with zeros
    EXPECT_EQ(b.length(), 11u);
    EXPECT_EQ(b[5], 0);
}

TEST(ByteArray, CompressRoundTripAndDamagedData) {
    ByteArray b;
    // 4000 bytes of a short repeating pattern, so the compressed form is sure to be smaller.
    for (int i = 0; i < 1000; ++i) b.writeInt(i % 7);
    auto original = b.data();
    b.compress();
    EXPECT_LT(b.length(), original.size());
    EXPECT_EQ(b.position(), b.length());
    b.uncompress();
    EXPECT_EQ(b.data(), original);
    EXPECT_EQ(b.position(), 0u);

    // The format has to be named on both sides, as the default differs from it.
    b.compress("deflate");
    b.uncompress("deflate");
    EXPECT_EQ(b.data(), original);

    ByteArray bad;
    bad.writeUTFBytes("definitely not zlib");
    // auto drops the reference, so this is a copy that the failed call cannot alter.
    auto before = bad.data();
    EXPECT_THROW(bad.uncompress(), IOError);
    EXPECT_EQ(bad.data(), before);

    ByteArray truncated(original);
    truncated.compress();
    truncated.setLength(truncated.length() / 2);
    EXPECT_THROW(truncated.uncompress(), IOError);

    // 100000 zeros compress to very little, so only the output limit of 1000 bytes can stop the
    // expansion.
    ByteArray bomb(std::vector<uint8_t>(100000, 0));
    bomb.compress();
    EXPECT_THROW(bomb.uncompress("zlib", 1000), IOError);
}

TEST(ByteArray, WriteBytesChecksItsRange) {
    ByteArray src(std::vector<uint8_t>{1, 2, 3, 4});
    ByteArray dst;
    dst.writeBytes(src, 1, 2);
    EXPECT_EQ(dst.data(), (std::vector<uint8_t>{2, 3}));
    // 3 + 5 exceeds the 4 source bytes, and below, offset 9 is already past the end. Neither call
    // may write part of the range, as the final contents confirm.
    EXPECT_THROW(dst.writeBytes(src, 3, 5), RangeError);
    EXPECT_THROW(dst.writeBytes(src, 9), RangeError);
    dst.writeBytes(dst);  // a copy of itself
    EXPECT_EQ(dst.data(), (std::vector<uint8_t>{2, 3, 2, 3}));
}
