#include "machine/source_name.h"

#include <algorithm>

#include "compiler/compile.h"
#include "platform/files/dos_path.h"
#include "platform/files/standard_input.h"
#include "toolkit/text.h"

std::string SourceName;

std::string NormalisedSourceName(std::string_view parameter) {
  if (platform::IsStandardInput(parameter)) return std::string(parameter);
  return WithDefaultExtension(UpperStr(parameter));
}

std::string TypedSourceName(std::string_view parameter) {
  // The default extension in the case of the name's letters: "tune" is
  // looked up as tune.mus first.
  std::string typed = WithDefaultExtension(std::string(parameter));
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
