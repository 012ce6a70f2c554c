/*
 * Wraps each opened file so that its reads and append locks can be observed while the calls still
 * reach the real file. The largest read is kept by name in the ReadWatch itself, so it carries
 * over from one open to the next, and the watch must outlive the files it hands out.
 */
#include "read_watch.h"

#include <algorithm>
#include <utility>

namespace pr::test {

class ReadWatch::WatchedFile : public File {
 public:
  WatchedFile(std::unique_ptr<File> file, ReadWatch& watch, std::string name)
      : file_(std::move(file)), watch_(watch), name_(std::move(name)) {}
  int64_t Size() override { return file_->Size(); }
  std::string ReadAt(int64_t offset, size_t n) override { return Noted(file_->ReadAt(offset, n)); }
  std::string ReadAll() override { return Noted(file_->ReadAll()); }
  void WriteAt(int64_t offset, std::string_view bytes) override { file_->WriteAt(offset, bytes); }
  void Append(std::string_view bytes) override { file_->Append(bytes); }
  void Truncate(int64_t size) override { file_->Truncate(size); }
  void Sync() override { file_->Sync(); }
  FileId Id() override { return file_->Id(); }
  void LockAppends() override {
    // The step is taken out before it runs, so a LockAppends made from inside it does not start it
    // again.
    if (auto step = std::exchange(watch_.beforeAppendTurn, nullptr)) step();
    file_->LockAppends();
  }

 private:
  std::string Noted(std::string bytes) {
    // A name not seen before starts at 0. What counts is the bytes returned, not the number asked
    // for.
    size_t& largest = watch_.largest_[name_];
    largest = std::max(largest, bytes.size());
    return bytes;
  }
  std::unique_ptr<File> file_;
  ReadWatch& watch_;
  std::string name_;
};

std::unique_ptr<File> ReadWatch::Open(const std::string& name, OpenMode mode, OpenKind kind,
                                      bool multiNode) {
  return std::make_unique<WatchedFile>(files_.Open(name, mode, kind, multiNode), *this, name);
}

}  // namespace pr::test
