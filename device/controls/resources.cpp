// resources.cpp - the resource script parser (.rc text into a ResourceTable)
// and the resource lookups of the platform: LoadStringW, LoadIconW and the
// table behind an instance handle.
//
// The script is read in two passes: a small preprocessor (comments,
// #include, #define, #undef, #if/#ifdef/#ifndef/#elif/#else/#endif,
// #pragma code_page) turns it into tokens with their line numbers, then the
// statements are parsed: LANGUAGE, STRINGTABLE, MENU, ICON/BITMAP/CURSOR,
// RCDATA/SHMENUBAR and resources of custom types ("CEUX"). Included files
// ending in .h contribute their directives only, as the resource compiler
// treats C headers; other included files are read as scripts.
#include "controls/resources.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "core/device.h"

namespace dev {

namespace {

constexpr int MAX_INCLUDE_DEPTH = 16;
constexpr int64_t UTF8_CODE_PAGE = 65001;
constexpr int64_t NOMENU_VALUE = 0xFFFF;
constexpr size_t MENU_BAR_HEADER = 2;   // menu id, button count
constexpr size_t MENU_BAR_BUTTON = 7;   // numbers per button
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND_VALUE = 1814;

unsigned hexValue(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) ? static_cast<unsigned>(c - '0')
                                                     : static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

// Constants the scripts use from the platform's headers, which this parser
// does not read.
const std::map<std::string, int64_t>& builtinSymbols() {
  static const std::map<std::string, int64_t> table = {
      {"I_IMAGENONE", -2},        {"TBSTATE_CHECKED", 0x01}, {"TBSTATE_PRESSED", 0x02},
      {"TBSTATE_ENABLED", 0x04},  {"TBSTATE_HIDDEN", 0x08},  {"TBSTYLE_BUTTON", 0x00},
      {"TBSTYLE_SEP", 0x01},      {"TBSTYLE_CHECK", 0x02},   {"TBSTYLE_GROUP", 0x04},
      {"TBSTYLE_DROPDOWN", 0x08}, {"TBSTYLE_AUTOSIZE", 0x10}, {"NOMENU", NOMENU_VALUE},
      {"LANG_NEUTRAL", 0x00},     {"LANG_ENGLISH", 0x09},    {"LANG_JAPANESE", 0x11},
      {"SUBLANG_NEUTRAL", 0x00},  {"SUBLANG_DEFAULT", 0x01}, {"SUBLANG_ENGLISH_US", 0x01},
  };
  return table;
}

// Where an error is reported: the line of the script given to the parser,
// and for text of an included file, which file and line within it.
struct Where {
  int line = 0;
  std::string prefix;  // "in resource.h: line 4: "
};

struct Token {
  enum class Kind { Number, Ident, String, Punct };
  Kind kind = Kind::Punct;
  int64_t number = 0;
  std::string text;     // identifier or punctuation
  std::u16string str;   // string literal
  Where line;
};

[[noreturn]] void fail(const Where& where, const std::string& message) {
  throw ResourceError(where.line, where.prefix + message);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Removes // and /* */ comments, keeping line breaks (so line numbers stay)
// and the text of string literals.
std::string stripComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
        out += text[++i];
      } else if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          out += text[++i];
        } else {
          inString = false;
        }
      } else if (c == '\n') {
        inString = false;  // an unterminated string ends with its line; the lexer reports it
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      if (i < text.size()) out += '\n';
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i += 2;
      while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
        if (text[i] == '\n') out += '\n';
        ++i;
      }
      ++i;  // past the '/'
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Decodes a string literal starting at text[i] == '"'; i ends past it.
std::u16string readString(const std::string& text, size_t& i, const Where& line) {
  std::string bytes;
  ++i;
  for (;;) {
    if (i >= text.size()) fail(line, "unterminated string");
    char c = text[i++];
    if (c == '"') {
      if (i < text.size() && text[i] == '"') {
        bytes += '"';
        ++i;
        continue;
      }
      break;
    }
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (i >= text.size()) fail(line, "unterminated string");
    char e = text[i++];
    switch (e) {
      case 'n': bytes += '\n'; break;
      case 't': bytes += '\t'; break;
      case 'r': bytes += '\r'; break;
      case 'a': bytes += '\a'; break;
      case '\\': bytes += '\\'; break;
      case '"': bytes += '"'; break;
      case '\'': bytes += '\''; break;
      case 'x': {
        unsigned value = 0;
        int digits = 0;
        while (i < text.size() && digits < 4 && std::isxdigit(static_cast<unsigned char>(text[i]))) {
          value = value * 16 + hexValue(text[i]);
          ++i;
          ++digits;
        }
        if (digits == 0) fail(line, "\\x without hexadecimal digits");
        // A code unit, written out as UTF-8 so the whole literal decodes at once.
        std::u16string unit(1, static_cast<char16_t>(value));
        bytes += utf8(unit);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          for (int n = 0; n < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n)
            value = value * 8 + static_cast<unsigned>(text[i++] - '0');
          bytes += utf8(std::u16string(1, static_cast<char16_t>(value)));
        } else {
          bytes += '\\';
          bytes += e;  // unknown escapes are kept as written
        }
    }
  }
  return utf16(bytes);
}

// Splits one line (comments already removed) into tokens.
void tokenize(const std::string& text, const Where& line, std::vector<Token>& out) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token t;
    t.line = line;
    if ((c == 'L' || c == 'l') && i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
      c = '"';
    }
    if (c == '"') {
      t.kind = Token::Kind::String;
      t.str = readString(text, i, line);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t start = i;
      int base = 10;
      if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
      }
      uint64_t value = 0;
      size_t digits = 0;
      while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) {
        unsigned v = hexValue(text[i]);
        if (v >= static_cast<unsigned>(base)) break;
        if (value > (UINT64_MAX >> 4)) fail(line, "number too large: " + text.substr(start, i - start + 1));
        value = value * static_cast<unsigned>(base) + v;
        ++i;
        ++digits;
      }
      if (digits == 0) fail(line, "bad number: " + text.substr(start, i - start));
      while (i < text.size() && (text[i] == 'L' || text[i] == 'l' || text[i] == 'U' || text[i] == 'u')) ++i;
      if (i < text.size() && isIdentChar(text[i])) fail(line, "bad number: " + text.substr(start, i - start + 1));
      if (value > static_cast<uint64_t>(INT64_MAX)) fail(line, "number too large");
      t.kind = Token::Kind::Number;
      t.number = static_cast<int64_t>(value);
    } else if (isIdentStart(c)) {
      size_t start = i;
      while (i < text.size() && isIdentChar(text[i])) ++i;
      t.kind = Token::Kind::Ident;
      t.text = text.substr(start, i - start);
    } else {
      static const char* const TWO[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
      t.kind = Token::Kind::Punct;
      t.text = std::string(1, c);
      for (const char* two : TWO)
        if (text.compare(i, 2, two) == 0) t.text = two;
      if (std::string("{}(),|&^+-*/%~!<>=").find(c) == std::string::npos) fail(line, std::string("unexpected character '") + c + "'");
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
}

// Evaluates integer expressions of the preprocessor and of the statements.
class Evaluator {
 public:
  Evaluator(const std::vector<Token>& tokens, size_t& pos, const std::map<std::string, int64_t>& symbols,
            const std::set<std::string>* defined, const Where& line)
      : t_(tokens), pos_(pos), symbols_(symbols), defined_(defined), line_(line) {}

  int64_t expression(int minPrecedence = 1) {
    int64_t left = unary();
    for (;;) {
      if (pos_ >= t_.size() || t_[pos_].kind != Token::Kind::Punct) return left;
      const std::string& op = t_[pos_].text;
      int p = precedence(op);
      if (p < minPrecedence) return left;
      ++pos_;
      int64_t right = expression(p + 1);
      left = apply(op, left, right);
    }
  }

 private:
  static int precedence(const std::string& op) {
    if (op == "||") return 1;
    if (op == "&&") return 2;
    if (op == "|") return 3;
    if (op == "^") return 4;
    if (op == "&") return 5;
    if (op == "==" || op == "!=") return 6;
    if (op == "<" || op == ">" || op == "<=" || op == ">=") return 7;
    if (op == "<<" || op == ">>") return 8;
    if (op == "+" || op == "-") return 9;
    if (op == "*" || op == "/" || op == "%") return 10;
    return 0;
  }

  // Arithmetic wraps as 32-bit values do in the resource compiler, without
  // undefined behaviour here.
  int64_t apply(const std::string& op, int64_t a, int64_t b) {
    uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    if (op == "||") return (a || b) ? 1 : 0;
    if (op == "&&") return (a && b) ? 1 : 0;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    if (op == "&") return a & b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "<<") return b < 0 || b > 63 ? 0 : static_cast<int64_t>(ua << ub);
    if (op == ">>") return b < 0 || b > 63 ? 0 : a >> b;
    if (op == "+") return static_cast<int64_t>(ua + ub);
    if (op == "-") return static_cast<int64_t>(ua - ub);
    if (op == "*") return static_cast<int64_t>(ua * ub);
    if (b == 0) fail(line_, "division by zero");
    if (a == INT64_MIN && b == -1) return op == "/" ? a : 0;
    return op == "/" ? a / b : a % b;
  }

  int64_t unary() {
    if (pos_ >= t_.size()) fail(line_, "expression expected");
    const Token& t = t_[pos_];
    if (t.kind == Token::Kind::Punct) {
      if (t.text == "-") {
        ++pos_;
        return static_cast<int64_t>(0 - static_cast<uint64_t>(unary()));
      }
      if (t.text == "+") {
        ++pos_;
        return unary();
      }
      if (t.text == "~") {
        ++pos_;
        return ~unary();
      }
      if (t.text == "!") {
        ++pos_;
        return unary() ? 0 : 1;
      }
      if (t.text == "(") {
        ++pos_;
        int64_t v = expression();
        expect(")");
        return v;
      }
      fail(line_, "unexpected '" + t.text + "' in an expression");
    }
    if (t.kind == Token::Kind::Number) {
      ++pos_;
      return t.number;
    }
    if (t.kind == Token::Kind::Ident) {
      ++pos_;
      if (defined_ && t.text == "defined") {
        bool paren = pos_ < t_.size() && t_[pos_].text == "(";
        if (paren) ++pos_;
        if (pos_ >= t_.size() || t_[pos_].kind != Token::Kind::Ident) fail(line_, "defined() needs a name");
        bool yes = defined_->count(t_[pos_].text) > 0;
        ++pos_;
        if (paren) expect(")");
        return yes ? 1 : 0;
      }
      auto it = symbols_.find(t.text);
      if (it != symbols_.end()) return it->second;
      if (defined_) return 0;  // as in C: unknown names in #if count as 0
      fail(line_, "unknown symbol " + t.text);
    }
    fail(line_, "a number was expected, not a string");
  }

  void expect(const char* punct) {
    if (pos_ >= t_.size() || t_[pos_].text != punct) fail(line_, std::string("'") + punct + "' expected");
    ++pos_;
  }

  const std::vector<Token>& t_;
  size_t& pos_;
  const std::map<std::string, int64_t>& symbols_;
  const std::set<std::string>* defined_;
  Where line_;
};

// The preprocessor: directives of the script and of its includes; the
// other lines become tokens.
class Preprocessor {
 public:
  explicit Preprocessor(std::map<std::string, int64_t> symbols) : symbols_(std::move(symbols)) {
    for (auto& [name, value] : symbols_) defined_.insert(name);
  }

  using Locate = std::function<Where(int)>;

  void run(const std::string& rawText, const std::filesystem::path& dir, bool headerOnly, int depth,
           const Locate& locate, std::vector<Token>& out) {
    std::string text = rawText;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    text = stripComments(text);
    std::vector<std::pair<int, std::string>> lines = joinLines(text);
    struct Cond {
      bool active;     // this branch is taken
      bool taken;      // some branch of this group was taken
      bool parentOn;   // the enclosing group is active
      bool sawElse;
    };
    std::vector<Cond> conds;
    auto active = [&] { return conds.empty() || conds.back().active; };
    for (auto& [lineNumber, content] : lines) {
      Where line = locate(lineNumber);
      size_t first = content.find_first_not_of(" \t");
      if (first == std::string::npos) continue;
      if (content[first] != '#') {
        if (active() && !headerOnly) tokenize(content, line, out);
        continue;
      }
      std::string rest = content.substr(first + 1);
      size_t nameStart = rest.find_first_not_of(" \t");
      if (nameStart == std::string::npos) continue;  // a lone '#'
      size_t nameEnd = nameStart;
      while (nameEnd < rest.size() && isIdentChar(rest[nameEnd])) ++nameEnd;
      std::string directive = rest.substr(nameStart, nameEnd - nameStart);
      std::string args = rest.substr(nameEnd);
      if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
        bool on = active();
        bool value = on && condition(directive, args, line);
        conds.push_back({value, value, on, false});
      } else if (directive == "elif") {
        if (conds.empty() || conds.back().sawElse) fail(line, "#elif without #if");
        Cond& c = conds.back();
        bool value = c.parentOn && !c.taken && condition("if", args, line);
        c.active = value;
        c.taken = c.taken || value;
      } else if (directive == "else") {
        if (conds.empty() || conds.back().sawElse) fail(line, "#else without #if");
        Cond& c = conds.back();
        c.active = c.parentOn && !c.taken;
        c.taken = true;
        c.sawElse = true;
      } else if (directive == "endif") {
        if (conds.empty()) fail(line, "#endif without #if");
        conds.pop_back();
      } else if (!active()) {
        continue;
      } else if (directive == "define") {
        define(args, line);
      } else if (directive == "undef") {
        std::vector<Token> t;
        tokenize(args, line, t);
        if (t.size() != 1 || t[0].kind != Token::Kind::Ident) fail(line, "#undef needs one name");
        symbols_.erase(t[0].text);
        defined_.erase(t[0].text);
      } else if (directive == "include") {
        include(args, dir, depth, line, out);
      } else if (directive == "pragma") {
        pragma(args, line);
      } else if (directive == "error") {
        fail(line, "#error" + args);
      } else if (directive == "line") {
        // Line markers of generated scripts change nothing here.
      } else {
        fail(line, "unknown directive #" + directive);
      }
    }
    if (!conds.empty()) fail(locate(lines.empty() ? 1 : lines.back().first), "#if without #endif");
  }

  std::map<std::string, int64_t> symbols_;
  std::set<std::string> defined_;

 private:
  // Lines with their numbers; a directive ending in a backslash goes on in
  // the next line.
  static std::vector<std::pair<int, std::string>> joinLines(const std::string& text) {
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::string pending;
    int pendingLine = 0;
    while (std::getline(in, line)) {
      ++number;
      if (!pending.empty()) {
        pending += line;
      } else {
        pending = line;
        pendingLine = number;
      }
      if (!pending.empty() && pending.back() == '\\') {
        pending.pop_back();
        continue;
      }
      lines.emplace_back(pendingLine, pending);
      pending.clear();
    }
    if (!pending.empty()) lines.emplace_back(pendingLine, pending);
    return lines;
  }

  bool condition(const std::string& directive, const std::string& args, const Where& line) {
    std::vector<Token> t;
    tokenize(args, line, t);
    if (directive != "if") {
      if (t.size() != 1 || t[0].kind != Token::Kind::Ident) fail(line, "#" + directive + " needs one name");
      bool yes = defined_.count(t[0].text) > 0;
      return directive == "ifdef" ? yes : !yes;
    }
    size_t pos = 0;
    int64_t v = Evaluator(t, pos, symbols_, &defined_, line).expression();
    if (pos != t.size()) fail(line, "unexpected text after the #if expression");
    return v != 0;
  }

  // #define NAME [value]. A value that is no integer expression (a string,
  // a macro with arguments) leaves the name defined without a number.
  void define(const std::string& args, const Where& line) {
    size_t start = args.find_first_not_of(" \t");
    if (start == std::string::npos || !isIdentStart(args[start])) fail(line, "#define needs a name");
    size_t end = start;
    while (end < args.size() && isIdentChar(args[end])) ++end;
    std::string name = args.substr(start, end - start);
    defined_.insert(name);
    symbols_.erase(name);
    if (end < args.size() && args[end] == '(') return;  // a macro with arguments
    std::vector<Token> t;
    try {
      tokenize(args.substr(end), line, t);
      if (t.empty()) return;
      size_t pos = 0;
      int64_t v = Evaluator(t, pos, symbols_, nullptr, line).expression();
      if (pos == t.size()) symbols_[name] = v;
    } catch (const ResourceError&) {
      // Not a number: the name stays defined, without a value.
    }
  }

  void include(const std::string& args, const std::filesystem::path& dir, int depth, const Where& line,
               std::vector<Token>& out) {
    size_t open = args.find_first_not_of(" \t");
    if (open == std::string::npos) fail(line, "#include needs a file name");
    if (args[open] == '<') return;  // the platform's headers: their constants are built in
    size_t close = args.find('"', open + 1);
    if (args[open] != '"' || close == std::string::npos) fail(line, "#include needs a file name in quotes");
    std::string name = args.substr(open + 1, close - open - 1);
    if (depth >= MAX_INCLUDE_DEPTH) fail(line, "#include nested too deeply: " + name);
    std::filesystem::path file = dir / std::filesystem::u8path(name);
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(line, "cannot open included file " + name);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string ext = upper(file.extension().string());
    bool header = ext == ".H" || ext == ".HPP" || ext == ".HH";
    Where at = line;
    run(bytes.str(), file.parent_path(), header, depth + 1,
        [at, name](int n) { return Where{at.line, at.prefix + "in " + name + ": line " + std::to_string(n) + ": "}; },
        out);
  }

  void pragma(const std::string& args, const Where& line) {
    std::vector<Token> t;
    tokenize(args, line, t);
    if (t.empty() || t[0].kind != Token::Kind::Ident || t[0].text != "code_page") return;
    if (t.size() != 4 || t[1].text != "(" || t[3].text != ")")
      fail(line, "#pragma code_page needs a number in parentheses");
    bool utf8Page = (t[2].kind == Token::Kind::Number && t[2].number == UTF8_CODE_PAGE) ||
                    (t[2].kind == Token::Kind::Ident && upper(t[2].text) == "DEFAULT");
    if (!utf8Page) fail(line, "only code page 65001 (UTF-8) is read");
  }
};

// The statements, over the preprocessed tokens.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, const std::map<std::string, int64_t>& symbols, ResourceTable& table)
      : t_(tokens), symbols_(symbols), table_(table) {}

  void run() {
    while (pos_ < t_.size()) statement();
    for (const auto& [id, line] : strictBars_)
      if (!table_.menus.count(table_.menuBars[id].menuId))
        fail(line, "menu bar " + std::to_string(id) + " names menu " + std::to_string(table_.menuBars[id].menuId) +
                       ", which the script does not define");
  }

 private:
  const Token& peek() const {
    if (pos_ >= t_.size()) fail(t_.empty() ? Where{1, ""} : t_.back().line, "unexpected end of the script");
    return t_[pos_];
  }
  const Token& next() {
    const Token& t = peek();
    ++pos_;
    return t;
  }
  bool atEnd() const { return pos_ >= t_.size(); }
  bool isPunct(const char* p) const { return !atEnd() && t_[pos_].kind == Token::Kind::Punct && t_[pos_].text == p; }
  bool isWord(const char* w) const {
    return !atEnd() && t_[pos_].kind == Token::Kind::Ident && upper(t_[pos_].text) == w;
  }
  bool skipComma() {
    if (!isPunct(",")) return false;
    ++pos_;
    return true;
  }

  int64_t number() {
    Where line = peek().line;
    return Evaluator(t_, pos_, symbols_, nullptr, line).expression();
  }
  UINT id(const char* what) {
    Where line = peek().line;
    int64_t v = number();
    if (v < 0 || v > 0xFFFF) fail(line, std::string(what) + " out of range: " + std::to_string(v));
    return static_cast<UINT>(v);
  }
  std::u16string string(const char* what) {
    const Token& t = next();
    if (t.kind != Token::Kind::String) fail(t.line, std::string(what) + " expected");
    std::u16string s = t.str;
    while (!atEnd() && t_[pos_].kind == Token::Kind::String) s += t_[pos_++].str;
    return s;
  }

  void openBlock() {
    const Token& t = next();
    if (!(t.kind == Token::Kind::Punct && t.text == "{") && !(t.kind == Token::Kind::Ident && upper(t.text) == "BEGIN"))
      fail(t.line, "BEGIN expected");
  }
  bool closeBlock() {
    if (isPunct("}") || isWord("END")) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool blockOpens() const { return isPunct("{") || isWord("BEGIN"); }

  // Memory flags of old scripts, which change nothing on the device.
  void skipMemoryFlags() {
    static const std::set<std::string> FLAGS = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE",
                                                "IMPURE",      "PRELOAD",  "LOADONCALL"};
    while (!atEnd() && t_[pos_].kind == Token::Kind::Ident && FLAGS.count(upper(t_[pos_].text))) ++pos_;
  }
  // LANGUAGE, VERSION and CHARACTERISTICS before a block.
  void skipOptionalStatements() {
    for (;;) {
      if (isWord("LANGUAGE")) {
        language();
      } else if (isWord("VERSION") || isWord("CHARACTERISTICS")) {
        ++pos_;
        number();
      } else {
        return;
      }
    }
  }
  void language() {
    ++pos_;
    number();
    const Token& comma = next();
    if (comma.text != ",") fail(comma.line, "LANGUAGE needs a language and a sub-language");
    number();
  }

  void statement() {
    if (isWord("LANGUAGE")) {
      language();
      return;
    }
    if (isWord("STRINGTABLE")) {
      ++pos_;
      stringTable();
      return;
    }
    const Token& nameTok = next();
    Where line = nameTok.line;
    std::optional<int64_t> numericName;
    std::string name;
    if (nameTok.kind == Token::Kind::Number) {
      numericName = nameTok.number;
    } else if (nameTok.kind == Token::Kind::Ident) {
      auto it = symbols_.find(nameTok.text);
      if (it != symbols_.end()) numericName = it->second;
      name = nameTok.text;
    } else if (nameTok.kind == Token::Kind::String) {
      name = utf8(nameTok.str);
    } else {
      fail(line, "a resource name expected, not '" + nameTok.text + "'");
    }
    if (numericName) name = std::to_string(*numericName);
    const Token& typeTok = next();
    std::string type;
    if (typeTok.kind == Token::Kind::Ident) {
      type = upper(typeTok.text);
    } else if (typeTok.kind == Token::Kind::String) {
      type = utf8(typeTok.str);
    } else {
      fail(typeTok.line, "a resource type expected after " + name);
    }
    static const std::set<std::string> UNSUPPORTED = {"MENUEX", "DIALOG", "DIALOGEX", "ACCELERATORS",
                                                      "VERSIONINFO", "TOOLBAR", "HTML", "FONT", "MESSAGETABLE"};
    if (typeTok.kind == Token::Kind::Ident && UNSUPPORTED.count(type)) fail(line, type + " resources are not supported");
    skipMemoryFlags();
    if (typeTok.kind == Token::Kind::Ident && type == "MENU") {
      if (!numericName) fail(line, "a menu must be named by a number, not " + name);
      if (table_.menus.count(static_cast<UINT>(*numericName))) fail(line, "menu " + name + " defined twice");
      skipOptionalStatements();
      MenuResource menu;
      menuBlock(menu.items, 0);
      table_.menus[static_cast<UINT>(*numericName)] = std::move(menu);
      return;
    }
    RawResource raw;
    raw.type = typeTok.kind == Token::Kind::Ident && type == "SHMENUBAR" ? "RCDATA" : type;
    raw.name = name;
    if (typeTok.kind == Token::Kind::Ident && (type == "ICON" || type == "BITMAP" || type == "CURSOR")) {
      raw.file = utf8(string("a file name"));
      table_.raw.push_back(std::move(raw));
      return;
    }
    skipOptionalStatements();
    if (!atEnd() && peek().kind == Token::Kind::String) {
      raw.file = utf8(string("a file name"));
    } else {
      dataBlock(raw.values);
    }
    if (table_.findRaw(raw.type, raw.name)) fail(line, raw.type + " resource " + name + " defined twice");
    bool strictBar = typeTok.kind == Token::Kind::Ident && type == "SHMENUBAR";
    if (raw.type == "RCDATA" && numericName) menuBar(static_cast<UINT>(*numericName), raw.values, strictBar, line);
    table_.raw.push_back(std::move(raw));
  }

  void stringTable() {
    skipMemoryFlags();
    skipOptionalStatements();
    openBlock();
    while (!closeBlock()) {
      Where line = peek().line;
      UINT sid = id("a string id");
      skipComma();
      std::u16string text = string("the string's text");
      if (table_.strings.count(sid)) fail(line, "string " + std::to_string(sid) + " defined twice");
      table_.strings[sid] = std::move(text);
    }
  }

  void menuOptions(MenuItem& item) {
    for (;;) {
      size_t save = pos_;
      skipComma();
      if (isWord("CHECKED")) {
        item.checked = true;
      } else if (isWord("GRAYED") || isWord("INACTIVE")) {
        item.grayed = true;  // neither can be chosen
      } else if (isWord("MENUBREAK") || isWord("MENUBARBREAK") || isWord("HELP")) {
        // Layout hints with no meaning on this device.
      } else {
        pos_ = save;
        return;
      }
      ++pos_;
    }
  }

  void menuBlock(std::vector<MenuItem>& items, int depth) {
    openBlock();
    while (!closeBlock()) {
      const Token& t = next();
      std::string word = t.kind == Token::Kind::Ident ? upper(t.text) : "";
      MenuItem item;
      if (word == "MENUITEM") {
        if (isWord("SEPARATOR")) {
          ++pos_;
          item.separator = true;
        } else {
          item.text = string("the item's text");
          if (!skipComma()) fail(peek().line, "',' and a command number expected after the item's text");
          item.id = id("a command number");
          menuOptions(item);
        }
      } else if (word == "POPUP") {
        if (depth >= MAX_INCLUDE_DEPTH) fail(t.line, "pop-ups nested too deeply");
        item.popup = true;
        item.text = string("the pop-up's text");
        menuOptions(item);
        menuBlock(item.items, depth + 1);
      } else {
        fail(t.line, "MENUITEM or POPUP expected");
      }
      items.push_back(std::move(item));
    }
  }

  void dataBlock(std::vector<int64_t>& values) {
    openBlock();
    while (!closeBlock()) {
      if (peek().kind == Token::Kind::String) fail(peek().line, "text in data resources is not supported");
      values.push_back(number());
      if (!skipComma() && !(isPunct("}") || isWord("END"))) fail(peek().line, "',' expected between values");
    }
  }

  // An RCDATA shaped as a menu bar (or declared SHMENUBAR) becomes one.
  void menuBar(UINT barId, const std::vector<int64_t>& v, bool strict, const Where& line) {
    bool shaped = v.size() >= MENU_BAR_HEADER && v[1] >= 0 &&
                  v.size() == MENU_BAR_HEADER + MENU_BAR_BUTTON * static_cast<size_t>(v[1]);
    if (!shaped) {
      if (strict) fail(line, "menu bar " + std::to_string(barId) + ": expected the menu id, the button count and seven numbers per button");
      return;
    }
    MenuBarResource bar;
    bar.menuId = static_cast<UINT>(v[0]);
    for (size_t i = MENU_BAR_HEADER; i < v.size(); i += MENU_BAR_BUTTON) {
      MenuBarButton b;
      b.image = static_cast<int>(v[i]);
      b.command = static_cast<UINT>(v[i + 1] & 0xFFFF);
      b.state = static_cast<int>(v[i + 2]);
      b.style = static_cast<int>(v[i + 3]);
      b.stringId = static_cast<UINT>(v[i + 4] & 0xFFFF);
      b.subMenu = v[i + 6] == NOMENU_VALUE || v[i + 6] < 0 ? -1 : static_cast<int>(v[i + 6]);
      bar.buttons.push_back(b);
    }
    table_.menuBars[barId] = std::move(bar);
    if (strict) strictBars_.emplace_back(barId, line);
  }

  const std::vector<Token>& t_;
  size_t pos_ = 0;
  const std::map<std::string, int64_t>& symbols_;
  ResourceTable& table_;
  std::vector<std::pair<UINT, Where>> strictBars_;
};

std::deque<std::unique_ptr<ResourceTable>>& keptTables() {
  static std::deque<std::unique_ptr<ResourceTable>> tables;
  return tables;
}

}  // namespace

ResourceError::ResourceError(int lineNumber, const std::string& message)
    : std::runtime_error("line " + std::to_string(lineNumber) + ": " + message), line(lineNumber) {}

const RawResource* ResourceTable::findRaw(const std::string& type, const std::string& name) const {
  for (const RawResource& r : raw)
    if (upper(r.type) == upper(type) && upper(r.name) == upper(name)) return &r;
  return nullptr;
}

ResourceTable parseResourceScript(const std::string& text, const std::filesystem::path& includeDir,
                                  const std::map<std::string, int64_t>& extraSymbols) {
  std::map<std::string, int64_t> symbols = builtinSymbols();
  for (const auto& [name, value] : extraSymbols) symbols[name] = value;
  Preprocessor pre(symbols);
  std::vector<Token> tokens;
  pre.run(text, includeDir, false, 0, [](int n) { return Where{n, ""}; }, tokens);
  ResourceTable table;
  Parser(tokens, pre.symbols_, table).run();
  for (const auto& [name, value] : pre.symbols_)
    if (!builtinSymbols().count(name)) table.symbols[name] = value;
  return table;
}

const ResourceTable* loadResourceScript(const std::string& text, const std::filesystem::path& includeDir,
                                        const std::map<std::string, int64_t>& extraSymbols) {
  keptTables().push_back(std::make_unique<ResourceTable>(parseResourceScript(text, includeDir, extraSymbols)));
  return keptTables().back().get();
}

const ResourceTable* loadResourceFile(const std::filesystem::path& scriptPath) {
  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the resource script " + scriptPath.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  try {
    return loadResourceScript(bytes.str(), scriptPath.parent_path());
  } catch (const ResourceError& e) {
    throw ResourceError(e.line, scriptPath.filename().string() + ": " +
                                    std::string(e.what()).substr(std::string(e.what()).find(": ") + 2));
  }
}

const ResourceTable* resourcesOf(HINSTANCE instance) {
  Device& d = device();
  const Process* owner = nullptr;
  if (!instance) {
    owner = &d.currentProcess();
  } else {
    for (auto& [pid, p] : d.processes)
      if (p->instance == instance) owner = p.get();
  }
  if (!owner || !owner->program) return nullptr;
  return static_cast<const ResourceTable*>(owner->program->resources);
}

}  // namespace dev

using namespace dev;

// With bufferMax 0 the buffer receives a pointer to the string itself, which
// lives as long as the program's resource table (the whole run).
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  const ResourceTable* table = resourcesOf(instance);
  if (!buffer) return 0;
  const std::u16string* found = nullptr;
  if (table) {
    auto it = table->strings.find(id);
    if (it != table->strings.end()) found = &it->second;
  }
  if (!found) {
    if (bufferMax > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
    return 0;
  }
  const std::u16string& s = *found;
  if (bufferMax == 0) {
    *reinterpret_cast<const WCHAR**>(buffer) = s.c_str();
    return static_cast<int>(s.size());
  }
  if (bufferMax < 0) return 0;
  size_t n = std::min<size_t>(s.size(), static_cast<size_t>(bufferMax) - 1);
  std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// An icon is a handle naming the program's icon resource; the device draws
// no icons, so the value only has to be non-null and stable.
HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName) {
  constexpr uintptr_t ICON_HANDLE_BASE = 0x7100000;
  uintptr_t value = reinterpret_cast<uintptr_t>(iconName);
  if (value > 0xFFFF) {
    const ResourceTable* table = resourcesOf(instance);
    if (table && table->findRaw("ICON", utf8(toU16(iconName)))) return makeHandle<HICON>(ICON_HANDLE_BASE + 0x10000);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
    return nullptr;
  }
  if (!instance) return makeHandle<HICON>(ICON_HANDLE_BASE + value);  // the system's icons
  const ResourceTable* table = resourcesOf(instance);
  if (table && table->findRaw("ICON", std::to_string(value))) return makeHandle<HICON>(ICON_HANDLE_BASE + value);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
  return nullptr;
}
