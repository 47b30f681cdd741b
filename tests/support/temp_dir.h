#pragma once

#include <string>

// A fresh folder under /tmp for one test, removed with all it holds.
class TempDir {
 public:
  // The folder's name starts with prefix.
  explicit TempDir(const char* prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Dir() const { return m_dir; }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

 private:
  std::string m_dir;
};

// The whole content of a file, and a file made of content.
std::string GetFile(const std::string& path);
void PutFile(const std::string& path, const std::string& content);
