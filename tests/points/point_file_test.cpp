// point_file_test.cpp - the custom information file reader: one table of
// small files and the rows they give, then loads that fail or are refused,
// and a large file of random bytes with planted records.
#include <gtest/gtest.h>

#include <functional>

#include "app/app_state.h"
#include "kernel/storage.h"
#include "points/point_file.h"
#include "points_fixture.h"
#include "points/rcm_writer.h"
#include "user/modal.h"

using pointstest::labelUtf8;
using pointstest::listRowsUtf8;
using pointstest::makeToolControls;
using pointstest::putFile;
using sim::RcmRecord;
using testsupport::DeviceFixture;

namespace {

constexpr const char16_t* FILE_PATH = u"\\My Documents\\pts.rcm";

// The plain record of the examples: trailing fields 5 and 7, last byte 3.
RcmRecord record(const std::string& name, int32_t lon, int32_t lat, std::function<void(RcmRecord&)> change = {}) {
  RcmRecord r;
  r.name = name;
  r.lon = lon;
  r.lat = lat;
  r.trailing1 = 5;
  r.trailing2 = 7;
  r.lastByte = 3;
  // The change runs last so that it can override any default set above, including the name: cases
  // with odd name bytes pass an empty name and set rawName here.
  if (change) change(r);
  return r;
}

// The result is a plain string, so a case can put stray bytes in front of it or cut it short with
// substr, giving files that a list of records alone cannot describe.
std::string file(std::vector<RcmRecord> records) { return sim::rcmFileBytes(records); }

// One load: `what` names the case in a failure, `bytes` is the whole file and `rows` the complete
// list expected afterwards, in file order. Empty `rows` means the list must end up empty, not that
// nothing is checked.
struct ReaderCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> rows;
};

// Counts copies of the text, not bytes: 東 is three bytes in these UTF-8 strings but two in code
// page 932, where the 63-byte limit applies. So "a" and 31 copies make 1 + 62 = 63 bytes and fit,
// while "aa" and 31 copies would make 64, which leaves 30.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The pairs on the bounds show that both ranges exclude their ends: longitude lies between
// 440000000 and 540000000, latitude between 72000000 and 165000000. A pair counts only when the
// nine bytes behind it confirm it: two four-byte fields, where 65536 is already too large and
// small negative values pass, and a last byte of at most 23. A pair that fails this does not end
// the search; the name is kept for the next pair that passes.
std::vector<ReaderCase> readerCases() {
  // Most cases spoil or stretch one part of this single record, so they expect either exactly this
  // row or none.
  const std::string TOKYO = "東京駅,503999999,128000000";
  // The eight-byte pair window starts as zeros and takes in one byte at a time, so a pair can
  // match early. In the case that passes both tests the pair's bytes are FF 1E 0A 1E 00 05 A1 07.
  // After six of them the window holds 00 00 FF 1E, which is 520028160, and 0A 1E 00 05, which is
  // 83893770. The next nine bytes give 0x07A1 = 1953, then 0 and 0, so this shifted pair is
  // confirmed and the real one is not reported.
  std::vector<ReaderCase> cases = {
      {"plain record", file({record("東京駅", 503999999, 128000000)}), {TOKYO}},
      {"empty name", file({record("", 503999999, 128000000)}), {",503999999,128000000"}},
      {"lowest longitude", file({record("a", 440000001, 128000000)}), {"a,440000001,128000000"}},
      {"highest longitude", file({record("a", 539999999, 128000000)}), {"a,539999999,128000000"}},
      {"longitude on the low bound", file({record("a", 440000000, 128000000)}), {}},
      {"longitude on the high bound", file({record("a", 540000000, 128000000)}), {}},
      {"lowest latitude", file({record("a", 503999999, 72000001)}), {"a,503999999,72000001"}},
      {"highest latitude", file({record("a", 503999999, 164999999)}), {"a,503999999,164999999"}},
      {"latitude on the low bound", file({record("a", 503999999, 72000000)}), {}},
      {"latitude on the high bound", file({record("a", 503999999, 165000000)}), {}},
      {"negative trailing fields",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.trailing1 = -5, r.trailing2 = -7; })}),
       {TOKYO}},
      {"one negative trailing field",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.trailing1 = -5; })}),
       {TOKYO}},
      {"first trailing field 65536",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.trailing1 = 65536; })}),
       {}},
      {"second trailing field 65536",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.trailing2 = 65536; })}),
       {}},
      {"last byte 23", file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.lastByte = 23; })}),
       {TOKYO}},
      {"last byte 24", file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.lastByte = 24; })}), {}},
      {"header bytes at their limits",
       file({record("東京駅", 503999999, 128000000,
                    [](RcmRecord& r) { r.header[1] = 0x01, r.header[2] = 0x10, r.header[3] = 0x08,
                                       r.header[17] = 0xFF, r.header[19] = 0x10; })}),
       {TOKYO}},
      {"header offset 1 = 0x02",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.header[1] = 0x02; })}), {}},
      {"header offset 2 = 0x11",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.header[2] = 0x11; })}), {}},
      {"header offset 3 = 0x09",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.header[3] = 0x09; })}), {}},
      {"header offset 19 = 0x01",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.header[19] = 0x01; })}), {}},
      {"a zero byte missing in the header",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.header[10] = 0x04; })}), {}},
      {"a failing 0x04 starts a new header",
       "\x04\x02" + file({record("東京駅", 503999999, 128000000)}), {TOKYO}},
      {"bytes between name and pair",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.between = "\x11\x22\x33"; })}), {TOKYO}},
      {"two records",
       file({record("東京駅", 503999999, 128000000), record("大阪", 487000000, 124000000)}),
       {TOKYO, "大阪,487000000,124000000"}},
      {"zeros of the reset pass the range test only",
       file({record("x", 503999772, 128000005)}), {"x,503999772,128000005"}},
      {"zeros of the reset pass both tests",
       file({record("x", 503979775, 127993088,
                    [](RcmRecord& r) { r.trailing1 = 0, r.trailing2 = 0, r.lastByte = 0; })}),
       {"x,520028160,83893770"}},
      {"an unconfirmed pair lends its name to the next one",
       file({record("a", 503999999, 128000000, [](RcmRecord& r) { r.lastByte = 24; }),
             record("b", 487000000, 124000000)}),
       {"a,487000000,124000000"}},
      {"file ends behind the nine trailing bytes", file({record("東京駅", 503999999, 128000000)}), {TOKYO}},
      {"file ends right behind a pair",
       file({record("東京駅", 503999999, 128000000, [](RcmRecord& r) { r.endAfterPair = true; })}), {}},
      {"file ends in a name", file({record("東京駅", 503999999, 128000000)}).substr(0, 25), {}},
      {"empty file", "", {}},
      // Names: cut to 63 bytes at a character boundary, the rest read past.
      {"long single-byte name",
       file({record(std::string(70, 'n'), 503999999, 128000000), record("b", 487000000, 124000000)}),
       {std::string(63, 'n') + ",503999999,128000000", "b,487000000,124000000"}},
      {"long name cut between the bytes of a character",
       file({record("aa" + repeat("東", 40), 503999999,
                    128000000)}),
       {"aa" + repeat("東", 30) + ",503999999,128000000"}},
      {"long name cut after a whole character",
       file({record("a" + repeat("東", 40), 503999999,
                    128000000)}),
       {"a" + repeat("東", 31) + ",503999999,128000000"}},
      {"name of 255 bytes",
       file({record(std::string(255, 'n'), 503999999, 128000000), record("b", 487000000, 124000000)}),
       {std::string(63, 'n') + ",503999999,128000000", "b,487000000,124000000"}},
      {"name ends at a zero byte",
       file({record("", 503999999, 128000000, [](RcmRecord& r) { r.rawName = std::string("AB\0CD", 5); })}),
       {"AB,503999999,128000000"}},
      {"comma in a name is kept", file({record("A,B", 503999999, 128000000)}), {"A,B,503999999,128000000"}},
      {"line feed in a name becomes a blank",
       file({record("", 503999999, 128000000, [](RcmRecord& r) { r.rawName = "A\nB\rC"; })}),
       {"A B C,503999999,128000000"}},
      {"half-width katakana and a backslash", file({record("ｶﾅ\\", 503999999, 128000000)}),
       {"ｶﾅ\\,503999999,128000000"}},
  };
  return cases;
}

class PointFileTest : public DeviceFixture {};

}  // namespace

// The cases run one after another in the same session and under the same path, so a load also has
// to replace whatever the case before it left behind.
TEST_F(PointFileTest, FilesGiveTheirRows) {
  std::vector<ReaderCase> cases = readerCases();
  runNative([&] {
    makeToolControls();
    for (const ReaderCase& c : cases) {
      SCOPED_TRACE(c.what);
      // With an old row in the list, the cases that expect no rows prove that the load emptied it;
      // on an empty list they would pass even if the load did nothing.
      pointstest::setRows({"old,1,2"});
      putFile(FILE_PATH, c.bytes);
      wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
      AppState.lastDistance[0] = 77;
      // A second entry far from the first shows that clearing reaches deep into the array and does
      // not stop at its start or at the number of rows loaded.
      AppState.lastDistance[300] = 77;
      loadPointFile();
      EXPECT_EQ(listRowsUtf8(), c.rows);
      EXPECT_EQ(labelUtf8(AppState.fileLabel), "\\My Documents\\pts.rcm");
      EXPECT_EQ(AppState.lastDistance[0], 0);
      EXPECT_EQ(AppState.lastDistance[300], 0);
    }
    return 0;
  });
}

// The reader looks nine bytes ahead of a candidate pair; around the end of
// its first block (64 KiB, as much as the stream's buffer holds) the
// look-ahead crosses into the next one. Filler in front moves the records over it.
TEST_F(PointFileTest, LookAheadAcrossTheStreamsBufferKeepsTheScanInStep) {
  // The last byte 24 leaves the first pair unconfirmed, so the name a has to travel on to the
  // second pair. Missing that byte behind the block's end would give a row with 503999999, and
  // starting over at the next header would give the name b.
  const std::string records = file({record("a", 503999999, 128000000, [](RcmRecord& r) { r.lastByte = 24; }),
                                    record("b", 487000000, 124000000)});
  runNative([&] {
    makeToolControls();
    wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
    // Runs from 65456 to 65544 bytes of filler, one byte at a time: at first both records begin
    // ahead of the 65536 mark, at the end they lie wholly behind it, and in between the mark falls
    // on successive bytes of them.
    for (size_t filler = 65536 - 80; filler <= 65536 + 8; ++filler) {
      SCOPED_TRACE(filler);
      // 0xAA is not the 0x04 a header begins with, so the filler cannot start a record of its own.
      putFile(FILE_PATH, std::string(filler, '\xAA') + records);
      loadPointFile();
      EXPECT_EQ(listRowsUtf8(), (std::vector<std::string>{"a,487000000,124000000"}));
    }
    return 0;
  });
}

// The first load succeeds and gives the state that has to survive; only then is the open made to
// fail, on a path picked in the dialog.
TEST_F(PointFileTest, FileThatCannotBeOpenedKeepsRowsAndLabel) {
  putFile(FILE_PATH, file({record("東京駅", 503999999, 128000000)}));
  putFile(u"\\My Documents\\other.rcm", file({record("大阪", 487000000, 124000000)}));
  dev::Answer pick;
  pick.dialog = "open";
  pick.pick = u"\\My Documents\\other.rcm";
  dev::addAnswer(pick);
  runNative([&] {
    makeToolControls();
    wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
    loadPointFile();
    AppState.lastDistance[5] = 123;
    // The limit is relative to the calls already made, so the load above keeps its success and the
    // next _wfopen is the first to fail. Set before that load, it would leave no rows to compare.
    d().faults["_wfopen"].failFrom = d().faults["_wfopen"].count + 1;
    openPointFile();
    // The picked path is stored before the file is opened, so after a failure rcmPath names the
    // new file while rows and label still belong to the old one.
    EXPECT_EQ(dev::utf8(AppState.rcmPath), "\\My Documents\\other.rcm");
    EXPECT_EQ(listRowsUtf8(), std::vector<std::string>{"東京駅,503999999,128000000"});
    EXPECT_EQ(labelUtf8(AppState.fileLabel), "\\My Documents\\pts.rcm");
    // The distances are cleared even though no new rows arrived, unlike after a cancel.
    EXPECT_EQ(AppState.lastDistance[5], 0);
    return 0;
  });
}

// The answers are used in the order they were added: the first openPointFile gets the pick, the
// second the cancel.
TEST_F(PointFileTest, DialogPickLoadsAndCancelChangesNothing) {
  putFile(FILE_PATH, file({record("東京駅", 503999999, 128000000)}));
  dev::Answer pick;
  pick.dialog = "open";
  pick.pick = FILE_PATH;
  dev::addAnswer(pick);
  dev::Answer cancel;
  cancel.dialog = "open";
  cancel.cancel = true;
  dev::addAnswer(cancel);
  runNative([&] {
    makeToolControls();
    openPointFile();
    EXPECT_EQ(dev::utf8(AppState.rcmPath), "\\My Documents\\pts.rcm");
    EXPECT_EQ(listRowsUtf8(), std::vector<std::string>{"東京駅,503999999,128000000"});
    AppState.lastDistance[0] = 9;
    openPointFile();
    EXPECT_EQ(dev::utf8(AppState.rcmPath), "\\My Documents\\pts.rcm");
    EXPECT_EQ(listRowsUtf8(), std::vector<std::string>{"東京駅,503999999,128000000"});
    // A load would have set this to 0, so the 9 shows that the cancel never reached loadPointFile;
    // the rows alone could not tell, as loading the same file again gives the same list.
    EXPECT_EQ(AppState.lastDistance[0], 9);
    return 0;
  });
  std::vector<dev::Json> dialogs = eventsNamed("dialog");
  // Both calls must have shown a dialog, the cancelled one too. The assertion stops the test
  // before the list is indexed.
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0]["title"], "ヴォントラAlarm");
}

// A path of 128 units does not fit rcmPath: refused as a cancel would be;
// one of 127 units is taken.
TEST_F(PointFileTest, PathLongerThanRcmPathIsRefused) {
  std::u16string folder = u"\\My Documents\\";
  // The folder takes 14 units and the extension 4, which leaves 109 letters here and 110 in the
  // longer path. With its terminating zero the path of 127 units fills 128 exactly.
  std::u16string fits = folder + std::u16string(127 - folder.size() - 4, u'f') + u".rcm";
  std::u16string tooLong = folder + std::u16string(128 - folder.size() - 4, u'g') + u".rcm";
  ASSERT_EQ(fits.size(), 127u);
  putFile(fits, file({record("a", 503999999, 128000000)}));
  putFile(tooLong, file({record("b", 487000000, 124000000)}));
  // Queued in this order so that the path that fits is loaded first and the refusal has rows, path
  // and label to leave untouched.
  for (const std::u16string& p : {fits, tooLong}) {
    dev::Answer pick;
    pick.dialog = "open";
    pick.pick = p;
    dev::addAnswer(pick);
  }
  runNative([&] {
    makeToolControls();
    openPointFile();
    EXPECT_EQ(listRowsUtf8(), std::vector<std::string>{"a,503999999,128000000"});
    AppState.lastDistance[0] = 9;
    openPointFile();
    // Comparing the whole path also catches a refused one that was copied in part, since the two
    // differ from the first letter behind the folder.
    EXPECT_EQ(std::u16string(AppState.rcmPath), fits);
    EXPECT_EQ(listRowsUtf8(), std::vector<std::string>{"a,503999999,128000000"});
    EXPECT_EQ(dev::utf16(labelUtf8(AppState.fileLabel)), fits);
    EXPECT_EQ(AppState.lastDistance[0], 9);
    return 0;
  });
}

// 50 MB of random bytes with records planted at spread offsets: exactly the
// planted rows come out, in order.
TEST_F(PointFileTest, LargeRandomFileGivesThePlantedRowsInOrder) {
  constexpr size_t SIZE = 50u * 1024 * 1024;
  std::vector<RcmRecord> planted;
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    RcmRecord r;
    r.name = "地点" + std::to_string(i);
    // The steps keep all 40 pairs inside the accepted ranges: the last has longitude 460000000 +
    // 39 * 1999993 = 537999727 and latitude 90000000 + 39 * 1499977 = 148499103. The number in
    // each name makes a swapped or missing row visible.
    r.lon = 460000000 + i * 1999993;
    r.lat = 90000000 + i * 1499977;
    planted.push_back(r);
    expected.push_back(r.name + "," + std::to_string(r.lon) + "," + std::to_string(r.lat));
  }
  std::vector<size_t> offsets;
  // The seed is fixed, so each run scans the same bytes and a failure can be repeated.
  std::string bytes = sim::randomRcmFile(SIZE, 20091218, planted, &offsets);
  ASSERT_EQ(bytes.size(), SIZE);
  ASSERT_EQ(offsets.size(), planted.size());
  // Every header holds 13 zero bytes in a row; outside the planted records
  // there is no such run, so no row can come from the random bytes.
  size_t run = 0, next = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (next < offsets.size() && i == offsets[next]) {
      // Jumps to the planted record's last byte; the loop's own increment then steps past it. This
      // relies on the offsets being in ascending order, as only the next one is compared.
      i += sim::rcmRecordBytes(planted[next]).size() - 1;
      ++next;
      run = 0;
      continue;
    }
    // Twelve zeros in a row still pass. The count restarts behind a planted record, whose own
    // zeros are left out.
    run = bytes[i] == 0 ? run + 1 : 0;
    ASSERT_LT(run, 13u) << "at " << i;
  }
  putFile(FILE_PATH, bytes);
  runNative([&] {
    makeToolControls();
    wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
    loadPointFile();
    EXPECT_EQ(listRowsUtf8(), expected);
    return 0;
  });
}

// Every load closes its stream: a thousand loads of the same file leave
// none open.
TEST_F(PointFileTest, AThousandLoadsOfOneFileLeaveNoStreamOpen) {
  putFile(FILE_PATH, file({record("東京駅", 503999999, 128000000)}));
  runNative([&] {
    makeToolControls();
    wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
    // Taken inside the run and after the controls are made, so that streams open for other reasons
    // do not count against the loads.
    size_t before = dev::openStreams();
    for (int i = 0; i < 1000; ++i) loadPointFile();
    EXPECT_EQ(dev::openStreams(), before);
    // Still a single row: each load replaces the list instead of adding to it.
    EXPECT_EQ(listRowsUtf8(), std::vector<std::string>{"東京駅,503999999,128000000"});
    return 0;
  });
}

// Names at the 63 bytes a row's name keeps, in code page 932: a
// double-byte character ending at byte 63 is kept, one that would end at
// byte 64 goes whole, never half.
TEST_F(PointFileTest, NamesAroundTheLimitKeepWholeCharacters) {
  // `name` goes into the record and `kept` is the name its row must show; the two differ only
  // where the limit cuts.
  struct Case {
    std::string name, kept;  // UTF-8; 東 is two bytes in code page 932, ｶ one
  };
  const std::vector<Case> cases = {
      {std::string(60, 'n') + "東", std::string(60, 'n') + "東"},          // 62 bytes
      {std::string(61, 'n') + "東", std::string(61, 'n') + "東"},          // 63, the character ends at the limit
      {std::string(62, 'n') + "東", std::string(62, 'n')},                 // 64, the character across it
      {std::string(61, 'n') + "東x", std::string(61, 'n') + "東"},         // 64, a byte past it
      {std::string(62, 'n') + "ｶ", std::string(62, 'n') + "ｶ"},            // 63, single-byte katakana
      {std::string(63, 'n'), std::string(63, 'n')},                        // 63
      {std::string(64, 'n'), std::string(63, 'n')},                        // 64
      {std::string(60, 'n') + "東東", std::string(60, 'n') + "東"},        // 64, two characters
  };
  runNative([&] {
    makeToolControls();
    wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The second record shows that the bytes cut from a long name are still read past: were they
      // left in the stream's way, the scan would be out of step for what follows.
      putFile(FILE_PATH, file({record(c.name, 503999999, 128000000), record("b", 487000000, 124000000)}));
      loadPointFile();
      // The outer parentheses are needed because the preprocessor would otherwise split the
      // macro's argument at the comma between the two strings.
      EXPECT_EQ(listRowsUtf8(), (std::vector<std::string>{c.kept + ",503999999,128000000", "b,487000000,124000000"}));
    }
    return 0;
  });
}
