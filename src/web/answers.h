// How the entry points of the web build answer: a JSON text, and bytes
// where a call makes them, both kept until the next call (the caller copies
// them out first); a call that throws answers {ok: false, error} instead, so
// the instance lives on.
#pragma once

#include <exception>
#include <nlohmann/json.hpp>
#include <string>

namespace web {

using nlohmann::json;

/// The value as the answer's text.
const char* Answer(const json& value);
/// {ok: false, error: why}.
const char* Failure(const std::string& why);
/// The bytes of the answer (a compile's .PLW, the language server's frames).
std::string& AnswerBytes();

/// f's answer, or the failure of what it threw.
template <typename F>
const char* Guarded(F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    return Failure(e.what());
  } catch (...) {
    return Failure("an unexpected failure");
  }
}

}  // namespace web
