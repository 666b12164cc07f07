// checker.cpp - the checks behind every scenario message.
#include "model/checker.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace sim {

// Checks JSON values and collects a message for each problem instead of stopping at the first. The
// type and range checks pass a place and a text to problem, which looks up the line in places_ and
// stores the finished message through problemAt. A false or null result lets the caller skip what
// depends on the bad value, while problems gives the collected messages in line order.
std::string describeJson(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::null: return "null";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "an unusable value";
  }
}

namespace {

// Stream formatting drops trailing zeros, so a bound of 0.5 reads "0.5", where std::to_string
// would give "0.500000".
std::string numberText(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Puts " or " before the last item and commas before the others: three items a, b, c give "a", "b"
// or "c", and a single item gets no separator.
std::string quotedList(std::initializer_list<const char*> items) {
  std::string out;
  size_t i = 0;
  for (const char* item : items) {
    if (i) out += i + 1 == items.size() ? " or " : ", ";
    out += '"';
    out += item;
    out += '"';
    ++i;
  }
  return out;
}

}  // namespace

void Checker::problem(const std::string& place, const std::string& text) {
  // A missing member has no line of its own, so its problem gets the line of the nearest enclosing
  // place that is known.
  problemAt(places_.line(place), place, text);
}

void Checker::problemAt(int line, const std::string& place, const std::string& text) {
  std::string message = fileName_ + ":" + std::to_string(line) + ": ";
  // The place is empty for the root value, whose message then goes straight from the line to the
  // text.
  if (!place.empty()) message += place + ": ";
  problems_.emplace_back(line, message + text);
}

std::vector<std::string> Checker::problems() const {
  auto sorted = problems_;
  // Stable, so that problems on the same line stay in the order they were reported. The sort works
  // on a copy, which is why the messages can be moved out below and problems_ stays intact for
  // further checks.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [line, message] : sorted) out.push_back(std::move(message));
  return out;
}

bool Checker::isObject(const Json& v, const std::string& place) {
  if (v.is_object()) return true;
  problem(place, "expected an object, got " + describeJson(v));
  return false;
}

bool Checker::isArray(const Json& v, const std::string& place) {
  if (v.is_array()) return true;
  problem(place, "expected an array, got " + describeJson(v));
  return false;
}

bool Checker::isString(const Json& v, const std::string& place) {
  if (v.is_string()) return true;
  problem(place, "expected a string, got " + describeJson(v));
  return false;
}

bool Checker::isNonEmptyString(const Json& v, const std::string& place) {
  // A value of the wrong type is reported there, so it gets one message and not a second about
  // being empty.
  if (!isString(v, place)) return false;
  if (!v.get_ref<const std::string&>().empty()) return true;
  problem(place, "must not be empty");
  return false;
}

bool Checker::isBool(const Json& v, const std::string& place) {
  if (v.is_boolean()) return true;
  problem(place, "expected true or false, got " + describeJson(v));
  return false;
}

// Both bounds are inclusive.
bool Checker::isNumber(const Json& v, const std::string& place, double min, double max) {
  if (!v.is_number()) {
    problem(place, "expected a number, got " + describeJson(v));
    return false;
  }
  double d = v.get<double>();
  if (!std::isfinite(d) || d < min) {
    problem(place, "must be at least " + numberText(min) + ", got " + v.dump());
    return false;
  }
  if (d > max) {
    problem(place, "must be at most " + numberText(max) + ", got " + v.dump());
    return false;
  }
  return true;
}

bool Checker::isInteger(const Json& v, const std::string& place, int64_t min, int64_t max) {
  if (!v.is_number()) {
    problem(place, "expected an integer, got " + describeJson(v));
    return false;
  }
  // Checked as a double first so that no out-of-range value is converted.
  double d = v.get<double>();
  // Judged by value, not by how it is written: 3.0 passes as an integer and 3.5 does not.
  if (!std::isfinite(d) || d != std::floor(d)) {
    problem(place, "expected an integer, got " + v.dump());
    return false;
  }
  if (d < static_cast<double>(min) || (v.is_number_integer() && v.get<int64_t>() < min)) {
    problem(place, "must be at least " + std::to_string(min) + ", got " + v.dump());
    return false;
  }
  // The exact comparisons are needed because a double can't hold every large integer:
  // 9007199254740993 becomes 9007199254740992, so with that as max the first test alone would let
  // it through. Unsigned values are compared as uint64_t, since they may not fit an int64_t.
  if (d > static_cast<double>(max) || (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(max)) ||
      (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() > max)) {
    problem(place, "must be at most " + std::to_string(max) + ", got " + v.dump());
    return false;
  }
  return true;
}

bool Checker::isOneOf(const Json& v, const std::string& place, std::initializer_list<const char*> choices) {
  if (v.is_string()) {
    for (const char* c : choices)
      if (v.get_ref<const std::string&>() == c) return true;
  }
  // A wrong string is shown as written, to make a misspelling visible; other values are named by
  // their kind.
  problem(place, "expected " + quotedList(choices) + ", got " + (v.is_string() ? v.dump() : describeJson(v)));
  return false;
}

void Checker::onlyKeys(const Json& object, const std::string& place, std::initializer_list<const char*> allowed) {
  // Goes on after an unknown key, so that each one is reported at its own place.
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known = known || it.key() == a;
    if (!known) problem(memberPlace(place, it.key()), "unknown key");
  }
}

const Json* Checker::member(const Json& object, const std::string& place, const char* key, bool required) {
  auto it = object.find(key);
  // Points into object, so it holds only while object lives unchanged. A key given as null is
  // present: the result is then a pointer to a null value, not nullptr.
  if (it != object.end()) return &*it;
  if (required) problem(memberPlace(place, key), "missing required value");
  return nullptr;
}

// The result is the pointer from keys, not text from the object. Presence alone counts, even with
// a null value. The search ends at the first conflict, which is reported at the later key in the
// order of keys.
const char* Checker::exactlyOne(const Json& object, const std::string& place, std::initializer_list<const char*> keys) {
  const char* found = nullptr;
  for (const char* k : keys) {
    if (!object.contains(k)) continue;
    if (found) {
      problem(memberPlace(place, k), std::string("cannot be given together with \"") + found + "\"");
      return nullptr;
    }
    found = k;
  }
  if (!found) problem(place, "needs one of " + quotedList(keys));
  return found;
}

}  // namespace sim
