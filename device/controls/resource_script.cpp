// resource_script.cpp - the resource-script compiler: .rc text into a
// ResourceTable (the lookups of the platform calls are in resources.cpp).
//
// The script is read in two passes: the preprocessor
// (resource_script_preprocessor.cpp) turns it into tokens with their line
// numbers, then the statements are parsed here: LANGUAGE, STRINGTABLE,
// MENU, ICON/BITMAP/CURSOR, RCDATA/SHMENUBAR and resources of custom types
// ("CEUX").
#include "controls/resource_script.h"
#include "controls/resource_script_tokens.h"

#include <deque>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "core/device.h"  // the text rules (utf8, utf16)

namespace dev {

using namespace rcscript;

namespace {

constexpr size_t MENU_BAR_HEADER = 2;   // menu id, button count
constexpr size_t MENU_BAR_BUTTON = 7;   // numbers per button

// The statements, over the preprocessed tokens.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, const std::map<std::string, int64_t>& symbols, ResourceTable& table)
      : t_(tokens), symbols_(symbols), table_(table) {}

  // The menu check waits until the last statement has been read, because a bar may stand before
  // the menu it names. Just the bars declared SHMENUBAR are in strictBars_; a plain RCDATA that
  // happens to have the shape of a bar may name a menu the script lacks.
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
  // The reference stays valid after pos_ moves on, since the parser does not change the token
  // vector.
  const Token& next() {
    const Token& t = peek();
    ++pos_;
    return t;
  }
  bool atEnd() const { return pos_ >= t_.size(); }
  bool isPunct(const char* p) const { return !atEnd() && t_[pos_].kind == Token::Kind::Punct && t_[pos_].text == p; }
  // The token is put in upper case but w is not, so callers must pass w in capitals. At the end of
  // the script the answer is false rather than an error.
  bool isWord(const char* w) const {
    return !atEnd() && t_[pos_].kind == Token::Kind::Ident && upper(t_[pos_].text) == w;
  }
  bool skipComma() {
    if (!isPunct(",")) return false;
    ++pos_;
    return true;
  }

  // The evaluator moves pos_ itself and leaves it on the first token that cannot continue the
  // expression: in `5 + 1, 7` it returns 6 and stops at the comma.
  int64_t number() {
    Where line = peek().line;
    return evaluate(t_, pos_, symbols_, line);
  }
  UINT id(const char* what) {
    Where line = peek().line;
    int64_t v = number();
    // Checked while the value is still signed and 64 bits wide; after the cast a -1 would look
    // like a large positive number.
    if (v < 0 || v > 0xFFFF) fail(line, std::string(what) + " out of range: " + std::to_string(v));
    return static_cast<UINT>(v);
  }
  std::u16string string(const char* what) {
    const Token& t = next();
    if (t.kind != Token::Kind::String) fail(t.line, std::string(what) + " expected");
    // Adjacent literals are joined, so `"ab" "cd"` gives abcd. The text is copied because it grows
    // here, while the tokens are const.
    std::u16string s = t.str;
    while (!atEnd() && t_[pos_].kind == Token::Kind::String) s += t_[pos_++].str;
    return s;
  }

  void openBlock() {
    const Token& t = next();
    if (!(t.kind == Token::Kind::Punct && t.text == "{") && !(t.kind == Token::Kind::Ident && upper(t.text) == "BEGIN"))
      fail(t.line, "BEGIN expected");
  }
  // Made to be a loop condition: it consumes the closing token when there is one and nothing
  // otherwise. At the end of the script it returns false, and the loop body then fails in peek()
  // or next(), so a block that is not closed cannot loop forever. Either closer ends a block,
  // whichever opener began it.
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
    // Every branch that stays in the loop consumes at least its keyword, so the loop ends.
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
  // The caller has already seen the word LANGUAGE, which is skipped unchecked. Both numbers are
  // evaluated and dropped, so texts of several languages end up in the same table.
  void language() {
    ++pos_;
    number();
    const Token& comma = next();
    if (comma.text != ",") fail(comma.line, "LANGUAGE needs a language and a sub-language");
    number();
  }

  // LANGUAGE and STRINGTABLE have no name in front and must be tried first; otherwise the word
  // itself would be taken for a resource name. What remains has the form: name, type, memory
  // flags, body.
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
      // A name with a numeric value stands for that number. With `#define IDR_BAR 101`, `IDR_BAR
      // RCDATA` and `101 RCDATA` both get the name "101" below, and so count as the same resource.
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
      // A bare type is a keyword in any case, whereas a quoted one is a custom type kept as
      // written. The checks below test the token's kind too, so a quoted "MENU" is stored raw
      // instead of being parsed as a menu.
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
      // Stored after the whole block has been parsed, so an error inside it leaves no half-built
      // menu in the table.
      table_.menus[static_cast<UINT>(*numericName)] = std::move(menu);
      return;
    }
    RawResource raw;
    // SHMENUBAR is stored as RCDATA, so the two share one set of names in the duplicate check and
    // in findRaw(). The difference survives just in strictBar, which is taken from the token.
    raw.type = typeTok.kind == Token::Kind::Ident && type == "SHMENUBAR" ? "RCDATA" : type;
    raw.name = name;
    if (typeTok.kind == Token::Kind::Ident && (type == "ICON" || type == "BITMAP" || type == "CURSOR")) {
      raw.file = utf8(string("a file name"));
      table_.raw.push_back(std::move(raw));
      return;
    }
    skipOptionalStatements();
    // A string here names a file holding the data; the file is not opened and values stays empty.
    // Without a string a block of numbers must follow.
    if (!atEnd() && peek().kind == Token::Kind::String) {
      raw.file = utf8(string("a file name"));
    } else {
      dataBlock(raw.values);
    }
    if (table_.findRaw(raw.type, raw.name)) fail(line, raw.type + " resource " + name + " defined twice");
    bool strictBar = typeTok.kind == Token::Kind::Ident && type == "SHMENUBAR";
    // Must come before the push_back, which moves raw.values away. The resource is kept in the raw
    // list as well, whether or not it turns out to be a menu bar.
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
      // The comma is optional: `5, "Open"` and `5 "Open"` mean the same.
      skipComma();
      std::u16string text = string("the string's text");
      // The strings of all STRINGTABLE blocks go into one map, so an id repeated in a later block
      // is refused as well.
      if (table_.strings.count(sid)) fail(line, "string " + std::to_string(sid) + " defined twice");
      table_.strings[sid] = std::move(text);
    }
  }

  void menuOptions(MenuItem& item) {
    for (;;) {
      // The comma before an option is optional, so it is skipped on trial. If no option follows,
      // pos_ goes back and the comma is left for the caller to deal with.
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

  // Calls itself for the block of a pop-up and fills that item's own list, so the nesting of the
  // script becomes the nesting of the items vectors.
  void menuBlock(std::vector<MenuItem>& items, int depth) {
    openBlock();
    while (!closeBlock()) {
      const Token& t = next();
      // A token that is no identifier gives an empty word, which matches neither keyword and ends
      // in the error below.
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
        // The limit for nested includes is used here too; it bounds the recursion, so a deeply
        // nested script gives an error and does not exhaust the stack.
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
      // A comma may also stand before the closer, so `{ 1, 2, }` holds two values. Commas matter
      // because the evaluator reads on through operators: `3, -1` is two values, but `3 -1` is the
      // single value 2.
      if (!skipComma() && !(isPunct("}") || isWord("END"))) fail(peek().line, "',' expected between values");
    }
  }

  // An RCDATA shaped as a menu bar (or declared SHMENUBAR) becomes one.
  void menuBar(UINT barId, const std::vector<int64_t>& v, bool strict, const Where& line) {
    // The sign of the count is tested before the cast to size_t, where a negative count would
    // become huge. With two buttons the size must be 2 + 7 * 2 = 16 values.
    bool shaped = v.size() >= MENU_BAR_HEADER && v[1] >= 0 &&
                  v.size() == MENU_BAR_HEADER + MENU_BAR_BUTTON * static_cast<size_t>(v[1]);
    if (!shaped) {
      // A declared bar must fit the shape; a plain RCDATA that does not is ordinary data and stays
      // in the raw list.
      if (strict) fail(line, "menu bar " + std::to_string(barId) + ": expected the menu id, the button count and seven numbers per button");
      return;
    }
    MenuBarResource bar;
    bar.menuId = static_cast<UINT>(v[0]);
    // The size check guarantees that v[i + 6] exists in each round. The sixth number of a group,
    // v[i + 5], is not stored.
    for (size_t i = MENU_BAR_HEADER; i < v.size(); i += MENU_BAR_BUTTON) {
      MenuBarButton b;
      b.image = static_cast<int>(v[i]);
      b.command = static_cast<UINT>(v[i + 1] & 0xFFFF);
      b.state = static_cast<int>(v[i + 2]);
      b.style = static_cast<int>(v[i + 3]);
      b.stringId = static_cast<UINT>(v[i + 4] & 0xFFFF);
      // NOMENU and negative numbers both become -1, so users of the table have one value to test.
      b.subMenu = v[i + 6] == NOMENU_VALUE || v[i + 6] < 0 ? -1 : static_cast<int>(v[i + 6]);
      bar.buttons.push_back(b);
    }
    table_.menuBars[barId] = std::move(bar);
    if (strict) strictBars_.emplace_back(barId, line);
  }

  const std::vector<Token>& t_;
  // Index of the next unread token. evaluate() receives it by reference and advances it, so the
  // parser and the evaluator share one reading position.
  size_t pos_ = 0;
  const std::map<std::string, int64_t>& symbols_;
  ResourceTable& table_;
  std::vector<std::pair<UINT, Where>> strictBars_;
};

// Each table has its own allocation, so pointers handed out earlier stay valid as the deque grows.
std::deque<std::unique_ptr<ResourceTable>>& keptTables() {
  static std::deque<std::unique_ptr<ResourceTable>> tables;
  return tables;
}

}  // namespace

// The form "line N: message" is relied on by loadResourceFile(), which cuts the text after the
// first ": ".
ResourceError::ResourceError(int lineNumber, const std::string& message)
    : std::runtime_error("line " + std::to_string(lineNumber) + ": " + message), line(lineNumber) {}

// The first match wins, ignoring case in both type and name. The pointer leads into the raw
// vector, so adding a resource may invalidate it; null means not found.
const RawResource* ResourceTable::findRaw(const std::string& type, const std::string& name) const {
  for (const RawResource& r : raw)
    if (upper(r.type) == upper(type) && upper(r.name) == upper(name)) return &r;
  return nullptr;
}

ResourceTable parseResourceScript(const std::string& text, const std::filesystem::path& includeDir,
                                  const std::map<std::string, int64_t>& extraSymbols) {
  std::map<std::string, int64_t> symbols = builtinSymbols();
  // Extra symbols replace built-in ones of the same name, and a #define in the script can replace
  // either.
  for (const auto& [name, value] : extraSymbols) symbols[name] = value;
  Preprocessed pre = preprocess(text, includeDir, std::move(symbols));
  ResourceTable table;
  // The tokens still hold names, which are looked up here after the whole script has been
  // preprocessed. A name that is defined twice therefore has its last value in every statement,
  // even in those before the second #define.
  Parser(pre.tokens, pre.symbols, table).run();
  for (const auto& [name, value] : pre.symbols)
    if (!builtinSymbols().count(name)) table.symbols[name] = value;
  return table;
}

const ResourceTable* loadResourceScript(const std::string& text, const std::filesystem::path& includeDir,
                                        const std::map<std::string, int64_t>& extraSymbols) {
  // Parsing happens before the push, so a script that throws adds no table.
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

}  // namespace dev
