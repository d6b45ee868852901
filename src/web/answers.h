// How the entry points of the web build answer: a JSON text, and bytes
// where a call makes them, both kept until the next call (the caller copies
// them out first). The text is written as it goes (JsonOut), so the build
// without the language server needs no JSON library; a call that throws
// (the build with exceptions) answers {ok: false, error} instead, so the
// instance lives on.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace web {

/// A JSON text written in order: objects and arrays begun and ended,
/// members named, values written; the commas come by themselves. Strings
/// are written as their bytes (UTF-8), quotes, backslashes and control
/// characters escaped.
class JsonOut {
 public:
  JsonOut& BeginObject();
  JsonOut& BeginArray();
  JsonOut& End();
  JsonOut& Key(std::string_view name);
  JsonOut& String(std::string_view text);
  JsonOut& Bool(bool value);
  JsonOut& Number(int64_t value);
  JsonOut& Null();
  template <typename T>
  JsonOut& Member(std::string_view name, const T& value) {
    Key(name);
    return Value(value);
  }
  JsonOut& Value(std::string_view text) { return String(text); }
  JsonOut& Value(const std::string& text) { return String(text); }
  JsonOut& Value(const char* text) { return String(text); }
  JsonOut& Value(bool value) { return Bool(value); }
  template <typename N>
  JsonOut& Value(N value) {
    return Number(static_cast<int64_t>(value));
  }
  JsonOut& Value(const std::vector<std::string>& texts);
  const std::string& text() const { return out_; }

 private:
  void Next();
  std::string out_;
  std::string closing_;      // the closing bracket of each open object or array
  std::vector<bool> first_;  // for each: nothing in it yet
  bool after_key_ = false;
};

/// The text as the answer.
const char* Answer(const JsonOut& json);
/// {ok: false, error: why}.
const char* Failure(std::string_view why);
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
