// resource_script_tokens.h - what the resource-script compiler's two
// passes share: the tokens of a preprocessed script with the place each came
// from, and the integer expressions both passes read. Internal to the
// compiler (resource_script_preprocessor.cpp, resource_script.cpp).
#ifndef VTALARM_DEVICE_CONTROLS_RESOURCE_SCRIPT_TOKENS_H
#define VTALARM_DEVICE_CONTROLS_RESOURCE_SCRIPT_TOKENS_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "controls/resource_script.h"

namespace dev::rcscript {

constexpr int MAX_INCLUDE_DEPTH = 16;  // includes, and pop-ups within pop-ups
constexpr int64_t NOMENU_VALUE = 0xFFFF;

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

[[noreturn]] void fail(const Where& where, const std::string& message);

std::string upper(std::string s);

// The name -> number map the scripts start with (the platform headers'
// constants they use, which the compiler does not read).
const std::map<std::string, int64_t>& builtinSymbols();

// An integer expression starting at tokens[pos]; pos ends past it.
int64_t evaluate(const std::vector<Token>& tokens, size_t& pos, const std::map<std::string, int64_t>& symbols,
                 const Where& line);

// The first pass: comments, #include, #define, #undef, the #if family and
// #pragma code_page; gives the tokens of the other lines and every symbol
// known at the end.
struct Preprocessed {
  std::vector<Token> tokens;
  std::map<std::string, int64_t> symbols;
};
Preprocessed preprocess(const std::string& text, const std::filesystem::path& includeDir,
                        std::map<std::string, int64_t> symbols);

}  // namespace dev::rcscript

#endif
