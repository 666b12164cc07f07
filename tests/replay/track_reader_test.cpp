// track_reader_test.cpp - the GPX and CSV track readers: what they accept
// (times, zones, segments, the three ways of writing a coordinate) and
// every kind of bad track, each refused with the file, the line and the
// problem, and exit code 2 from `vtalarm-sim replay`.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "device_fixture.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace {

std::string gpx(const std::string& points) {
  return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n" +
         points + "</trkseg></trk>\n</gpx>\n";
}

// Writes one point on one line, so a second call's point lands on the next line of the file. The
// values go in unescaped and unchecked, which lets a test pass a coordinate like "north" through
// to the reader.
std::string trkpt(const char* lat, const char* lon, const char* time) {
  return std::string("<trkpt lat=\"") + lat + "\" lon=\"" + lon + "\"><time>" + time + "</time></trkpt>\n";
}

TEST(TrackReader, gpxPointsSegmentsAndZones) {
  // The elements carry a namespace prefix, which the reader must see past. The second and third
  // times are the same instant written in two zones: 10:30:02.250+09:00 is 01:30:02.250Z.
  std::string text =
      "<?xml version=\"1.0\"?>\n<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">\n"
      "<g:trk><g:trkseg>\n"
      "<g:trkpt lat=\"35.5\" lon=\"139.25\"><g:time>2009-12-18T01:30:00.250Z</g:time></g:trkpt>\n"
      "<g:trkpt lat=\"35.6\" lon=\"139.3\"><g:ele>4</g:ele><g:time>2009-12-18T10:30:02.250+09:00</g:time></g:trkpt>\n"
      "</g:trkseg><g:trkseg></g:trkseg><g:trkseg>\n"
      "<g:trkpt lat=\"35.6\" lon=\"139.3\"><g:time>2009-12-18T01:30:02.250Z</g:time></g:trkpt>\n"
      "</g:trkseg></g:trk></g:gpx>\n";
  sim::Track t = sim::parseGpxTrack(text, "a.gpx");
  ASSERT_EQ(t.points.size(), 3u);
  // Coordinates are held in arc-milliseconds, 3600000 to a degree: 139.25° is 139 * 3600000 plus a
  // quarter degree, 900000.
  EXPECT_EQ(t.points[0].lon, 139 * 3600000 + 900000);
  EXPECT_EQ(t.points[0].lat, 35 * 3600000 + 1800000);
  // Times count from the first point, after zones are resolved: 01:30:02.250Z less 01:30:00.250Z
  // is 2000 ms.
  EXPECT_EQ(t.points[1].ms, 2000);
  EXPECT_EQ(t.points[2].ms, 2000);  // equal times are allowed
  EXPECT_EQ(t.segmentOf(1), 0u);
  EXPECT_EQ(t.segmentOf(2), 1u);  // the empty segment counts for nothing
  EXPECT_EQ(t.segmentCount(), 2u);
  ASSERT_TRUE(t.startLocalMs);
  EXPECT_EQ(sim::localClockText(*t.startLocalMs), "2009-12-18 10:30:00");  // Japan time
  // The clock text stops at whole seconds, so the start's fraction of .250 is checked apart.
  EXPECT_EQ(*t.startLocalMs % 1000, 250);
}

// A time without a zone is UTC in GPX, which defines its times so, and the
// device's own clock in CSV: the same text, 9 hours apart on the device.
TEST(TrackReader, unzonedTimesFollowTheirFormat) {
  sim::Track gpx = sim::parseGpxTrack(
      "<gpx><trk><trkseg><trkpt lat=\"35.5\" lon=\"139.25\"><time>2009-12-18T01:30:00</time></trkpt>"
      "</trkseg></trk></gpx>",
      "a.gpx");
  sim::Track csv = sim::parseCsvTrack("2009-12-18T01:30:00,139.25,35.5\n", "a.csv");
  ASSERT_TRUE(gpx.startLocalMs && csv.startLocalMs);
  EXPECT_EQ(sim::localClockText(*gpx.startLocalMs), "2009-12-18 10:30:00");
  EXPECT_EQ(sim::localClockText(*csv.startLocalMs), "2009-12-18 01:30:00");
}

// The columns gpsbabel's unicsv writes (a date and a time of day, in UTC)
// and Japanese headers, each beside the plain form they stand for.
TEST(TrackReader, csvDateAndTimeColumnsAndJapaneseHeaders) {
  struct Case {
    const char* text;
    const char* local;  // the first point on the device's clock
  } cases[] = {
      {"No,Latitude,Longitude,Date,Time\n1,35.5,139.25,2009/12/18,01:30:00\n2,35.6,139.3,2009/12/18,01:30:02.5\n",
       "2009-12-18 10:30:00"},
      {"日時,緯度,経度\n2009-12-18T10:30:00,35.5,139.25\n2009-12-18T10:30:02.5,35.6,139.3\n", "2009-12-18 10:30:00"},
      {"\xEF\xBB\xBF日付,時刻,経度,緯度\n2009-12-18,01:30:00Z,139.25,35.5\n2009-12-18,01:30:02.5Z,139.3,35.6\n",
       "2009-12-18 10:30:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sim::Track t = sim::parseCsvTrack(c.text, "a.csv");
    ASSERT_EQ(t.points.size(), 2u);
    ASSERT_TRUE(t.startLocalMs);
    EXPECT_EQ(sim::localClockText(*t.startLocalMs), c.local);
    EXPECT_EQ(t.points[1].ms, 2500);
    EXPECT_EQ(t.points[0].lon, 139 * 3600000 + 900000);
    EXPECT_EQ(t.points[0].lat, 35 * 3600000 + 1800000);
  }
  EXPECT_THROW(sim::parseCsvTrack("date,time,lat,lon\n2009/12/18,later,35.5,139.25\n", "b.csv"), sim::TrackError);
}

// Messy logs: a fix written less than a second out of order is put in
// its place; one going back further, and a pause marker (latitude 100),
// break the drive there and are passed over, each counted.
TEST(TrackReader, outOfOrderFixesAndPauseMarkers) {
  sim::Track t = sim::parseCsvTrack(
      "0,139.70,35.60\n"
      "1.2,139.71,35.60\n"
      "0.8,139.72,35.60\n"   // 0.4 s back: put before 1.2
      "2,139.73,35.60\n"
      "0.5,139.74,35.60\n"   // 1.5 s back: passed over, a break
      "3,139.75,35.60\n"
      "4,139.76,100.0\n"     // a pause marker: a break
      "5,139.77,35.60\n",
      "messy.csv");
  std::vector<int32_t> ms, lon;
  for (sim::TrackPoint p : t.points) ms.push_back(p.ms), lon.push_back(p.lon);
  EXPECT_EQ(ms, (std::vector<int32_t>{0, 800, 1200, 2000, 3000, 5000}));
  EXPECT_EQ(lon[1], static_cast<int32_t>(139.72 * 3600000 + 0.5));
  EXPECT_EQ(t.segmentStarts, (std::vector<uint32_t>{0, 4, 5}));
  EXPECT_EQ(t.reordered, 1u);
  EXPECT_EQ(t.skippedBackInTime, 1u);
  EXPECT_EQ(t.skippedMarkers, 1u);
  std::vector<std::string> notes = sim::trackNotes(t);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[1], "warning: 1 points whose time goes back a second or more passed over; the drive breaks at each");
}

// A unit's active log beside its saved track, overlapping in time: the
// longest is replayed unless --trk picks another, and the summary says
// what is there. A window of local times keeps its points only.
TEST(TrackReader, overlappingTracksAndWindows) {
  testsupport::TempDir dir;
  auto pt = [](const char* lon, const char* time) {
    return std::string("<trkpt lat=\"35.6\" lon=\"") + lon + "\"><time>2009-12-18T" + time + "Z</time></trkpt>\n";
  };
  std::ofstream(dir.path() / "unit.gpx")
      << "<gpx><trk><name>ACTIVE LOG</name><trkseg>" << pt("139.70", "01:30:00") << pt("139.71", "01:35:00")
      << pt("139.72", "01:40:00") << "</trkseg></trk>\n<trk><name>Saved</name><trkseg>" << pt("139.80", "01:35:00")
      << pt("139.81", "01:36:00") << "</trkseg></trk></gpx>\n";
  sim::Track longest = sim::readTrackFile(dir.path() / "unit.gpx");
  EXPECT_EQ(longest.points.size(), 3u);
  EXPECT_EQ(sim::trackNotes(longest).at(0),
            "the file holds 2 tracks overlapping in time: 1 \"ACTIVE LOG\" (2009-12-18 10:30:00 to 10:40:00, 3 points), "
            "2 \"Saved\" (2009-12-18 10:35:00 to 10:36:00, 2 points); replayed: 1, the longest (--trk N|NAME picks "
            "another)");
  for (const char* pick : {"2", "Saved"}) {
    sim::TrackReadOptions o;
    o.trk = pick;
    sim::Track saved = sim::readTrackFile(dir.path() / "unit.gpx", o);
    ASSERT_EQ(saved.points.size(), 2u) << pick;
    EXPECT_EQ(saved.points[0].lon, static_cast<int32_t>(139.80 * 3600000 + 0.5));
  }
  sim::TrackReadOptions none;
  none.trk = "3";
  EXPECT_THROW(sim::readTrackFile(dir.path() / "unit.gpx", none), sim::TrackError);
  // A point the reading of all would stop at, in the track not replayed,
  // stops only that track's reading.
  std::ofstream(dir.path() / "bad.gpx")
      << "<gpx><trk><name>ACTIVE LOG</name><trkseg>" << pt("139.70", "01:30:00") << pt("139.71", "01:35:00")
      << pt("139.72", "01:40:00") << "</trkseg></trk>\n<trk><name>Saved</name><trkseg>" << pt("139.80", "01:35:00")
      << pt("x", "01:36:00") << "</trkseg></trk></gpx>\n";
  EXPECT_EQ(sim::readTrackFile(dir.path() / "bad.gpx").points.size(), 3u);
  sim::TrackReadOptions second;
  second.trk = "Saved";
  try {
    sim::readTrackFile(dir.path() / "bad.gpx", second);
    ADD_FAILURE() << "a track with a broken point read";
  } catch (const sim::TrackError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.gpx:6: <trkpt>: expected decimal degrees for lon, got \"x\""),
              std::string::npos)
        << e.what();
  }

  sim::TrackReadOptions window;
  window.trk = "1";
  window.fromLocalMs = sim::deviceLocalMs(*sim::parseIsoDateTime("2009-12-18T10:31:00"));
  sim::Track late = sim::readTrackFile(dir.path() / "unit.gpx", window);
  EXPECT_EQ(late.points.size(), 2u);
  EXPECT_EQ(late.skippedOutsideWindow, 1u);
  EXPECT_EQ(sim::localClockText(*late.startLocalMs), "2009-12-18 10:35:00");
}

// What a receiver writes besides the points does not stop the reader:
// names in Shift_JIS (no UTF-8), comments and CDATA, elements nested where
// no point is looked for, blank text before a point's time.
TEST(TrackReader, gpxReadsPastWhatIsNoPoint) {
  std::string text =
      "\xEF\xBB\xBF  \n<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<gpx version=\"1.1\">\n"
      "<metadata><name>\x93\x8C\x8B\x9E</name></metadata>\n"
      "<trk><name>\x8E\xA9\x93\xAE\x8E\xD4 &amp; <![CDATA[<x>]]></name><!-- <trkpt> --><trkseg>\n"
      "<trkpt lat=\"35.5\" lon=\"139.25\"><extensions><trkpt lat=\"1\" lon=\"1\"/></extensions>\n"
      "<time>\n  <!-- fix --> 2009-12-18T01:30:00Z </time></trkpt>\n"
      "<trkpt lat=\"35.6\" lon=\"139.3\"><time><![CDATA[2009-12-18T01:30:01Z]]></time><time>junk</time></trkpt>\n"
      "</trkseg></trk>\n<wpt lat=\"1\" lon=\"1\"/></gpx>\n";
  sim::Track t = sim::parseGpxTrack(text, "sjis.gpx");
  // Only the two points directly in the segment count. The <trkpt> in the comment, the one inside
  // <extensions> and the <wpt> are passed over; their latitude of 1° would also be outside the
  // accepted range.
  ASSERT_EQ(t.points.size(), 2u);
  EXPECT_EQ(t.points[0].lat, 35 * 3600000 + 1800000);
  // The time comes from the CDATA text, one second after the first point. A point's first <time>
  // decides: the second one holds "junk", which would be refused if it were read as a time.
  EXPECT_EQ(t.points[1].ms, 1000);
}

TEST(TrackReader, csvTimesAndCoordinates) {
  // Besides a byte order mark, mixed line ends, a comment and an empty line, the rows write the
  // same places as decimal degrees, whole arc-milliseconds, degrees with minutes and seconds, and
  // with an exponent. The last two rows share the time 3, which is allowed.
  std::string text =
      "\xEF\xBB\xBFtime,lon,lat\r\n"
      "# a comment\n"
      "\n"
      "0, 139.7454 ,35.6586\n"
      "1.5,503068860,128482120\n"
      "3,139°44′28.86,35°41′22.12\n"
      "3,1.397454e2,3.56586E1\n";
  sim::Track t = sim::parseCsvTrack(text, "a.csv");
  ASSERT_EQ(t.points.size(), 4u);
  // Plain seconds say nothing of the time of day, so the track has no local start.
  EXPECT_FALSE(t.startLocalMs);
  // 139.7454 * 3600000 = 503083440; the blanks round the field are dropped.
  EXPECT_EQ(t.points[0].lon, 503083440);
  EXPECT_EQ(t.points[0].lat, 128370960);
  EXPECT_EQ(t.points[1].ms, 1500);
  EXPECT_EQ(t.points[1].lon, 503068860);
  // 139°44′28.86 is 500400000 + 44 * 60000 + 28860 = 503068860, the number the row before gives
  // directly.
  EXPECT_EQ(t.points[2].lon, 503068860);
  EXPECT_EQ(t.points[2].lat, 128482120);
  EXPECT_EQ(t.points[3].lon, 503083440);

  // Date and time may be parted by a blank or by a T, even within one file.
  sim::Track dated = sim::parseCsvTrack("2009-12-18 10:30:00,139.7,35.6\n2009-12-18T10:30:04.5,139.7,35.6\n", "b.csv");
  ASSERT_TRUE(dated.startLocalMs);
  EXPECT_EQ(sim::localClockText(*dated.startLocalMs), "2009-12-18 10:30:00");  // no zone: local as written
  EXPECT_EQ(dated.points[1].ms, 4500);
}

TEST(TrackReader, isoDateTimes) {
  // Accepted times end on the device's clock, nine hours ahead of UTC: 20:30:05-0500 on the 17th
  // is 01:30:05Z on the 18th, so 10:30:05 there. 15:00Z on 29 February 2008 rolls over into March.
  // Refused are a 29 February outside a leap year, hour 24, a date alone, an unknown zone letter,
  // a decimal point with no digits, and a year as early as 1600.
  struct Case {
    const char* text;
    bool ok;
    const char* local;  // on the device's clock
  } cases[] = {
      {"2009-12-18T10:30:05", true, "2009-12-18 10:30:05"},
      {"2009-12-18T01:30:05Z", true, "2009-12-18 10:30:05"},
      {"2009-12-17T20:30:05-0500", true, "2009-12-18 10:30:05"},
      {"2008-02-29T15:00:00Z", true, "2008-03-01 00:00:00"},
      {"2009-02-29T10:00:00", false, ""},
      {"2009-12-18T24:00:00", false, ""},
      {"2009-12-18", false, ""},
      {"2009-12-18T10:30:05Q", false, ""},
      {"2009-12-18T10:30:05.", false, ""},
      {"1600-12-31T23:59:59", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<sim::TrackTime> t = sim::parseIsoDateTime(c.text);
    // Stops the test on a mismatch, since the optional is dereferenced below when a time was
    // expected.
    ASSERT_EQ(t.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(sim::localClockText(sim::deviceLocalMs(*t)), c.local);
    }
  }
}

// Bad tracks, each through the command line: exit 2 and one message naming
// the file and the line.
TEST(TrackReader, badTracksAreRefusedWithTheirPlace) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // after "FILE"
  } cases[] = {
      {"broken.gpx", "<gpx><trk><trkseg>\n<trkpt lat=\"35\" lon=\"139\">\n</trk></gpx>",
       ":3: an element is closed by the wrong end tag"},
      {"html.gpx", "<html>\n</html>", ":1: expected the document element <gpx>, found <html>"},
      {"bytes.gpx", "\n<\xE9t\xE9>\n</\xE9t\xE9>", ":2: expected the document element <gpx>, found <\\xE9t\\xE9>"},  // bytes as they are
      // A bad point before a broken tag: the file is named as broken.
      {"late.gpx", gpx(trkpt("north", "139.7", "2009-12-18T01:30:00Z") + "<trkpt lat=\"35\" lon=\"139\">\n</trkseg>"),
       ":6: an element is closed by the wrong end tag"},
      {"notime.gpx", gpx("<trkpt lat=\"35.6\" lon=\"139.7\"/>\n"), ":4: <trkpt> has no <time>"},
      {"badtime.gpx", gpx("<trkpt lat=\"35.6\" lon=\"139.7\">\n<time>yesterday</time></trkpt>\n"),
       ":5: <time>: expected a date-time like"},
      {"badlat.gpx", gpx(trkpt("north", "139.7", "2009-12-18T01:30:00Z")),
       ":4: <trkpt>: expected decimal degrees for lat, got \"north\""},
      {"nolon.gpx", gpx("<trkpt lat=\"35.6\"><time>2009-12-18T01:30:00Z</time></trkpt>\n"),
       ":4: <trkpt> needs both attributes lat and lon"},
      {"cut.gpx", "<gpx><trk><trkseg>\n<trkpt lat=\"35.6\" lon=\"139.7\">",
       ":2: the file ends inside an element (it may have been cut off)"},
      {"png.gpx", "\x89PNG\r\n\x1a\n", ": this is a PNG image, not a track: a track is GPX, CSV, NMEA"},
      {"header.csv", "when,lat,lon\n0,35.6,139.7\n", ":1: the header line needs the columns time, lat and lon"},
      {"short.csv", "lat,lon,note,time\n35.6,139.7,x\n", ":2: expected the 4 columns of the header, got 3 fields"},
      {"empty.gpx", gpx(""), ": the track is empty: no <trk>/<trkseg>/<trkpt>"},
      {"south.gpx", gpx(trkpt("-33.9", "151.2", "2009-12-18T01:30:00Z")),
       ":4: <trkpt>: latitude \"-33.9\" (-33.900000°) is outside 10° to 90° N"},
      {"west.gpx", gpx(trkpt("35.6", "-70", "2009-12-18T01:30:00Z")),
       ":4: <trkpt>: longitude \"-70\" (-70.000000°) is outside 10° to 180° E, the range the host's read-out shows"},
      {"paused.gpx", gpx(trkpt("100", "139.7", "2009-12-18T01:30:00Z")),
       ": the track is empty (1 points at impossible positions, pause markers, passed over)"},
      {"fields.csv", "0,139.7,35.6\n1,139.7\n", ":2: expected \"time,lon,lat\" (three fields), got 2 fields"},
      {"time.csv", "# t,lon,lat\ntime,lon,lat\n1,139.7,35.6\nlater,139.7,35.6\n", ":4: expected a time in seconds"},
      {"soon.csv", "soon,139.7,35.6\n", ":1: the header line needs the columns time, lat and lon"},
      {"mixed.csv", "0,139.7,35.6\n2009-12-18T10:30:00,139.7,35.6\n", ":2: the time is a date-time, the lines before"},
      {"coord.csv", "0,139.7,35,6\n", ":1: expected \"time,lon,lat\" (three fields), got 4 fields"},
      {"lat.csv", "0,139.7,N35\n", ":1: expected degrees with a decimal point"},
      {"quote.csv", "time,lon,lat\n0,139.7,35.6\r\"1,139.7,35.6\n2,139.7,35.6\n",
       ":3: a quote opened on this line is never closed"},
      {"signs.csv", "0,+-503068860,35.6\n", ":1: expected degrees with a decimal point"},
      {"signs.gpx", gpx(trkpt("+-35.6", "139.7", "2009-12-18T01:30:00Z")),
       ":4: <trkpt>: expected decimal degrees for lat, got \"+-35.6\""},
      {"small.csv", "0,139,35\n", ":1: longitude \"139\" (0.000039°) is outside 10° to 180° E"},
      {"north.csv", "0,503068860,9.99\n", ":1: latitude \"9.99\" (9.990000°) is outside 10° to 90° N"},
      {"empty.csv", "time,lon,lat\n# nothing yet\n", ": the track is empty: no line holds a point"},
      {"long.csv", "0,139.7,35.6\n82800,139.7,35.6\n82800.001,139.7,35.6\n",
       ":3: the track lasts more than 23 hours"},
  };
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "p.rcm") << "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path file = dir.path() / c.name;
    std::ofstream(file, std::ios::binary) << c.text;
    std::string rcm = (dir.path() / "p.rcm").string(), track = file.string(), outDir = (dir.path() / "out").string();
    const char* argv[] = {"vtalarm-sim", "replay", "--points", rcm.c_str(), "--track", track.c_str(), "--out",
                          outDir.c_str()};
    std::ostringstream out, err;
    EXPECT_EQ(sim::cliMain(8, argv, out, err), sim::EXIT_BAD_INPUT);
    std::string message = err.str();
    EXPECT_EQ(message.rfind("vtalarm-sim: " + file.string() + c.message, 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(out.str(), "");
  }
}

TEST(TrackReader, fileKindIsToldFromTheContent) {
  testsupport::TempDir dir;
  std::string g = gpx(trkpt("35.6", "139.7", "2009-12-18T01:30:00Z"));
  std::ofstream(dir.path() / "a.GPX") << g;
  std::ofstream(dir.path() / "a.txt") << "  \n" << g;
  std::ofstream(dir.path() / "b.txt") << "0,139.7,35.6\n";
  std::ofstream(dir.path() / "b.gpx") << "0,139.7,35.6\n";
  EXPECT_EQ(sim::readTrackFile(dir.path() / "a.GPX").format, sim::TrackFormat::Gpx);
  EXPECT_EQ(sim::readTrackFile(dir.path() / "a.txt").format, sim::TrackFormat::Gpx);
  EXPECT_EQ(sim::readTrackFile(dir.path() / "b.txt").format, sim::TrackFormat::Csv);
  EXPECT_EQ(sim::readTrackFile(dir.path() / "b.gpx").format, sim::TrackFormat::Csv);
  EXPECT_THROW(sim::readTrackFile(dir.path() / "missing.csv"), sim::TrackError);
}

// A file is read in pieces (tens of kilobytes), its problems included:
// tags and line ends across their boundaries, and a problem past the first
// piece, come out as from the whole text, at the line they are on.
TEST(TrackReader, gpxFileReadInPiecesAsItsWholeText) {
  testsupport::TempDir dir;
  std::string text = "\xEF\xBB\xBF \r\n\r\n<?xml version=\"1.0\"?>\r\n<gpx version=\"1.1\">\r\n<trk>";
  for (int seg = 0; seg < 2; ++seg) {
    text += "<trkseg>\r\n";
    for (int i = 0; i < 2500; ++i) {
      char point[200];
      std::snprintf(point, sizeof point,
                    "<trkpt lat=\"35.%06d\" lon=\"139.%06d\">\r\n  <time>2009-12-18T%02d:%02d:%02dZ</time><!-- %d -->\r\n"
                    "</trkpt>\r\n",
                    i * 37, i * 53, 1 + seg, i / 60 % 60, i % 60, i);
      text += point;
    }
    text += "</trkseg>\r\n";
  }
  std::string good = text + "</trk>\r\n</gpx>\r\n";
  ASSERT_GT(good.size(), size_t{3} << 16);
  std::ofstream(dir.path() / "long.gpx", std::ios::binary) << good;
  sim::Track whole = sim::parseGpxTrack(good, "long.gpx");
  sim::Track read = sim::readTrackFile(dir.path() / "long.gpx");
  ASSERT_EQ(read.points.size(), whole.points.size());
  EXPECT_EQ(read.points.size(), 5000u);
  for (size_t i = 0; i < whole.points.size(); ++i) {
    sim::TrackPoint a = read.points[i], b = whole.points[i];
    ASSERT_TRUE(a.ms == b.ms && a.lon == b.lon && a.lat == b.lat) << "point " << i;
  }
  EXPECT_EQ(read.segmentStarts, whole.segmentStarts);
  EXPECT_GT(read.segmentCount(), 1u);
  EXPECT_EQ(read.startLocalMs, whole.startLocalMs);
  EXPECT_EQ(read.firstMs, whole.firstMs);

  for (std::string bad : {text + "</trk>\r\n", text + "<trkseg><trkpt lat=\"35\" lon=\"139\"/></trkseg></trk></gpx>"}) {
    std::ofstream(dir.path() / "bad.gpx", std::ios::binary) << bad;
    std::string expected;
    try {
      sim::parseGpxTrack(bad, "bad.gpx");
    } catch (const sim::TrackError& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    // Both faults sit on the file's last line.
    std::string lastLine = std::to_string(std::count(bad.begin(), bad.end(), '\n') + (bad.back() == '\n' ? 0 : 1));
    EXPECT_EQ(expected.rfind("bad.gpx:" + lastLine + ": ", 0), 0u) << expected;
    try {
      sim::readTrackFile(dir.path() / "bad.gpx");
      ADD_FAILURE() << "read: " << expected;
    } catch (const sim::TrackError& e) {
      EXPECT_EQ(std::string(e.what()).substr(std::string(e.what()).find("bad.gpx")), expected);
    }
  }
}

// A text handed over a byte at a time (as a pipe may) reads as it does
// whole: the byte order marks and blanks before the markup, the lines,
// and the faults' messages.
TEST(TrackReader, gpxInPiecesOfAnySizeReadsAsWhole) {
  std::string point = "<trkpt lat=\"35.6\" lon=\"139.7\"><time>2009-12-18T01:30:00Z</time></trkpt>";
  std::string gpx = "<gpx>\n<trk><trkseg>\n" + point + "\n</trkseg></trk></gpx>\n";
  std::string utf16 = "\xff\xfe";
  for (char c : gpx) utf16 += std::string{c, '\0'};
  for (const std::string& text : std::vector<std::string>{gpx, "\xEF\xBB\xBF \r\n <?xml version=\"1.0\"?>\n" + gpx, utf16, std::string(" \n "),
                                  "\n\n" + gpx.substr(0, gpx.size() - 8), "name,lat,lon\nA,35,139\n",
                                  "<gpx><wpt lat=\"35\" lon=\"139\"/></gpx>"}) {
    auto outcome = [&](size_t piece) {
      try {
        sim::Track t = sim::streamGpxTrack(
            [&](const sim::PieceSink& sink) {
              for (size_t at = 0; at < text.size(); at += piece) sink(text.data() + at, std::min(piece, text.size() - at));
            },
            "p.gpx");
        return std::to_string(t.points.size()) + " points";
      } catch (const sim::TrackError& e) {
        return std::string(e.what());
      }
    };
    std::string whole = outcome(text.size() + 1);
    EXPECT_EQ(outcome(1), whole) << text;
    EXPECT_EQ(outcome(2), whole) << text;
  }
}

}  // namespace
