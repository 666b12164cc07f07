// track_options.cpp - the options a track is read with, checked and turned
// into TrackReadOptions (see track_options.h), and what their messages
// call them (track_option_names.h).
#include "track/track_options.h"

#include <cstdio>
#include <tuple>

namespace sim {

namespace {

// A long log's drives listed in its refusal, at most.
constexpr size_t LISTED_DRIVES = 10;

const char* fieldName(TrackOption option) {
  switch (option) {
    case TrackOption::SpeedKmh: return "speedKmh";
    case TrackOption::Date: return "date";
    case TrackOption::Trk: return "trk";
    case TrackOption::From: return "from";
    case TrackOption::To: return "to";
  }
  // Reached only by a value that none of the cases name. With no default label, a compiler that
  // checks switches can point out an enumerator added without its text here.
  return "";
}

const char* optionName(TrackOption option) {
  switch (option) {
    case TrackOption::SpeedKmh: return "--speed-kmh";
    case TrackOption::Date: return "--date";
    case TrackOption::Trk: return "--trk";
    case TrackOption::From: return "--from";
    case TrackOption::To: return "--to";
  }
  return "";
}

}  // namespace

std::string TrackOptionNames::name(TrackOption option) const {
  // The explicit std::string makes the pluses join texts; two bare character pointers could not be
  // added. For Date this gives "date" in its quotes, or --date.
  return fields ? std::string("\"") + fieldName(option) + "\"" : optionName(option);
}

std::string TrackOptionNames::with(TrackOption option, const std::string& value) const {
  if (!fields) return name(option) + " " + value;
  // A speed is written bare, and so is the text N; other values get quotes. Date with 2009-12-18
  // gives "date": "2009-12-18", while Trk with N gives "trk": N.
  bool number = option == TrackOption::SpeedKmh || value == "N";
  return name(option) + ": " + (number ? value : "\"" + value + "\"");
}

std::optional<TrackTime> parseLocalDateTime(const std::string& text) {
  // The text is tried as it stands first, so that seconds are put in only where the ISO parser
  // refuses it.
  if (std::optional<TrackTime> t = parseIsoDateTime(text)) return t;
  // The size test comes first and keeps the indexing inside the text. Whatever follows the minutes
  // stays behind the inserted seconds: 2024-05-01T09:00Z becomes 2024-05-01T09:00:00Z. A colon at
  // index 16 means that seconds were begun already, so none are added.
  if (text.size() >= 16 && text[13] == ':' && (text.size() == 16 || text[16] != ':'))
    return parseIsoDateTime(text.substr(0, 16) + ":00" + text.substr(16));
  return std::nullopt;
}

std::string trackDateProblem(const std::string& text) {
  // Adding midnight lets the date-time parser check the calendar too, and the length of exactly 10
  // keeps out a text that carries more than a date.
  if (text.size() == 10 && parseIsoDateTime(text + "T00:00:00")) return "";
  return "expected a date like 2009-12-18";
}

std::string localDateTimeProblem(const std::string& text) {
  return parseLocalDateTime(text) ? "" : "expected a date-time like 2024-05-01T09:00";
}

std::string speedKmhProblem(double kmh) {
  // Asked as "inside the range", so that a NaN, which fails both comparisons, gets the message as
  // well.
  if (kmh >= MIN_SPEED_KMH && kmh <= MAX_SPEED_KMH) return "";
  char text[80];
  std::snprintf(text, sizeof text, "expected a speed from %g to %g km/h", MIN_SPEED_KMH, MAX_SPEED_KMH);
  return text;
}

// The first problem found is thrown, in the order speed, date, from, to. An option not given
// leaves its field unset, and trk is handed on unchecked.
TrackReadOptions trackReadOptions(const TrackOptionTexts& texts, const TrackOptionNames& names) {
  TrackReadOptions read;
  read.names = names;
  if (texts.speedKmh) {
    if (std::string p = speedKmhProblem(*texts.speedKmh); !p.empty())
      throw TrackError(names.with(TrackOption::SpeedKmh, std::to_string(*texts.speedKmh)) + ": " + p);
    read.speedKmh = texts.speedKmh;
  }
  if (!texts.date.empty()) {
    if (std::string p = trackDateProblem(texts.date); !p.empty())
      throw TrackError(names.with(TrackOption::Date, texts.date) + ": " + p);
    read.date = texts.date;
  }
  read.trk = texts.trk;
  // The tuples hold pointers, so that the copies the loop binds still write into read itself.
  for (auto [text, into, option] : {std::tuple{&texts.from, &read.fromLocalMs, TrackOption::From},
                                    std::tuple{&texts.to, &read.toLocalMs, TrackOption::To}}) {
    if (text->empty()) continue;
    std::optional<TrackTime> t = parseLocalDateTime(*text);
    if (!t) throw TrackError(names.with(option, *text) + ": " + localDateTimeProblem(*text));
    *into = deviceLocalMs(*t);
  }
  return read;
}

// A log that is too long is read a second time with drivesOnly, where TrackCollector::keep gathers
// drives before it comes to the length check.
Track readOneDrive(const std::filesystem::path& file, const TrackReadOptions& options) {
  try {
    return readTrackFile(file, options);
  } catch (const TrackTooLongError& e) {
    // A window has been given already, so the refusal goes out as it is, without a second read.
    if (options.fromLocalMs || options.toLocalMs) throw;
    TrackReadOptions survey = options;
    survey.drivesOnly = true;
    Track log;
    try {
      log = readTrackFile(file, survey);
    } catch (const TrackError&) {
      // Names e because a bare throw here would pass on the survey's error instead of the first
      // refusal.
      throw e;
    }
    const TrackOptionNames& n = options.names;
    std::string text = std::string(e.what()) + "; it holds " + std::to_string(log.drives.size()) + " drives: ";
    for (size_t i = 0; i < log.drives.size() && i < LISTED_DRIVES; ++i) {
      const LogDrive& d = log.drives[i];
      // The 999 ms keep the last fix inside its window even if the text is cut to whole seconds: a
      // fix at 10:00:00.500 gives 10:00:01, where 10:00:00 would leave it out.
      text += (i ? n.fields ? "; " : ", " : "") + n.with(TrackOption::From, isoLocalText(d.firstLocalMs)) +
              (n.fields ? ", " : " ") + n.with(TrackOption::To, isoLocalText(d.lastLocalMs + 999));
    }
    if (log.drives.size() > LISTED_DRIVES)
      text += " and " + std::to_string(log.drives.size() - LISTED_DRIVES) + " more";
    // A plain TrackError, so a handler for TrackTooLongError further out does not take it for a
    // log still to be surveyed.
    throw TrackError(text);
  }
}

void startTrackAt(Track& track, const std::string& start) {
  std::optional<TrackTime> t = parseLocalDateTime(start);
  if (!t) throw TrackError("--start " + start + ": " + localDateTimeProblem(start));
  if (track.startLocalMs)
    throw TrackError("--start: " + track.file + " gives its own date-times; --start is for tracks timed in seconds");
  // The start belongs to second 0, not to the first point: with 09:00:00 and a first point at 12.5
  // s, the track starts at 09:00:12.5. Setting the field also makes a second call throw.
  track.startLocalMs = deviceLocalMs(*t) + track.firstMs;
}

}  // namespace sim
