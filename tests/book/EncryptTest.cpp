/*
 * Checks the book's CRC-32 variant, the repeating XOR key, and the buffer and stream ciphers built
 * on them, by their outputs alone. The checksum tests pin the start value, the length limit and
 * single table entries. The cipher tests encipher, then decipher first with a wrong key and then
 * with the right one, comparing bytes and checksums. The stream tests also check where the
 * position is left and what happens with short, empty or null streams and a zero length.
 */
#include "book/Encrypt.h"
#include "book/Stream.h"

#include <gtest/gtest.h>

using namespace wdx;

TEST(Crc32, KnownVectors) {
    EXPECT_EQ(StrCRC32("abc"), 0xCADBBE3Du); // complement of the standard 0x352441C2
    EXPECT_EQ(StrCRC32(""), 0xFFFFFFFFu);
    // A length of zero reads nothing, so the start value comes back, as for the empty string.
    EXPECT_EQ(GetCRC32("x", 0), 0xFFFFFFFFu);
    // The count limits the bytes read: the first three of "abcdef" give the checksum of "abc".
    EXPECT_EQ(StrCRC32("abcdef", 3), StrCRC32("abc"));
    // One byte 0x01 from start 0xFFFFFFFF picks table entry 0xFE; 0x00 picks 0xFF.
    const unsigned char zero = 0xFF;                          // (0xFF ^ 0xFF) = 0 -> entry 0
    EXPECT_EQ(GetCRC32(&zero, 1), 0x00FFFFFFu);               // entry 0 is 0
    const unsigned char one = 0xFE;                           // (0xFF ^ 0xFE) = 1 -> entry 1
    EXPECT_EQ(GetCRC32(&one, 1), 0x77073096u ^ 0x00FFFFFFu);  // entry 1
    const unsigned char last = 0x00;                          // (0xFF ^ 0x00) = 255 -> entry 255
    EXPECT_EQ(GetCRC32(&last, 1), 0x2D02EF8Du ^ 0x00FFFFFFu); // entry 255
}

TEST(XorKey, KeyCyclesFromFirstByteEveryCall) {
    std::string data(7, '\0');
    XorKey(data.data(), 7, "\x01\x02\x03");
    EXPECT_EQ(data, std::string("\x01\x02\x03\x01\x02\x03\x01", 7));
    std::string one = "ab";
    // A space is 0x20, which flips the case bit of ASCII letters, so "ab" becomes "AB".
    XorKey(one.data(), 2, " ");
    EXPECT_EQ(one, "AB");
    std::string part = std::string(2, '\0');
    XorKey(part.data(), 1, "\x05\x06");
    XorKey(part.data() + 1, 1, "\x05\x06");
    EXPECT_EQ(part, std::string("\x05\x05", 2)); // no carry-over of the key position
    std::string keep = "abc";
    XorKey(keep.data(), 3, std::string(256, 'k')); // a 256-byte key leaves no key at all
    EXPECT_EQ(keep, "abc");
}

TEST(Cipher, BufferRoundTripAndWrongKey) {
    const std::string plain = "第一页 hello, world";
    std::string buf = plain;
    const uint32_t crc = EncryptBuf(buf.data(), static_cast<int64_t>(buf.size()), "secret");
    // The checksum is taken from the plain bytes, so deciphering can check its own output against
    // it.
    EXPECT_EQ(crc, StrCRC32(plain));
    EXPECT_NE(buf, plain);
    std::string wrong = buf;
    EXPECT_FALSE(DecryptBuf(wrong.data(), static_cast<int64_t>(wrong.size()), "other", crc));
    std::string expectWrong = buf;
    XorKey(expectWrong.data(), static_cast<int64_t>(expectWrong.size()), "other");
    EXPECT_EQ(wrong, expectWrong); // left in its wrongly deciphered form
    EXPECT_TRUE(DecryptBuf(buf.data(), static_cast<int64_t>(buf.size()), "secret", crc));
    EXPECT_EQ(buf, plain);
}

TEST(Cipher, StreamRoundTripWrongKeyAndShortStream) {
    const std::string plain = "0123456789abcdef";
    TMemoryStream s(plain);
    s.SetPosition(2);
    const uint32_t crc = EncryptStream(&s, 8, "key");
    EXPECT_EQ(crc, StrCRC32(plain.substr(2, 8)));
    EXPECT_EQ(s.Position(), 10);
    const std::string enciphered = s.Data();
    EXPECT_EQ(enciphered.substr(0, 2), "01");
    EXPECT_EQ(enciphered.substr(10), "abcdef");

    s.SetPosition(2);
    // Unlike the buffer form, a failed stream decipher restores the bytes and the position.
    EXPECT_FALSE(DecryptStream(&s, 8, "kex", crc));
    EXPECT_EQ(s.Data(), enciphered); // unchanged
    EXPECT_EQ(s.Position(), 2);
    EXPECT_TRUE(DecryptStream(&s, 8, "key", crc));
    EXPECT_EQ(s.Data(), plain);
    EXPECT_EQ(s.Position(), 10);

    // From position 12 only 4 bytes remain, fewer than the 8 asked for, so nothing is enciphered
    // and the start value comes back.
    s.SetPosition(12);
    EXPECT_EQ(EncryptStream(&s, 8, "key"), 0xFFFFFFFFu);
    EXPECT_EQ(s.Data(), plain);
    EXPECT_FALSE(DecryptStream(&s, 8, "key", 0));
    TMemoryStream empty;
    EXPECT_EQ(EncryptStream(&empty, 1, "key"), 0xFFFFFFFFu);
    EXPECT_EQ(EncryptStream(nullptr, 1, "key"), 0xFFFFFFFFu);
    EXPECT_EQ(EncryptStream(&s, 0, "key"), 0xFFFFFFFFu);
}
