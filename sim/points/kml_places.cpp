// kml_places.cpp - make-points' KML reader (placemarks with a point, read
// as a stream of tags, files/xml_stream.h, in UTF-8 as KML is written)
// and the KML inside a KMZ archive (libzip).
//
// libzip is loaded when the first archive is read, not with the runner:
// it brings a cryptography library whose loading alone would be most of
// every other command's start-up.
#include <zip.h>

#include <cstring>
#include <memory>
#include <vector>

#include "files/csv.h"
#include "files/loaded_library.h"
#include "files/xml_stream.h"
#include "points/place_fields.h"
#include "points/waypoints.h"

namespace sim {

namespace {

// The biggest KML taken out of a KMZ archive.
constexpr zip_uint64_t MAX_KML_BYTES = zip_uint64_t{256} << 20;

// The calls of libzip this reader makes, from the library loaded once.
struct ZipCalls {
  static constexpr LibraryFile LIBRARY{VTA_LIBZIP_FILE, "libzip", VTA_LIBZIP_PACKAGE};
  // Each pointer takes its type from the declaration in zip.h. decltype does not evaluate its
  // operand, so naming the function here makes no link to the library.
  decltype(&zip_error_init) error_init = nullptr;
  decltype(&zip_error_fini) error_fini = nullptr;
  decltype(&zip_error_strerror) error_strerror = nullptr;
  decltype(&zip_source_buffer_create) source_buffer_create = nullptr;
  decltype(&zip_source_free) source_free = nullptr;
  decltype(&zip_open_from_source) open_from_source = nullptr;
  decltype(&zip_discard) discard = nullptr;
  decltype(&zip_name_locate) name_locate = nullptr;
  decltype(&zip_get_num_entries) get_num_entries = nullptr;
  decltype(&zip_get_name) get_name = nullptr;
  decltype(&zip_stat_init) stat_init = nullptr;
  decltype(&zip_stat_index) stat_index = nullptr;
  decltype(&zip_fopen_index) fopen_index = nullptr;
  decltype(&zip_fread) fread = nullptr;
  decltype(&zip_fclose) fclose = nullptr;
  std::string problem;  // why there are none

  // The names are plain strings that the compiler cannot check against the pointers. A further
  // libzip call needs both a pointer above and its line here.
  void take(LoadedLibrary& lib) {
    lib.take(error_init, "zip_error_init");
    lib.take(error_fini, "zip_error_fini");
    lib.take(error_strerror, "zip_error_strerror");
    lib.take(source_buffer_create, "zip_source_buffer_create");
    lib.take(source_free, "zip_source_free");
    lib.take(open_from_source, "zip_open_from_source");
    lib.take(discard, "zip_discard");
    lib.take(name_locate, "zip_name_locate");
    lib.take(get_num_entries, "zip_get_num_entries");
    lib.take(get_name, "zip_get_name");
    lib.take(stat_init, "zip_stat_init");
    lib.take(stat_index, "zip_stat_index");
    lib.take(fopen_index, "zip_fopen_index");
    lib.take(fread, "zip_fread");
    lib.take(fclose, "zip_fclose");
  }
};

// Follows the open elements by depth alone: opened() notes where a placemark begins and starts
// collecting text, closed() stores that text, and the placemark's own end tag hands the whole to
// placemark().
class KmlReader : public XmlHandler {
 public:
  KmlReader(WaypointFile& out, const std::string& name) : out_(out), name_(name) {}

  void parse(const std::string& text) {
    xml_.more(text.data(), text.size());
    if (std::optional<XmlFault> fault = xml_.finish()) {
      // The handlers have already added points by the time a fault is known; they are dropped, so
      // a malformed file gives a failure and no partial result.
      out_ = WaypointFile{};
      out_.failure = name_ + ":" + std::to_string(fault->line) + ": " + fault->text;
    } else if (out_.points.empty() && out_.problems.empty()) {
      // Notes do not count as a result: a file whose placemarks were all passed over for want of a
      // point ends here too.
      out_.failure = name_ + (rootIsKml_ ? ": no <Placemark> with a <Point> in the file"
                                         : ": this is no KML file: it does not start with <kml>");
    }
  }

 private:
  void startElement(const char* name, const char**) override { opened(xmlLocalName(name)); }
  void endElement(const char* name) override { closed(xmlLocalName(name)); }
  void text(const char* s, size_t n) override {
    if (collecting_) text_.append(s, n);
  }

  void opened(const std::string& tag) {
    if (!rootSeen_) rootIsKml_ = tag == "kml";
    rootSeen_ = true;
    ++depth_;
    // A placemark inside an open one does not start anew, as placemarkDepth_ stays set until the
    // outer one closes.
    if (tag == "Placemark" && placemarkDepth_ == 0) {
      placemarkDepth_ = depth_;
      placemarkLine_ = xml_.line();
      label_.reset();
      coordinates_.reset();
      // Counts placemarks that are later passed over as well, so a made-up name follows the
      // position in the file.
      ++number_;
    } else if (placemarkDepth_ != 0 && ((tag == "name" && depth_ == placemarkDepth_ + 1) ||
                                        (tag == "coordinates" && inPoint_ && !coordinates_))) {
      // A name counts only as a direct child of the placemark, not one deeper down. Coordinates
      // count only inside a <Point>, not those of a line, and the first ones found are kept.
      collecting_ = true;
      text_.clear();
    }
    if (tag == "Point" && placemarkDepth_ != 0) inPoint_ = true;
  }

  void closed(const std::string& tag) {
    if (collecting_ && tag == "name") label_ = trimmed(text_);
    if (collecting_ && tag == "coordinates") coordinates_ = trimmed(text_);
    collecting_ = false;
    if (tag == "Point") inPoint_ = false;
    // depth_ still includes the element being closed, so this comparison has to come before the
    // decrement below.
    if (tag == "Placemark" && depth_ == placemarkDepth_) {
      placemarkDepth_ = 0;
      placemark();
    }
    --depth_;
  }

  void placemark() {
    std::string where = name_ + ":" + std::to_string(placemarkLine_);
    // A placemark without a point, such as a path or an area, is legitimate KML and gives a note;
    // only unusable coordinates are a problem.
    if (!coordinates_) {
      out_.notes.push_back(where + ": passed over: the <Placemark> holds no <Point>");
      return;
    }
    // "lon,lat[,alt]": the first tuple of the blank-separated list.
    std::string tuple = coordinates_->substr(0, coordinates_->find_first_of(" \t\r\n"));
    std::vector<std::string> f = splitCsvLine(tuple);
    // From "139.7,35.6,0 139.8,35.7,0" the tuple is "139.7,35.6,0", with the longitude in f[0] and
    // the latitude in f[1]. The altitude is optional and not used.
    if (f.size() < 2) {
      out_.problems.push_back(where + ": the <coordinates> \"" + *coordinates_ + "\" are no \"lon,lat\"");
      return;
    }
    std::string label = label_.value_or("");
    if (label.empty()) {
      label = madePlaceName(number_);
      out_.notes.push_back(where + ": the <Placemark> has no <name>: named \"" + label + "\"");
    }
    // addPlace takes the latitude first, KML writes the longitude first: hence f[1] before f[0].
    addPlace(out_, where, placemarkLine_, label, f[1], f[0]);
  }

  WaypointFile& out_;
  const std::string& name_;
  bool rootSeen_ = false, rootIsKml_ = false, inPoint_ = false, collecting_ = false;
  int depth_ = 0, placemarkDepth_ = 0, placemarkLine_ = 0;
  size_t number_ = 0;
  std::string text_;
  std::optional<std::string> label_, coordinates_;
  XmlStream xml_{*this, "KML", XmlBytes::Utf8};
};

}  // namespace

WaypointFile parseKmlWaypoints(const std::string& text, const std::string& name) {
  WaypointFile out;
  KmlReader(out, name).parse(text);
  return out;
}

// Both entry and problem must point to strings. On failure problem says why; entry is set once the
// KML file is found and its size accepted, even if reading it then fails.
std::optional<std::string> kmlOfKmz(const std::string& bytes, std::string* entry, std::string* problem) {
  const ZipCalls& zip = loadedCalls<ZipCalls>();
  if (!zip.problem.empty()) {
    *problem = "this ZIP archive (KMZ) cannot be read: " + zip.problem;
    return std::nullopt;
  }
  zip_error_t error;
  zip.error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads from bytes directly, which must
  // therefore outlive the archive.
  zip_source_t* source = zip.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip.open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    *problem = std::string("this ZIP archive (KMZ) cannot be read: ") + zip.error_strerror(&error);
    // Opening takes over the source only when it succeeds; after a failure it is still ours to
    // free. The error's text is copied before zip_error_fini releases it.
    if (source) zip.source_free(source);
    zip.error_fini(&error);
    return std::nullopt;
  }
  zip.error_fini(&error);
  // From here on each return closes the archive. Discarding suits one that is only read, as
  // nothing is written back.
  std::unique_ptr<zip_t, void (*)(zip_t*)> closer(archive, zip.discard);
  zip_int64_t found = zip.name_locate(archive, "doc.kml", ZIP_FL_NOCASE);
  // Runs only if there is no doc.kml at the top; then the first entry ending in .kml, in the
  // archive's order, is taken.
  for (zip_int64_t i = 0, n = zip.get_num_entries(archive, 0); found < 0 && i < n; ++i) {
    const char* e = zip.get_name(archive, static_cast<zip_uint64_t>(i), 0);
    size_t len = e ? std::strlen(e) : 0;
    if (len > 4 && lowerAscii(e + len - 4) == ".kml") found = i;
  }
  if (found < 0) {
    *problem = "this ZIP archive holds no KML file (a KMZ holds doc.kml)";
    return std::nullopt;
  }
  zip_stat_t st;
  zip.stat_init(&st);
  // The size is checked before it sets the size of the buffer below, so an entry announcing more
  // than 256 MiB is refused without allocating.
  if (zip.stat_index(archive, static_cast<zip_uint64_t>(found), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
      st.size > MAX_KML_BYTES) {
    *problem = "the KML file in this archive is too big or cannot be read";
    return std::nullopt;
  }
  *entry = st.name;
  std::string kml(static_cast<size_t>(st.size), '\0');
  zip_file_t* f = zip.fopen_index(archive, static_cast<zip_uint64_t>(found), 0);
  // A file that does not open counts as a failed read and shares the check below.
  zip_int64_t got = f ? zip.fread(f, kml.data(), st.size) : -1;
  if (f) zip.fclose(f);
  // Fewer bytes than announced are refused too, else the string would end in the NULs it was
  // filled with.
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
    *problem = "the KML file " + *entry + " in this archive cannot be read (damaged?)";
    return std::nullopt;
  }
  return kml;
}

}  // namespace sim
