#include "writers/export_file.h"

#include "writers/export_log.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/pc/cp437.h"

bool WriteExportFile(const std::string& Name, const std::string& file_name, bool own_name,
                     const std::function<std::string()>& text) {
  const std::string found_host = platform::HostPath(Name);
  if (platform::WouldOverwriteSource(file_name, found_host)) {
    ShowExportLine("! ERROR: File " + platform::ShownName(file_name) +
                   " would overwrite its own source");
    return false;
  }
  platform::OutputFile file;
  if (!file.Create(file_name, own_name ? file_name : found_host) || !file.Write(text()) ||
      !file.Commit()) {
    ShowExportLine("! ERROR: Cannot write File " + platform::ShownName(file_name));
    return false;
  }
  return true;
}
