// json_places.cpp - a small scanner over an already accepted JSON text that
// records the line of every member and element under its place.
#include "scenario/json_places.h"

#include <nlohmann/json.hpp>
#include <set>

namespace sim {

namespace {

// Walks the text once by recursive descent: value looks at the first character and hands over to
// object, array or string, or skips a number or literal. Each container passes its place down, so
// nested places build on their parent's. After the byte order mark every move goes through step,
// which keeps line_ right. The scanner checks no grammar; it steps over colons and commas unseen,
// so the text must have passed the parser first.
class Scanner {
 public:
  Scanner(const std::string& text, JsonPlaces& out) : text_(text), out_(out) {}

  void run() {
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;  // a UTF-8 byte order mark, as the parser allows
    skipSpace();
    out_.lines[""] = line_;
    value("");
  }

 private:
  const std::string& text_;
  JsonPlaces& out_;
  size_t pos_ = 0;
  int line_ = 1;

  // Past the end this gives a zero character, which matches none of the brackets, quotes or commas
  // the callers test for.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void step() {
    if (pos_ < text_.size() && text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  void skipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      step();
    }
  }

  // Skips a string token and gives its decoded text.
  std::string string() {
    size_t start = pos_;
    step();  // opening quote
    while (pos_ < text_.size() && text_[pos_] != '"') {
      // Steps over the backslash and then the character after it, so an escaped quote does not end
      // the string.
      if (text_[pos_] == '\\') step();
      step();
    }
    step();  // closing quote
    try {
      return nlohmann::json::parse(text_.substr(start, pos_ - start)).get<std::string>();
    } catch (const nlohmann::json::exception&) {
      return text_.substr(start, pos_ - start);
    }
  }

  void value(const std::string& place) {
    char c = peek();
    if (c == '{') {
      object(place);
    } else if (c == '[') {
      array(place);
    } else if (c == '"') {
      string();
    } else {
      // number or literal
      while (pos_ < text_.size()) {
        char d = text_[pos_];
        if (d == ',' || d == '}' || d == ']' || d == ' ' || d == '\t' || d == '\r' || d == '\n') break;
        step();
      }
    }
  }

  void object(const std::string& place) {
    step();  // {
    std::set<std::string> seen;
    skipSpace();
    while (pos_ < text_.size() && peek() != '}') {
      // Taken before the key is read, so a member's line is that of its key even when the value
      // starts further down.
      int keyLine = line_;
      std::string key = string();
      std::string member = memberPlace(place, key);
      // A repeated key is listed as a duplicate and does not replace the line noted for the first
      // one.
      if (!seen.insert(key).second) out_.duplicates.push_back({member, keyLine});
      else out_.lines[member] = keyLine;
      skipSpace();
      step();  // :
      skipSpace();
      value(member);
      skipSpace();
      if (peek() == ',') step();
      skipSpace();
    }
    step();  // }
  }

  void array(const std::string& place) {
    step();  // [
    skipSpace();
    size_t index = 0;
    while (pos_ < text_.size() && peek() != ']') {
      std::string element = elementPlace(place, index++);
      out_.lines[element] = line_;
      value(element);
      skipSpace();
      if (peek() == ',') step();
      skipSpace();
    }
    step();  // ]
  }
};

}  // namespace

int JsonPlaces::line(const std::string& place) const {
  std::string p = place;
  for (;;) {
    auto it = lines.find(p);
    if (it != lines.end()) return it->second;
    if (p.empty()) return 1;
    // Drops the last part and tries again: timeline[3].drive.seconds, then timeline[3].drive,
    // timeline[3], timeline and the root.
    size_t cut = p.find_last_of(".[");
    p = cut == std::string::npos ? std::string() : p.substr(0, cut);
  }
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

LineColumn lineColumnAt(const std::string& text, size_t offset) {
  LineColumn at;
  // An offset past the end counts as the end of the text.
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
