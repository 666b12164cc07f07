// steps_keys.cpp - the steps of the device's input and power, and fault
// injection:
//   `key`   a key name ("up", "down", "left", "right", "enter", "escape")
//           or a virtual-key number 1-254, pressed and released at once;
//           or {"press": key} / {"release": key} for one half alone.
//   `power` the AC line status from now on: "online", "offline",
//           "unknown" or the status byte 0-255 (as the device's `power`).
//   `fault` {"call": name, "calls": [n, ...]} makes that platform call fail
//           on its n-th use counted from this step; {"call", "from": n} on
//           every use from the n-th on; {"call", "off": true} ends it.
//           ("SetWindowsHookExW", "UnhookWindowsHookEx", "_wfopen", ...)
#include <windows.h>

#include <ce_only.h>

#include "core/device.h"
#include "core/fault_points.h"
#include "input/input.h"
#include "run/run.h"
#include "steps/steps.h"

namespace sim {

namespace {

struct KeyName {
  const char* name;
  BYTE vk;
};

const KeyName KEY_NAMES[] = {
    {"up", VK_UP},       {"down", VK_DOWN},       {"left", VK_LEFT},
    {"right", VK_RIGHT}, {"enter", VK_RETURN},    {"escape", VK_ESCAPE},
};

constexpr int MAX_FAULT_CALL = 1000000;

const KeyName* findKeyName(const std::string& name) {
  for (const KeyName& k : KEY_NAMES)
    if (name == k.name) return &k;
  return nullptr;
}

std::string keyNameList() {
  std::string all;
  for (const KeyName& k : KEY_NAMES) all += std::string(all.empty() ? "\"" : ", \"") + k.name + "\"";
  return all;
}

bool checkKeyValue(const Json& v, const std::string& place, Checker& c) {
  if (v.is_string()) {
    if (findKeyName(v.get<std::string>())) return true;
    c.problem(place, "expected a key (" + keyNameList() + ") or a virtual-key number, got " + v.dump());
    return false;
  }
  if (v.is_number()) return c.isInteger(v, place, 1, 254);
  c.problem(place, "expected a key (" + keyNameList() + ") or a virtual-key number, got " + describeJson(v));
  return false;
}

BYTE keyCode(const Json& v) {
  if (v.is_string()) return findKeyName(v.get<std::string>())->vk;
  return static_cast<BYTE>(v.get<int>());
}

void checkKey(const Json& v, const std::string& place, Checker& c) {
  if (!v.is_object()) {
    checkKeyValue(v, place, c);
    return;
  }
  c.onlyKeys(v, place, {"press", "release"});
  if (const char* which = c.exactlyOne(v, place, {"press", "release"}))
    checkKeyValue(v[which], memberPlace(place, which), c);
}

void pressKey(const Step& step, Run&) {
  const Json& v = step.value;
  if (!v.is_object()) {
    BYTE vk = keyCode(v);
    dev::injectKey(vk, false);
    dev::injectKey(vk, true);
  } else if (v.contains("press")) {
    dev::injectKey(keyCode(v["press"]), false);
  } else {
    dev::injectKey(keyCode(v["release"]), true);
  }
}

void checkPower(const Json& v, const std::string& place, Checker& c) {
  if (v.is_string()) {
    c.isOneOf(v, place, {"online", "offline", "unknown"});
  } else if (v.is_number()) {
    c.isInteger(v, place, 0, 255);
  } else {
    c.problem(place, "expected \"online\", \"offline\", \"unknown\" or a status byte, got " + describeJson(v));
  }
}

void setPower(const Step& step, Run&) { applyDevicePower(step.value); }

void checkFault(const Json& v, const std::string& place, Checker& c) {
  if (!c.isObject(v, place)) return;
  c.onlyKeys(v, place, {"call", "calls", "from", "off"});
  if (const Json* call = c.member(v, place, "call", true)) {
    std::string cp = memberPlace(place, "call");
    if (c.isNonEmptyString(*call, cp) && !dev::isFaultPoint(call->get<std::string>()))
      c.problem(cp, "\"" + call->get<std::string>() + "\" is not a call the device can make fail; the fault points are " +
                        dev::faultPointList());
  }
  const char* which = c.exactlyOne(v, place, {"calls", "from", "off"});
  if (!which) return;
  std::string wp = memberPlace(place, which);
  const Json& w = v[which];
  if (std::string(which) == "calls") {
    if (!c.isArray(w, wp)) return;
    if (w.empty()) c.problem(wp, "expected at least one call number");
    for (size_t i = 0; i < w.size(); ++i) c.isInteger(w[i], elementPlace(wp, i), 1, MAX_FAULT_CALL);
  } else if (std::string(which) == "from") {
    c.isInteger(w, wp, 1, MAX_FAULT_CALL);
  } else if (!w.is_boolean() || !w.get<bool>()) {
    c.problem(wp, "expected true, got " + describeJson(w));
  }
}

void setFault(const Step& step, Run&) {
  const Json& v = step.value;
  std::string call = v["call"].get<std::string>();
  dev::Device& d = dev::device();
  if (v.contains("off")) {
    d.faults.erase(call);
    return;
  }
  dev::Device::Fault fault;  // counting starts again from this step
  if (v.contains("from")) fault.failFrom = v["from"].get<uint64_t>();
  else fault.calls = v["calls"].get<std::vector<uint64_t>>();
  d.faults[call] = fault;
}

}  // namespace

void addKeySteps(std::vector<StepKind>& table) {
  table.push_back({"key", checkKey, pressKey});
  table.push_back({"power", checkPower, setPower});
  table.push_back({"fault", checkFault, setFault});
}

}  // namespace sim
