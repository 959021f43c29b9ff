/*
 * Collects the warnings of a run and turns them into lines for the writer. Add stores a kind, a
 * place and up to three text parts, with a limit for each kind; the wording is put together only
 * when DescribeWarning fills the kind's form from kForms. WarningLines and ToldWarnings apply the
 * same notice filter, so a caller should pass both the same withNotices. Script text goes through
 * QuoteScriptText or a control-byte check before it is shown.
 */
#include "formatter/script_warnings.h"

#include <cstring>

#include "platform/text/cp437.h"
#include "platform/text/text_width.h"

namespace formatter {

namespace {

// Each "{}" takes the next part given to Add, so the order of the parts must match the form. The
// last field marks kinds left out when withNotices is false. Rows are found by kind, not by
// position.
constexpr WarningForm kForms[] = {
    {WarningKind::unknownCommand, "unknown dot command {}, printed as text", false},
    {WarningKind::textCut, "{} cut at its limit of {} characters, leaving out \"{}\"", false},
    {WarningKind::chainMissing, "I can't find {} to chain.", true},
    {WarningKind::chainRefused, "Can't chain from AND to {}!", true},
    {WarningKind::invalidByte, "byte {} is not UTF-8, printed as ?", true},
    {WarningKind::controlByte, "control byte {} ({}) in the text", false},
    {WarningKind::earlyEnd, "a Ctrl-Z ends the text here; the {} bytes after it are not read", false},
    {WarningKind::smallPdfType, ".PL {} makes the PDF's type {} pt on {} paper, smaller than 6 pt", false},
};
static_assert(std::size(kForms) == kWarningKinds, "a form for every kind");

constexpr std::size_t kLongestMessage = 160;

bool IsControl(unsigned char c) {
  return c < 32 || c == 127;
}

} // namespace

const WarningForm& FormOf(WarningKind kind) {
  for (const WarningForm& form : kForms)
    if (form.kind == kind) return form;
  return kForms[0];
}

void ScriptWarnings::Add(WarningKind kind, std::string_view file, std::uint64_t line, std::string part0,
                         std::string part1, std::string part2) {
  // The kind's value is the index, so the kinds must number from 0 without gaps. Counting by kind
  // keeps one frequent warning from crowding out the others; the dropped count is common to them.
  std::size_t& kept = kept_[static_cast<std::size_t>(kind)];
  if (kept >= kKeptPerKind) {
    ++dropped_;
    return;
  }
  ++kept;
  list_.push_back({kind, std::string(file), line, {std::move(part0), std::move(part1), std::move(part2)}});
}

std::string DescribeWarning(const ScriptWarning& warning) {
  std::string message;
  std::size_t part = 0;
  for (const char* form = FormOf(warning.kind).form; *form != '\0'; ++form) {
    // Inserted parts are not scanned again, so a "{}" in script text stays as it is. The extra
    // step skips the "{", and the loop's own step the "}".
    if (form[0] == '{' && form[1] == '}' && part < warning.parts.size()) {
      message += warning.parts[part++];
      ++form;
    } else {
      message += *form;
    }
  }
  std::string line = QuoteScriptText(warning.file, true, 60) + ":" + std::to_string(warning.line) + ": ";
  // The test counts bytes but the cut counts characters, so a message over 160 bytes with no more
  // than 160 characters keeps its full wording.
  if (message.size() > kLongestMessage) message = QuoteScriptText(message, true, kLongestMessage);
  for (char& c : message)
    if (IsControl(static_cast<unsigned char>(c))) c = '?';
  return line + message;
}

std::string DroppedWarningsLine(const ScriptWarnings& warnings) {
  if (warnings.Dropped() == 0) return {};
  return "and " + WarningCountText(warnings.Dropped()) + " more, not listed";
}

std::string WarningCountText(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " warning" : " warnings");
}

std::vector<std::string> WarningLines(const ScriptWarnings& warnings, bool withNotices) {
  std::vector<std::string> lines;
  for (const ScriptWarning& warning : warnings.List())
    if (withNotices || !FormOf(warning.kind).toldAsNotice) lines.push_back(DescribeWarning(warning));
  if (std::string more = DroppedWarningsLine(warnings); !more.empty()) lines.push_back(std::move(more));
  return lines;
}

std::uint64_t ToldWarnings(const ScriptWarnings& warnings, bool withNotices) {
  // Dropped warnings count whatever their kind, as only their number is kept. With 20 listed and 3
  // dropped this gives 23, while WarningLines returns 21 lines.
  std::uint64_t told = warnings.Dropped();
  for (const ScriptWarning& warning : warnings.List())
    if (withNotices || !FormOf(warning.kind).toldAsNotice) ++told;
  return told;
}

std::string QuoteScriptText(std::string_view text, bool utf8, std::size_t cells) {
  std::string quoted;
  std::size_t taken = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Tested only while text remains, so a text of exactly `cells` characters gets no dots. A
    // longer one at a limit of 60 keeps 57 characters and the dots.
    if (taken == cells) {
      if (quoted.size() >= 3) {
        // The last three characters make room for the dots.
        for (int dropped = 0; dropped < 3 && !quoted.empty(); ++dropped) {
          std::size_t cut = quoted.size() - 1;
          // Backs up to the character's lead byte, so that no partial UTF-8 sequence is left
          // before the dots.
          while (cut > 0 && (static_cast<unsigned char>(quoted[cut]) & 0xC0) == 0x80)
            --cut;
          quoted.resize(cut);
        }
      }
      quoted += "...";
      return quoted;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 128) {
      quoted += IsControl(byte) ? '?' : static_cast<char>(byte);
      ++i;
    } else if (!utf8) {
      quoted += platform::Cp437Utf8(byte);
      ++i;
    } else {
      const std::size_t length = platform::SequenceLength(text, i);
      if (length == 0) {
        quoted += '?';
        ++i;
      } else {
        quoted.append(text.substr(i, length));
        i += length;
      }
    }
    ++taken;
  }
  return quoted;
}

std::string ControlByteName(unsigned char byte) {
  if (byte == 127) return "DEL";
  // For bytes below 32: 1 gives "Ctrl-A" and 26 gives "Ctrl-Z".
  return std::string("Ctrl-") + static_cast<char>('@' + byte);
}

} // namespace formatter
