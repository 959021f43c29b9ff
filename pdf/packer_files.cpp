/*
 * Keeps two kinds of growing number lists within bounded memory by moving the oldest part to a
 * temporary file. EntryTable gives random access: its blocks leave memory in order, so one index,
 * firstHeld_, tells whether a number is in memory or in the file. NumberSpill is append-only and
 * read from the start, file first, then memory. A number must be added to EntryTable before it is
 * set or read.
 */
#include "pdf/packer_files.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

#include "platform/system/temp_files.h"

namespace pdf {

namespace {

[[noreturn]] void TemporaryFileFailed(int error) {
  throw std::system_error(error != 0 ? error : EIO, std::generic_category(), "temporary file");
}

void WriteAt(int fd, const void* data, std::size_t size, off_t at) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, bytes, size, at);
    // An interrupted call wrote nothing, so it is repeated as it was; a short write goes on from
    // where it stopped.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) TemporaryFileFailed(errno);
    bytes += put;
    size -= static_cast<std::size_t>(put);
    at += put;
  }
}

void ReadAt(int fd, void* data, std::size_t size, off_t at) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, at);
    if (got < 0 && errno == EINTR) continue;
    // End of file sets no errno, so a block cut short is reported as EIO.
    if (got <= 0) TemporaryFileFailed(got == 0 ? EIO : errno);
    bytes += got;
    size -= static_cast<std::size_t>(got);
    at += got;
  }
}

off_t EntryOffset(std::size_t number) {
  return static_cast<off_t>(number * sizeof(std::uint64_t));
}

} // namespace

EntryTable::~EntryTable() {
  if (fd_ >= 0) ::close(fd_);
}

void EntryTable::Add(std::uint32_t number) {
  // Only a number that opens a block allocates: 4095 / 4096 is 0 and finds block 0, while 4096
  // gives 1 and appends block 1. A skipped block would break this, hence numbers come in order.
  if (number / kBlock < blocks_.size()) return;
  blocks_.push_back(std::make_unique<std::uint64_t[]>(kBlock));
  if (blocks_.size() - firstHeld_ > heldLimit_) SpillOldest();
}

void EntryTable::SpillOldest() {
  if (fd_ < 0) fd_ = platform::UnlinkedFile();
  if (fd_ < 0) TemporaryFileFailed(errno);
  WriteAt(fd_, blocks_[firstHeld_].get(), kBlock * sizeof(std::uint64_t), EntryOffset(firstHeld_ * kBlock));
  // Released only after the write succeeded, since a failed write throws and leaves the block in
  // memory.
  blocks_[firstHeld_].reset();
  ++firstHeld_;
}

void EntryTable::Set(std::uint32_t number, std::uint64_t entry) {
  const std::size_t block = number / kBlock;
  if (block >= firstHeld_) {
    blocks_[block][number % kBlock] = entry;
    return;
  }
  WriteAt(fd_, &entry, sizeof entry, EntryOffset(number));
  // The block read back last must follow the file, or At would return the old entry.
  if (read_ && readBlock_ == block) read_[number % kBlock] = entry;
}

std::uint64_t EntryTable::At(std::uint32_t number) {
  const std::size_t block = number / kBlock;
  if (block >= firstHeld_) return blocks_[block][number % kBlock];
  if (!read_ || readBlock_ != block) {
    if (!read_) read_ = std::make_unique<std::uint64_t[]>(kBlock);
    readBlock_ = block;
    ReadAt(fd_, read_.get(), kBlock * sizeof(std::uint64_t), EntryOffset(block * kBlock));
  }
  return read_[number % kBlock];
}

NumberSpill::~NumberSpill() {
  if (file_ != nullptr) std::fclose(file_);
}

void NumberSpill::Add(std::uint32_t number) {
  held_.push_back(number);
  if (held_.size() >= heldLimit_) Flush();
}

void NumberSpill::Flush() {
  if (held_.empty()) return;
  if (file_ == nullptr) {
    const int fd = platform::UnlinkedFile();
    if (fd < 0) TemporaryFileFailed(errno);
    file_ = ::fdopen(fd, "w+b");
    if (file_ == nullptr) {
      // Saved first, as close may change errno.
      const int error = errno;
      ::close(fd);
      TemporaryFileFailed(error);
    }
  }
  if (std::fwrite(held_.data(), sizeof held_[0], held_.size(), file_) != held_.size()) TemporaryFileFailed(errno);
  spilled_ += held_.size();
  held_.clear();
}

void NumberSpill::Read(std::size_t group, const std::function<void(const std::uint32_t*, std::size_t)>& piece) {
  // The file's numbers, then those held, in whole groups: what is left of
  // a group at the end of a piece begins the next.
  std::vector<std::uint32_t> numbers(4096 * group);
  std::size_t have = 0;
  const auto deliver = [&] {
    // With a group of 3 and 4 numbers waiting, 3 are delivered and the fourth moves to the front.
    const std::size_t whole = have - have % group;
    piece(numbers.data(), whole);
    std::copy(numbers.begin() + static_cast<std::ptrdiff_t>(whole),
              numbers.begin() + static_cast<std::ptrdiff_t>(have), numbers.begin());
    have -= whole;
  };
  if (file_ != nullptr) {
    // The flush puts buffered numbers in the file and, with the seek, lets the stream turn from
    // writing to reading.
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
      throw std::system_error(errno, std::generic_category(), "temporary file");
    for (std::uint64_t left = spilled_; left > 0;) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, numbers.size() - have));
      if (std::fread(numbers.data() + have, sizeof numbers[0], want, file_) != want)
        throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), "temporary file");
      have += want;
      left -= want;
      deliver();
    }
  }
  for (std::uint32_t n : held_) {
    numbers[have++] = n;
    if (have == numbers.size()) deliver();
  }
  // This piece may be empty, and an incomplete last group is not delivered, so numbers must be
  // added in whole groups.
  deliver();
}

} // namespace pdf
