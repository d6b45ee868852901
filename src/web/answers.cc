#include "web/answers.h"

namespace web {

namespace {

std::string answer;
std::string answer_bytes;

}  // namespace

const char* Answer(const json& value) {
  answer = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return answer.c_str();
}

const char* Failure(const std::string& why) { return Answer({{"ok", false}, {"error", why}}); }

std::string& AnswerBytes() { return answer_bytes; }

}  // namespace web

extern "C" {

/// The bytes made by the last call.
const char* dz_bytes() { return web::AnswerBytes().data(); }
size_t dz_bytes_size() { return web::AnswerBytes().size(); }

}  // extern "C"
