#include "formatter/two_column_job.h"

#include "formatter/output_layer.h"

namespace formatter {

SplitResult TwoColumnJob::Split(platform::TextReader& source) {
  work_.Create();
  SplitContext context{settings_, split_, output_, scenes_, events_};
  const SplitResult result = SplitColumns(context, source, work_.Left(), work_.Right());
  if (result == SplitResult::abandoned) {
    work_.Remove();
    return result;
  }
  work_.FinishWriting();
  composer_ = ComposerState{};
  return result;
}

ComposeResult TwoColumnJob::Compose(platform::TextWriter& out) {
  ComposeContext context{settings_, output_, composer_, events_};
  const ComposeResult result = ComposePages(context, work_.LeftPath(), work_.RightPath(), out);
  if (result == ComposeResult::done || result == ComposeResult::abandoned ||
      result == ComposeResult::endedBeforeStartPage)
    FinishPrinterOutput(settings_, output_, out);
  return result;
}

} // namespace formatter
