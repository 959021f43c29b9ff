/*
 * Turns a finished ScriptTiming into one string in the chosen format. TimingReport picks one of
 * three builders; each walks the scenes in source order, then adds the totals, and none changes
 * the timing or keeps state between calls. Times stay in milliseconds until they are written, when
 * the FormatRunningTime family rounds them, so the formats agree to the second. A scene with
 * number 0 (the text before the first marker) has no number to show: a dash in text, an empty
 * field in CSV, null in JSON.
 */
#include "formatter/timing_report.h"

#include "formatter/script_text.h"
#include "platform/text/text_width.h"

namespace formatter {

namespace {

constexpr std::size_t kReportWidth = 79; // a line never reaches the last column of a terminal

// Pads by bytes, so it suits ASCII only. Text that is too long is kept whole and pushes the later
// columns right; the size test also keeps the unsigned subtraction from wrapping.
std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string SceneName(const SceneTiming& scene) {
  return scene.number == 0 ? "-" : std::to_string(scene.number);
}

// The rates shown are those the script starts with, hence the added clause when a line changed
// them on the way.
std::string RatesSentence(const ScriptTiming& timing) {
  return "Read at " + std::to_string(timing.wordsPerMinute) + " words and " +
         std::to_string(timing.charactersPerMinute) + " characters a minute" +
         (timing.ratesChanged ? ", as the script's .WM and .CM lines change them." : ".");
}

std::string TotalSentence(const ScriptTiming& timing) {
  std::string line = "Total " + FormatRunningTime(timing.total);
  if (timing.target)
    line += ", target " + FormatRunningTime(*timing.target) + ": " + TargetDifference(timing.total, *timing.target);
  return line;
}

// The characters column stands only where the script has unspaced text,
// the fixed column only where it has .TM lines, leaving the room to the
// VIDEO line.
std::string TextReport(const ScriptTiming& timing) {
  Milliseconds fixed = 0;
  bool hasFixed = false;
  for (const SceneTiming& scene : timing.scenes) {
    fixed += scene.fixed;
    // Kept apart from the sum, so that a fixed time of zero still brings up the column.
    hasFixed = hasFixed || scene.hasFixed;
  }
  const bool hasCharacters = timing.count.characters > 0;
  // Heading, scenes and total all go through this, so a column left out is left out of each and
  // the rest stay aligned. A row takes 30 cells, or 46 with both optional columns.
  const auto row = [&](const std::string& scene, const std::string& start, const std::string& length,
                       const std::string& words, const std::string& characters, const std::string& fixedTime) {
    std::string line = RightAligned(scene, 5) + RightAligned(start, 9) + RightAligned(length, 9) +
                       RightAligned(words, 7);
    if (hasCharacters) line += RightAligned(characters, 7);
    if (hasFixed) line += RightAligned(fixedTime, 9);
    return line;
  };
  std::string out = row("Scene", "Start", "Length", "Words", "Chars", "Fixed") + "  First VIDEO line\n";
  for (const SceneTiming& scene : timing.scenes) {
    std::string line = row(SceneName(scene), FormatRunningTime(scene.start), FormatRunningTime(scene.length),
                           std::to_string(scene.count.words), std::to_string(scene.count.characters),
                           scene.hasFixed ? FormatRunningTime(scene.fixed) : "");
    if (!scene.firstVideoLine.empty()) {
      line += "  ";
      // The room is measured in cells, not bytes, since a Han character fills two cells but takes
      // three bytes. With both optional columns and the two blanks, 48 cells are used and 31
      // remain.
      line += CutCells(scene.firstVideoLine, kReportWidth - platform::Utf8Cells(line), true);
    }
    out += line + "\n";
  }
  // The total is rounded on its own, not added up from the rounded lengths: two scenes of 1400 ms
  // show 0:01 each, but 2800 ms shows 0:03.
  out += row("Total", "", FormatRunningTime(timing.total), std::to_string(timing.count.words),
             std::to_string(timing.count.characters), hasFixed ? FormatRunningTime(fixed) : "") +
         "\n\n";
  out += TotalSentence(timing) + "\n";
  out += RatesSentence(timing) + "\n";
  return out;
}

// RFC 4180: a field with a comma, a quote or a line end is quoted, its
// quotes doubled.
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (char c : text) {
    // The field 5" disc, with its quote, comes out as "5"" disc".
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

// Every record has the seven fields of the header, so the total and target records carry empty
// ones; their times stand in the length column.
std::string CsvReport(const ScriptTiming& timing) {
  std::string out = "scene,start,length,words,characters,fixed,first_video_line\r\n";
  for (const SceneTiming& scene : timing.scenes) {
    out += (scene.number == 0 ? std::string() : std::to_string(scene.number)) + "," +
           FormatHoursMinutesSeconds(scene.start) + "," + FormatHoursMinutesSeconds(scene.length) + "," +
           std::to_string(scene.count.words) + "," + std::to_string(scene.count.characters) + "," +
           (scene.hasFixed ? FormatHoursMinutesSeconds(scene.fixed) : "") + "," + CsvField(scene.firstVideoLine) +
           "\r\n";
  }
  out += "total,," + FormatHoursMinutesSeconds(timing.total) + "," + std::to_string(timing.count.words) + "," +
         std::to_string(timing.count.characters) + ",,\r\n";
  if (timing.target) out += "target,," + FormatHoursMinutesSeconds(*timing.target) + ",,,,\r\n";
  return out;
}

// A JSON string: quotes, backslashes and control characters escaped; a
// byte that is no part of valid UTF-8 (a file name may hold one) becomes
// U+FFFD.
std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // The step is left to the body: one byte for ASCII or a bad byte, a whole sequence for valid
  // UTF-8.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = platform::SequenceLength(text, i);
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        // Only the one byte is skipped, so reading resumes at the next, and each bad byte gives
        // its own U+FFFD.
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    ++i;
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20 || c == 0x7F) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

// Gives two members, the rounded time for people and the exact one for tools: "start" at 38400 ms
// gives "start": "0:38", "startMs": 38400. The name is not escaped, so it must be a plain key.
std::string JsonTime(const std::string& name, Milliseconds time) {
  return "\"" + name + "\": " + JsonString(FormatRunningTime(time)) + ", \"" + name + "Ms\": " + std::to_string(time);
}

std::string JsonReport(const ScriptTiming& timing, std::string_view sourceName) {
  std::string out = "{\n";
  out += "  \"source\": " + JsonString(sourceName) + ",\n";
  out += "  \"wordsPerMinute\": " + std::to_string(timing.wordsPerMinute) + ",\n";
  out += "  \"charactersPerMinute\": " + std::to_string(timing.charactersPerMinute) + ",\n";
  out += "  \"ratesChanged\": " + std::string(timing.ratesChanged ? "true" : "false") + ",\n";
  out += "  \"scenes\": [";
  // Written before each scene, not after, so that no comma follows the last one.
  const char* separator = "\n";
  for (const SceneTiming& scene : timing.scenes) {
    out += separator;
    separator = ",\n";
    out += "    {\"scene\": " + (scene.number == 0 ? std::string("null") : std::to_string(scene.number)) + ", " +
           JsonTime("start", scene.start) + ", " + JsonTime("length", scene.length) +
           ", \"words\": " + std::to_string(scene.count.words) +
           ", \"characters\": " + std::to_string(scene.count.characters) + ", " +
           (scene.hasFixed ? JsonTime("fixed", scene.fixed) : "\"fixed\": null, \"fixedMs\": null") +
           ", \"firstVideoLine\": " + JsonString(scene.firstVideoLine) + "}";
  }
  // With no scenes the bracket closes on the same line, as [].
  out += timing.scenes.empty() ? "],\n" : "\n  ],\n";
  out += "  " + JsonTime("total", timing.total) + ",\n";
  out += "  \"words\": " + std::to_string(timing.count.words) + ",\n";
  out += "  \"characters\": " + std::to_string(timing.count.characters) + ",\n";
  if (timing.target) {
    out += "  " + JsonTime("target", *timing.target) + ",\n";
    out += "  \"difference\": " + JsonString(TargetDifference(timing.total, *timing.target)) +
           ", \"differenceMs\": " + std::to_string(timing.total - *timing.target) + "\n";
  } else {
    // The keys stay, with null values, so that a reader finds the same members with or without a
    // target.
    out += "  \"target\": null, \"targetMs\": null,\n";
    out += "  \"difference\": null, \"differenceMs\": null\n";
  }
  return out + "}\n";
}

} // namespace

std::string TargetDifference(Milliseconds total, Milliseconds target) {
  const Milliseconds difference = total - target;
  // The difference itself is rounded: 499 ms either way is on time, 500 ms over is "0:01 over".
  // The sign is dropped below because the word after the time tells the direction.
  if (RoundToSeconds(difference) == 0) return "on time";
  return FormatRunningTime(difference < 0 ? -difference : difference) + (difference > 0 ? " over" : " under");
}

std::string TimingReport(const ScriptTiming& timing, TimingFormat format, std::string_view sourceName) {
  switch (format) {
  case TimingFormat::csv:
    return CsvReport(timing);
  case TimingFormat::json:
    return JsonReport(timing, sourceName);
  case TimingFormat::text:
    break;
  }
  // Text is returned after the switch, so every path returns a report.
  return TextReport(timing);
}

} // namespace formatter
