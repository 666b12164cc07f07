// json_places.cpp - a small scanner over an already accepted JSON text that
// records the line of every member and element as a tree, with its own
// stack of open objects and arrays rather than the machine's, and the
// shape check that runs before the parser.
#include "model/json_places.h"

#include <nlohmann/json.hpp>
#include <set>

namespace sim {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The end of the string token starting at text[at] (its opening quote):
// the offset just past its closing quote, or the text's size.
size_t stringEnd(const std::string& text, size_t at) {
  size_t i = at + 1;
  while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
  return i < text.size() ? i + 1 : text.size();
}

class Scanner {
 public:
  Scanner(const std::string& text, JsonPlaces& out) : text_(text), out_(out) {}

  void run() {
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;  // a UTF-8 byte order mark, as the parser allows
    skipSpace();
    out_.nodes.push_back({line_});
    open(0);
    while (!stack_.empty()) {
      Open& top = stack_.back();
      skipSpace();
      if (pos_ < text_.size() && peek() == ',') {
        step();
        skipSpace();
      }
      if (pos_ >= text_.size() || peek() == '}' || peek() == ']') {
        step();
        stack_.pop_back();
        continue;
      }
      size_t child;
      if (top.object) {
        int keyLine = line_;
        std::string key = string();
        std::string member = "." + key;
        child = out_.nodes.size();
        out_.nodes.push_back({keyLine});
        if (!top.keys.insert(key).second) {
          if (out_.duplicates.size() < MAX_REPORTED_DUPLICATES)
            out_.duplicates.push_back({memberPlace(placeOf(top.node), key), keyLine});
        } else {
          out_.children[{top.node, member}] = child;
        }
        parts_.resize(out_.nodes.size());
        parts_[child] = {top.node, std::move(member)};
        skipSpace();
        step();  // :
        skipSpace();
      } else {
        child = out_.nodes.size();
        out_.nodes.push_back({line_});
        std::string element = "[" + std::to_string(top.count++) + "]";
        out_.children[{top.node, element}] = child;
        parts_.resize(out_.nodes.size());
        parts_[child] = {top.node, std::move(element)};
      }
      open(child);
    }
  }

 private:
  struct Open {
    size_t node;
    bool object;
    size_t count = 0;
    std::set<std::string> keys;
  };

  const std::string& text_;
  JsonPlaces& out_;
  size_t pos_ = 0;
  int line_ = 1;
  std::vector<Open> stack_;
  std::vector<std::pair<size_t, std::string>> parts_{{0, ""}};  // node -> (parent, ".key" | "[i]")

  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void step() {
    if (pos_ < text_.size() && text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  void skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) step();
  }

  // The value of node begins here: an object or array is opened, anything
  // else is skipped.
  void open(size_t node) {
    char c = peek();
    if (c == '{' || c == '[') {
      step();
      stack_.push_back({node, c == '{', 0, {}});
    } else if (c == '"') {
      string();
    } else {
      while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && text_[pos_] != ']' &&
             !isSpace(text_[pos_]))
        step();
    }
  }

  // Skips a string token and gives its decoded text.
  std::string string() {
    size_t start = pos_, end = stringEnd(text_, pos_);
    while (pos_ < end) step();
    std::string_view raw(text_.data() + start, end - start);
    if (raw.find('\\') == std::string_view::npos && raw.size() >= 2) return std::string(raw.substr(1, raw.size() - 2));
    try {
      return nlohmann::json::parse(raw).get<std::string>();
    } catch (const nlohmann::json::exception&) {
      return std::string(raw);
    }
  }

  // The place of a node, rebuilt from its parents (for a duplicate's message).
  std::string placeOf(size_t node) const {
    std::vector<const std::string*> parts;
    for (size_t n = node; n != 0; n = parts_[n].first) parts.push_back(&parts_[n].second);
    std::string place;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
      place = (*it)->front() == '.' ? memberPlace(place, (*it)->substr(1)) : place + **it;
    return place;
  }
};

}  // namespace

int JsonPlaces::line(const std::string& place) const {
  if (nodes.empty()) return 1;
  // Walks the place's parts from the root as far as they are known.
  size_t node = 0, i = 0;
  while (i < place.size()) {
    std::string part;
    if (place[i] == '[') {
      size_t close = place.find(']', i);
      if (close == std::string::npos) break;
      part = place.substr(i, close + 1 - i);
      i = close + 1;
    } else {
      if (place[i] == '.') ++i;
      size_t end = place.find_first_of(".[", i);
      if (end == std::string::npos) end = place.size();
      part = "." + place.substr(i, end - i);
      i = end;
    }
    auto it = children.find({node, part});
    if (it == children.end()) break;
    node = it->second;
  }
  return nodes[node].line;
}

std::string memberPlace(const std::string& parent, const std::string& key) {
  return parent.empty() ? key : parent + "." + key;
}

std::string elementPlace(const std::string& parent, size_t index) {
  return parent + "[" + std::to_string(index) + "]";
}

JsonPlaces indexJsonPlaces(const std::string& text) {
  JsonPlaces places;
  Scanner(text, places).run();
  return places;
}

std::optional<JsonShapeProblem> checkJsonShape(const std::string& text) {
  if (size_t zero = text.find('\0'); zero != std::string::npos) return JsonShapeProblem{zero, "a zero byte"};
  // Per open object or array: its member count (objects) or 0 (arrays) and
  // whether it is an object.
  std::vector<std::pair<size_t, bool>> open;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '"') {
      // A key: a string directly in an object, followed by a colon.
      size_t end = stringEnd(text, i);
      size_t after = end;
      while (after < text.size() && isSpace(text[after])) ++after;
      if (!open.empty() && open.back().second && after < text.size() && text[after] == ':' &&
          ++open.back().first > MAX_JSON_MEMBERS)
        return JsonShapeProblem{i, "an object of more than " + std::to_string(MAX_JSON_MEMBERS) + " members"};
      i = end;
      continue;
    }
    if (c == '{' || c == '[') {
      if (open.size() >= MAX_JSON_DEPTH)
        return JsonShapeProblem{i, "nested more than " + std::to_string(MAX_JSON_DEPTH) + " levels deep"};
      open.push_back({0, c == '{'});
    } else if ((c == '}' || c == ']') && !open.empty()) {
      open.pop_back();
    }
    ++i;
  }
  return std::nullopt;
}

LineColumn lineColumnAt(const std::string& text, size_t offset) {
  LineColumn at;
  size_t end = offset < text.size() ? offset : text.size();
  for (size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((c & 0xC0) != 0x80) {  // count characters, not UTF-8 continuation bytes
      ++at.column;
    }
  }
  return at;
}

}  // namespace sim
