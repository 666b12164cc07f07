// file_kind.cpp - recognising common kinds of file by their first bytes.
#include "files/file_kind.h"

#include <algorithm>

namespace sim {

namespace {

// How much of the file is looked at.
constexpr size_t SNIFF_BYTES = 4096;

// Bytes shorter than the magic never match: compare cuts its range to what is there, so the
// lengths differ and nothing past the end is read.
bool startsWith(const std::string& bytes, const std::string& magic) { return bytes.compare(0, magic.size(), magic) == 0; }

// Printable UTF-8 text with line ends and tabs, and no NUL.
bool looksLikeText(const std::string& head) {
  size_t i = 0;
  while (i < head.size()) {
    unsigned char c = static_cast<unsigned char>(head[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f') return false;
      if (c == 0x7F) return false;
      ++i;
      continue;
    }
    int more = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : -1;
    if (more < 0) return false;
    for (int k = 1; k <= more; ++k) {
      if (i + static_cast<size_t>(k) >= head.size()) return true;  // cut off by the look, not bad
      unsigned char d = static_cast<unsigned char>(head[i + static_cast<size_t>(k)]);
      // A continuation byte has 10 as its top two bits. For "é", C3 A9, the lead byte gives more =
      // 1, A9 & C0 is 80, and i then moves on by 2.
      if ((d & 0xC0) != 0x80) return false;
    }
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// "$GPRMC,..." or "!AIVDM,...": a talker and sentence name of five
// capitals or digits, then a comma.
bool looksLikeNmea(const std::string& line) {
  // The size is tested first so that line[6] can be read. In "$GPRMC,1" the name fills places 1 to
  // 5 and the comma is at 6.
  if (line.size() < 7 || (line[0] != '$' && line[0] != '!') || line[6] != ',') return false;
  return std::all_of(line.begin() + 1, line.begin() + 6, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace

std::optional<FileKind> recognisedFileKind(const std::string& bytes) {
  if (bytes.empty()) return FileKind{"an empty file", true};
  std::string head = bytes.substr(0, SNIFF_BYTES);
  if (startsWith(head, "\x1f\x8b")) return FileKind{"a gzip-compressed file", false};
  if (startsWith(head, "PK\x03\x04") || startsWith(head, "PK\x05\x06")) return FileKind{"a ZIP archive", false};
  if (startsWith(head, "BZh")) return FileKind{"a bzip2-compressed file", false};
  // The length is given because this magic holds a NUL, at which a plain literal would be cut to
  // five bytes. The literal is split after \xfd so that the 7 is not read as one more hex digit.
  if (startsWith(head, std::string("\xfd" "7zXZ\0", 6))) return FileKind{"an xz-compressed file", false};
  if (startsWith(head, "7z\xbc\xaf\x27\x1c")) return FileKind{"a 7-Zip archive", false};
  if (startsWith(head, "\x28\xb5\x2f\xfd")) return FileKind{"a zstd-compressed file", false};
  if (startsWith(head, "%PDF")) return FileKind{"a PDF document", false};
  if (startsWith(head, "\x89PNG")) return FileKind{"a PNG image", false};
  if (startsWith(head, "\xff\xd8\xff")) return FileKind{"a JPEG image", false};
  // A FIT file's header: its size (12 or 14), then ".FIT" at byte 8.
  if (head.size() >= 12 && (head[0] == 12 || head[0] == 14) && head.compare(8, 4, ".FIT") == 0)
    return FileKind{"a FIT file", false};
  // Told by its byte order mark before looksLikeText is asked, which refuses the NUL bytes that
  // ASCII characters have in UTF-16.
  if (startsWith(head, "\xff\xfe") || startsWith(head, "\xfe\xff")) return FileKind{"UTF-16 text", true};
  std::string text = startsWith(head, "\xef\xbb\xbf") ? head.substr(3) : head;
  if (!looksLikeText(text)) return std::nullopt;
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return FileKind{"a file of blanks only", true};
  if (text[first] == '<') {
    // The whole head is searched, not just the first tag, because an XML declaration or a comment
    // may stand before the root element.
    if (text.find("<gpx") != std::string::npos) return FileKind{"a GPX file", true};
    if (text.find("<kml") != std::string::npos) return FileKind{"a KML file", true};
    if (text.find("<TrainingCenterDatabase") != std::string::npos) return FileKind{"a TCX file", true};
    return FileKind{"an XML file", true};
  }
  if (text[first] == '{' || text[first] == '[') return FileKind{"a JSON file", true};
  // With no line feed, find gives npos and the length comes out far too large; substr cuts it to
  // the end of the text.
  std::string firstLine = text.substr(first, text.find('\n', first) - first);
  // Asked before the comma count, since an NMEA sentence has commas too and would pass for CSV.
  if (looksLikeNmea(firstLine)) return FileKind{"an NMEA 0183 log", true};
  if (std::count(firstLine.begin(), firstLine.end(), ',') >= 1) return FileKind{"a CSV file", true};
  return FileKind{"a text file", true};
}

}  // namespace sim
