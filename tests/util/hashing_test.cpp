/*
 * Tests Md5Hex against fixed digests, and Base64Decode on missing padding, leftover characters and
 * bytes outside the alphabet. It also checks that Base64Encode round-trips, that ExchangeBlocks
 * and UnexchangeBlocks undo each other, and that the address and password scramblers round-trip
 * under several schemes. The last test only requires that the unscramblers return on garbage
 * input.
 */
#include <gtest/gtest.h>

#include "util/base64.h"
#include "util/md5.h"
#include "util/scramble.h"

namespace tarvo {
namespace {

TEST(Md5HexTest, KnownVectors) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("a"), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(Md5Hex("中文"), "a7bac2239fcdcb3a067903d8077c4a07");  // UTF-8 bytes
}

TEST(Base64DecodeTest, PaddingAndLeftovers) {
  struct Case {
    std::string text, bytes;
  } cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TWE", "Ma"},      // unpadded decodes as if padded
      {"TQ==", "M"},
      {"TQ=", "M"},       // one padding character
      {"TQ", "M"},
      {"TWFuT", "Man"},   // a lone leftover character is ignored
      {"", ""},
      {"=", ""},
      {"==", ""},
      {"aGVsbG8gd29ybGQ=", "hello world"},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64DecodeTest, CharactersOutsideTheAlphabetNeverCrash) {
  // Every group of four characters gives three bytes, whether or not the characters belong to the
  // alphabet.
  EXPECT_EQ(Base64Decode("!!!!").size(), 3u);
  // Six characters: the full group of four gives three bytes and the two left over give one, four
  // in all.
  EXPECT_EQ(Base64Decode(std::string("\xff\xfe\x00\x01" "ab", 6)), std::string("\x00\x00\x00i", 4));
  std::string noise(1000, '\x80');
  // 1000 characters make 250 groups, and 250 times 3 is 750.
  EXPECT_EQ(Base64Decode(noise).size(), 750u);
}

TEST(Base64Test, EncodeRoundTripsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // These lengths cover every remainder modulo 3, so each padding case is met, and 256 spans every
  // byte value.
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
    std::string part = bytes.substr(0, n);
    // Both values of the flag must decode back to the same bytes.
    EXPECT_EQ(Base64Decode(Base64Encode(part, true)), part);
    EXPECT_EQ(Base64Decode(Base64Encode(part, false)), part);
  }
}

TEST(ScrambleTest, ExchangeOfTheFirstTwoBlocks) {
  // The first block of k characters swaps with the next k: "ab" and "cd" give "cdab", then "efg"
  // follows unchanged.
  EXPECT_EQ(ExchangeBlocks("abcdefg", 2), "cdabefg");
  EXPECT_EQ(ExchangeBlocks("abcde", 3), "deabc");  // second block is what remains
  EXPECT_EQ(ExchangeBlocks("abc", 3), "abc");      // nothing after the first block
  EXPECT_EQ(ExchangeBlocks("ab", 5), "ab");        // block longer than the text
  EXPECT_EQ(ExchangeBlocks("", 2), "");
  // UnexchangeBlocks is the inverse for every block size, including sizes longer than the text.
  for (std::string text : {"abcdefg", "abcde", "abc", "a", ""})
    for (int k : {1, 2, 3, 4, 5, 9})
      EXPECT_EQ(ExchangeBlocks(UnexchangeBlocks(text, k), k), text) << text << " " << k;
}

TEST(ScrambleTest, AddressAndPasswordRoundTripWithSeveralSchemes) {
  const ScrambleScheme schemes[] = {
      {{3, 5, 7}, {4, 6, 3, 5}, 6},
      {{1, 1, 1}, {1, 1, 1, 1}, 0},
      {{2, 9, 4}, {8, 2, 7, 3}, 11},
      {{40, 40, 40}, {50, 50, 50, 50}, 3},  // blocks longer than the texts
  };
  const std::string addresses[] = {"1.2.3.4", "vpn-hk1.example.net", "203.0.113.250", "a", ""};
  const std::string passwords[] = {"s3cret!", "x", "", "中文密码", std::string("\0\xff", 2)};
  for (const ScrambleScheme& scheme : schemes) {
    for (const std::string& address : addresses) {
      std::string scrambled = ScrambleAddress(address, scheme);
      EXPECT_EQ(UnscrambleAddress(scrambled, scheme), address);
      // A scrambled address never holds '='.
      EXPECT_EQ(scrambled.find('='), std::string::npos);
    }
    for (const std::string& password : passwords)
      EXPECT_EQ(UnscramblePassword(ScramblePassword(password, scheme, "padpadpadpad"), scheme), password);
  }
}

// Results are ignored; the test only requires each call to return.
TEST(ScrambleTest, GarbageNeverCrashes) {
  ScrambleScheme scheme{{3, 5, 7}, {4, 6, 3, 5}, 6};
  for (const std::string& text : std::vector<std::string>{"", "=", "====", "@@@@@@@@", "a", std::string(5000, 'z')}) {
    UnscrambleAddress(text, scheme);
    UnscramblePassword(text, scheme);
  }
}

}  // namespace
}  // namespace tarvo
