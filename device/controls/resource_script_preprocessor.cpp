// resource_script_preprocessor.cpp - the first pass of the resource-script
// compiler: a small preprocessor (comments, #include, #define, #undef,
// #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma code_page) that turns a
// script into tokens with their line numbers, and the integer expressions
// of both passes. Included files ending in .h contribute their directives
// only, as the resource compiler treats C headers; other included files are
// read as scripts.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "controls/resource_script_tokens.h"
#include "core/device.h"  // the text rules (utf8, utf16)

namespace dev::rcscript {

[[noreturn]] void fail(const Where& where, const std::string& message) {
  throw ResourceError(where.line, where.prefix + message);
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper() is undefined for negative values, which
  // bytes of UTF-8 text can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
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

namespace {


constexpr int64_t UTF8_CODE_PAGE = 65001;

// The caller must have checked that c is a hexadecimal digit. Letters count from 10 in either
// case: 'B' gives 'b' - 'a' + 10 = 11.
unsigned hexValue(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) ? static_cast<unsigned>(c - '0')
                                                     : static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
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
      // An escaped character is copied together with its backslash, so `\"` does not end the
      // string. A line break is left out of this, so that the string still ends with its line.
      if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
        out += text[++i];
      } else if (c == '"') {
        // A doubled quote stands for one quote inside the text. Both are copied and the string
        // goes on; readString() turns the pair into one later.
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
      // The inner loop stops on the line break and the for loop then steps over it, so it has to
      // be written out here to keep the line count.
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
  // Collects UTF-8 bytes and decodes them in one go at the end, because a character written
  // directly in the script may span several bytes that pass through this loop one by one.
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
        // Takes at most four digits, the size of one UTF-16 unit, and takes as many as it can:
        // `\x41BC` is the single unit 0x41BC, not an 'A' followed by BC.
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
        // Octal escapes have one to three digits, the first being already in e: `\101` gives 1,
        // then 8, then 65, the letter A.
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
    // The L prefix of a wide string is dropped, as every literal becomes UTF-16 anyway. This must
    // be tested before identifiers, or the L would become a name of its own. Afterwards i is on
    // the quote, where readString() has to start.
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
        // The loop accepts hexadecimal digits in either base, so a decimal number has to stop at a
        // letter. In `12e` the e is worth 14, the loop ends, and the check for a following letter
        // reports a bad number.
        if (v >= static_cast<unsigned>(base)) break;
        // Keeps the next step within 64 bits: the largest value let through is 2^60 - 1, and times
        // 16 plus 15 that is exactly 2^64 - 1. Numbers that fit int64_t are not refused here, in
        // either base.
        if (value > (UINT64_MAX >> 4)) fail(line, "number too large: " + text.substr(start, i - start + 1));
        value = value * static_cast<unsigned>(base) + v;
        ++i;
        ++digits;
      }
      // Reached with no digits for a bare `0x`; a decimal number has at least the digit that led
      // into this branch.
      if (digits == 0) fail(line, "bad number: " + text.substr(start, i - start));
      while (i < text.size() && (text[i] == 'L' || text[i] == 'l' || text[i] == 'U' || text[i] == 'u')) ++i;
      if (i < text.size() && isIdentChar(text[i])) fail(line, "bad number: " + text.substr(start, i - start + 1));
      // Tokens hold signed numbers and the minus sign is a separate token, so the largest literal
      // is INT64_MAX.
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
      // A two-character operator replaces the single character, so `<<` is not read as two `<`.
      // The length of t.text then says how far to advance.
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
  // The defined set selects the mode. With a set, as for #if, `defined` is understood and unknown
  // names count as 0; with null an unknown name is an error. pos belongs to the caller and shows
  // afterwards where the expression ended.
  Evaluator(const std::vector<Token>& tokens, size_t& pos, const std::map<std::string, int64_t>& symbols,
            const std::set<std::string>* defined, const Where& line)
      : t_(tokens), pos_(pos), symbols_(symbols), defined_(defined), line_(line) {}

  // Precedence climbing: operators weaker than minPrecedence are left to the caller. In `2 + 3 *
  // 4` the right side of + is read with minimum 10, takes `3 * 4` whole and gives 14.
  int64_t expression(int minPrecedence = 1) {
    int64_t left = unary();
    for (;;) {
      if (pos_ >= t_.size() || t_[pos_].kind != Token::Kind::Punct) return left;
      const std::string& op = t_[pos_].text;
      int p = precedence(op);
      // Punctuation that is no binary operator has precedence 0, below the lowest minimum of 1. A
      // comma or a closing bracket thus ends the expression without being consumed.
      if (p < minPrecedence) return left;
      ++pos_;
      // The p + 1 makes operators of equal rank group from the left: in `10 - 4 - 3` the right
      // side is just 4, and the loop goes on with 6 - 3 = 3.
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
    // Sums, differences and products are computed on these unsigned copies, since overflow of
    // signed values would be undefined behaviour.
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
    // Shifting by a negative count or by 64 and more is undefined in C++, so such counts give 0.
    if (op == "<<") return b < 0 || b > 63 ? 0 : static_cast<int64_t>(ua << ub);
    if (op == ">>") return b < 0 || b > 63 ? 0 : a >> b;
    if (op == "+") return static_cast<int64_t>(ua + ub);
    if (op == "-") return static_cast<int64_t>(ua - ub);
    if (op == "*") return static_cast<int64_t>(ua * ub);
    // Just / and % are left at this point, so the test for a zero divisor covers both.
    if (b == 0) fail(line_, "division by zero");
    // The one quotient that does not fit: -INT64_MIN is larger than INT64_MAX, and the division
    // would trap on common processors. The quotient wraps to a itself and the remainder is 0.
    if (a == INT64_MIN && b == -1) return op == "/" ? a : 0;
    return op == "/" ? a / b : a % b;
  }

  int64_t unary() {
    if (pos_ >= t_.size()) fail(line_, "expression expected");
    const Token& t = t_[pos_];
    if (t.kind == Token::Kind::Punct) {
      if (t.text == "-") {
        ++pos_;
        // A sign applies to the next operand alone, so `-2 + 5` is 3. The subtraction is unsigned
        // so that negating INT64_MIN stays defined.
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
        // Brackets start again at the lowest precedence, so any operator may stand inside them.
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
        // The brackets are optional: `defined X` and `defined(X)` are both read. The name is
        // looked up in the set of defined names and not evaluated, so a name without a number
        // still gives 1.
        bool paren = pos_ < t_.size() && t_[pos_].text == "(";
        if (paren) ++pos_;
        if (pos_ >= t_.size() || t_[pos_].kind != Token::Kind::Ident) fail(line_, "defined() needs a name");
        bool yes = defined_->count(t_[pos_].text) > 0;
        ++pos_;
        if (paren) expect(")");
        return yes ? 1 : 0;
      }
      auto it = symbols_.find(t.text);
      // Just names with a number are in symbols_. One defined as a string or as a macro with
      // arguments falls through: 0 in an #if, an error elsewhere.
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
    // The given symbols count as defined, so #ifdef finds them just like names from a #define.
    for (auto& [name, value] : symbols_) defined_.insert(name);
  }

  using Locate = std::function<Where(int)>;

  // Called again through include() for each included file. symbols_, defined_ and out are shared
  // by these calls, so definitions carry over into the including file, while the stack of
  // conditions is local and each file must close its own #if.
  void run(const std::string& rawText, const std::filesystem::path& dir, bool headerOnly, int depth,
           const Locate& locate, std::vector<Token>& out) {
    std::string text = rawText;
    // Drops the UTF-8 byte order mark, whose first byte the tokenizer would refuse as an
    // unexpected character.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Carriage returns go before the lines are joined, since joinLines() looks for a backslash as
    // the very last character of a line.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    // Comments are removed before the text is split, because a block comment can run over several
    // lines.
    text = stripComments(text);
    std::vector<std::pair<int, std::string>> lines = joinLines(text);
    struct Cond {
      bool active;     // this branch is taken
      bool taken;      // some branch of this group was taken
      bool parentOn;   // the enclosing group is active
      // Set by #else, after which another #else or an #elif in the same group is an error.
      bool sawElse;
    };
    std::vector<Cond> conds;
    // Looking at the innermost group is enough: a branch is marked active just when its enclosing
    // group was active too.
    auto active = [&] { return conds.empty() || conds.back().active; };
    for (auto& [lineNumber, content] : lines) {
      Where line = locate(lineNumber);
      size_t first = content.find_first_not_of(" \t");
      if (first == std::string::npos) continue;
      if (content[first] != '#') {
        // In a header the other lines, such as C declarations, are dropped before they reach the
        // tokenizer, which could fail on them.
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
        // Inside a skipped part the condition is not evaluated, so an expression there that could
        // not be read does no harm. The group is pushed all the same, so that its #endif finds its
        // partner.
        bool value = on && condition(directive, args, line);
        conds.push_back({value, value, on, false});
      } else if (directive == "elif") {
        if (conds.empty() || conds.back().sawElse) fail(line, "#elif without #if");
        Cond& c = conds.back();
        // Evaluated just when no earlier branch was taken. For `#if 0`, `#elif 1`, `#else`, the
        // first leaves taken false, the #elif becomes active and sets it, and the #else stays off.
        bool value = c.parentOn && !c.taken && condition("if", args, line);
        c.active = value;
        c.taken = c.taken || value;
      } else if (directive == "else") {
        if (conds.empty() || conds.back().sawElse) fail(line, "#else without #if");
        Cond& c = conds.back();
        // Must read taken before the next line sets it, or the #else branch could not become
        // active.
        c.active = c.parentOn && !c.taken;
        c.taken = true;
        c.sawElse = true;
      } else if (directive == "endif") {
        if (conds.empty()) fail(line, "#endif without #if");
        // The conditional directives stand above the test for a skipped part on purpose: they must
        // be followed there too to keep the nesting right. The directives below have no effect in
        // a skipped part, and unknown ones are not reported there.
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

  // Names with a numeric value. preprocess() moves this map out once run() has finished.
  std::map<std::string, int64_t> symbols_;
  // Names known to #ifdef and defined(). It contains the names in symbols_ and also those defined
  // without a number, so #define and #undef have to update both.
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
    // The text ended right after a backslash, so the line still waiting for its continuation is
    // added as it is.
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
    // The evaluator stops quietly at a token it cannot use, so in `#if 1 2` the leftover 2 has to
    // be caught here.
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
    // The old value goes first, so a new definition without a number does not keep the earlier
    // one. It also means that `#define A A + 1` finds no A and leaves the name without a value.
    symbols_.erase(name);
    // The bracket must follow the name directly: `F(x)` is a macro with arguments, but `N (3)` has
    // a space and gives N the value 3.
    if (end < args.size() && args[end] == '(') return;  // a macro with arguments
    std::vector<Token> t;
    try {
      tokenize(args.substr(end), line, t);
      if (t.empty()) return;
      size_t pos = 0;
      // Evaluated now and not at each use. After `#define A 1` and `#define B A + 1`, B stays 2
      // even if A is changed later. The null argument makes an unknown name throw, which the catch
      // below turns into a name without a value.
      int64_t v = Evaluator(t, pos, symbols_, nullptr, line).expression();
      // A value is stored just when the expression used up the whole line; `#define A 3 4` leaves
      // A without a number.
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
    // Also what stops a file that includes itself without a guard.
    if (depth >= MAX_INCLUDE_DEPTH) fail(line, "#include nested too deeply: " + name);
    // The name is taken relative to the folder of the file that contains the directive, as run()
    // passes on the parent folder of each included file.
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
    // The four tokens are code_page, the opening bracket, the page and the closing bracket.
    // Testing the count first makes t[1] to t[3] valid.
    if (t.size() != 4 || t[1].text != "(" || t[3].text != ")")
      fail(line, "#pragma code_page needs a number in parentheses");
    bool utf8Page = (t[2].kind == Token::Kind::Number && t[2].number == UTF8_CODE_PAGE) ||
                    (t[2].kind == Token::Kind::Ident && upper(t[2].text) == "DEFAULT");
    if (!utf8Page) fail(line, "only code page 65001 (UTF-8) is read");
  }
};

}  // namespace

int64_t evaluate(const std::vector<Token>& tokens, size_t& pos, const std::map<std::string, int64_t>& symbols,
                 const Where& line) {
  // The null set selects the strict mode for statements: a misspelt name is reported and not read
  // as 0. The caller's pos is left behind the expression.
  return Evaluator(tokens, pos, symbols, nullptr, line).expression();
}

Preprocessed preprocess(const std::string& text, const std::filesystem::path& includeDir,
                        std::map<std::string, int64_t> symbols) {
  Preprocessor pre(std::move(symbols));
  Preprocessed out;
  // The top-level script is read as a script, not as a header, at depth 0. Its lines are reported
  // without a prefix.
  pre.run(text, includeDir, false, 0, [](int n) { return Where{n, ""}; }, out.tokens);
  out.symbols = std::move(pre.symbols_);
  return out;
}

}  // namespace dev::rcscript
