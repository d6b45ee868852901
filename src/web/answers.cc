#include "web/answers.h"

#include <cstdio>

namespace web {

namespace {

std::string answer;
std::string answer_bytes;

}  // namespace

void JsonOut::Next() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

JsonOut& JsonOut::BeginObject() {
  Next();
  out_ += '{';
  closing_ += '}';
  first_.push_back(true);
  return *this;
}

JsonOut& JsonOut::BeginArray() {
  Next();
  out_ += '[';
  closing_ += ']';
  first_.push_back(true);
  return *this;
}

JsonOut& JsonOut::End() {
  out_ += closing_.back();
  closing_.pop_back();
  first_.pop_back();
  return *this;
}

JsonOut& JsonOut::Key(std::string_view name) {
  String(name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonOut& JsonOut::String(std::string_view text) {
  Next();
  out_ += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out_ += escaped;
    } else {
      out_ += c;
    }
  }
  out_ += '"';
  return *this;
}

JsonOut& JsonOut::Bool(bool value) {
  Next();
  out_ += value ? "true" : "false";
  return *this;
}

JsonOut& JsonOut::Number(int64_t value) {
  Next();
  out_ += std::to_string(value);
  return *this;
}

JsonOut& JsonOut::Null() {
  Next();
  out_ += "null";
  return *this;
}

JsonOut& JsonOut::Value(const std::vector<std::string>& texts) {
  BeginArray();
  for (const std::string& t : texts) String(t);
  return End();
}

const char* Answer(const JsonOut& json) {
  answer = json.text();
  return answer.c_str();
}

const char* Failure(std::string_view why) {
  JsonOut out;
  out.BeginObject().Member("ok", false).Member("error", why).End();
  return Answer(out);
}

std::string& AnswerBytes() { return answer_bytes; }

}  // namespace web

extern "C" {

/// The bytes made by the last call.
const char* dz_bytes() { return web::AnswerBytes().data(); }
size_t dz_bytes_size() { return web::AnswerBytes().size(); }

}  // extern "C"
