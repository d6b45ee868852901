// The language server's wire: JSON-RPC messages framed as the Language
// Server Protocol frames them on a byte stream.
//
// A frame is a header of "Name: value" lines, each ended by CR LF, an empty
// line, then the body: Content-Length bytes of UTF-8 JSON. Only
// Content-Length matters; other headers (Content-Type) are read and passed
// over. A header that cannot be read (no Content-Length, a number that is no
// number, a header line of unbounded length) is a broken frame: the stream
// is read on to the next empty line and, when the length could be read,
// past the body; else the next frame begins at the next "Content-Length:"
// (after the lost body's bytes on their line, or at a line's start). So one
// bad frame costs only itself.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace lsp {

/// The largest body taken: a bigger one (up to 1 GiB, beyond which a length
/// is a broken frame's) is read past and answered with an error (a tune is a
/// few kilobytes; 64 MiB is far beyond any editor's).
constexpr size_t kMaxBodyBytes = 64u << 20;

enum class FrameResult {
  kMessage,  // *body holds one message's bytes
  kEnd,      // the stream ended (before a frame, or inside one)
  kBroken,   // no body taken; *why says what was wrong
};

/// Reads the next frame from the stream.
FrameResult ReadFrame(std::FILE* in, std::string* body, std::string* why);

/// The frame of a body: its header and the body.
std::string Frame(std::string_view body);

}  // namespace lsp
