// places_bench.cpp - make-points on a country-sized OpenStreetMap file:
// a generated .osm.pbf of more than 200 MB (made once by libosmium's
// writer, kept in the build folder), filtered by two tags, beside
// `osmium tags-filter` on the same file with the same tags in the same run.
// Both read the file twice (ways, then nodes, for the nodes of the ways
// found). The targets: our time at most twice osmium's, our peak memory at
// most 1.5 times osmium's. Each is run PLACES_RUNS times in turn and its
// median time and highest peak taken, each seen from outside the process
// (bench::runProcess).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/memory/buffer.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drive_fixture.h"

namespace {

constexpr uintmax_t MIN_FILE_BYTES = uintmax_t{200} << 20;
constexpr int PLACES_RUNS = 3;
// Streets of STREET_NODES nodes each: enough of them for a file past
// MIN_FILE_BYTES.
constexpr int64_t STREETS = 1'350'000;
constexpr int64_t STREET_NODES = 12;
const std::vector<std::string> TAGS = {"railway=level_crossing", "highway=speed_camera"};

struct Random {
  uint64_t s = 0x9e3779b97f4a7c15ULL;
  uint64_t next() {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    return s;
  }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

// Nodes along streets wandering across Japan, with signals, crossings and
// cameras among them; then the streets as ways (a few of them level
// crossings or cameras, as mappers draw some), all with metadata as an
// extract carries it.
void writeFile(const std::filesystem::path& file) {
  osmium::io::Header header;
  header.set("generator", "vtalarm-bench");
  osmium::io::Writer writer{osmium::io::File{file.string(), "pbf"}, header, osmium::io::overwrite::allow};
  osmium::memory::Buffer buffer{16 << 20, osmium::memory::Buffer::auto_grow::yes};
  auto flush = [&] {
    if (buffer.committed() < (12 << 20)) return;
    writer(std::move(buffer));
    buffer = osmium::memory::Buffer{16 << 20, osmium::memory::Buffer::auto_grow::yes};
  };
  Random r;
  const uint32_t time0 = 1'600'000'000;
  int64_t id = 0;
  for (int64_t s = 0; s < STREETS; ++s) {
    double lon = 130.0 + r.unit() * 12.0, lat = 31.0 + r.unit() * 12.0;
    for (int64_t k = 0; k < STREET_NODES; ++k) {
      ++id;
      lon += (r.unit() - 0.5) * 0.002, lat += (r.unit() - 0.5) * 0.002;
      {
        osmium::builder::NodeBuilder b{buffer};
        b.set_id(id).set_version(static_cast<osmium::object_version_type>(1 + r.next() % 5));
        b.set_changeset(static_cast<osmium::changeset_id_type>(1 + r.next() % 90'000'000));
        b.set_timestamp(osmium::Timestamp{time0 + static_cast<uint32_t>(r.next() % 100'000'000)});
        b.set_location(osmium::Location{lon, lat});
        b.set_user("");
        uint64_t kind = r.next() % 1000;
        if (kind < 40) {
          osmium::builder::TagListBuilder t{b};
          if (kind < 6) t.add_tag("railway", "level_crossing");
          else if (kind < 7) t.add_tag("highway", "speed_camera"), t.add_tag("name", "オービス");
          else if (kind < 30) t.add_tag("highway", "traffic_signals");
          else t.add_tag("highway", "crossing"), t.add_tag("crossing", "zebra");
        }
      }
      buffer.commit();
      flush();
    }
  }
  for (int64_t s = 0; s < STREETS; ++s) {
    {
      osmium::builder::WayBuilder b{buffer};
      b.set_id(s + 1).set_version(1).set_changeset(static_cast<osmium::changeset_id_type>(1 + r.next() % 90'000'000));
      b.set_timestamp(osmium::Timestamp{time0 + static_cast<uint32_t>(r.next() % 100'000'000)});
      b.set_user("");
      {
        osmium::builder::WayNodeListBuilder nodes{b};
        for (int64_t k = 0; k < STREET_NODES; ++k) nodes.add_node_ref(s * STREET_NODES + k + 1);
      }
      osmium::builder::TagListBuilder t{b};
      uint64_t kind = r.next() % 10'000;
      if (kind < 3) t.add_tag("railway", "level_crossing");
      else if (kind < 4) t.add_tag("highway", "speed_camera");
      else t.add_tag("highway", kind % 3 ? "residential" : "tertiary");
      if (kind % 4 == 0) t.add_tag("name", "通り" + std::to_string(s));
    }
    buffer.commit();
    flush();
  }
  if (buffer.committed() > 0) writer(std::move(buffer));
  writer.close();
}

// The generated file, made when the build folder has none yet.
std::filesystem::path bigFile() {
  std::filesystem::path dir = std::filesystem::path(VTA_BUILD_DIR) / "bench-data";
  std::filesystem::path file = dir / "places-big.osm.pbf";
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size >= MIN_FILE_BYTES) return file;
  std::filesystem::create_directories(dir);
  std::filesystem::path part = dir / "places-big.osm.pbf.part";
  writeFile(part);
  std::filesystem::rename(part, file);
  return file;
}

void makePointsBesideOsmium(benchmark::State& state) {
  std::filesystem::path file = bigFile();
  bench::ScratchFolder dir;
  std::string rcm = (dir.path() / "out.rcm").string(), pbf = (dir.path() / "out.osm.pbf").string();
  std::vector<std::string> ours = {"make-points", file.string(), rcm, "--skip-bad", "--force"};
  for (const std::string& t : TAGS) ours.insert(ours.end(), {"--tag", t});
  std::vector<std::string> theirs = {"tags-filter", "--no-progress", "-O", file.string()};
  theirs.insert(theirs.end(), TAGS.begin(), TAGS.end());
  theirs.insert(theirs.end(), {"-o", pbf});
  std::string osmium = bench::onPath("osmium");
  std::vector<bench::ChildRun> ourRuns, theirRuns;
  double ourPeak = 0, theirPeak = 0;
  for (auto _ : state) {
    for (int i = 0; i < PLACES_RUNS; ++i) {
      bench::ChildRun o = bench::runProcess(osmium, theirs), m = bench::runSim(ours);
      if (o.exitCode != 0 || m.exitCode != 0) {
        state.SkipWithError("make-points or osmium tags-filter failed");
        return;
      }
      theirRuns.push_back(o), ourRuns.push_back(m);
      theirPeak = std::max(theirPeak, o.peakMB), ourPeak = std::max(ourPeak, m.peakMB);
    }
  }
  double ourTime = bench::medianRun(ourRuns).wallSeconds, theirTime = bench::medianRun(theirRuns).wallSeconds;
  std::printf("make-points on %s (%.0f MB), tags %s %s:\n  make-points         %6.2f s  %7.1f MB peak\n"
              "  osmium tags-filter  %6.2f s  %7.1f MB peak\n  time %.2fx (target <= 2), memory %.2fx (target <= 1.5)\n",
              file.filename().c_str(), static_cast<double>(std::filesystem::file_size(file)) / (1 << 20),
              TAGS[0].c_str(), TAGS[1].c_str(), ourTime, ourPeak, theirTime, theirPeak, ourTime / theirTime,
              ourPeak / theirPeak);
  state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
  state.counters["ours_s"] = ourTime;
  state.counters["osmium_s"] = theirTime;
  state.counters["ours_peakMB"] = ourPeak;
  state.counters["osmium_peakMB"] = theirPeak;
  state.counters["timeToOsmium"] = ourTime / theirTime;
  state.counters["memoryToOsmium"] = ourPeak / theirPeak;
}
BENCHMARK(makePointsBesideOsmium)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
