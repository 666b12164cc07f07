// xml_stream.cpp - expat's parser fed in pieces, its errors in words, and
// the bookkeeping a fault's message needs.
#include "files/xml_stream.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "files/file_kind.h"

namespace sim {

namespace {

// The text is handed to the parser in pieces of at most this size.
constexpr size_t PARSE_PIECE_BYTES = 1 << 16;
// What is kept of the text's first bytes, to name what it is.
constexpr size_t HEAD_BYTES = 4096;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks before an XML declaration and a UTF-8 byte order mark.
size_t skippedAtStart(std::string_view text) {
  // The mark counts only as the text's first three bytes, and blanks are then looked for behind
  // it: the mark, a line feed and "<gpx" give 4.
  size_t skipped = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // For a text of nothing but blanks the search gives npos, the largest size_t; min brings it down
  // to the text's size, so that all of it is passed over.
  return std::min(text.size(), std::max(skipped, text.find_first_not_of(" \t\r\n", skipped)));
}

bool isBom16(const char* two) {
  return (two[0] == '\xFF' && two[1] == '\xFE') || (two[0] == '\xFE' && two[1] == '\xFF');
}

// The kind of the parser's error; rootSeen: the document element had
// begun (a text that ends inside it is cut off, not empty).
XmlProblem problemOf(XML_Error error, bool rootSeen) {
  switch (error) {
    // expat gives this same error for a text that ends with elements still open, so only rootSeen
    // tells a cut-off file from one without any element.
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

}  // namespace

std::string xmlProblemText(XmlProblem problem, bool atEnd, const std::string& head, const char* format) {
  std::optional<FileKind> kind = recognisedFileKind(head);
  // These strings must match the wording of recognisedFileKind() exactly: a kind that is not
  // listed here is reported as no XML file at all, and the parser's problem goes unmentioned.
  bool xmlish = kind && (kind->text == "a GPX file" || kind->text == "an XML file" || kind->text == "a KML file" ||
                         kind->text == "a TCX file" || kind->text == "UTF-16 text");
  std::string notXml = std::string(", not an XML (") + format + ") file";
  if (kind && !xmlish) return "this is " + kind->text + notXml;
  if (!kind) return "this is no text file (binary data)" + notXml;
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

std::string xmlFileBytes(const char* utf8, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Read as ISO-8859-1, a byte from 0x80 to 0xFF comes out of the parser as two bytes, led by
    // 0xC2 or 0xC3. The lead's low two bits and the follower's low six make the byte again: C3 A9
    // gives 0xC0 | 0x29 = 0xE9, and C2 83 gives 0x83. ASCII and longer sequences take the other
    // branch unchanged.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < n) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
std::string xmlFileBytes(const char* utf8) { return xmlFileBytes(utf8, std::strlen(utf8)); }

// The result points into name and lives no longer than it. The parser is made without namespace
// handling, so a prefix is still part of the name: "gpx:trkpt" gives "trkpt".
const char* xmlLocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool xmlNamed(const char* name, const char* local) { return std::strcmp(xmlLocalName(name), local) == 0; }

// The parser's calls into the stream, none letting an exception through.
struct XmlStream::Calls {
  static XmlStream& of(void* self) { return *static_cast<XmlStream*>(self); }
  static void start(void* self, const XML_Char* name, const XML_Char** attributes) {
    XmlStream& s = of(self);
    s.rootSeen_ = true;
    s.guarded([&] { s.handler_.startElement(name, attributes); });
  }
  static void end(void* self, const XML_Char* name) {
    XmlStream& s = of(self);
    s.guarded([&] { s.handler_.endElement(name); });
  }
  static void text(void* self, const XML_Char* text, int n) {
    XmlStream& s = of(self);
    s.guarded([&] { s.handler_.text(text, static_cast<size_t>(n)); });
  }
  static void markup(void* self) {
    XmlStream& s = of(self);
    s.guarded([&] { s.handler_.markup(); });
  }
};

// Runs one handler call and keeps what it throws in failure_, since an exception must not unwind
// through expat's C frames; parse() throws it again once XML_Parse has returned.
template <class F>
void XmlStream::guarded(F f) {
  // expat may still make a few calls after XML_StopParser; they must not reach the handler, nor
  // may a later exception replace the first.
  if (failure_) return;
  try {
    f();
  } catch (...) {
    failure_ = std::current_exception();
    XML_StopParser(parser_, XML_FALSE);
  }
}

XmlStream::XmlStream(XmlHandler& handler, const char* format, XmlBytes bytes)
    : handler_(handler), format_(format), bytes_(bytes) {}

XmlStream::~XmlStream() {
  if (parser_) XML_ParserFree(parser_);
}

void XmlStream::more(const char* data, size_t n) {
  // Done before anything can return, and also past a fault: finish() measures the fault against
  // the size, line ends and last non-blank byte of the whole text.
  noteBytes(data, n);
  if (started_) {
    parse(data, n, false);
    return;
  }
  // The parser starts past what it is not to see, once it is known where
  // that ends: at once when the first piece tells (a text read whole is
  // then never copied), else once enough pieces have come.
  if (start_.empty() && enoughToStart(data, n)) {
    startParser(data, n);
    return;
  }
  start_.append(data, n);
  if (enoughToStart(start_.data(), start_.size())) {
    std::string first;
    first.swap(start_);
    startParser(first.data(), first.size());
  }
}

std::optional<XmlFault> XmlStream::finish() {
  // A text too short or too blank for enoughToStart() still waits in start_. The parser is made
  // now, so that it can judge even an empty text.
  if (!started_) {
    std::string first;
    first.swap(start_);
    startParser(first.data(), first.size());
  }
  parse(nullptr, 0, true);
  // parse() does nothing once the handler has thrown. A caller that caught the exception from
  // more() gets it again here, not an empty result that would mean well-formed.
  if (failure_) std::rethrow_exception(failure_);
  if (!error_) return std::nullopt;
  XML_Error error = static_cast<XML_Error>(*error_);
  XmlProblem problem = problemOf(error, rootSeen_);
  int64_t offset = errorOffset_;
  int line = errorLine_;
  // At the end of the text, as the problem texts tell a cut-off file.
  if (error == XML_ERROR_NO_ELEMENTS || error == XML_ERROR_UNCLOSED_TOKEN || error == XML_ERROR_PARTIAL_CHAR) {
    offset = static_cast<int64_t>(size_) - 1;
    // A line feed that ends the text opens no further line: "<a>\n<b>\n" has two, the last byte is
    // one of them, and the line is 1 + 2 - 1 = 2.
    line = 1 + static_cast<int>(newlines_ - (lastIsNewline_ ? 1 : 0));
  }
  if (problem == XmlProblem::NoElement || size_ == 0) line = 1;
  // With 10 bytes of which the last two are blanks, lastNonBlank_ is 7: a fault at offset 7 is at
  // the end, one at offset 5 is not. An empty text has offset -1 and is never at the end.
  bool atEnd = offset >= 0 && (static_cast<uint64_t>(offset) + 1 >= size_ || lastNonBlank_ <= offset);
  return XmlFault{line, xmlProblemText(problem, atEnd, head_, format_)};
}

int XmlStream::line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser_)) + skippedLines_; }

std::string XmlStream::fileBytes(const char* s, size_t n) const {
  return fileBytes_ ? xmlFileBytes(s, n) : std::string(s, n);
}
std::string XmlStream::fileBytes(const char* s) const { return fileBytes(s, std::strlen(s)); }

void XmlStream::noteBytes(const char* data, size_t n) {
  if (head_.size() < HEAD_BYTES) head_.append(data, std::min(n, HEAD_BYTES - head_.size()));
  // Searched from the back, so that it usually stops after a few bytes. A piece of blanks alone
  // leaves the earlier offset standing.
  for (size_t i = n; i > 0; --i)
    if (!blank(data[i - 1])) {
      lastNonBlank_ = static_cast<int64_t>(size_ + i - 1);
      break;
    }
  newlines_ += static_cast<int64_t>(std::count(data, data + n, '\n'));
  lastIsNewline_ = n ? data[n - 1] == '\n' : lastIsNewline_;
  // Added last, because the offset stored above counts from the size before this piece.
  size_ += n;
}

// A decision needs three bytes to recognise a UTF-8 mark and two bytes past the skipped ones to
// recognise a UTF-16 mark. "\xEF\xBB" alone must wait, or the parser would be handed half a mark;
// "  <" must wait too, as it has 3 bytes of the 4 needed.
bool XmlStream::enoughToStart(const char* data, size_t n) {
  size_t skipped = skippedAtStart({data, n});
  return skipped < n && n >= std::max<size_t>(skipped + 2, 3);
}

void XmlStream::startParser(const char* data, size_t n) {
  size_t skipped = skippedAtStart({data, n});
  started_ = true;
  skipped_ = skipped;
  skippedLines_ = static_cast<int>(std::count(data, data + skipped, '\n'));
  bool bom16 = n >= skipped + 2 && isBom16(data + skipped);
  // UTF-16 characters were never single bytes of the file, so the parser's UTF-8 for them is left
  // as it is.
  fileBytes_ = bytes_ == XmlBytes::FileBytes && !bom16;
  // An encoding named here overrides the one in the XML declaration, so a declared encoding expat
  // does not know is no error. With nullptr expat goes by the UTF-16 mark itself.
  parser_ = XML_ParserCreate(bom16 ? nullptr : bytes_ == XmlBytes::Utf8 ? "UTF-8" : "ISO-8859-1");
  if (!parser_) throw std::bad_alloc();
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &Calls::start, &Calls::end);
  XML_SetCharacterDataHandler(parser_, &Calls::text);
  XML_SetCommentHandler(parser_, [](void* self, const XML_Char*) { Calls::markup(self); });
  XML_SetProcessingInstructionHandler(parser_,
                                      [](void* self, const XML_Char*, const XML_Char*) { Calls::markup(self); });
  XML_SetCdataSectionHandler(parser_, &Calls::markup, &Calls::markup);
  parse(data + skipped, n - skipped, false);
}

void XmlStream::parse(const char* data, size_t n, bool last) {
  if (error_ || failure_) return;  // the rest is only looked at (noteBytes)
  // The body runs at least once, so finish()'s call with no bytes still tells the parser that the
  // text is over. 150000 bytes go in as 65536, 65536 and 18928, and only the last piece of a last
  // call is final.
  for (size_t at = 0;;) {
    size_t k = std::min(PARSE_PIECE_BYTES, n - at);
    bool final = last && at + k == n;
    if (XML_Parse(parser_, data ? data + at : nullptr, static_cast<int>(k), final) != XML_STATUS_OK) {
      // A stop asked for by guarded() also ends in an error status; it is the handler's exception
      // and must not be recorded as a fault of the text.
      if (failure_) std::rethrow_exception(failure_);
      error_ = static_cast<int>(XML_GetErrorCode(parser_));
      // The parser's index starts after the skipped bytes; adding them makes it an offset in the
      // whole text, comparable with size_ and lastNonBlank_.
      errorOffset_ = static_cast<int64_t>(XML_GetCurrentByteIndex(parser_)) + static_cast<int64_t>(skipped_);
      errorLine_ = line();
      return;
    }
    at += k;
    if (at >= n) break;
  }
}

}  // namespace sim
