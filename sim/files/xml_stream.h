// xml_stream.h - XML read as a stream of tags (expat), for the readers of
// GPX and KML files: the text is handed over in pieces of any size and is
// never held whole, its faults included. A fault is told by its line and
// in plain words ("the file ends inside an element (it may have been cut
// off)", "this is a CSV file, not an XML (GPX) file"), which need only the
// text's first bytes (to name what it is), whether anything but blanks
// follows the fault, and the count of its lines.
//
// Blanks and a UTF-8 byte order mark before the first markup are passed
// over (an XML declaration must otherwise come first). A text that starts
// with a UTF-16 byte order mark is read as UTF-16. Otherwise the bytes are
// read as ISO-8859-1, in which every byte is a character, and fileBytes()
// turns names and values back into the file's own bytes: whatever a
// program wrote in them (UTF-8 or Shift_JIS alike) reaches its reader as it
// was written. Element names are ISO-8859-1 names then: one with letters of
// other scripts is not well-formed. A reader may ask for UTF-8 instead.
// Lines are counted as the parser counts them (a line feed, a carriage
// return or both end a line).
#ifndef VTALARM_SIM_FILES_XML_STREAM_H
#define VTALARM_SIM_FILES_XML_STREAM_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

struct XML_ParserStruct;  // expat's parser

namespace sim {

// What the parser found wrong with a text, in the kinds its messages tell
// apart.
enum class XmlProblem { NoElement, EndTagMismatch, BadTag, BadAttribute, BadDeclaration, BadText, Other };

// What is wrong, in plain words: atEnd says whether only blanks follow the
// fault; head is the text's first bytes (4096 are enough); format names
// the kind of XML read ("GPX", "KML") in "not an XML (GPX) file".
std::string xmlProblemText(XmlProblem problem, bool atEnd, const std::string& head, const char* format);

// A parser's UTF-8 of characters below 256 as the bytes they were (the
// text read as ISO-8859-1); other characters (a UTF-16 file's) stay.
std::string xmlFileBytes(const char* utf8, std::size_t n);
std::string xmlFileBytes(const char* utf8);

// An element's name without its namespace prefix, and whether that is `local`.
const char* xmlLocalName(const char* name);
bool xmlNamed(const char* name, const char* local);

// What a reader does with the parts of the text. An exception thrown from
// here stops the parse and comes out of XmlStream::more() or finish().
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // attributes: name, value, ..., nullptr.
  virtual void startElement(const char* name, const char** attributes) = 0;
  virtual void endElement(const char* name) = 0;
  // A piece of text; one run of it may come in several pieces.
  virtual void text(const char* s, std::size_t n) = 0;
  // A comment, a processing instruction or a CDATA section's bound: where
  // a run of text ends.
  virtual void markup() {}
};

// A text that is not well-formed: the line to name and what is wrong.
struct XmlFault {
  int line;
  std::string text;
};

enum class XmlBytes { FileBytes, Utf8 };

class XmlStream {
 public:
  XmlStream(XmlHandler& handler, const char* format, XmlBytes bytes = XmlBytes::FileBytes);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // The text's bytes in order, from its first. Past a fault the rest is
  // only looked at (for the fault's message).
  void more(const char* data, std::size_t n);
  // The end of the text: empty when it was well-formed.
  std::optional<XmlFault> finish();

  // The line of the tag being handled.
  int line() const;
  // A name or value as the file's bytes (see the top of the file).
  std::string fileBytes(const char* s, std::size_t n) const;
  std::string fileBytes(const char* s) const;

 private:
  void noteBytes(const char* data, std::size_t n);
  static bool enoughToStart(const char* data, std::size_t n);
  void startParser(const char* data, std::size_t n);
  void parse(const char* data, std::size_t n, bool last);
  template <class F>
  void guarded(F f);

  struct Calls;
  XmlHandler& handler_;
  const char* format_;
  XmlBytes bytes_;
  ::XML_ParserStruct* parser_ = nullptr;
  bool fileBytes_ = true;    // read as ISO-8859-1, turned back into bytes
  bool started_ = false;
  std::string start_;        // the first pieces, until the parser can start
  std::size_t skipped_ = 0;  // bytes before what the parser reads
  int skippedLines_ = 0;     // line ends among them
  std::string head_;         // the first bytes, which tell what the text is
  uint64_t size_ = 0;        // bytes so far
  int64_t lastNonBlank_ = -1;
  int64_t newlines_ = 0;
  bool lastIsNewline_ = false;
  bool rootSeen_ = false;
  std::optional<int> error_;  // the parser's, which stops it
  int64_t errorOffset_ = 0;
  int errorLine_ = 0;
  std::exception_ptr failure_;  // thrown by the handler
};

}  // namespace sim

#endif
