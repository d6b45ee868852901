// A watch on one file for its saves: the seam over the host's file-change
// notification (inotify).
//
// The watch is on the file's folder, not on the file: an editor that saves
// by writing a new file and renaming it over the old one replaces the inode
// a watch on the file would hold, while the folder sees the new name arrive
// just as it sees a write in place. A save is several events (open, writes,
// close, rename); they are debounced: the change is reported once the folder
// has been quiet for kDebounceMs after the last event for the file's name.
// A thread of the watch waits for the events and calls the hooks it was
// given from there; the hooks must not block. When the folder itself goes
// (deleted, or renamed away), on_gone runs once; the watch then looks for
// the folder's path every kRewatchMs and, once it is back, watches it again
// and reports a change, as the file may have changed meanwhile.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

class FileWatch {
 public:
  /// Quiet time after a save's last event before it counts as done.
  static constexpr int kDebounceMs = 75;
  /// How often a folder that went away is looked for.
  static constexpr int kRewatchMs = 250;

  FileWatch() = default;
  ~FileWatch() { Stop(); }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  /// Starts watching the host path's folder for its name (compared without
  /// regard to ASCII case, as the DOS lookup finds it). on_change runs on the
  /// watch's thread once per debounced save. False, with the reason, when
  /// the folder cannot be watched.
  bool Start(const std::string& host_path, std::function<void()> on_change, std::string* why_not,
             std::function<void()> on_gone = nullptr);
  /// Ends the watch and joins its thread; a watch not started does nothing.
  void Stop();

 private:
  friend void TellWatchedFileSaved();
  void Run();
  int inotify_fd_ = -1;
  int stop_fd_ = -1;  // an eventfd: Stop wakes the thread through it
  std::string folder_;
  std::string name_;
  std::function<void()> on_change_;
  std::function<void()> on_gone_;
  std::thread thread_;
};

/// The web build's file system is in memory and no thread watches it: the
/// page that writes the watched file says so here, and the watch started
/// last reports the save as a watch on a disk reports one (nothing without a
/// watch started). The web build's alone: the host's watch sees the disk.
void TellWatchedFileSaved();

}  // namespace platform
