// The packer's long lists, which wait in unlinked temporary files (made in
// TMPDIR, else /tmp) once they are many, so that a PDF of any length is
// packed in the same memory: the cross-reference entries of the file, and
// the numbers of its end's long lists (the document's structure elements,
// the page label ranges). Failures of the files are thrown as
// std::system_error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace pdf {

// Numbers gathered in order: the first ones in memory, the rest, once
// there are many, in an unlinked temporary file. Failures of the file are
// thrown as std::system_error.
class NumberSpill {
public:
  explicit NumberSpill(std::size_t held) : heldLimit_(held) {}
  ~NumberSpill();
  NumberSpill(const NumberSpill&) = delete;
  NumberSpill& operator=(const NumberSpill&) = delete;

  void Add(std::uint32_t number);
  bool Spilled() const { return file_ != nullptr; }
  // Every number in order, in pieces of a multiple of `group` numbers.
  void Read(std::size_t group, const std::function<void(const std::uint32_t*, std::size_t)>& piece);

private:
  void Flush();
  std::size_t heldLimit_;
  std::vector<std::uint32_t> held_;
  std::FILE* file_ = nullptr;
  std::uint64_t spilled_ = 0;
};

// The cross-reference entries of the whole file, 8 bytes a number, in
// blocks that never move: the newest `heldBlocks` in memory, older ones in
// an unlinked temporary file. An entry is still set there once its block
// has gone (a number taken early for an object written late), and read back
// a block at a time. Failures of the file are thrown as std::system_error.
class EntryTable {
public:
  explicit EntryTable(std::size_t heldBlocks) : heldLimit_(std::max<std::size_t>(heldBlocks, 1)) {}
  ~EntryTable();
  EntryTable(const EntryTable&) = delete;
  EntryTable& operator=(const EntryTable&) = delete;

  static constexpr std::size_t kBlock = 4096;
  // Room for the entry of `number`, the next number (entries start as 0).
  void Add(std::uint32_t number);
  void Set(std::uint32_t number, std::uint64_t entry);
  std::uint64_t At(std::uint32_t number);

private:
  void SpillOldest();
  std::size_t heldLimit_;
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_; // null once in the file
  std::size_t firstHeld_ = 0;                             // blocks below it are in the file
  int fd_ = -1;
  std::unique_ptr<std::uint64_t[]> read_; // a block of the file, read back
  std::size_t readBlock_ = 0;             // which, while read_ holds one
};

} // namespace pdf
