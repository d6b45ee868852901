// The language server's tests' client: the program itself (dezazur --lsp)
// in a child process, its standard input and output on pipes, spoken to in
// the protocol's frames, and the messages a test sends most.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

extern char** environ;

namespace lsp_testing {

using nlohmann::json;

inline const std::string kSource = DEZAZUR_SOURCE_DIR;

inline std::string Slurp(const std::string& path) { return ScratchDir::Get(path); }

// The server in a child process, its standard input and output on pipes.
class Server {
 public:
  explicit Server(const std::vector<std::string>& env_extra = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& e : env_extra) env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = DEZAZUR_BINARY;
    std::string flag = "--lsp";
    char* argv[] = {binary.data(), flag.data(), nullptr};
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << binary << " (build the program dezazur first)";
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~Server() {
    CloseInput();
    if (from_ >= 0) close(from_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void SendRaw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(to_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // Sends without waiting longer than the time for the pipe to take a byte:
  // false when it took none for that long (the server reads no more); what
  // was not written then waits for Pump.
  bool SendWithin(const std::string& bytes, int timeout_ms) {
    pending_ += bytes;
    for (;;) {
      Pump();
      if (pending_.empty()) return true;
      pollfd p{to_, POLLOUT, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return false;
    }
  }
  // Writes what waits, as much as the pipe takes now.
  void Pump() {
    const int flags = fcntl(to_, F_GETFL);
    fcntl(to_, F_SETFL, flags | O_NONBLOCK);
    while (!pending_.empty()) {
      const ssize_t n = write(to_, pending_.data(), pending_.size());
      if (n <= 0) break;
      pending_.erase(0, static_cast<size_t>(n));
    }
    fcntl(to_, F_SETFL, flags);
  }
  void SendBody(const std::string& body) {
    SendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  void Send(const json& message) { SendBody(message.dump()); }
  void Notify(const std::string& method, const json& params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }

  // The next message within the time, or none.
  std::optional<json> Read(int timeout_ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const size_t head = buffer_.find("\r\n\r\n");
      if (head != std::string::npos) {
        const size_t at = buffer_.find("Content-Length: ");
        const size_t length = std::stoul(buffer_.substr(at + 16, head - at - 16));
        if (buffer_.size() >= head + 4 + length) {
          json message = json::parse(buffer_.substr(head + 4, length));
          buffer_.erase(0, head + 4 + length);
          return message;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return std::nullopt;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // A request; the answer (notifications on the way are kept).
  json Request(const std::string& method, const json& params) {
    const int id = ++next_id_;
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return AnswerTo(id);
  }
  json AnswerTo(const json& id) {
    for (;;) {
      std::optional<json> m = Read();
      if (!m) return json{{"error", {{"code", 0}, {"message", "no answer"}}}};
      if (m->contains("id") && (*m)["id"] == id && !m->contains("method")) return *m;
      notifications.push_back(*m);
    }
  }
  // The next notification of the method (kept ones first).
  std::optional<json> NextNotification(const std::string& method, int timeout_ms = 10000) {
    for (size_t i = 0; i < notifications.size(); ++i) {
      if (notifications[i]["method"] == method) {
        json n = notifications[i];
        notifications.erase(notifications.begin() + static_cast<long>(i));
        return n;
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      std::optional<json> m = Read(timeout_ms);
      if (!m) return std::nullopt;
      if ((*m)["method"] == method) return m;
      notifications.push_back(*m);
    }
    return std::nullopt;
  }

  // The next diagnostics published for the URI.
  std::optional<json> PublishFor(const std::string& uri) {
    for (;;) {
      std::optional<json> n = NextNotification("textDocument/publishDiagnostics");
      if (!n || (*n)["params"]["uri"] == uri) return n;
    }
  }

  void Initialize() {
    const json answer =
        Request("initialize", {{"processId", nullptr}, {"capabilities", json::object()}});
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    Notify("initialized", json::object());
  }

  void CloseInput() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  void CloseOutput() {
    if (from_ >= 0) close(from_);
    from_ = -1;
  }

  // The exit code, waiting up to the time; -1 when it does not end.
  int WaitExit(int timeout_ms = 10000) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      // Keep its output flowing while it ends.
      if (from_ >= 0) Read(10);
      usleep(10000);
    }
    return -1;
  }

  std::vector<json> notifications;

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
  std::string pending_;  // bytes SendWithin could not write yet
  int next_id_ = 0;
  bool reaped_ = false;
};

inline json TextDocument(const std::string& uri) { return {{"uri", uri}}; }
inline json At(const std::string& uri, int line, int character) {
  return {{"textDocument", TextDocument(uri)},
          {"position", {{"line", line}, {"character", character}}}};
}
inline void Open(Server& s, const std::string& uri, const std::string& text) {
  s.Notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "mus"}, {"version", 1}, {"text", text}}}});
}

}  // namespace lsp_testing
