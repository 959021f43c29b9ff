#include "platform/text/text_file.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/text/byte_scan.h"
#include "platform/text/text_width.h"

namespace platform {

namespace {
constexpr std::size_t kReadSize = 1 << 18;
constexpr std::size_t kBackSize = 1 << 13;
constexpr char kCtrlZ = 26;

bool IsLineEnd(int b) {
  return b == '\r' || b == '\n';
}

// The offset of the first CR, LF, Ctrl-Z or tab in [data, data + size), or size.
__attribute__((always_inline)) inline std::size_t FindLineStop(const char* data, std::size_t size) {
  auto isStop = [](char c) { return c == '\r' || c == '\n' || c == kCtrlZ || c == '\t'; };
  std::size_t i = 0;
  // Every stop is a byte of at most 26: sixteen bytes at a time are checked
  // for those, and only the few found looked at.
  for (; i + scan::kBytes <= size; i += scan::kBytes) {
    for (unsigned low = scan::AtMost(data + i, kCtrlZ); low != 0; low &= low - 1) {
      const std::size_t at = i + scan::First(low);
      if (isStop(data[at])) return at;
    }
  }
  for (; i < size; ++i)
    if (isStop(data[i])) return i;
  return size;
}
// Control bytes of text as ShowControls describes. `listed` is called with
// each byte's index before it is changed.
template <typename Listed> void ShowControlBytes(char* data, std::size_t size, Listed listed) {
  auto show = [&](std::size_t at) {
    const auto b = static_cast<unsigned char>(data[at]);
    if (b == '\t' || b == '\r' || b == '\n' || b == kCtrlZ) return;
    listed(at, b);
    data[at] = b == 8 || b == 12 ? ' ' : '?';
  };
  std::size_t i = 0;
  // Line ends are the only control bytes of most lines: sixteen bytes at a
  // time are checked, and only the few found looked at.
  for (; i + scan::kBytes <= size; i += scan::kBytes) {
    for (unsigned found = scan::AtMost(data + i, 31) | scan::Equal(data + i, 127); found != 0; found &= found - 1)
      show(i + scan::First(found));
  }
  for (; i < size; ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    if (b < 32 || b == 127) show(i);
  }
}

} // namespace

TextReader::TextReader() : buffer_(new char[kReadSize]), back_(new char[kBackSize]) {}

TextReader::~TextReader() {
  Close();
}

void GrowingFile::Published(std::uint64_t size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    size_ = size;
  }
  grown_.notify_all();
}

void GrowingFile::Finished() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  grown_.notify_all();
}

std::uint64_t GrowingFile::WaitBeyond(std::uint64_t offset) {
  std::unique_lock<std::mutex> lock(mutex_);
  grown_.wait(lock, [&] { return size_ > offset || finished_; });
  return size_;
}

bool TextReader::Open(const std::string& path) {
  Close();
  controlsListedTo_ = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  fd_ = fd;
  path_ = path;
  bufferStart_ = 0;
  pos_ = end_ = 0;
  backStart_ = 0;
  backEnd_ = 0;
  held_.clear();
  ResetLine();
  textStart_ = 0;
  fileEncoding_ = TextEncoding::ascii;
  convert_ = Conversion::none;
  repair_ = false;
  if (run_ != nullptr) Classify();
  return true;
}

void TextReader::DecodeInto(RunEncoding* run) {
  run_ = run;
  if (run_ != nullptr && fd_ >= 0) Classify();
}

void TextReader::Classify() {
  std::uint64_t faults = 0;
  fileEncoding_ = ClassifyFile(path_, 4 << 20, faults);
  repair_ = faults > 0;
  if (repair_ && std::find(run_->faultyFiles.begin(), run_->faultyFiles.end(), path_) == run_->faultyFiles.end()) {
    run_->faultyFiles.push_back(path_);
    const std::size_t room = RunEncoding::kListedFaults - std::min(RunEncoding::kListedFaults, run_->faults.size());
    std::uint64_t total = 0;
    for (TextFault& fault : FindFaults(path_, room, total))
      run_->faults.push_back(std::move(fault));
    run_->moreFaults += total - std::min<std::uint64_t>(total, room);
  }
  if (run_->encoding == TextEncoding::ascii) run_->encoding = fileEncoding_;
  if (fileEncoding_ == TextEncoding::cp437 && run_->encoding == TextEncoding::utf8)
    convert_ = Conversion::cp437ToUtf8;
  if (fileEncoding_ == TextEncoding::utf8 && run_->encoding == TextEncoding::cp437)
    convert_ = Conversion::utf8ToCp437;
  char head[3] = {};
  for (;;) {
    const ssize_t got = ::pread(fd_, head, 3, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got == 3 && ByteOrderMarkLength(std::string_view(head, 3)) == 3) textStart_ = 3;
    break;
  }
  bufferStart_ = textStart_;
  pos_ = end_ = 0;
}

void TextReader::Convert(std::string& text) {
  if (convert_ == Conversion::cp437ToUtf8) {
    if (!IsAscii(text)) text = Cp437ToUtf8(text);
  } else if (!IsAscii(text)) {
    text = Utf8ToCp437(text, run_->replaced);
  }
}

void TextReader::Close() {
  growing_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  held_.clear();
  ResetLine();
  fd_ = -1;
  pos_ = end_ = 0;
  bufferStart_ = 0;
  backEnd_ = 0;
}

bool TextReader::Fill() {
  if (fd_ < 0) return false;
  bufferStart_ += pos_;
  pos_ = 0;
  end_ = 0;
  std::size_t want = kReadSize;
  if (growing_ != nullptr) {
    const std::uint64_t size = growing_->WaitBeyond(bufferStart_);
    if (size <= bufferStart_) return false;
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, size - bufferStart_));
  }
  for (;;) {
    ssize_t got = ::pread(fd_, buffer_.get(), want, static_cast<off_t>(bufferStart_));
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseIoError(errno, false, place::readText, path_);
    }
    end_ = static_cast<std::size_t>(got);
    if (repair_ && end_ > 0) {
      // A sequence the buffer cuts is read again with the next one.
      const std::size_t settled = RepairUtf8(buffer_.get(), end_, end_ < want);
      if (settled > 0) end_ = settled;
    }
    if (showControls_) ShowControlBytes(buffer_.get(), end_, [this](std::size_t at, unsigned char byte) {
        const std::uint64_t offset = bufferStart_ + at;
        if (controlPlaces_ == nullptr || offset < controlsListedTo_) return;
        controlPlaces_->push_back({offset, byte});
        controlsListedTo_ = offset + 1;
      });
    return end_ > 0;
  }
}

bool TextReader::AtEndSlow() {
  if (pos_ == end_ && !Fill()) return true;
  return buffer_[pos_] == kCtrlZ;
}

TextReader::TextAfterEnd TextReader::TextAfterCtrlZ() {
  TextAfterEnd after;
  if (fd_ < 0 || !AtEnd() || pos_ >= end_ || buffer_[pos_] != kCtrlZ) return after;
  const std::uint64_t at = Position();
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= at + 1) return after;
  char chunk[4096];
  bool text = false;
  for (std::uint64_t offset = at + 1; !text;) {
    const ssize_t got = ::pread(fd_, chunk, sizeof chunk, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && !text; ++i) {
      const char c = chunk[i];
      text = !(c == kCtrlZ || c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f');
    }
    offset += static_cast<std::uint64_t>(got);
  }
  if (!text) return after;
  after.bytes = static_cast<std::uint64_t>(st.st_size) - at - 1;
  after.inLine = at > textStart_ && !IsLineEnd(ByteAt(at - 1));
  return after;
}

bool TextReader::ReadLineBytes(std::string& line, std::size_t maxLength) {
  if (AtEnd()) {
    line.clear();
    return false;
  }
  {
    // The common case: the line and its line end lie in the buffer, and it
    // holds no tab.
    const char* start = buffer_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    const std::size_t i = FindLineStop(start, avail);
    if (i < avail && start[i] != '\t' && !(start[i] == '\r' && i + 1 == avail)) {
      line.assign(start, std::min(i, maxLength));
      pos_ += i;
      ConsumeLineEnd(); // its line feed, if any, is in the buffer
      return true;
    }
  }
  line.clear();
  if (!AppendLine(line, maxLength)) {
    midLine_ = true;
    SkipRestOfLine();
  } else {
    ResetLine();
  }
  return true;
}

bool TextReader::ReadPieceBytes(std::string& piece, std::size_t limit, PieceEnd end) {
  if (!midLine_ && AtEnd()) {
    piece.clear();
    return false;
  }
  if (!midLine_) {
    // The common case: a whole line without a tab lies in the buffer.
    const char* start = buffer_.get() + pos_;
    const std::size_t avail = std::min(end_ - pos_, limit + 1);
    const std::size_t i = FindLineStop(start, avail);
    if (i < avail && start[i] != '\t' && pos_ + i + 1 < end_) {
      piece.assign(start, i);
      pos_ += i;
      ConsumeLineEnd(); // its line feed, if any, is in the buffer
      return true;
    }
  }
  piece.swap(held_);
  held_.clear();
  // AppendLine stops short of the limit only at the line end; with the held
  // bytes alone at the limit the line may end right after them.
  if (AppendLine(piece, limit)) {
    ResetLine();
    return true;
  }
  midLine_ = true;
  auto blank = [](char c) { return c == ' ' || c == 8 || c == 12; };
  std::size_t cut = piece.size();
  if (end == PieceEnd::beforeBlank) {
    // Only in the second half of the piece: the start of a line (a dot
    // command and the text after it) always comes in its first piece.
    const std::size_t half = piece.size() / 2;
    std::size_t i = piece.size();
    while (i > 1 && i > half && !(blank(piece[i - 1]) && !blank(piece[i - 2])))
      --i;
    if (i > 1 && i > half) {
      cut = i - 1;
    } else {
      // No blank to end at: at least never inside a UTF-8 sequence.
      std::size_t lead = piece.size();
      while (lead > 0 && piece.size() - lead < 4 &&
             (static_cast<unsigned char>(piece[lead - 1]) & 0xC0) == 0x80)
        --lead;
      if (lead > 0) {
        const auto b = static_cast<unsigned char>(piece[lead - 1]);
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (piece.size() - (lead - 1) < need) {
          if (lead > 1) {
            cut = lead - 1;
          } else if (AppendLine(piece, need)) {
            // A piece too short for its one sequence takes the whole of it.
            ResetLine();
            return true;
          } else {
            cut = piece.size();
          }
        }
      }
    }
  }
  held_.assign(piece, cut, std::string::npos);
  piece.resize(cut);
  return true;
}

void TextReader::SkipRestOfLine() {
  held_.clear();
  if (!midLine_) return;
  for (;;) {
    if (pos_ == end_ && !Fill()) break;
    const char* start = buffer_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    std::size_t i = FindLineStop(start, avail);
    while (i < avail && start[i] == '\t')
      i = i + 1 + FindLineStop(start + i + 1, avail - i - 1);
    pos_ += i;
    if (i < avail) {
      ConsumeLineEnd();
      break;
    }
  }
  ResetLine();
}

void TextReader::ResetLine() {
  midLine_ = false;
  column_ = 0;
}

void TextReader::ConsumeLineEnd() {
  const char c = buffer_[pos_];
  if (c == kCtrlZ) return; // the text ends here; AtEnd() now holds
  ++pos_;
  if (c == '\r') {
    if (pos_ == end_ && !Fill()) return;
    if (buffer_[pos_] == '\n') ++pos_;
  }
}

void TextReader::CountColumns(std::string_view text) {
  column_ += cellColumns_ || fileEncoding_ == TextEncoding::utf8 ? Utf8Cells(text) : text.size();
}

bool TextReader::AppendLine(std::string& out, std::size_t limit) {
  for (;;) {
    if (pos_ == end_ && !Fill()) return true; // physical end ends the line
    const char* start = buffer_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    if (out.size() >= limit) {
      const char c = *start;
      if (c == '\r' || c == '\n' || c == kCtrlZ) {
        ConsumeLineEnd();
        return true;
      }
      return false;
    }
    const std::size_t room = std::min(avail, limit - out.size());
    std::size_t i = FindLineStop(start, room);
    // A tab is only a stop when tabs are expanded.
    while (!expandTabs_ && i < room && start[i] == '\t')
      i = i + 1 + FindLineStop(start + i + 1, room - i - 1);
    const std::size_t before = out.size();
    out.append(start, i);
    pos_ += i;
    if (i == room) {
      if (expandTabs_) CountColumns(std::string_view(out).substr(before));
      continue;
    }
    const char c = buffer_[pos_];
    if (c == '\t') {
      CountColumns(std::string_view(out).substr(before));
      const std::uint64_t blanks = 8 - column_ % 8;
      out.append(static_cast<std::size_t>(blanks), ' ');
      column_ += blanks;
      ++pos_;
      continue;
    }
    ConsumeLineEnd();
    return true;
  }
}

void TextReader::Rewind() {
  SeekTo(textStart_);
}

void TextReader::SeekTo(std::uint64_t offset) {
  held_.clear();
  ResetLine();
  if (offset >= bufferStart_ && offset <= bufferStart_ + end_) {
    pos_ = static_cast<std::size_t>(offset - bufferStart_);
    return;
  }
  bufferStart_ = offset;
  pos_ = end_ = 0;
}

int TextReader::ByteAt(std::uint64_t offset) {
  if (offset >= bufferStart_ && offset < bufferStart_ + end_)
    return static_cast<unsigned char>(buffer_[offset - bufferStart_]);
  if (!(offset >= backStart_ && offset < backStart_ + backEnd_)) {
    // Load the block that ends just after `offset`: backward scans walk down.
    std::uint64_t from = offset + 1 >= kBackSize ? offset + 1 - kBackSize : 0;
    for (;;) {
      ssize_t got = ::pread(fd_, back_.get(), kBackSize, static_cast<off_t>(from));
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseIoError(errno, false, place::readTextBackwards, path_);
      }
      backStart_ = from;
      backEnd_ = static_cast<std::size_t>(got);
      break;
    }
    if (!(offset >= backStart_ && offset < backStart_ + backEnd_)) return -1;
  }
  return static_cast<unsigned char>(back_[offset - backStart_]);
}

void TextReader::StepBackLines(std::uint64_t n) {
  if (fd_ < 0 || n == 0) return;
  std::uint64_t q = Position();
  // Line k starts at q; line k - n starts after the (n + 1)th line end found
  // going backwards. A read position right after an unterminated last line
  // stands for a line end of its own.
  std::uint64_t found = 0;
  const std::uint64_t need = n + 1;
  if (q > 0 && !IsLineEnd(ByteAt(q - 1))) {
    // The last line had no terminator (end of file or Ctrl-Z follows).
    found = 1;
  }
  while (q > 0) {
    std::uint64_t tokenEnd = q;
    int b = ByteAt(q - 1);
    if (b == '\n') {
      --q;
      if (q > 0 && ByteAt(q - 1) == '\r') --q;
    } else if (b == '\r') {
      --q;
    } else {
      --q;
      continue;
    }
    if (++found == need) {
      SeekTo(tokenEnd);
      return;
    }
  }
  SeekTo(0);
}

// The thread that writes the full buffers of one file. It takes one buffer
// at a time; `Wait` returns when that is written, with the errno of a
// failure (later buffers are then dropped until the failure is taken).
class WriteBehind {
public:
  explicit WriteBehind(std::size_t size) : spare_(new char[size]) {
    // Signals stay with the program's own thread.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    thread_ = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~WriteBehind() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Waits for the buffer handed over; returns and clears the errno of a
  // failure since the last call, or 0.
  int Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return job_ == nullptr; });
    const int err = error_;
    error_ = 0;
    return err;
  }
  // Hands `buffer` (size bytes for `fd`) over and gives back the one written
  // before. Call after Wait. Once written, the file holds `total` bytes, which
  // `growing` (if any) is told.
  std::unique_ptr<char[]> Take(std::unique_ptr<char[]> buffer, std::size_t size, int fd, std::uint64_t total,
                               GrowingFile* growing) {
    std::unique_ptr<char[]> free = std::move(spare_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      spare_ = std::move(buffer);
      job_ = spare_.get();
      size_ = size;
      fd_ = fd;
      total_ = total;
      growing_ = growing;
    }
    changed_.notify_all();
    return free;
  }

private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return job_ != nullptr || stop_; });
      if (job_ == nullptr) return;
      const char* data = job_;
      const std::size_t size = size_;
      const int fd = fd_;
      const std::uint64_t total = total_;
      GrowingFile* growing = growing_;
      const bool failed = error_ != 0;
      lock.unlock();
      int err = 0;
      for (std::size_t done = 0; !failed && done < size;) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0) {
          if (errno == EINTR) continue;
          err = errno;
          break;
        }
        done += static_cast<std::size_t>(put);
      }
      if (!failed && err == 0 && growing != nullptr) growing->Published(total);
      lock.lock();
      if (err != 0) error_ = err;
      job_ = nullptr;
      changed_.notify_all();
    }
  }

  std::unique_ptr<char[]> spare_; // the buffer being written, then free
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* job_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
  std::uint64_t total_ = 0;
  GrowingFile* growing_ = nullptr;
  int error_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

TextWriter::TextWriter() : buffer_(new char[kBufferSize]) {}

TextWriter::~TextWriter() {
  SettleQuiet();
  behind_.reset();
  if (growing_ != nullptr) growing_->Finished();
  if (fd_ >= 0 && owns_) ::close(fd_);
}

void TextWriter::HandOver() {
  if (!behind_) behind_ = std::make_unique<WriteBehind>(kBufferSize);
  Settle();
  const std::size_t size = used_;
  flushed_ += size;
  buffer_ = behind_->Take(std::move(buffer_), size, fd_, flushed_, growing_);
  used_ = 0;
}

void TextWriter::Settle() {
  if (!behind_) return;
  if (const int err = behind_->Wait()) Fail(err);
}

void TextWriter::SettleQuiet() {
  if (behind_) behind_->Wait();
}

bool TextWriter::Create(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  Attach(fd, path, true);
  return true;
}

void TextWriter::Attach(int fd, const std::string& path, bool owns) {
  SettleQuiet();
  if (fd_ >= 0 && owns_) ::close(fd_);
  sink_ = nullptr;
  fd_ = fd;
  owns_ = owns;
  path_ = path;
  used_ = 0;
  flushed_ = 0;
  formFeeds_ = 0;
  portAbandoned_ = false;
}

void TextWriter::AttachSink(ByteSink& sink, const std::string& path) {
  SettleQuiet();
  if (fd_ >= 0 && owns_) ::close(fd_);
  fd_ = -1;
  sink_ = &sink;
  owns_ = false;
  path_ = path;
  used_ = 0;
  flushed_ = 0;
  formFeeds_ = 0;
}

void TextWriter::WriteCodes(std::string_view codes) {
  if (sink_ == nullptr) {
    Write(codes);
    return;
  }
  Flush();
  sink_->TakeCodes(codes);
  flushed_ += codes.size();
}

void TextWriter::Fail(int err) {
  int code = printer_ ? dosPrinterFailure : DosCodeForErrno(err, true);
  used_ = 0; // what could not be written is dropped, so closing cannot fail again
  throw IoError{code, place_, path_, err};
}

void TextWriter::WriteLong(std::string_view text) {
  while (!text.empty()) {
    if (used_ >= limit_) Flush();
    std::size_t n = std::min(text.size(), limit_ - used_);
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void TextWriter::WriteManyBlanks(std::size_t count) {
  while (count > 0) {
    if (used_ >= limit_) Flush();
    std::size_t n = std::min(count, limit_ - used_);
    std::memset(buffer_.get() + used_, ' ', n);
    used_ += n;
    count -= n;
  }
}

void TextWriter::Flush() {
  if (sink_ != nullptr) {
    std::string_view bytes(buffer_.get(), used_);
    used_ = 0; // taken even if the sink fails, so closing cannot fail again
    flushed_ += bytes.size();
    sink_->Take(bytes);
    return;
  }
  if (fd_ < 0) {
    used_ = 0;
    return;
  }
  if (!printer_ && used_ == limit_) {
    HandOver();
    return;
  }
  Settle();
  WriteOut(buffer_.get(), used_);
  flushed_ += used_;
  used_ = 0;
  if (growing_ != nullptr) growing_->Published(flushed_);
}

namespace {

// A port without a wait of its own: the writer blocks until it takes bytes.
// A port that cannot be watched (poll calls it ready while it takes
// nothing) is tried again after a pause.
void BlockUntilWritable(int fd) {
  if (fd < 0) {
    ::usleep(50 * 1000);
    return;
  }
  pollfd p{fd, POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

class GiveUp final : public PortWait {
public:
  bool Wait(int, const std::string&) override { return false; }
};

} // namespace

PortWait& GiveUpOnBlockedPort() {
  static GiveUp giveUp;
  return giveUp;
}

void TextWriter::WriteOut(const char* data, std::size_t size) {
  if (portAbandoned_) return;
  if (writingOut_) {
    // The program ends during a wait for the port: the bytes that were on
    // their way are not sent twice, nor anything after them.
    portAbandoned_ = true;
    return;
  }
  writingOut_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done_writing{writingOut_};
  std::size_t done = 0;
  bool waited = false;
  bool stalled = false; // the port took nothing since it was last said ready
  while (done < size) {
    ssize_t put = ::write(fd_, data + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Fail(errno);
      waited = true;
      const int watch = stalled ? -1 : fd_;
      stalled = true;
      if (portWait_ == nullptr) {
        BlockUntilWritable(watch);
      } else if (!portWait_->Wait(watch, path_)) {
        portAbandoned_ = true;
        return;
      }
      continue;
    }
    stalled = false;
    done += static_cast<std::size_t>(put);
  }
  if (waited && portWait_ != nullptr) portWait_->Resumed();
}

void TextWriter::PublishTo(GrowingFile* file) {
  SettleQuiet();
  growing_ = file;
}

bool TextWriter::CanRestart() const {
  struct stat st {};
  return fd_ >= 0 && owns_ && sink_ == nullptr && !printer_ && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

void TextWriter::Restart() {
  Settle();
  used_ = 0;
  flushed_ = 0;
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) Fail(errno);
}

void TextWriter::Discard() {
  SettleQuiet();
  if (growing_ != nullptr) growing_->Finished();
  growing_ = nullptr;
  used_ = 0;
  sink_ = nullptr;
  if (fd_ >= 0 && owns_) ::close(fd_);
  fd_ = -1;
}

void TextWriter::Close() {
  if (sink_ != nullptr) {
    Flush();
    sink_ = nullptr;
    return;
  }
  if (fd_ < 0) return;
  Flush();
  Settle(); // the last full buffer may still be on its way
  if (growing_ != nullptr) growing_->Finished();
  growing_ = nullptr;
  int fd = fd_;
  fd_ = -1;
  if (owns_ && ::close(fd) != 0 && errno != EINTR) {
    int code = printer_ ? dosPrinterFailure : DosCodeForErrno(errno, true);
    throw IoError{code, place_, path_, errno};
  }
}

} // namespace platform
