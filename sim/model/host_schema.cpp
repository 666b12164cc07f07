// host_schema.cpp - one check per key of the stand-in host's start state.
// Keys whose shape the stand-in host has not fixed yet accept any value;
// whoever gives the host a key its meaning tightens its check here.
#include "model/host_schema.h"

#include <functional>
#include <vector>

#include "programs/host/host.h"
#include "model/scenario_model.h"

namespace sim {

namespace {

using HostCheck = std::function<void(const Json& value, const std::string& place, Checker& checker)>;

struct HostKey {
  const char* name;
  HostCheck check;
};

// null (no zoom bar) or {rect: [left, top, right, bottom] in screen pixels,
// knobRow: the knob's top row or null (none), knobColour: "white",
// "white565" or a colour value, present: true or false}.
void checkZoomBar(const Json& v, const std::string& p, Checker& c) {
  if (v.is_null() || !c.isObject(v, p)) return;
  c.onlyKeys(v, p, {"rect", "knobRow", "knobColour", "present"});
  if (const Json* r = c.member(v, p, "rect", false)) {
    std::string rp = memberPlace(p, "rect");
    if (!r->is_array() || r->size() != 4) {
      c.problem(rp, "expected [left, top, right, bottom], got " + describeJson(*r));
    } else {
      for (size_t i = 0; i < 4; ++i) c.isInteger((*r)[i], elementPlace(rp, i), -MAX_SCREEN_SIDE, 2 * MAX_SCREEN_SIDE);
      if ((*r)[0].is_number_integer() && (*r)[2].is_number_integer() && (*r)[1].is_number_integer() &&
          (*r)[3].is_number_integer() &&
          ((*r)[2].get<int64_t>() < (*r)[0].get<int64_t>() || (*r)[3].get<int64_t>() < (*r)[1].get<int64_t>()))
        c.problem(rp, "right and bottom must not lie before left and top");
    }
  }
  if (const Json* k = c.member(v, p, "knobRow", false); k && !k->is_null())
    c.isInteger(*k, memberPlace(p, "knobRow"), 0, 2 * MAX_SCREEN_SIDE);
  if (const Json* k = c.member(v, p, "knobColour", false)) {
    std::string kp = memberPlace(p, "knobColour");
    if (k->is_string()) c.isOneOf(*k, kp, {"white", "white565"});
    else c.isInteger(*k, kp, 0, 0xFFFFFF);
  }
  if (const Json* pr = c.member(v, p, "present", false)) c.isBool(*pr, memberPlace(p, "present"));
}

const std::vector<HostKey>& hostKeys() {
  static const std::vector<HostKey> keys = {
      {"running", [](const Json& v, const std::string& p, Checker& c) { c.isBool(v, p); }},
      {"layout", [](const Json& v, const std::string& p, Checker& c) { c.isOneOf(v, p, {"a", "b"}); }},
      {"bottomBar", [](const Json& v, const std::string& p, Checker& c) { c.isBool(v, p); }},
      {"indicator", [](const Json& v, const std::string& p, Checker& c) { c.isBool(v, p); }},
      {"zoomBar", checkZoomBar},
      {"closeDelay",
       [](const Json& v, const std::string& p, Checker& c) {
         if (!v.is_null()) c.isNumber(v, p, 0, MAX_SCENARIO_SECONDS);
       }},
      {"position", [](const Json& v, const std::string& p, Checker& c) { checkPosition(v, p, c, false); }},
  };
  return keys;
}

// Read-out texts longer than this are surely a mistake (a read-out holds
// twelve characters).
constexpr size_t MAX_READOUT_TEXT_UNITS = 64;

bool checkPositionPart(const Json& v, const std::string& p, Checker& c, bool wellFormed) {
  if (v.is_string()) {
    std::u16string text = dev::utf16(v.get<std::string>());
    if (text.size() > MAX_READOUT_TEXT_UNITS) {
      c.problem(p, "expected a read-out text of at most " + std::to_string(MAX_READOUT_TEXT_UNITS) +
                       " characters, got " + std::to_string(text.size()));
      return false;
    }
    if (wellFormed && !host::readoutValue(text)) {
      c.problem(p, "expected a read-out like \"139°44′28.86\" or arc-milliseconds, got " + v.dump());
      return false;
    }
    return true;
  }
  if (!v.is_number_integer()) {
    c.problem(p, "expected arc-milliseconds (an integer) or a read-out text, got " + describeJson(v));
    return false;
  }
  return c.isInteger(v, p, INT32_MIN, INT32_MAX);
}

}  // namespace

bool checkPosition(const Json& v, const std::string& place, Checker& c, bool wellFormed) {
  if (!c.isObject(v, place)) return false;
  size_t before = c.problemCount();
  c.onlyKeys(v, place, {"lon", "lat"});
  for (const char* key : {"lon", "lat"})
    if (const Json* part = c.member(v, place, key, true)) checkPositionPart(*part, memberPlace(place, key), c, wellFormed);
  return c.problemCount() == before;
}

void checkHost(const Json& host, const std::string& place, Checker& checker) {
  if (!checker.isObject(host, place)) return;
  for (auto it = host.begin(); it != host.end(); ++it) {
    std::string p = memberPlace(place, it.key());
    const HostKey* key = nullptr;
    for (const HostKey& k : hostKeys())
      if (it.key() == k.name) key = &k;
    if (!key) checker.problem(p, "unknown key");
    else key->check(it.value(), p, checker);
  }
}

}  // namespace sim
