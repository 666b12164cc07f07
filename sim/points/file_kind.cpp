// file_kind.cpp - recognising common kinds of file by their first bytes.
#include "points/file_kind.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// How much of the file is looked at.
constexpr size_t SNIFF_BYTES = 4096;

// compare() clamps its count to the bytes there are, so a file shorter than the magic is simply
// unequal. A magic given as a plain literal ends at its first NUL.
bool startsWith(const std::string& bytes, const std::string& magic) { return bytes.compare(0, magic.size(), magic) == 0; }

// Printable UTF-8 text with line ends and tabs, and no NUL.
bool looksLikeText(const std::string& head) {
  // Goes from lead byte to lead byte, so that i always stands at the start of a character.
  size_t i = 0;
  while (i < head.size()) {
    unsigned char c = static_cast<unsigned char>(head[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f') return false;
      if (c == 0x7F) return false;
      ++i;
      continue;
    }
    // The number of continuation bytes the lead byte asks for: 0xC3 gives 1, 0xE3 gives 2, 0xF0
    // gives 3. A stray continuation byte or 0xC0 and 0xC1 give -1.
    int more = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : -1;
    if (more < 0) return false;
    for (int k = 1; k <= more; ++k) {
      // The look ends after 4096 bytes whatever stands there: a three-byte character that begins
      // at index 4095 has only its lead byte in the head.
      if (i + static_cast<size_t>(k) >= head.size()) return true;  // cut off by the look, not bad
      unsigned char d = static_cast<unsigned char>(head[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
    }
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// "$GPRMC,..." or "!AIVDM,...": a talker and sentence name of five
// capitals or digits, then a comma.
bool looksLikeNmea(const std::string& line) {
  // The length is tested first, which makes line[6] valid. In "$GPRMC," the name fills indexes 1
  // to 5 and the comma is at 6.
  if (line.size() < 7 || (line[0] != '$' && line[0] != '!') || line[6] != ',') return false;
  return std::all_of(line.begin() + 1, line.begin() + 6, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace

std::optional<FileKind> recognisedFileKind(const std::string& bytes) {
  // Without this case an empty file would pass the text test below and be called blanks only.
  if (bytes.empty()) return FileKind{"an empty file", true};
  std::string head = bytes.substr(0, SNIFF_BYTES);
  // The binary formats come before the text tests because some of their magics, such as "BZh" and
  // "%PDF", are printable and would pass as text.
  if (startsWith(head, "\x1f\x8b")) return FileKind{"a gzip-compressed file", false};
  if (startsWith(head, "PK\x03\x04") || startsWith(head, "PK\x05\x06")) return FileKind{"a ZIP archive", false};
  if (startsWith(head, "BZh")) return FileKind{"a bzip2-compressed file", false};
  // The length is given because this magic ends in a NUL. The literal is split because "\xfd7"
  // would be read as one longer hex escape.
  if (startsWith(head, std::string("\xfd" "7zXZ\0", 6))) return FileKind{"an xz-compressed file", false};
  if (startsWith(head, "7z\xbc\xaf\x27\x1c")) return FileKind{"a 7-Zip archive", false};
  if (startsWith(head, "\x28\xb5\x2f\xfd")) return FileKind{"a zstd-compressed file", false};
  if (startsWith(head, "%PDF")) return FileKind{"a PDF document", false};
  if (startsWith(head, "\x89PNG")) return FileKind{"a PNG image", false};
  if (startsWith(head, "\xff\xd8\xff")) return FileKind{"a JPEG image", false};
  // A FIT file's header: its size (12 or 14), then ".FIT" at byte 8.
  if (head.size() >= 12 && (head[0] == 12 || head[0] == 14) && head.compare(8, 4, ".FIT") == 0)
    return FileKind{"a FIT file", false};
  // A UTF-16 byte order mark is not valid UTF-8, so this has to be settled before looksLikeText
  // refuses it.
  if (startsWith(head, "\xff\xfe") || startsWith(head, "\xfe\xff")) return FileKind{"UTF-16 text", true};
  std::string text = startsWith(head, "\xef\xbb\xbf") ? head.substr(3) : head;
  if (!looksLikeText(text)) return std::nullopt;
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return FileKind{"a file of blanks only", true};
  // The names are looked for anywhere in the head, since a declaration or comments may come before
  // the root. A root that starts beyond the head leaves "an XML file".
  if (text[first] == '<') {
    if (text.find("<gpx") != std::string::npos) return FileKind{"a GPX file", true};
    if (text.find("<kml") != std::string::npos) return FileKind{"a KML file", true};
    if (text.find("<TrainingCenterDatabase") != std::string::npos) return FileKind{"a TCX file", true};
    return FileKind{"an XML file", true};
  }
  if (text[first] == '{' || text[first] == '[') return FileKind{"a JSON file", true};
  // Without a line end find() gives npos, and the count, still huge, takes the rest of the head.
  std::string firstLine = text.substr(first, text.find('\n', first) - first);
  // Must come before the CSV test: an NMEA sentence has a comma too and would be taken for CSV.
  if (looksLikeNmea(firstLine)) return FileKind{"an NMEA 0183 log", true};
  if (std::count(firstLine.begin(), firstLine.end(), ',') >= 1) return FileKind{"a CSV file", true};
  return FileKind{"a text file", true};
}

std::string xmlFileBytes(const char* utf8, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c == 0xC2 || c == 0xC3) && i + 1 < n) {
      // Joins the two low bits of the lead byte to the six of the next: 0xC3 0xA9 gives 0xC0 |
      // 0x29 = 0xE9. A lead byte that is last in the buffer is copied unchanged.
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
std::string xmlFileBytes(const char* utf8) { return xmlFileBytes(utf8, std::strlen(utf8)); }

// Cuts after the last colon, so "gpx:wpt" gives "wpt". The result points into name and lives no
// longer than it does.
const char* xmlLocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool xmlNamed(const char* name, const char* local) { return std::strcmp(xmlLocalName(name), local) == 0; }

XmlProblem xmlProblemOf(XML_Error error, bool rootSeen) {
  switch (error) {
    // Expat reports this error both for a text without any element and for one that ends before
    // the root is closed; only rootSeen tells them apart.
    case XML_ERROR_NO_ELEMENTS: return rootSeen ? XmlProblem::EndTagMismatch : XmlProblem::NoElement;
    case XML_ERROR_TAG_MISMATCH: return XmlProblem::EndTagMismatch;
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_INVALID_TOKEN:
    case XML_ERROR_SYNTAX: return XmlProblem::BadTag;
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
    case XML_ERROR_BINARY_ENTITY_REF:
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF: return XmlProblem::BadAttribute;
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
    case XML_ERROR_MISPLACED_XML_PI:
    case XML_ERROR_XML_DECL:
    case XML_ERROR_TEXT_DECL:
    case XML_ERROR_INCORRECT_ENCODING:
    case XML_ERROR_UNKNOWN_ENCODING: return XmlProblem::BadDeclaration;
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_RECURSIVE_ENTITY_REF:
    case XML_ERROR_ASYNC_ENTITY:
    case XML_ERROR_BAD_CHAR_REF: return XmlProblem::BadText;
    default: return XmlProblem::Other;
  }
}

XmlFault xmlFault(XML_Error error, bool rootSeen, std::ptrdiff_t offset, const std::string& text) {
  XmlProblem problem = xmlProblemOf(error, rootSeen);
  // At the end of the text, as the problem texts tell a cut-off file.
  if (error == XML_ERROR_NO_ELEMENTS || error == XML_ERROR_UNCLOSED_TOKEN || error == XML_ERROR_PARTIAL_CHAR)
    offset = static_cast<std::ptrdiff_t>(text.size()) - 1;
  // A text without elements is reported at its start. The maximum turns a negative offset, as an
  // empty text gives above, into 0; xmlProblemText still gets the offset unclamped.
  return {problem == XmlProblem::NoElement ? 0 : std::max<std::ptrdiff_t>(offset, 0),
          xmlProblemText(problem, offset, text)};
}

// Reduces the offset to atEnd. Blanks after the fault do not count, so a file cut off before a
// final line end still reads as cut off. A negative offset is never at the end.
std::string xmlProblemText(XmlProblem problem, std::ptrdiff_t offset, const std::string& text) {
  // The parser stops at the last byte when the text ends too early.
  bool atEnd = offset >= 0 && (static_cast<size_t>(offset) + 1 >= text.size() ||
                               text.find_first_not_of(" \t\r\n", static_cast<size_t>(offset) + 1) == std::string::npos);
  return xmlProblemText(problem, atEnd, text);
}

std::string xmlProblemText(XmlProblem problem, bool atEnd, const std::string& head) {
  std::optional<FileKind> kind = recognisedFileKind(head);
  // These strings must match the wording in recognisedFileKind exactly; a kind reworded there
  // would be reported here as not XML.
  bool xmlish = kind && (kind->text == "a GPX file" || kind->text == "an XML file" || kind->text == "a KML file" ||
                         kind->text == "a TCX file" || kind->text == "UTF-16 text");
  // The kind of file goes before the parser's problem: for a CSV file, being told of a broken tag
  // would not help the user.
  if (kind && !xmlish) return "this is " + kind->text + ", not an XML (GPX) file";
  if (!kind) return "this is no text file (binary data), not an XML (GPX) file";
  switch (problem) {
    case XmlProblem::NoElement: return "the file holds no element";
    case XmlProblem::EndTagMismatch:
      return atEnd ? "the file ends inside an element (it may have been cut off)"
                   : "an element is closed by the wrong end tag";
    case XmlProblem::BadTag:
      return atEnd ? "the file ends inside a tag (it may have been cut off)" : "a tag is broken here (a stray '<'?)";
    case XmlProblem::BadAttribute: return atEnd ? "the file ends inside a tag" : "an attribute is broken here (quotes?)";
    case XmlProblem::BadDeclaration:
      return atEnd ? "the file ends inside a comment or declaration" : "a comment or declaration is broken here";
    case XmlProblem::BadText: return "the text between tags is broken here";
    case XmlProblem::Other: break;
  }
  return "the file is not well-formed XML here";
}

}  // namespace sim
