// checker.h - strict checking of a parsed scenario: type and range checks
// on JSON values that collect one message per problem, each naming the file,
// the line, the place and the problem:
//   "demo.json:12: timeline[3].drive.seconds: expected a number, got a string"
// The scenario loader, the step kinds and the host schema all check through
// this one class, so every message has the same shape.
#ifndef VTALARM_SIM_MODEL_CHECKER_H
#define VTALARM_SIM_MODEL_CHECKER_H

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "model/json_places.h"

namespace sim {

using Json = nlohmann::ordered_json;

// "an object", "a string", "a number", "true or false", "null", ...
std::string describeJson(const Json& value);

class Checker {
 public:
  Checker(std::string fileName, const JsonPlaces& places) : fileName_(std::move(fileName)), places_(places) {}

  void problem(const std::string& place, const std::string& text);
  void problemAt(int line, const std::string& place, const std::string& text);
  // The messages so far, in the order of their lines in the file.
  std::vector<std::string> problems() const;
  size_t problemCount() const { return problems_.size(); }
  bool ok() const { return problems_.empty(); }

  // Each check reports a problem at place and gives false when the value
  // is not what is asked for.
  bool isObject(const Json& v, const std::string& place);
  bool isArray(const Json& v, const std::string& place);
  bool isString(const Json& v, const std::string& place);
  bool isNonEmptyString(const Json& v, const std::string& place);
  bool isBool(const Json& v, const std::string& place);
  bool isNumber(const Json& v, const std::string& place, double min, double max);
  bool isInteger(const Json& v, const std::string& place, int64_t min, int64_t max);
  bool isOneOf(const Json& v, const std::string& place, std::initializer_list<const char*> choices);

  // Reports every key of the object at place that is not in allowed.
  void onlyKeys(const Json& object, const std::string& place, std::initializer_list<const char*> allowed);
  // The member key of object, or null; a missing required member is a
  // problem reported at the member's place.
  const Json* member(const Json& object, const std::string& place, const char* key, bool required);
  // Of the listed keys exactly one must be present; gives it, or null after
  // reporting none or several.
  const char* exactlyOne(const Json& object, const std::string& place, std::initializer_list<const char*> keys);

 private:
  std::string fileName_;
  const JsonPlaces& places_;
  std::vector<std::pair<int, std::string>> problems_;  // line, message
};

}  // namespace sim

#endif
