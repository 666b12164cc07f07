// empty_tool.cpp - keeps the tool's library buildable while src/ holds no
// source yet; added to it only then.
namespace sim {
int emptyToolLibrary = 0;
}
