// The real file layer, watched: the most bytes read from one file at once, and a step run
// when an open file takes its append turn (another node at work meanwhile).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace pr::test {

class ReadWatch : public FileSystem {
 public:
  explicit ReadWatch(FileSystem& files) : files_(files) {}
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode, OpenKind kind,
                             bool multiNode) override;
  bool Exists(const std::string& name) override { return files_.Exists(name); }
  void Remove(const std::string& name) override { files_.Remove(name); }
  void Rename(const std::string& from, const std::string& to) override { files_.Rename(from, to); }
  std::vector<std::string> List() override { return files_.List(); }
  std::string Resolve(const std::string& name) override { return files_.Resolve(name); }

  // The most bytes one read (ReadAt or ReadAll) of the named file gave, over every open.
  size_t LargestRead(const std::string& name) const {
    auto it = largest_.find(name);
    return it == largest_.end() ? 0 : it->second;
  }
  // Runs before the next LockAppends of any file goes ahead, once.
  std::function<void()> beforeAppendTurn;

 private:
  class WatchedFile;
  FileSystem& files_;
  std::map<std::string, size_t> largest_;
};

}  // namespace pr::test
