// The prompter output: the AUDIO text of a script as one narrow column for a
// teleprompter reader.
//
// A run makes two passes over the source. The header pass, once per source,
// takes the page layout, heading, titles, printer codes and first scene
// number from the dot commands (following chains). The output pass, once per
// copy, classifies every source line as the column split does, follows the
// scenes and hands the audio text to the column layout.
//
// The caller (the interactive driver or the batch mode) owns the options and
// the destination: it opens the output, calls RunPrompterOutput, and closes or
// discards the output according to the result. Nothing here touches the
// screen; progress, notices and the printer's questions go through RunEvents.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/output_result.h"
#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "platform/text/text_file.h"
#include "prompter/prompter_settings.h"

namespace prompter {

enum class HeaderPassResult {
  completed,
  chainError, // a chain was refused or its file not found; the notice was given
};

// Reads the whole source at `sourcePath` (following chains) for the values of
// .HE, .HD, .TL, .PR, .PL, .NL and .SN, and keeps the heading and titles in
// `header` for every later run. A source that cannot be opened is a fatal
// error. A chain to `outputPath`, the file the output will replace, is a
// chain error.
// `chain` (optional) is told each file the chains lead to, or gives them
// (SourceChain::RecordInto, FollowTo).
struct ChainFiles {
  std::vector<std::string>* record = nullptr;
  const std::vector<std::string>* follow = nullptr;
};
HeaderPassResult ReadHeaderPass(formatter::ScriptSettings& script, PrompterHeader& header,
                                const std::string& sourcePath, formatter::RunEvents& events,
                                const std::string& outputPath = {}, ChainFiles chain = {});

enum class PrompterResult {
  done,
  abandoned,            // the user abandoned printing; the end codes and a form feed were sent
  stopBeforeStart,      // the stop scene lies before the start scene; nothing written
  chainError,           // the header pass met a chain it cannot follow; nothing written
  pageLengthWarning,    // not across perfs, and the page is not 8 lines longer than its lines
  stopBeforeFirstScene, // the stop scene lies before the script's first scene number
  startSceneNotReached, // the script has no scene numbered startScene; startScene is 1 again
};

// The prompter's result as every output's.
formatter::OutputResult ResultOf(PrompterResult result);

struct PrompterContext {
  formatter::ScriptSettings& script; // as the main loop reset it; filled by the header pass
  PrompterSettings& options;         // options.printTo is where the output goes
  PrompterHeader& header;            // kept from run to run of the same source
  std::string outputName;            // name and extension of a disk output
  formatter::RunEvents& events;
  std::string outputPath = {}; // the file the output replaces, if known: no chain may lead to it
  // The files of the chain, in order, the first included (SourceChain::FollowTo);
  // none: chains are looked up by name.
  const std::vector<std::string>* chainFiles = nullptr;
};

// Makes the header pass if it has not been made, then prints every copy into
// `out`. For the printer the start and end codes are sent; the caller closes
// the output. The bytes follow the destination: a printer gets form feeds
// and underline overprints, a screen file one carriage return at the end of
// the copy, a disk file empty lines up to a page boundary.
PrompterResult RunPrompterOutput(PrompterContext& context, const std::string& sourcePath,
                                 platform::TextWriter& out);

// The output pass of one copy, a source line at a time, for output that is
// taken as it is made: the live prompter wraps only as far as it shows.
// The caller has made the header pass; the pass writes as the screen file
// would have it (no underline overprints, one carriage return at the end),
// across perfs, without heading or title block, from the first line of the
// source to its end whatever the start and stop scenes.
// Told the AUDIO text as the pass takes it, source line by source line, in
// the pieces the timing model reads (a label stands only where a source line
// begins), and where a paragraph ends.
class AudioWatcher {
public:
  virtual void AudioText(std::string_view text, bool lineStart) = 0;
  virtual void ParagraphEnd() = 0;

protected:
  ~AudioWatcher() = default;
};

// Where a pass stands between two source lines with nothing of its text
// held back: enough to go on from there in a pass made afresh (at any
// width), without reading what comes before.
struct PassPlace {
  std::size_t file = 0;     // the file of the chain (PrompterContext::chainFiles)
  std::uint64_t offset = 0; // the byte offset of its next line
  char column = ' ';
  char previousColumn = ' ';
  bool blockStart = true;
  platform::RunEncoding encoding;
  int sceneNumber = 0;
  bool underlineOn = false;
  bool scenePending = false;
  bool topOfPage = true;
};

class PrompterPass {
public:
  PrompterPass(PrompterContext& context, const PrompterGeometry& geometry, const std::string& sourcePath,
               platform::TextWriter& out, AudioWatcher* watcher = nullptr);
  ~PrompterPass();
  PrompterPass(const PrompterPass&) = delete;
  PrompterPass& operator=(const PrompterPass&) = delete;

  // Handles the next source line; false once the copy has ended.
  bool Step();
  // Where the pass stands, when it holds no text back; the context's
  // chainFiles must name the files.
  std::optional<PassPlace> Place() const;
  // Goes on from `place`, as given by Place() of a pass of the same source.
  void ResumeAt(const PassPlace& place);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace prompter
