// place_formats_test.cpp - make-points on every kind of place list: the
// same ten places as GPX, KML, KMZ, UTF-8 CSV, code page 932 CSV with a
// Japanese header, gpsbabel's unicsv, tab-separated text and OpenStreetMap (made into PBF by
// osmium) come back from `points --degrees` with the same names and alarm
// styles within half a metre; names made for places without one; bad
// places, files without a match and files cut short are refused naming the
// file, and leave no file behind.
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli_run.h"
#include "device_fixture.h"
#include "files/csv.h"
#include "points/make_points.h"
#include "points/waypoints.h"

namespace {

using testsupport::CommandResult;
using testsupport::runCli;
using testsupport::runProgram;

struct Place {
  std::string name;  // as the point's row shows it, style marks included
  double lat, lon;   // WGS84
};

// Plain, "!!" and "!!!" places; a comma and quotes that CSV must quote.
const std::vector<Place> PLACES = {
    {"東京駅", 35.681236, 139.767125},      {"渋谷!!", 35.658034, 139.701636},   {"新宿!!!", 35.690921, 139.700258},
    {"A, B", 35.710063, 139.810700},        {"池袋 \"北口\"", 35.729503, 139.710900}, {"上野", 35.713768, 139.777254},
    {"品川!!", 35.628471, 139.738760},      {"秋葉原", 35.698383, 139.773072},   {"銀座!!!", 35.671500, 139.765000},
    {"Roppongi Hills", 35.660464, 139.729249}};

// Binary mode keeps line ends and non-UTF-8 bytes as given. The stream is a temporary that closes
// at the end of its statement, so the file is complete before its path is returned.
std::string write(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir.path() / name, std::ios::binary) << bytes;
  return (dir.path() / name).string();
}

// Escapes what would break element text or a double-quoted attribute, the two places the builders
// below put names in. The bytes of Japanese characters pass through unchanged, as none of them
// equals an ASCII character in UTF-8.
std::string xmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
  return out;
}

// Seven decimals step by about 1 cm of latitude, far below the half metre the comparison allows.
std::string number(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.7f", v);
  return t;
}

std::string gpx() {
  std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                  "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (const Place& p : PLACES)
    t += "<wpt lat=\"" + number(p.lat) + "\" lon=\"" + number(p.lon) + "\"><name>" + xmlEscaped(p.name) + "</name></wpt>\n";
  return t + "</gpx>\n";
}

// KML gives longitude before latitude, the reverse of the other builders. The names of the
// Document and the Folder must not be taken for places, which the count of 10 points checks.
std::string kml() {
  std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                  "<name>My places</name><Folder><name>Tokyo</name>\n";
  for (const Place& p : PLACES)
    t += "<Placemark><name>" + xmlEscaped(p.name) + "</name><styleUrl>#pin</styleUrl><Point><coordinates>" + number(p.lon) +
         "," + number(p.lat) + ",0</coordinates></Point></Placemark>\n";
  // A path is no place.
  t += "<Placemark><name>route</name><LineString><coordinates>139.7,35.6 139.8,35.7</coordinates></LineString>"
       "</Placemark>\n";
  return t + "</Folder></Document></kml>\n";
}

// Builds a one-entry ZIP archive in memory with libzip and returns its bytes. The entry's source
// refers to the caller's bytes without owning them, and libzip reads them when the archive is
// closed, so they must live until then.
std::string zipped(const std::string& entry, const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Closing the archive gives up its reference to the source. This extra one keeps the buffer
  // alive for reading the result below, and zip_source_free drops it at the end.
  zip_source_keep(out);
  zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  zip_source_t* data = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_file_add(z, entry.c_str(), data, ZIP_FL_ENC_UTF_8);
  zip_close(z);
  zip_source_open(out);
  // The size is found by seeking to the end; the position must go back to the start before the
  // read.
  zip_source_seek(out, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(out);
  zip_source_seek(out, 0, SEEK_SET);
  std::string result(static_cast<size_t>(size), '\0');
  zip_source_read(out, result.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return result;
}

// The header comes from the caller so that the same rows serve for English and Japanese column
// names. csvField quotes where needed: A, B becomes "A, B" in quotes, and quotes inside a name are
// doubled.
std::string csv(const std::string& header) {
  std::string t = header + "\r\n";
  for (const Place& p : PLACES) t += sim::csvField(p.name) + "," + number(p.lat) + "," + number(p.lon) + "\r\n";
  return t;
}

// Fields split at tabs, as spreadsheets also save them.
std::string tabSeparated() {
  // The columns stand in another order than in csv(), so the reader has to go by the header. Names
  // are written raw: the comma in A, B and the quotes around 北口 must come back as plain
  // characters.
  std::string t = "lat\tlon\tname\n";
  for (const Place& p : PLACES) t += number(p.lat) + "\t" + number(p.lon) + "\t" + p.name + "\n";
  return t;
}

// Plain places as traffic signals, "!!" ones as level crossings, "!!!" as
// speed cameras, their style given by --style; names in name or name:ja;
// one place as a closed way around it, one as the middle of an open way.
std::string osmXml() {
  // Collected apart because ways are made in the same loop as nodes but have to follow all of them
  // in the file.
  std::string nodes, ways;
  long id = 1;
  // "!!!" is looked for first, since a name with three marks also contains two.
  auto tagFor = [](const std::string& name) {
    if (name.find("!!!") != std::string::npos) return std::string("<tag k=\"highway\" v=\"speed_camera\"/>");
    if (name.find("!!") != std::string::npos) return std::string("<tag k=\"railway\" v=\"level_crossing\"/>");
    return std::string("<tag k=\"highway\" v=\"traffic_signals\"/>");
  };
  // Returns the id the node was given, which the ways below use in their references, and moves on
  // to the next.
  auto node = [&](double lat, double lon, const std::string& tags) {
    nodes += "<node id=\"" + std::to_string(id) + "\" version=\"1\" lat=\"" + number(lat) + "\" lon=\"" + number(lon) +
             "\">" + tags + "</node>\n";
    return id++;
  };
  for (size_t i = 0; i < PLACES.size(); ++i) {
    const Place& p = PLACES[i];
    // Cuts the name at its first mark, so 渋谷!! becomes 渋谷; the marks have to come back through
    // --style. A name without a mark gives npos and stays whole.
    std::string bare = p.name.substr(0, p.name.find('!'));
    // Place 5 is 上野. It carries "Ueno" as its plain name, so the expected row comes out only if
    // name:ja is preferred.
    std::string tags = tagFor(p.name) + (i == 5 ? "<tag k=\"name\" v=\"Ueno\"/><tag k=\"name:ja\" v=\"" + xmlEscaped(bare) + "\"/>"
                                                : "<tag k=\"name\" v=\"" + xmlEscaped(bare) + "\"/>");
    if (i == 7) {  // a square around the place
      // The corners lie 0.0004 degrees off on each side, so their centre is the place. The way
      // repeats its first corner to close; a mean that counted that corner twice would land
      // 0.00008 degrees, about 9 m, too far south and fail the comparison.
      double d = 0.0004;
      long a = node(p.lat - d, p.lon - d, ""), b = node(p.lat - d, p.lon + d, ""), c = node(p.lat + d, p.lon + d, ""),
           e = node(p.lat + d, p.lon - d, "");
      ways += "<way id=\"" + std::to_string(100 + i) + "\" version=\"1\"><nd ref=\"" + std::to_string(a) + "\"/><nd ref=\"" +
              std::to_string(b) + "\"/><nd ref=\"" + std::to_string(c) + "\"/><nd ref=\"" + std::to_string(e) +
              "\"/><nd ref=\"" + std::to_string(a) + "\"/>" + tags + "</way>\n";
    } else if (i == 9) {  // a straight way through the place
      // The ends are 0.001 degrees, about 111 m, north and south of the place, so taking an end
      // instead of the middle would fail. They carry no tags and must not become points
      // themselves.
      long a = node(p.lat - 0.001, p.lon, ""), b = node(p.lat + 0.001, p.lon, "");
      ways += "<way id=\"" + std::to_string(100 + i) + "\" version=\"1\"><nd ref=\"" + std::to_string(a) + "\"/><nd ref=\"" +
              std::to_string(b) + "\"/>" + tags + "</way>\n";
    } else {
      node(p.lat, p.lon, tags);
    }
  }
  // Neither taken: another tag, and an untagged node.
  node(35.7, 139.7, "<tag k=\"amenity\" v=\"cafe\"/>");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n" + nodes + ways + "</osm>\n";
}

// Treats the ground as flat, which is enough for points this close. A degree of longitude shrinks
// with the cosine of the latitude: at 35.68 degrees, 0.00001 degrees is about 0.9 m east-west and
// 1.1 m north-south.
double metresApart(double lat1, double lon1, double lat2, double lon2) {
  double dLat = (lat2 - lat1) * 111320.0, dLon = (lon2 - lon1) * 111320.0 * std::cos(lat1 * M_PI / 180.0);
  return std::hypot(dLat, dLon);
}

}  // namespace

TEST(PlaceFormats, theSameTenPlacesComeBackFromEveryKindOfList) {
  testsupport::TempDir dir;
  std::string gpxFile = write(dir, "places.gpx", gpx());
  std::string osmFile = write(dir, "places.osm", osmXml());
  ASSERT_EQ(runProgram({"osmium", "cat", "--no-progress", "-O", osmFile, "-o", (dir.path() / "places.osm.pbf").string()}),
            0);
  // A file that does not say what it is in its name: unicsv as gpsbabel writes it.
  ASSERT_EQ(runProgram({"gpsbabel", "-i", "gpx", "-f", gpxFile, "-o", "unicsv", "-F", (dir.path() / "places.txt").string()}),
            0);
  std::string cp932 = sim::cp932FromUtf8(csv("名前,緯度,経度"));
  // Checks that the Japanese text survives the conversion both ways, so that a later mismatch in
  // the code page 932 case comes from reading the file and not from making it.
  ASSERT_EQ(sim::utf8FromCp932(cp932), csv("名前,緯度,経度"));
  struct Case {
    std::string file;
    std::vector<std::string> options;
  };
  // The files from write() are made while this table is built. Only the OpenStreetMap row has
  // options, and the loop below tells it apart by that.
  const std::vector<Case> cases = {
      {gpxFile, {}},
      {write(dir, "places.kml", kml()), {}},
      {write(dir, "places.kmz", zipped("doc.kml", kml())), {}},
      {write(dir, "utf8.csv", "\xef\xbb\xbf" + csv("name,lat,lon")), {}},
      {write(dir, "cp932.csv", cp932), {}},
      {(dir.path() / "places.txt").string(), {}},
      {write(dir, "tabs.txt", tabSeparated()), {}},
      {(dir.path() / "places.osm.pbf").string(),
       {"--tag", "highway=traffic_signals", "--tag", "railway=level_crossing", "--tag", "highway=speed_camera", "--style",
        "railway=level_crossing:!!", "--style", "highway=speed_camera:!!!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string rcm = (dir.path() / "out.rcm").string();
    // All rows write to the same path, and make-points refuses to replace an existing file without
    // --force.
    std::filesystem::remove(rcm);
    // Options before the files: each --tag takes one word.
    std::vector<std::string> args = {"make-points"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {c.file, rcm});
    CommandResult made = runCli(args);
    ASSERT_EQ(made.code, 0) << made.err;
    // Ten also means that the KML path, the café and the untagged corners and ends of the ways
    // were left out.
    EXPECT_NE(made.out.find("10 points written"), std::string::npos) << made.out;
    CommandResult back = runCli({"points", rcm, "--degrees"});
    ASSERT_EQ(back.code, 0) << back.err;
    std::istringstream lines(back.out);
    std::string line;
    // Drops the header row.
    std::getline(lines, line);
    // The OpenStreetMap file gives its nodes first, then its ways.
    std::vector<Place> expected = PLACES;
    if (!c.options.empty()) {
      // The later element goes first: erasing index 7 would move the one at 9 down to 8. The two
      // places made as ways are then added at the end, in the order of their ways.
      expected.erase(expected.begin() + 9), expected.erase(expected.begin() + 7);
      expected.push_back(PLACES[7]), expected.push_back(PLACES[9]);
    }
    for (const Place& p : expected) {
      ASSERT_TRUE(std::getline(lines, line));
      std::vector<std::string> f = sim::splitCsvLine(line);
      ASSERT_EQ(f.size(), 3u) << line;
      EXPECT_EQ(f[0], p.name);
      // The coordinates pass through the tool's datum and its whole milliseconds of arc on the way
      // into the file and back, so they are compared by distance and not for equality.
      EXPECT_LT(metresApart(p.lat, p.lon, std::stod(f[1]), std::stod(f[2])), 0.5) << line;
    }
    // No row may be left after the ten expected.
    EXPECT_FALSE(std::getline(lines, line)) << line;
  }
}

TEST(PlaceFormats, placesWithoutANameAreNamedAndSaySo) {
  testsupport::TempDir dir;
  // The three waypoints take different ways to a name: from <desc>, from <type> after an empty
  // <cmt>, and a made-up one because a <name> of blanks counts as none. The made-up name carries
  // the waypoint's place in the file, hence 地点3 and not 地点1.
  std::string gpxFile = write(dir, "n.gpx",
                              "<gpx>\n<wpt lat=\"35.6\" lon=\"139.7\"><desc>踏切の手前</desc></wpt>\n"
                              "<wpt lat=\"35.6\" lon=\"139.8\"><cmt></cmt><type>カーブ</type></wpt>\n"
                              "<wpt lat=\"35.6\" lon=\"139.9\"><name> </name></wpt>\n</gpx>\n");
  std::string kmlFile = write(dir, "n.kml",
                              "<kml><Placemark><Point><coordinates>139.7,35.6</coordinates></Point></Placemark>\n"
                              "<Placemark><name>line</name><LineString><coordinates>1,2 3,4</coordinates></LineString>"
                              "</Placemark></kml>\n");
  // rows holds the expected names with a comma after each; notes holds the messages without the
  // program's prefix, one to a line.
  struct Case {
    std::string file, rows, notes;
  };
  const Case cases[] = {
      {gpxFile, "踏切の手前,カーブ,地点3,",
       gpxFile + ":2: <wpt> has no <name>: named \"踏切の手前\" from its <desc>\n" + gpxFile +
           ":3: <wpt> has no <name>: named \"カーブ\" from its <type>\n" + gpxFile + ":4: <wpt> has no <name>: named \"地点3\"\n"},
      {kmlFile, "地点1,",
       kmlFile + ":1: the <Placemark> has no <name>: named \"地点1\"\n" + kmlFile +
           ":2: passed over: the <Placemark> holds no <Point>\n"},
  };
  for (const Case& c : cases) {
    std::string rcm = (dir.path() / "n.rcm").string();
    std::filesystem::remove(rcm);
    CommandResult made = runCli({"make-points", c.file, rcm});
    ASSERT_EQ(made.code, 0) << made.err;
    std::string expectedNotes;
    std::istringstream want(c.notes);
    for (std::string n; std::getline(want, n);) expectedNotes += "vtalarm-sim: note: " + n + "\n";
    // The whole error output is compared, so an extra or missing note, or a change in their order,
    // fails too.
    EXPECT_EQ(made.err, expectedNotes);
    std::string names;
    std::istringstream rows(runCli({"points", rcm}).out);
    // The row is cut at its first comma, which works because none of these names contains one:
    // "地点3," and two numbers become "地点3,".
    for (std::string row; std::getline(rows, row);) names += row.substr(0, row.find(',')) + ",";
    EXPECT_EQ(names, c.rows);
  }
}

TEST(PlaceFormats, badPlacesFailTheFileUnlessSkippedAndEachSkipIsListed) {
  testsupport::TempDir dir;
  // Line 3 lies on an island outside the area a file can hold, line 4 is
  // no number.
  std::string file = write(dir, "p.csv", "name,lat,lon\nA,35.6,139.7\n南鳥島,24.2867,153.9807\nB,north,139.7\nC,35.7,139.8\n");
  std::string rcm = (dir.path() / "p.rcm").string();
  // Both bad lines must be reported in one run; the command does not stop at the first.
  CommandResult strict = runCli({"make-points", file, rcm});
  EXPECT_EQ(strict.code, 2);
  EXPECT_NE(strict.err.find(file + ":3: \"南鳥島\" at 24.286700,153.980700 lies outside"), std::string::npos) << strict.err;
  EXPECT_NE(strict.err.find(file + ":4: the latitude \"north\""), std::string::npos) << strict.err;
  EXPECT_NE(strict.err.find("2 problems"), std::string::npos) << strict.err;
  EXPECT_FALSE(std::filesystem::exists(rcm));

  // No --force is needed, since the refused run left no file. A and C are written, the two bad
  // lines are listed with the same file and line as before, and the exit code becomes 0.
  CommandResult skipping = runCli({"make-points", file, rcm, "--skip-bad"});
  ASSERT_EQ(skipping.code, 0) << skipping.err;
  EXPECT_NE(skipping.err.find("vtalarm-sim: skipped: " + file + ":3: \"南鳥島\""), std::string::npos) << skipping.err;
  EXPECT_NE(skipping.err.find("vtalarm-sim: skipped: " + file + ":4: the latitude"), std::string::npos) << skipping.err;
  EXPECT_NE(skipping.out.find("2 points written"), std::string::npos) << skipping.out;
  EXPECT_NE(skipping.out.find("2 places skipped"), std::string::npos) << skipping.out;
  EXPECT_EQ(runCli({"points", rcm}).out.substr(0, 2), "A,");
}

TEST(PlaceFormats, filesThatGiveNoPlaceAreNamedAndLeaveNoFile) {
  testsupport::TempDir dir;
  std::string osmFile = write(dir, "p.osm", osmXml());
  std::string pbf = (dir.path() / "p.osm.pbf").string();
  ASSERT_EQ(runProgram({"osmium", "cat", "--no-progress", "-O", osmFile, "-o", pbf}), 0);
  std::ifstream in(pbf, std::ios::binary);
  // The extra parentheses around the first iterator matter: without them the line would declare a
  // function instead of a string.
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string cut = write(dir, "cut.osm.pbf", whole.substr(0, whole.size() - 40));
  std::string bz2 = (dir.path() / "p.osm.bz2").string();
  ASSERT_EQ(runProgram({"osmium", "cat", "--no-progress", "-O", osmFile, "-o", bz2}), 0);
  std::string cp932 = sim::cp932FromUtf8("名前,緯度,経度\n東京,35.6,139.7\n");
  // The drive runs along latitude 34.0, more than 180 km south of the places, so the 10 m limit
  // leaves nothing. The expected message counts 2 places because two of the ten, 渋谷!! and 品川!!,
  // are level crossings.
  std::string farDrive = write(dir, "far.csv", "time,lat,lon\n0,34.0,135.0\n60,34.0,135.1\n");
  // A planned route past 渋谷!! (a level crossing here): no times.
  std::string route = write(dir, "route.gpx",
                            "<gpx version=\"1.1\"><rte><rtept lat=\"35.658\" lon=\"139.69\"/>"
                            "<rtept lat=\"35.658\" lon=\"139.71\"/></rte></gpx>\n");
  // args starts with the file of places, followed by the options. An empty expected text means
  // that the command has to succeed; otherwise it is a part of the error message.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // In comment.osm the XML declaration is dropped, since nothing may stand before one, and a
  // comment of over 600 bytes pushes the root element back, so the kind of file cannot be told
  // from its first few hundred bytes. In bad.csv, 0x81 opens a double-byte character in code page
  // 932 but 0x20 cannot end one, and 0x81 cannot start a character in UTF-8.
  const std::vector<Case> cases = {
      {{pbf, "--tag", "railway=station"}, pbf + ": no place found: no node or way has the tag railway=station"},
      {{cut, "--tag", "railway=level_crossing"}, cut + ": this OpenStreetMap file cannot be read through (cut short"},
      {{pbf}, pbf + ": this is an OpenStreetMap file: give the places to take with --tag"},
      // Any value, and the same file as XML and as compressed XML: made.
      {{pbf, "--tag", "railway"}, ""},
      {{osmFile, "--tag", "railway"}, ""},
      {{bz2, "--tag", "railway=level_crossing"}, ""},
      {{write(dir, "comment.osm", "<!-- " + std::string(600, 'x') + " -->\n" + osmXml().substr(osmXml().find("<osm"))),
        "--tag", "railway"},
       ""},
      {{osmFile, "--tag", "railway", "--along", osmFile, "--within", "10"}, "make-points: --along: "},
      {{osmFile, "--tag", "railway", "--along", route, "--within", "100"}, "--speed-kmh"},
      {{osmFile, "--tag", "railway", "--along", route, "--within", "100", "--speed-kmh", "40"}, ""},
      {{osmFile, "--tag", "railway", "--along", farDrive, "--within", "10"},
       "no place found within 10 m of the drive (of the 2 places in " + osmFile + ")"},
      {{pbf, "--tag", "=x"}, "--tag \"=x\" is no KEY=VALUE"},
      {{pbf, "--tag", "railway=level_crossing", "--style", "highway=stop:!!"}, "names a tag no --tag gives"},
      {{pbf, "--tag", "railway=level_crossing", "--style", "railway=level_crossing:!"}, "is no TAG:STYLE"},
      {{write(dir, "p.csv", "name,lat,lon\nA,35,139\n"), "--tag", "a=b"}, "is none"},
      {{write(dir, "bad.csv", cp932 + "\x81\x20\n")}, "neither UTF-8 nor code page 932"},
      {{write(dir, "kmz.kmz", zipped("readme.txt", "x"))}, ": this ZIP archive holds no KML file"},
      {{write(dir, "cut.kml", "<kml><Placemark><name>A</name><Point><coordinates>139,35")}, "cut.kml:1: the file ends inside an element"},
  };
  for (const Case& c : cases) {
    std::string rcm = (dir.path() / "p.rcm").string();
    // Rows that succeed leave a file here; it would make the next row fail for the wrong reason
    // and break the check that no file exists.
    std::filesystem::remove(rcm);
    // The output path goes in right after the places file, so here the options follow both files,
    // the reverse of the order in the first test.
    std::vector<std::string> args = {"make-points", c.args[0], rcm};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    CommandResult r = runCli(args);
    if (c.expected.empty()) {
      EXPECT_EQ(r.code, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.code, 2) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(rcm)) << c.expected;
  }
}

TEST(PlaceFormats, theFileWrittenIsNeverOneRead) {
  testsupport::TempDir dir;
  std::string file = write(dir, "p.csv", "name,lat,lon\nA,35.6,139.7\n");
  // --force allows replacing a file, but not the one being read. The contents are checked
  // afterwards because opening it for output would already have emptied it.
  CommandResult r = runCli({"make-points", file, file, "--force"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("the output " + file + ": is the same file as the places " + file), std::string::npos) << r.err;
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "name,lat,lon\nA,35.6,139.7\n");
}

TEST(PlaceFormats, moreThanTheToolWatchesIsAWarningAtMakingTime) {
  testsupport::TempDir dir;
  std::string text = "name,lat,lon\n";
  // The points are 0.001 degrees apart, from 139.0 to 139.3, so they all differ and stay in the
  // accepted area. One more than 300 is still written in full and the exit code stays 0.
  for (int i = 0; i < 301; ++i) text += "P" + std::to_string(i) + ",35.6," + number(139.0 + i * 0.001) + "\n";
  std::string rcm = (dir.path() / "p.rcm").string();
  CommandResult r = runCli({"make-points", write(dir, "p.csv", text), rcm});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + rcm + " holds 301 points; the tool watches only the first 300"), std::string::npos)
      << r.err;
}

// A GPX waypoint's name and line as a document tree has them: its first
// <name> child, that child's first run of text, entities and CDATA read,
// prefixes passed over, the file's own bytes kept; lines of the start tag,
// in UTF-16 too. A file that is not well-formed is refused at its line.
TEST(PlaceFormats, gpxWaypointsAreReadAsTheDocumentHasThem) {
  std::string utf16 = "\xff\xfe";
  // After the byte order mark FF FE, each ASCII character becomes its own byte and a zero byte,
  // which is UTF-16 little-endian. The braces are needed: with parentheses the character would be
  // taken as a count of zero bytes.
  for (char c : std::string("<gpx>\n<wpt lat=\"1\" lon=\"2\"><name>U</name></wpt></gpx>")) utf16 += std::string{c, '\0'};
  // line is where the <wpt> start tag stands. Rows with a failure text leave name and line unused.
  struct Case {
    std::string text, name, failure;
    int line;
  };
  // The first run of text ends at a comment, a child element or a CDATA section: x<!--c-->y gives
  // x, and the "&" in CDATA after a&b <A is not added. Blanks around the run are trimmed, so " C "
  // gives C. The last two rows are not well-formed: a bare "&", and lat given twice.
  const Case cases[] = {
      {"<g:gpx xmlns:g=\"u\">\n<g:wpt lat=\"1\" lon=\"2\"><g:name>p</g:name></g:wpt></g:gpx>", "p", "", 2},
      {"<gpx>\n\n<wpt lat=\"1\" lon=\"2\"><name>x<!--c-->y</name><name>z</name></wpt></gpx>", "x", "", 3},
      {"<gpx><wpt lat=\"1\" lon=\"2\"><name>  <b>B</b> C </name></wpt></gpx>", "C", "", 1},
      {"<gpx><wpt lat=\"1\" lon=\"2\"><name>a&amp;b &lt;&#x41;<![CDATA[&]]></name></wpt></gpx>", "a&b <A", "", 1},
      {"\xef\xbb\xbf<gpx>\n<wpt lat=\"1\" lon=\"2\"><name>\x83\x65\xe9</name></wpt></gpx>", "\x83\x65\xe9", "", 2},
      {utf16, "U", "", 2},
      {"<gpx>\n<wpt lat=\"1\" lon=\"2\"><name>A & B</name></wpt></gpx>", "", "f.gpx:2: ", 0},
      {"<gpx>\n<wpt lat=\"1\" lon=\"2\" lat=\"3\"><name>A</name></wpt></gpx>", "", "f.gpx:2: ", 0},
  };
  for (const Case& c : cases) {
    sim::WaypointFile read = sim::parseGpxWaypoints(c.text, "f.gpx");
    if (!c.failure.empty()) {
      // Only the start, the file and line, is compared; the rest of the message is left open. A
      // failed read must also hand back no points, notes or problems, so nothing half-read can be
      // used.
      EXPECT_EQ(read.failure.substr(0, c.failure.size()), c.failure) << c.text;
      EXPECT_TRUE(read.points.empty() && read.notes.empty() && read.problems.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(read.points.size(), 1u) << c.text << " " << read.failure;
    EXPECT_EQ(read.points[0].name, c.name) << c.text;
    EXPECT_EQ(read.points[0].line, c.line) << c.text;
  }
}
