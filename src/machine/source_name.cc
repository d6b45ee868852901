#include "machine/source_name.h"

#include <algorithm>

#include "compiler/compile.h"
#include "platform/files/dos_path.h"
#include "platform/files/standard_input.h"
#include "toolkit/text.h"

std::string SourceName;

namespace {

// A name of no extension is NAME.MUS, unless there is none and a file of
// that very name is there: a tune from elsewhere (a MIDI file saved without
// its extension), which the import knows by its bytes.
bool BareFileStands(const std::string& bare, const std::string& with_extension) {
  return bare != with_extension && platform::FileSizeAt(platform::HostPath(with_extension)) < 0 &&
         platform::FileSizeAt(platform::HostPath(bare)) >= 0;
}

}  // namespace

std::string NormalisedSourceName(std::string_view parameter) {
  if (platform::IsStandardInput(parameter)) return std::string(parameter);
  std::string upper = UpperStr(parameter);
  std::string with = WithDefaultExtension(upper);
  return BareFileStands(upper, with) ? upper : with;
}

std::string TypedSourceName(std::string_view parameter) {
  // The default extension in the case of the name's letters: "tune" is
  // looked up as tune.mus first.
  std::string typed = WithDefaultExtension(std::string(parameter));
  if (BareFileStands(std::string(parameter), typed)) return std::string(parameter);
  const size_t cut = parameter.find_last_of("\\/:");
  const std::string_view leaf = parameter.substr(cut == std::string_view::npos ? 0 : cut + 1);
  if (typed.size() > parameter.size() && typed.ends_with(".MUS") &&
      std::none_of(leaf.begin(), leaf.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    typed.replace(typed.size() - 4, 4, ".mus");
  }
  return typed;
}

void SetSourceName(std::string_view parameter) {
  SourceName = NormalisedSourceName(parameter);
  platform::SetTypedSpelling(TypedSourceName(parameter));
}
