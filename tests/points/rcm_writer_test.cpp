// rcm_writer_test.cpp - the bytes of written records, the code page 932
// names, the coordinates of scenario points and what cannot be written.
#include <gtest/gtest.h>

#include "points/rcm_writer.h"

namespace {

// Two upper-case digits per byte with single spaces between, so n bytes give 3n - 1 characters and
// an empty string gives an empty one.
std::string hex(const std::string& bytes) {
  static const char* DIGITS = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned because 0x93 in a signed char would be negative and index before
  // DIGITS.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += DIGITS[c >> 4];
    out += DIGITS[c & 15];
  }
  return out;
}

}  // namespace

TEST(RcmWriter, RecordIsLaidOutField)  {
  sim::RcmRecord r;
  r.name = "東京駅";
  r.lon = 503999999;  // 0x1E0A6DFF
  r.lat = 128000000;  // 0x07A12000
  r.trailing1 = 5;
  r.trailing2 = 7;
  r.lastByte = 3;
  // The length counts code page 932 bytes, six for three characters, and numbers are
  // little-endian.
  EXPECT_EQ(hex(sim::rcmRecordBytes(r)),
            "04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "  // header
            "06 93 8C 8B 9E 89 77 "                                            // length, name
            "FF 6D 0A 1E 00 20 A1 07 "                                         // pair
            "05 00 00 00 07 00 00 00 03");                                     // trailing, last
  r.header[19] = 0x10;
  // A length set by hand is written as it stands while all six name bytes still follow.
  r.lengthByte = 2;
  r.between = "\x11";
  // This drops both trailing numbers and the last byte, but the bytes in after are still appended.
  r.endAfterPair = true;
  r.after = "\xAA";
  EXPECT_EQ(hex(sim::rcmRecordBytes(r)),
            "04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 10 00 "
            "02 93 8C 8B 9E 89 77 11 FF 6D 0A 1E 00 20 A1 07 AA");
}

TEST(RcmWriter, DefaultsGuardThePair) {
  sim::RcmRecord r;
  EXPECT_EQ(r.trailing1, 5);
  EXPECT_EQ(r.trailing2, -7);
  EXPECT_EQ(r.lastByte, 3);
  // The last nine bytes take 9 x 3 - 1 = 26 characters; -7 is F9 FF FF FF in two's complement.
  EXPECT_EQ(hex(sim::rcmRecordBytes(r)).substr(hex(sim::rcmRecordBytes(r)).size() - 26),
            "05 00 00 00 F9 FF FF FF 03");
}

TEST(RcmWriter, NamesUseCodePage932) {
  EXPECT_EQ(hex(sim::cp932FromUtf8("～\\~ｱ")), "81 60 5C 7E B1");
  EXPECT_EQ(hex(sim::cp932FromUtf8("①")), "87 40");
  EXPECT_THROW(sim::cp932FromUtf8("\xF0\x9F\x98\x80"), sim::RcmWriteError);  // an emoji
  EXPECT_THROW(sim::cp932FromUtf8("\xFF"), sim::RcmWriteError);
  sim::RcmRecord r;
  r.name = std::string(256, 'n');
  // 256 is one more than a single length byte can hold.
  EXPECT_THROW(sim::rcmRecordBytes(r), sim::RcmWriteError);
  r.lengthByte = 255;  // a length byte of one's own lets the name run on
  EXPECT_NO_THROW(sim::rcmRecordBytes(r));
}

TEST(RcmWriter, ScenarioPointsTakeNumbersOrReadouts) {
  EXPECT_EQ(sim::arcMsFromJson(sim::Json(503999999)), 503999999);
  EXPECT_EQ(sim::arcMsFromJson(sim::Json(128000000.0)), 128000000);
  // 139 x 3,600,000 + 44 x 60,000 + 28,860 = 503,068,860.
  EXPECT_EQ(sim::arcMsFromJson(sim::Json("139°44′28.86")), 503068860);
  // In turn: one past the 32-bit maximum, a fraction, text without degree and minute marks, a
  // boolean, and an integer beyond 32 bits.
  for (const sim::Json& bad : {sim::Json(2147483648.0), sim::Json(1.5), sim::Json("139.5"), sim::Json(true),
                               sim::Json(int64_t{1} << 40)}) {
    EXPECT_THROW(sim::arcMsFromJson(bad), sim::RcmWriteError) << bad.dump();
  }
  sim::PointSpec p;
  p.name = "東京駅";
  p.lon = "139°59′59.99";
  p.lat = 128000000;
  std::string bytes = sim::pointsFileBytes({p, p});
  // Only name and pair are set, so equality also shows that points get the record's default
  // trailing fields.
  sim::RcmRecord r;
  r.name = "東京駅";
  r.lon = 503999990;
  r.lat = 128000000;
  EXPECT_EQ(bytes, sim::rcmFileBytes({r, r}));
}
