// gpx_places.cpp - make-points' GPX reader: every <wpt lat lon> directly
// inside the document element <gpx>, read as a stream of tags (expat).
//
// What counts is as in a document tree: a waypoint's <name> (<desc>, <cmt>,
// <type>) is its first child of that name, and its text the first run of
// text directly inside it that is not only blanks (runs end at tags,
// comments and CDATA bounds). A waypoint's problem or note is told only once
// the whole file has proved to be well-formed XML; lines are those of the
// element's start tag. Names and values are the file's own bytes
// (files/xml_stream.h): whatever a program wrote in its names (UTF-8 or
// Shift_JIS alike) reaches the checks of a point's name as it was written.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "files/text_fields.h"
#include "files/xml_stream.h"
#include "points/make_points.h"
#include "points/place_fields.h"
#include "points/waypoints.h"

namespace sim {

namespace {

// The children of a <wpt> that may give its name, the first the name itself.
constexpr std::array<const char*, 4> NAME_FIELDS = {"name", "desc", "cmt", "type"};


class GpxPlaces : public XmlHandler {
 public:
  GpxPlaces(WaypointFile& out, const std::string& name) : out_(out), name_(name) {}

  void parse(const std::string& text) {
    xml_.more(text.data(), text.size());
    if (std::optional<XmlFault> fault = xml_.finish()) {
      out_ = WaypointFile{};
      out_.failure = name_ + ":" + std::to_string(fault->line) + ": " + fault->text;
    } else if (!rootIsGpx_) {
      out_.failure = name_ + ":" + std::to_string(rootLine_) + ": this is no GPX file: it starts with <" + rootName_ +
                     ">, not <gpx>";
    } else if (out_.points.empty() && out_.problems.empty()) {
      out_.failure = name_ + ": no <wpt> waypoints in the file" +
                     std::string(tracks_ ? " (it holds a track or route: points are made from waypoints)" : "");
    }
  }

 private:
  std::string fileBytes(const char* s, size_t n) const { return xml_.fileBytes(s, n); }
  std::string fileBytes(const char* s) const { return xml_.fileBytes(s); }

  void startElement(const char* name, const char** attributes) override { start(name, attributes); }
  void endElement(const char* name) override { end(name); }
  void text(const char* s, size_t n) override {
    if (fieldDepth_ != 0 && depth_ == fieldDepth_) run_.append(s, n);
  }
  void markup() override { endRun(); }

  void endRun() {
    if (field_ && !fields_[*field_] && !isBlank(run_)) fields_[*field_] = trimmed(fileBytes(run_.data(), run_.size()));
    run_.clear();
  }

  void start(const char* name, const char** attributes) {
    endRun();
    if (depth_ == 0) {
      rootIsGpx_ = xmlNamed(name, "gpx");
      rootName_ = fileBytes(name);
      rootLine_ = xml_.line();
    } else if (depth_ == 1 && rootIsGpx_) {
      if (xmlNamed(name, "wpt")) {
        inWpt_ = true;
        ++number_;
        wptLine_ = xml_.line();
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
  const std::string& name_;
  int depth_ = 0;
  bool rootIsGpx_ = false, tracks_ = false, inWpt_ = false;
  std::string rootName_;
  int rootLine_ = 0, wptLine_ = 0;
  size_t number_ = 0;
  std::optional<std::string> lat_, lon_;
  std::array<bool, NAME_FIELDS.size()> seen_{};
  std::array<std::optional<std::string>, NAME_FIELDS.size()> fields_{};
  std::optional<size_t> field_;  // the name field being read, at depth fieldDepth_
  int fieldDepth_ = 0;
  std::string run_;
  XmlStream xml_{*this, "GPX"};
};

}  // namespace

WaypointFile parseGpxWaypoints(const std::string& text, const std::string& name) {
  WaypointFile out;
  GpxPlaces(out, name).parse(text);
  return out;
}

}  // namespace sim
