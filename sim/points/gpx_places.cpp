// gpx_places.cpp - make-points' GPX reader: every <wpt lat lon> directly
// inside the document element <gpx>, read as a stream of tags (expat).
//
// What counts is as in a document tree: a waypoint's <name> (<desc>, <cmt>,
// <type>) is its first child of that name, and its text the first run of
// text directly inside it that is not only blanks (runs end at tags,
// comments and CDATA bounds). A waypoint's problem or note is told only once
// the whole file has proved to be well-formed XML; lines are those of the
// element's start tag, counted in line feeds.
//
// The bytes are read as ISO-8859-1, in which every byte is a character, and
// names and values are turned back into the file's own bytes: whatever a
// program wrote in its names (UTF-8 or Shift_JIS alike) reaches the checks
// of a point's name as it was written. A UTF-8 byte order mark is passed
// over; a file that starts with a UTF-16 one is read as UTF-16.
#include <expat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

#include "points/file_kind.h"
#include "points/make_points.h"
#include "points/place_fields.h"
#include "points/waypoints.h"

namespace sim {

namespace {

// The text is handed to the parser in pieces of this size.
constexpr size_t PARSE_PIECE_BYTES = 1 << 16;

// The children of a <wpt> that may give its name, the first the name itself.
constexpr std::array<const char*, 4> NAME_FIELDS = {"name", "desc", "cmt", "type"};

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

class GpxPlaces {
 public:
  GpxPlaces(WaypointFile& out, const std::string& text, const std::string& name)
      : out_(out), text_(text), name_(name) {}

  void parse() {
    skipped_ = text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    bool bom16 = text_.size() >= 2 && ((text_[0] == '\xFF' && text_[1] == '\xFE') || (text_[0] == '\xFE' && text_[1] == '\xFF'));
    latin1_ = !bom16;
    parser_ = XML_ParserCreate(bom16 ? nullptr : "ISO-8859-1");
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &GpxPlaces::onStart, &GpxPlaces::onEnd);
    XML_SetCharacterDataHandler(parser_, &GpxPlaces::onText);
    XML_SetCommentHandler(parser_, [](void* self, const XML_Char*) { static_cast<GpxPlaces*>(self)->endRun(); });
    XML_SetProcessingInstructionHandler(
        parser_, [](void* self, const XML_Char*, const XML_Char*) { static_cast<GpxPlaces*>(self)->endRun(); });
    XML_SetCdataSectionHandler(
        parser_, [](void* self) { static_cast<GpxPlaces*>(self)->endRun(); },
        [](void* self) { static_cast<GpxPlaces*>(self)->endRun(); });
    bool ok = true;
    size_t at = skipped_;
    do {
      size_t n = std::min(PARSE_PIECE_BYTES, text_.size() - at);
      bool last = at + n == text_.size();
      ok = XML_Parse(parser_, text_.data() + at, static_cast<int>(n), last) == XML_STATUS_OK;
      at += n;
      if (!ok || last) break;
    } while (true);
    XML_Error error = XML_GetErrorCode(parser_);
    ptrdiff_t offset = static_cast<ptrdiff_t>(XML_GetCurrentByteIndex(parser_)) + static_cast<ptrdiff_t>(skipped_);
    XML_ParserFree(parser_);
    parser_ = nullptr;
    if (failure_) std::rethrow_exception(failure_);
    if (!ok) {
      out_ = WaypointFile{};
      XmlFault fault = xmlFault(error, rootSeen_, offset, text_);
      at_ = 0, line_ = 1;
      out_.failure = name_ + ":" + std::to_string(lineAt(fault.lineOffset)) + ": " + fault.text;
    } else if (!rootIsGpx_) {
      out_.failure = name_ + ":" + std::to_string(rootLine_) + ": this is no GPX file: it starts with <" + rootName_ +
                     ">, not <gpx>";
    } else if (out_.points.empty() && out_.problems.empty()) {
      out_.failure = name_ + ": no <wpt> waypoints in the file" +
                     std::string(tracks_ ? " (it holds a track or route: points are made from waypoints)" : "");
    }
  }

 private:
  // The parser's UTF-8 as the file's bytes (see the top of the file).
  std::string fileBytes(const char* utf8, size_t n) const { return latin1_ ? xmlFileBytes(utf8, n) : std::string(utf8, n); }
  std::string fileBytes(const char* utf8) const { return fileBytes(utf8, std::strlen(utf8)); }

  // The line of an offset; offsets asked for only grow, but for the fault's.
  int lineAt(ptrdiff_t offset) {
    size_t end = std::min(text_.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
    if (end > at_)
      line_ += static_cast<int>(std::count(text_.begin() + static_cast<ptrdiff_t>(at_),
                                           text_.begin() + static_cast<ptrdiff_t>(end), '\n'));
    at_ = std::max(at_, end);
    return line_;
  }
  int lineNow() {
    return lineAt(static_cast<ptrdiff_t>(XML_GetCurrentByteIndex(parser_)) + static_cast<ptrdiff_t>(skipped_));
  }

  template <typename F>
  void guarded(F&& f) {
    if (failure_) return;
    try {
      f();
    } catch (...) {
      failure_ = std::current_exception();
      XML_StopParser(parser_, XML_FALSE);
    }
  }
  static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    GpxPlaces* r = static_cast<GpxPlaces*>(self);
    r->guarded([&] { r->start(name, attributes); });
  }
  static void onEnd(void* self, const XML_Char* name) {
    GpxPlaces* r = static_cast<GpxPlaces*>(self);
    r->guarded([&] { r->end(name); });
  }
  static void onText(void* self, const XML_Char* s, int len) {
    GpxPlaces* r = static_cast<GpxPlaces*>(self);
    if (r->fieldDepth_ != 0 && r->depth_ == r->fieldDepth_) r->guarded([&] { r->run_.append(s, static_cast<size_t>(len)); });
  }

  void endRun() {
    if (field_ && !fields_[*field_] && !blank(run_)) fields_[*field_] = trimmed(fileBytes(run_.data(), run_.size()));
    run_.clear();
  }

  void start(const char* name, const char** attributes) {
    endRun();
    if (depth_ == 0) {
      rootSeen_ = true;
      rootIsGpx_ = xmlNamed(name, "gpx");
      rootName_ = fileBytes(name);
      rootLine_ = lineNow();
    } else if (depth_ == 1 && rootIsGpx_) {
      if (xmlNamed(name, "wpt")) {
        inWpt_ = true;
        ++number_;
        wptLine_ = lineNow();
        lat_.reset();
        lon_.reset();
        seen_.fill(false);
        fields_.fill(std::nullopt);
        for (const char** a = attributes; *a; a += 2) {
          if (!lat_ && std::strcmp(a[0], "lat") == 0) lat_ = fileBytes(a[1]);
          if (!lon_ && std::strcmp(a[0], "lon") == 0) lon_ = fileBytes(a[1]);
        }
      }
      tracks_ = tracks_ || xmlNamed(name, "trk") || xmlNamed(name, "rte");
    } else if (depth_ == 2 && inWpt_) {
      for (size_t k = 0; k < NAME_FIELDS.size(); ++k)
        if (xmlNamed(name, NAME_FIELDS[k]) && !seen_[k]) {
          seen_[k] = true;
          field_ = k;
          fieldDepth_ = depth_ + 1;
        }
    }
    ++depth_;
  }

  void end(const char*) {
    endRun();
    if (depth_ == fieldDepth_) fieldDepth_ = 0, field_.reset();
    --depth_;
    if (depth_ == 1 && inWpt_) {
      inWpt_ = false;
      waypoint();
    }
  }

  void waypoint() {
    std::string where = name_ + ":" + std::to_string(wptLine_);
    if (!lat_ || !lon_) {
      out_.problems.push_back(where + ": <wpt> needs both attributes lat and lon (decimal degrees)");
      return;
    }
    std::string label = fields_[0].value_or("");
    if (label.empty()) {
      // A name made up: the first of these that can be a point's name.
      std::string from;
      for (size_t k = 1; k < NAME_FIELDS.size(); ++k) {
        std::string t = fields_[k].value_or("");
        if (!t.empty() && nameProblem(t).empty()) {
          label = t;
          from = std::string(" from its <") + NAME_FIELDS[k] + ">";
          break;
        }
      }
      if (from.empty()) label = madePlaceName(number_);
      out_.notes.push_back(where + ": <wpt> has no <name>: named \"" + label + "\"" + from);
    }
    addPlace(out_, where, wptLine_, label, *lat_, *lon_);
  }

  WaypointFile& out_;
  const std::string& text_;
  const std::string& name_;
  XML_Parser parser_ = nullptr;
  size_t skipped_ = 0;
  bool latin1_ = true;
  size_t at_ = 0;  // line counting: the offset counted up to, and its line
  int line_ = 1;
  int depth_ = 0;
  bool rootSeen_ = false, rootIsGpx_ = false, tracks_ = false, inWpt_ = false;
  std::string rootName_;
  int rootLine_ = 0, wptLine_ = 0;
  size_t number_ = 0;
  std::optional<std::string> lat_, lon_;
  std::array<bool, NAME_FIELDS.size()> seen_{};
  std::array<std::optional<std::string>, NAME_FIELDS.size()> fields_{};
  std::optional<size_t> field_;  // the name field being read, at depth fieldDepth_
  int fieldDepth_ = 0;
  std::string run_;
  std::exception_ptr failure_;
};

}  // namespace

WaypointFile parseGpxWaypoints(const std::string& text, const std::string& name) {
  WaypointFile out;
  GpxPlaces(out, text, name).parse();
  return out;
}

}  // namespace sim
