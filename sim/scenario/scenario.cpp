// scenario.cpp - reading a scenario file and checking every key of it.
// Nothing is accepted that the runner would not act on: an unknown key or
// step, a wrong type, a value out of range or a missing `from` file stops
// the load with one message per problem.
#include "scenario/scenario.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "files/input_file.h"
#include "files/shown_text.h"
#include "points/make_points.h"
#include "points/points_datum.h"
#include "points/rcm_writer.h"
#include "model/host_schema.h"
#include "steps/steps.h"

namespace sim {

// The base class is initialised before the members, so the lambda reads the list while it is still
// full; only then is it moved into `problems`. what() thus holds every problem, one to a line, and
// `problems` the same ones separately.
ScenarioError::ScenarioError(std::vector<std::string> list)
    : std::runtime_error([&] {
        std::string all;
        for (const std::string& p : list) all += (all.empty() ? "" : "\n") + p;
        return all;
      }()),
      problems(std::move(list)) {}

namespace {

// One name of a device path: not empty, not "." or "..", and no character
// the platform forbids in a file name (a backslash included, so that a card
// folder is one name).
bool usableName(const std::string& name) {
  // Without "." and ".." a device path cannot climb out of its folder. Empty names come from a
  // doubled or trailing backslash.
  if (name.empty() || name == "." || name == "..") return false;
  // The cast matters where char is signed: the bytes of a UTF-8 name would be negative there, fall
  // below 0x20 and be refused.
  for (char ch : name)
    if (static_cast<unsigned char>(ch) < 0x20 || std::string_view("\\/:*?\"<>|").find(ch) != std::string_view::npos)
      return false;
  return true;
}

// The long and short names of the two roots. "m" marks the local machine and "u" the current user.
// The backslash is part of the prefix, so HKLMX does not match, and the comparison in registry
// heeds case.
const char* const REGISTRY_ROOTS[][2] = {
    {"HKEY_LOCAL_MACHINE\\", "m"},
    {"HKLM\\", "m"},
    {"HKEY_CURRENT_USER\\", "u"},
    {"HKCU\\", "u"},
};

// Walks the parsed JSON and fills the Scenario, one method per section. Each method carries the
// place of the value it looks at, in the form JsonPlaces uses, so that the Checker can put a line
// on a problem. Problems are collected and not thrown, which lets one load report them all. An
// entry of the registry, files, answers or timeline is added only when its own checks passed, and
// parseScenario throws in the end if any problem was found.
class Loader {
 public:
  Loader(Scenario& scenario, Checker& checker) : s_(scenario), c_(checker) {}

  void top(const Json& root) {
    // No section can be looked up in anything but an object, so this one problem ends the check.
    // Further down, a problem in one section does not keep the next from being checked.
    if (!root.is_object()) {
      c_.problem("", "a scenario is a JSON object, got " + describeJson(root));
      return;
    }
    c_.onlyKeys(root, "", {"description", "device", "host", "answers", "timeline", "end"});
    if (const Json* v = c_.member(root, "", "description", false); v && c_.isString(*v, "description"))
      s_.description = v->get<std::string>();
    if (const Json* v = c_.member(root, "", "device", false)) device(*v, "device");
    if (const Json* v = c_.member(root, "", "host", false)) {
      // The host section stays JSON and is stored whatever checkHost finds; if it reports a
      // problem, parseScenario throws and the scenario is dropped.
      checkHost(*v, "host", c_);
      s_.host = *v;
    }
    if (const Json* v = c_.member(root, "", "answers", false)) answers(*v, "answers");
    if (const Json* v = c_.member(root, "", "timeline", false)) timeline(*v, "timeline");
    // The range is tested before the conversion, so secondsToMs gets only numbers from 0 to
    // MAX_SCENARIO_SECONDS.
    if (const Json* v = c_.member(root, "", "end", false); v && c_.isNumber(*v, "end", 0, MAX_SCENARIO_SECONDS))
      s_.endMs = secondsToMs(*v);
  }

 private:
  Scenario& s_;
  Checker& c_;

  // A device path: "\" then names separated by "\", each a usable name.
  bool devicePath(const Json& v, const std::string& place) {
    if (!c_.isNonEmptyString(v, place)) return false;
    const std::string& p = v.get_ref<const std::string&>();
    // p[0] exists because the empty string was refused above.
    bool ok = p[0] == '\\';
    // Takes the names one by one: "\A\b.txt" gives A, then b.txt, and then start is past the end.
    // The <= lets one more round run when the path ends in a backslash; it finds an empty name and
    // the path is refused. A lone "\" fails the same way.
    for (size_t start = 1; ok && start <= p.size();) {
      size_t end = p.find('\\', start);
      if (end == std::string::npos) end = p.size();
      ok = usableName(p.substr(start, end - start));
      start = end + 1;
    }
    if (!ok) c_.problem(place, "expected a device path like \"\\\\Storage Card\\\\file.txt\", got " + v.dump());
    return ok;
  }

  // "YYYY-MM-DDTHH:MM:SS" naming a real moment.
  void localTime(const Json& v, const std::string& place) {
    if (!c_.isString(v, place)) return;
    const std::string& t = v.get_ref<const std::string&>();
    int y, mo, d, h, mi, se;
    char tail;
    // The length and the separators are tested first. The final %c catches a leftover character:
    // "2009-12-18T10:30:5x" has 19 characters but makes sscanf return 7 and not 6.
    bool shape = t.size() == 19 && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' && t[16] == ':' &&
                 std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) == 6;
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Depends on `shape`, because the six numbers are set for certain only when sscanf has read
    // them all. 2000 and 2008 are leap years, 1900 is not.
    bool leap = shape && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0);
    // The order matters: the month must be known to lie in 1 to 12 before it indexes DAYS.
    // 2008-02-29 passes with 28 + 1 days, 2009-02-29 does not.
    bool ok = shape && y >= 1601 && mo >= 1 && mo <= 12 && d >= 1 &&
              d <= DAYS[mo - 1] + (mo == 2 && leap ? 1 : 0) && h >= 0 && h < 24 && mi >= 0 && mi < 60 && se >= 0 &&
              se < 60;
    if (!ok) {
      c_.problem(place, "expected a local date and time like \"2009-12-18T10:30:00\", got " + v.dump());
      return;
    }
    s_.device.localTime = t;
  }

  // A setting is written only once its value has passed its check, so an absent key leaves what
  // DeviceSetup starts with.
  void device(const Json& v, const std::string& place) {
    if (!c_.isObject(v, place)) return;
    DeviceSetup& d = s_.device;
    c_.onlyKeys(v, place,
                {"screen", "clearType", "storageCard", "toolPath", "localTime", "power", "registry", "files"});
    if (const Json* screen = c_.member(v, place, "screen", false)) {
      std::string sp = memberPlace(place, "screen");
      if (c_.isObject(*screen, sp)) {
        c_.onlyKeys(*screen, sp, {"width", "height", "depth"});
        // Both sides are asked for before either is checked, so a bad width does not hide a bad
        // height.
        const Json* w = c_.member(*screen, sp, "width", true);
        const Json* h = c_.member(*screen, sp, "height", true);
        if (w && c_.isInteger(*w, memberPlace(sp, "width"), 1, MAX_SCREEN_SIDE)) d.screenWidth = w->get<int>();
        if (h && c_.isInteger(*h, memberPlace(sp, "height"), 1, MAX_SCREEN_SIDE)) d.screenHeight = h->get<int>();
        if (const Json* depth = c_.member(*screen, sp, "depth", false)) {
          std::string dp = memberPlace(sp, "depth");
          // Two tests for one value: isInteger takes the range from 16 to 24, and the next line
          // leaves only its two ends. A depth of 20 passes the first and is refused by the second.
          if (c_.isInteger(*depth, dp, 16, 24)) {
            if (depth->get<int>() == 16 || depth->get<int>() == 24) d.screenDepth = depth->get<int>();
            else c_.problem(dp, "must be 16 or 24 (bits per pixel)");
          }
        }
      }
    }
    if (const Json* ct = c_.member(v, place, "clearType", false); ct && c_.isBool(*ct, memberPlace(place, "clearType")))
      d.clearType = ct->get<bool>();
    // A null counts as if the key were absent: no problem, and storageCard stays as it was.
    if (const Json* card = c_.member(v, place, "storageCard", false); card && !card->is_null()) {
      // The folder name of the card, as the platform stores it: one name.
      std::string cp = memberPlace(place, "storageCard");
      if (c_.isNonEmptyString(*card, cp)) {
        if (usableName(card->get<std::string>())) d.storageCard = card->get<std::string>();
        else c_.problem(cp, "expected a folder name like \"Storage Card\", got " + card->dump());
      }
    }
    if (const Json* tp = c_.member(v, place, "toolPath", false); tp && devicePath(*tp, memberPlace(place, "toolPath")))
      d.toolPath = tp->get<std::string>();
    if (const Json* lt = c_.member(v, place, "localTime", false)) localTime(*lt, memberPlace(place, "localTime"));
    if (const Json* pw = c_.member(v, place, "power", false)) {
      // Kept as JSON, since applyDevicePower takes both the words and the status byte.
      if (power(*pw, memberPlace(place, "power"))) d.power = *pw;
    }
    if (const Json* reg = c_.member(v, place, "registry", false)) registry(*reg, memberPlace(place, "registry"));
    // `this->` is needed because the pointer declared in this condition has the same name as the
    // method.
    if (const Json* files = c_.member(v, place, "files", false)) this->files(*files, memberPlace(place, "files"));
  }

  // The AC line status: "online", "offline", "unknown" or the status
  // byte itself (0 offline, 1 online, 255 unknown, any other value as the
  // platform would report it).
  bool power(const Json& v, const std::string& place) {
    // The type of the value picks the check, so a string that is none of the three words is
    // reported as such and not as a bad status byte.
    if (v.is_string()) return c_.isOneOf(v, place, {"online", "offline", "unknown"});
    if (v.is_number()) return c_.isInteger(v, place, 0, 255);
    c_.problem(place, "expected \"online\", \"offline\", \"unknown\" or a status byte, got " + describeJson(v));
    return false;
  }

  // Checks each entry to its end even after a problem, with `ok` remembering whether any part
  // failed. Several mistakes in one entry are thus reported in a single load, and a flawed entry
  // is not added.
  void registry(const Json& v, const std::string& place) {
    if (!c_.isArray(v, place)) return;
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& e = v[i];
      std::string ep = elementPlace(place, i);
      if (!c_.isObject(e, ep)) continue;
      c_.onlyKeys(e, ep, {"key", "name", "string", "dword"});
      RegistryEntry r;
      r.place = ep;
      bool ok = true;
      if (const Json* key = c_.member(e, ep, "key", true)) {
        std::string kp = memberPlace(ep, "key");
        ok = c_.isString(*key, kp) && ok;
        if (key->is_string()) {
          const std::string& k = key->get_ref<const std::string&>();
          bool rooted = false;
          for (const auto& root : REGISTRY_ROOTS) {
            std::string prefix = root[0];
            // The key must be longer than the prefix, so "HKLM\" alone is refused.
            // "HKLM\Software\X" sets localMachine and leaves the key Software\X.
            if (k.size() > prefix.size() && k.compare(0, prefix.size(), prefix) == 0) {
              r.localMachine = root[1][0] == 'm';
              r.key = k.substr(prefix.size());
              rooted = true;
              break;
            }
          }
          if (!rooted) {
            c_.problem(kp, "expected a key beginning with \"HKEY_LOCAL_MACHINE\\\\\", \"HKEY_CURRENT_USER\\\\\", "
                               "\"HKLM\\\\\" or \"HKCU\\\\\", got " +
                               key->dump());
            ok = false;
          }
        }
      } else {
        ok = false;
      }
      if (const Json* name = c_.member(e, ep, "name", true); name && c_.isString(*name, memberPlace(ep, "name")))
        r.name = name->get<std::string>();
      else
        ok = false;
      // `which` is the one of the two names that the entry holds, or null when there is not
      // exactly one.
      if (const char* which = c_.exactlyOne(e, ep, {"string", "dword"})) {
        std::string vp = memberPlace(ep, which);
        // Made a std::string first, because == on two char pointers would compare addresses and
        // not text.
        if (std::string(which) == "string") {
          if (c_.isString(e["string"], vp)) r.text = e["string"].get<std::string>();
          else ok = false;
        } else {
          r.isDword = true;
          // The upper bound is the largest 32-bit value, 4294967295, so the get below cannot cut
          // anything off. The ll suffix makes the bound a signed 64-bit number.
          if (c_.isInteger(e["dword"], vp, 0, 0xFFFFFFFFll)) r.dword = e["dword"].get<uint32_t>();
          else ok = false;
        }
      } else {
        ok = false;
      }
      if (ok) s_.device.registry.push_back(r);
    }
  }

  // Each entry names a path on the device and exactly one source for its content: a size, a text,
  // a file beside the scenario or a list of points. The kind set on the FileEntry tells later
  // readers which of its fields to use.
  void files(const Json& v, const std::string& place) {
    if (!c_.isArray(v, place)) return;
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& e = v[i];
      std::string ep = elementPlace(place, i);
      if (!c_.isObject(e, ep)) continue;
      c_.onlyKeys(e, ep, {"path", "size", "text", "from", "points"});
      FileEntry f;
      f.place = ep;
      bool ok = true;
      if (const Json* path = c_.member(e, ep, "path", true); path && devicePath(*path, memberPlace(ep, "path")))
        f.path = path->get<std::string>();
      else
        ok = false;
      const char* which = c_.exactlyOne(e, ep, {"size", "text", "from", "points"});
      // Without a single source there is no value to check, so the entry ends here; a bad path has
      // been reported by then.
      if (!which) continue;
      std::string kind = which;
      // Indexing a const JSON object by a key it lacks is undefined in the library; exactlyOne has
      // made sure that this key is present.
      const Json& value = e[kind];
      std::string vp = memberPlace(ep, kind);
      if (kind == "size") {
        f.kind = FileEntry::Kind::Size;
        if (c_.isInteger(value, vp, 0, MAX_FILE_SIZE)) f.size = value.get<uint64_t>();
        else ok = false;
      } else if (kind == "text") {
        f.kind = FileEntry::Kind::Text;
        if (c_.isString(value, vp)) f.text = value.get<std::string>();
        else ok = false;
      } else if (kind == "from") {
        f.kind = FileEntry::Kind::From;
        // The call stands left of `&& ok`, so the source is still checked, and its problems
        // reported, when the path has already failed.
        ok = fromFile(value, vp, f) && ok;
      } else {
        f.kind = FileEntry::Kind::Points;
        ok = points(value, vp, f) && ok;
      }
      if (ok) s_.device.files.push_back(f);
    }
  }

  // A file in the scenario's folder or below, links resolved: a scenario
  // copies nothing onto the device from elsewhere on this machine.
  bool fromFile(const Json& v, const std::string& place, FileEntry& f) {
    if (!c_.isNonEmptyString(v, place)) return false;
    // JSON strings are UTF-8; u8path reads them as such whatever encoding the platform uses for
    // plain narrow paths.
    std::filesystem::path name = std::filesystem::u8path(v.get<std::string>());
    // Joining an absolute name replaces the folder altogether, and ".." can lead out of it, so the
    // result has to be tested below.
    std::filesystem::path full = s_.folder / name;
    std::error_code ec;
    // This test alone refuses the file; exists only picks the message that fits. The calls with
    // `ec` report a failure through it and do not throw.
    if (!liesInside(full, s_.folder)) {
      c_.problem(place, std::filesystem::exists(full, ec) ? "expected a file in the scenario's folder or below, got " + v.dump()
                                                          : "no such file beside the scenario: " + v.dump());
      return false;
    }
    // A folder inside the scenario's folder gets past the first test and is refused here.
    if (!std::filesystem::is_regular_file(full, ec)) {
      c_.problem(place, "no such file beside the scenario: " + v.dump());
      return false;
    }
    // Keeps the joined path, so whoever reads the file later need not know the scenario's folder.
    f.from = full;
    return true;
  }

  // Fills f.points and returns false if any point had a problem. A flawed point is still pushed,
  // but files() then drops the whole entry, so the half-filled list goes no further.
  bool points(const Json& v, const std::string& place, FileEntry& f) {
    if (!c_.isArray(v, place)) return false;
    bool ok = true;
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& e = v[i];
      std::string ep = elementPlace(place, i);
      if (!c_.isObject(e, ep)) {
        ok = false;
        continue;
      }
      c_.onlyKeys(e, ep, {"name", "lon", "lat", "datum"});
      PointSpec p;
      const Json* name = c_.member(e, ep, "name", true);
      if (name && c_.isString(*name, memberPlace(ep, "name"))) {
        p.name = name->get<std::string>();
        // The length is measured only for a name that code page 932 can hold. It counts bytes in
        // that code page and not in UTF-8: a hiragana letter takes 2 there and 3 in UTF-8.
        std::string why = cp932Problem(p.name);
        if (why.empty() && cp932FromUtf8(p.name).size() > MAX_RECORD_NAME_BYTES)
          why = "the name is longer than " + std::to_string(MAX_RECORD_NAME_BYTES) + " bytes in code page 932";
        if (!why.empty()) {
          c_.problem(memberPlace(ep, "name"), why);
          ok = false;
        }
      } else {
        ok = false;
      }
      // Degrees need their datum; without one a position is arc-milliseconds
      // of the Tokyo datum or a read-out text.
      std::optional<PointDatum> datum;
      // Set when the datum is neither word. The axes are then not judged, since without a known
      // datum it is unclear whether they should be degrees, and a second message could mislead.
      bool datumBad = false;
      if (const Json* d = c_.member(e, ep, "datum", false)) {
        if (d->is_string() && (*d == "world" || *d == "tokyo")) {
          datum = *d == "world" ? PointDatum::World : PointDatum::Tokyo;
        } else {
          c_.problem(memberPlace(ep, "datum"), "expected \"world\" or \"tokyo\", got " + d->dump());
          ok = false;
          datumBad = true;
        }
      }
      // Held back until both axes have been read, because the shift between datums needs longitude
      // and latitude together.
      std::optional<double> degrees[2];
      const char* axes[] = {"lon", "lat"};
      for (int k = 0; k < 2; ++k) {
        const char* axis = axes[k];
        const Json* a = c_.member(e, ep, axis, true);
        std::string ap = memberPlace(ep, axis);
        if (!a || datumBad) {
          ok = false;
        } else if (datum) {
          // Longitude may run from -180 to 180 and latitude from -90 to 90, ends included. A
          // read-out text is refused here: with a datum only numbers are taken.
          if (!a->is_number() || std::fabs(a->get<double>()) > (k == 0 ? 180.0 : 90.0)) {
            c_.problem(ap, "expected degrees (with \"datum\"), got " + a->dump());
            ok = false;
          } else {
            degrees[k] = a->get<double>();
          }
        } else if (a->is_number_float() && a->get<double>() != std::trunc(a->get<double>())) {
          // Reached without a datum by a number with a fraction, such as 139.75. A whole number
          // written as 503100000.0 goes on to the checks below.
          c_.problem(ap, a->dump() + " looks like degrees: give the point a \"datum\" (\"world\" or \"tokyo\") "
                                     "for degrees, or write whole arc-milliseconds");
          ok = false;
        } else if (!a->is_number() && !a->is_string()) {
          c_.problem(ap, "expected a number or a read-out text, got " + describeJson(*a));
          ok = false;
        } else {
          try {
            // Called only for the exception it throws on a value it cannot read; the result is
            // dropped and the JSON value itself is stored.
            arcMsFromJson(*a);
            (k == 0 ? p.lon : p.lat) = *a;
          } catch (const RcmWriteError& error) {
            c_.problem(ap, error.what());
            ok = false;
          }
        }
      }
      // Both axes must have passed; if one is missing or out of range, lon and lat stay unset and
      // `ok` is already false.
      if (datum && degrees[0] && degrees[1]) {
        // One degree is 3,600,000 arc-milliseconds, so 139.75 degrees make 503,100,000.
        ArcMsPosition at{arcMsFromDegrees(*degrees[0]).value_or(0), arcMsFromDegrees(*degrees[1]).value_or(0)};
        // Points without a datum are taken as Tokyo positions, so world positions are shifted here
        // and f.points ends up in one datum.
        if (*datum == PointDatum::World) at = tokyoFromWorld(at);
        p.lon = at.lon;
        p.lat = at.lat;
      }
      f.points.push_back(p);
    }
    return ok;
  }

  void answers(const Json& v, const std::string& place) {
    if (!c_.isArray(v, place)) return;
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& e = v[i];
      std::string ep = elementPlace(place, i);
      if (!c_.isObject(e, ep)) continue;
      AnswerSpec a;
      bool ok = true;
      // The "dialog" key alone decides which of the two forms an entry has. Each form has its own
      // list of keys, so a mix such as "dialog" with "match" is reported as an unknown key.
      if (e.contains("dialog")) {
        c_.onlyKeys(e, ep, {"dialog", "pick", "cancel", "after"});
        ok = c_.isOneOf(e["dialog"], memberPlace(ep, "dialog"), {"open"});
        a.dialog = "open";
        if (const char* which = c_.exactlyOne(e, ep, {"pick", "cancel"})) {
          std::string wp = memberPlace(ep, which);
          if (std::string(which) == "pick") {
            if (devicePath(e["pick"], wp)) a.pick = e["pick"].get<std::string>();
            else ok = false;
          } else if (!e["cancel"].is_boolean() || !e["cancel"].get<bool>()) {
            // "cancel": false is refused too: it would leave an answer that neither picks a file
            // nor cancels.
            c_.problem(wp, "expected true, got " + describeJson(e["cancel"]));
            ok = false;
          } else {
            a.cancel = true;
          }
        } else {
          ok = false;
        }
      } else {
        c_.onlyKeys(e, ep, {"match", "answer", "after"});
        const Json* match = c_.member(e, ep, "match", true);
        if (match && c_.isString(*match, memberPlace(ep, "match"))) a.match = match->get<std::string>();
        else ok = false;
        const Json* answer = c_.member(e, ep, "answer", true);
        if (answer && c_.isOneOf(*answer, memberPlace(ep, "answer"), {"yes", "no", "cancel", "ok"}))
          a.answer = answer->get<std::string>();
        else
          ok = false;
      }
      // Shared by both forms. Without "after", afterMs stays as AnswerSpec starts it.
      if (const Json* after = c_.member(e, ep, "after", false)) {
        if (c_.isNumber(*after, memberPlace(ep, "after"), 0, MAX_SCENARIO_SECONDS)) a.afterMs = secondsToMs(*after);
        else ok = false;
      }
      if (ok) s_.answers.push_back(a);
    }
  }

  // An entry is an object with "at" and one more key, whose name is the step and whose value holds
  // its arguments. Steps are added in the order of the array.
  void timeline(const Json& v, const std::string& place) {
    if (!c_.isArray(v, place)) return;
    for (size_t i = 0; i < v.size(); ++i) {
      const Json& e = v[i];
      std::string ep = elementPlace(place, i);
      if (!c_.isObject(e, ep)) continue;
      Step step;
      step.place = ep;
      bool ok = true;
      if (const Json* at = c_.member(e, ep, "at", true); at && c_.isNumber(*at, memberPlace(ep, "at"), 0, MAX_SCENARIO_SECONDS))
        step.atMs = secondsToMs(*at);
      else
        ok = false;
      // Kept apart from `ok` so that an entry whose only step is misspelt gets the "unknown step"
      // message and not a second one saying that it needs a step.
      bool unknown = false;
      for (auto it = e.begin(); it != e.end(); ++it) {
        if (it.key() == "at") continue;
        std::string sp = memberPlace(ep, it.key());
        const StepKind* kind = findStepKind(it.key());
        if (!kind) {
          c_.problem(sp, "unknown step");
          unknown = true;
        } else if (step.kind) {
          // The first step found keeps its place in `step`; each further one is reported against
          // it and its value is not checked.
          c_.problem(sp, "cannot be given together with \"" + step.name + "\" (one step per entry)");
          ok = false;
        } else {
          step.kind = kind;
          step.name = it.key();
          step.value = it.value();
          // The result of a step's check is read from the number of problems before and after: if
          // it grew, the entry is not added.
          size_t before = c_.problemCount();
          kind->check(it.value(), sp, c_);
          ok = ok && c_.problemCount() == before;
        }
      }
      if (!step.kind && !unknown) {
        std::string names;
        // The names come from the step table, so a new step kind shows up in this message by
        // itself.
        for (const std::string& n : stepKindNames()) names += (names.empty() ? "" : ", ") + n;
        c_.problem(ep, "needs a step: one of " + names);
      }
      if (ok && step.kind) s_.timeline.push_back(step);
    }
  }
};

// The detail of the parser's message, without its "[json.exception...]
// parse error at line 1, column 2: " preamble.
std::string parseDetail(const std::string& what) {
  // The search is for "parse error" with a space, which skips the "parse_error" inside the
  // brackets. The detail starts after the first ": " from there, past the line and column. A
  // message of another shape is returned whole.
  size_t at = what.find("parse error");
  if (at == std::string::npos) return what;
  size_t colon = what.find(": ", at);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

// The order of the passes matters. The text is parsed before indexJsonPlaces scans it, because
// that scanner relies on accepted JSON, and the index must exist before the Checker, which uses it
// for line numbers. Text that is not JSON throws at once with a single problem; after that,
// problems are gathered and thrown together.
Scenario parseScenario(const std::string& text, const std::string& displayName, const std::filesystem::path& folder) {
  if (std::optional<JsonShapeProblem> shape = checkJsonShape(text)) {
    LineColumn at = lineColumnAt(text, shape->offset);
    throw ScenarioError({displayName + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                         ": not valid JSON: " + shape->text});
  }
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The parser counts bytes from 1 and uses 0 for an unknown position, while lineColumnAt wants
    // an offset from 0.
    size_t offset = e.byte > 0 ? e.byte - 1 : 0;
    LineColumn at = lineColumnAt(text, offset);
    throw ScenarioError({displayName + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                         ": not valid JSON: " + parseDetail(e.what())});
  } catch (const Json::out_of_range& e) {
    // A number too big for a double ("number overflow parsing '1e400'"):
    // placed at the first occurrence of the number.
    std::string what = e.what();
    // Takes what stands between the first and the last quote. With no quotes, or just one, open <
    // close is false and the number stays empty.
    size_t open = what.find('\''), close = what.rfind('\'');
    std::string number = open < close ? what.substr(open + 1, close - open - 1) : std::string();
    // Without a number to look for, or if it is not found, the message names the file without line
    // and column.
    size_t offset = number.empty() ? std::string::npos : text.find(number);
    std::string place = displayName;
    if (offset != std::string::npos) {
      LineColumn at = lineColumnAt(text, offset);
      place += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    }
    throw ScenarioError({place + ": not valid JSON: the number " + number + " is too big"});
  }
  JsonPlaces places = indexJsonPlaces(text);
  Checker checker(displayName, places);
  // The parser keeps only the last of two equal keys and says nothing, so the parsed tree can no
  // longer show them. They have to come from the index of the text.
  for (const auto& dup : places.duplicates) checker.problemAt(dup.line, dup.place, "given twice");
  Scenario scenario;
  scenario.file = displayName;
  scenario.folder = folder;
  Loader(scenario, checker).top(root);
  // Any problem at all refuses the scenario; a partly filled one is not returned.
  if (!checker.ok()) throw ScenarioError(checker.problems());
  return scenario;
}

Scenario loadScenario(const std::filesystem::path& file) {
  std::string text;
  try {
    // A file that cannot be read is turned into a ScenarioError as well, so a caller has one type
    // to catch for both reading and checking.
    text = readInputFile(file, MAX_SCENARIO_BYTES, "scenario");
  } catch (const InputFileError& e) {
    throw ScenarioError({e.what()});
  }
  std::filesystem::path folder = file.parent_path();
  // A bare name such as test.json has an empty parent path. "." stands for the same folder and
  // gives fromFile a real one to join names to and test against.
  if (folder.empty()) folder = ".";
  Scenario s = parseScenario(text, shownPath(file), folder);
  // parseScenario has set this to the name made for display; the real path replaces it here, for
  // code that has to open or protect the file.
  s.file = file;
  return s;
}

}  // namespace sim
