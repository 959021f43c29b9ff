// The destinations of the output room, one class each: what it takes to
// open one, write it and end it. Output (output.h) makes the one a request
// names; nothing outside the room uses these.
#pragma once

#include <string>

#include "output/disk_file.h"
#include "output/file_output.h"
#include "output/output.h"
#include "output/printer_job.h"
#include "platform/system/temp_files.h"
#include "platform/text/text_file.h"

namespace output {

class Place {
public:
  virtual ~Place() = default;

  // Opens the destination for `request`; false with `error` (an errno, or 0
  // when the user gave up) when it cannot be opened.
  virtual bool Open(const Request& request, int& error) = 0;
  virtual platform::TextWriter& Writer() = 0;
  virtual pdf::PdfDocument* Pdf() = 0;
  virtual Ended End(Ending ending) = 0;
  // Nothing of it is kept.
  virtual void Drop() = 0;
  // See Output::PagesMade.
  virtual int PagesMade() {
    const pdf::PdfDocument* drawn = Pdf();
    return drawn != nullptr ? drawn->Pages() : -1;
  }
};

// A disk file: for the batch mode its exact name, written aside (a device
// or a pipe as it is); for the interactive program the file chosen in the
// output dialog, written in place where it cannot be written aside.
class FilePlace : public Place {
public:
  bool Open(const Request& request, int& error) override;
  platform::TextWriter& Writer() override { return interactive_ ? disk_.Writer() : file_.Writer(); }
  pdf::PdfDocument* Pdf() override { return interactive_ ? disk_.Pdf() : file_.Pdf(); }
  Ended End(Ending ending) override;
  void Drop() override;

protected:
  bool OpenPath(const Request& request, const std::string& path, int& error);

private:
  bool interactive_ = false;
  std::string path_; // as the request named it
  FileOutput file_; // the batch mode's
  DiskFile disk_;   // the interactive program's
};

// The batch mode's standard output: written as it goes, nothing to put in
// place.
class StandardOutputPlace final : public FilePlace {
public:
  bool Open(const Request& request, int& error) override { return OpenPath(request, "-", error); }
};

// A printer port: the bytes as they are, or drawn as a PDF into the port's
// ".pdf" file or for the print spooler, as the request's route says.
class PrinterPlace final : public Place {
public:
  bool Open(const Request& request, int& error) override;
  platform::TextWriter& Writer() override { return port_; }
  pdf::PdfDocument* Pdf() override { return job_.Pdf(); }
  Ended End(Ending ending) override;
  void Drop() override;

  int PagesMade() override;

  platform::TextWriter& Port() { return port_; }
  void CancelPdf();

private:
  std::string portName_; // "LPT1"
  SpoolerWait spoolerWait_;
  platform::TextWriter port_;
  PdfPrinterJob job_; // the job, when it becomes a PDF
};

// The interactive program's screen file (".vue"), which the viewer shows
// after the output and again while no option changes. Ending it closes it;
// it stays until it is discarded.
class ScreenFilePlace final : public Place {
public:
  bool Open(const Request& request, int& error) override;
  platform::TextWriter& Writer() override { return writer_; }
  pdf::PdfDocument* Pdf() override { return nullptr; }
  Ended End(Ending) override;
  int PagesMade() override { return -1; }
  void Drop() override {}

  const std::string& Path() const { return file_.Path(); }
  void Discard();

private:
  platform::TempFile file_;
  platform::TextWriter writer_;
};

// The PDF of `writer` drawn with the script of `request`, if it names one.
void DrawWithScript(const Request& request, pdf::PdfDocument& writer);

} // namespace output
