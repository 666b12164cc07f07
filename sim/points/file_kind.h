// file_kind.h - what kind of file some bytes look like, in a user's words,
// for messages about a file given in the wrong place ("looks like a GPX
// file", "a compressed file").
#ifndef VTALARM_SIM_POINTS_FILE_KIND_H
#define VTALARM_SIM_POINTS_FILE_KIND_H

#include <expat.h>

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

struct FileKind {
  std::string text;   // "an empty file", "a gzip-compressed file", "a GPX file", "a CSV file",
                      // "a FIT file", "an NMEA 0183 log", "UTF-16 text", ...
  bool plainText;     // text of some kind (GPX, CSV, JSON, ...), not a binary format
};

// Empty when the bytes look like none of the kinds known here (binary
// data of no known format).
std::optional<FileKind> recognisedFileKind(const std::string& bytes);

// XML read by expat as ISO-8859-1, in which every byte is a character:
// the parser's UTF-8 of characters below 256 as the bytes they were; other
// characters (a UTF-16 file's) stay as they are.
std::string xmlFileBytes(const char* utf8, std::size_t n);
std::string xmlFileBytes(const char* utf8);

// An element's name without its namespace prefix, and whether that is `local`.
const char* xmlLocalName(const char* name);
bool xmlNamed(const char* name, const char* local);

// What the XML parser (expat) found wrong with a text, in the kinds its
// messages tell apart.
enum class XmlProblem { NoElement, EndTagMismatch, BadTag, BadAttribute, BadDeclaration, BadText, Other };

// The kind of the parser's error; `rootSeen`: the document element had
// begun (a file that ends inside it is cut off, not empty).
XmlProblem xmlProblemOf(XML_Error error, bool rootSeen);

// A text the parser refused: where to name (the offset of the line to
// give) and what is wrong in plain words ("the file ends inside an
// element", "this is a CSV file, not XML", "an element is closed by the
// wrong end tag"). `offset` is the parser's byte index of the fault.
struct XmlFault {
  std::ptrdiff_t lineOffset;
  std::string text;
};
XmlFault xmlFault(XML_Error error, bool rootSeen, std::ptrdiff_t offset, const std::string& text);

// What is wrong, for an offset of the fault.
std::string xmlProblemText(XmlProblem problem, std::ptrdiff_t offset, const std::string& text);
// The same for a text read in pieces: atEnd says whether only blanks
// follow the fault; head is the text's first bytes (4096 are enough).
std::string xmlProblemText(XmlProblem problem, bool atEnd, const std::string& head);

}  // namespace sim

#endif
