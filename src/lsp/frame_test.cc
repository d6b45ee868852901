#include "lsp/frame.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

struct Read {
  lsp::FrameResult result;
  std::string body_or_why;
};

// Every frame of the bytes, in order, up to the end.
std::vector<Read> ReadAll(const std::string& bytes) {
  std::string copy = bytes;
  FILE* in = fmemopen(copy.data(), copy.size(), "rb");
  std::vector<Read> out;
  for (;;) {
    std::string body, why;
    const lsp::FrameResult r = lsp::ReadFrame(in, &body, &why);
    out.push_back({r, r == lsp::FrameResult::kMessage ? body : why});
    if (r == lsp::FrameResult::kEnd) break;
  }
  fclose(in);
  return out;
}

TEST(FrameTest, FramesAndBrokenFrames) {
  using R = lsp::FrameResult;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Read> frames;
  };
  const std::string kGood = "Content-Length: 2\r\n\r\n{}";
  const std::string kNoNumber = "Content-Length is not a number up to 1073741824";
  const Case cases[] = {
      {"one frame", "Content-Length: 2\r\n\r\n{}", {{R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"two in a row, other headers passed over",
       "Content-Length: 1\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n1"
       "content-length:  3 \r\n\r\n[2]",
       {{R::kMessage, "1"}, {R::kMessage, "[2]"}, {R::kEnd, ""}}},
      {"LF alone ends a header line",
       "Content-Length: 2\n\n{}",
       {{R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"an empty body", "Content-Length: 0\r\n\r\n", {{R::kMessage, ""}, {R::kEnd, ""}}},
      {"no Content-Length, then a good frame",
       "X: 1\r\n\r\nContent-Length: 2\r\n\r\nok",
       {{R::kBroken, "a header without Content-Length"}, {R::kMessage, "ok"}, {R::kEnd, ""}}},
      {"a length that is no number",
       "Content-Length: -5\r\n\r\n",
       {{R::kBroken, kNoNumber}, {R::kEnd, ""}}},
      {"a header line without a colon",
       "Content-Length 5\r\n\r\n",
       {{R::kBroken, "a header line without a colon"}, {R::kEnd, ""}}},
      {"a header line of no end",
       "Content-Length: 1" + std::string(5000, '0') + "\r\n\r\n",
       {{R::kBroken, "a header line is longer than 1024 bytes"}, {R::kEnd, ""}}},
      // A broken header with a length: the body is passed over, the next
      // frame read.
      {"a length, then a header line without a colon",
       "Content-Length: 5\r\nnot a header\r\n\r\nhello" + kGood,
       {{R::kBroken, "a header line without a colon"}, {R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"a length, then a header line of no end",
       "Content-Length: 5\r\nX: " + std::string(3000, 'x') + "\r\n\r\nhello" + kGood,
       {{R::kBroken, "a header line is longer than 1024 bytes"},
        {R::kMessage, "{}"},
        {R::kEnd, ""}}},
      // No length: the body's bytes are read as a header; the next frame
      // begins at its Content-Length, after them on their line or on a line
      // of its own.
      {"a length with a sign",
       "Content-Length: +2\r\n\r\n{}" + kGood,
       {{R::kBroken, kNoNumber}, {R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"a length of 19 digits",
       "Content-Length: 1234567890123456789\r\n\r\n{}" + kGood,
       {{R::kBroken, kNoNumber}, {R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"a length of 10^18",
       "Content-Length: 1000000000000000000\r\n\r\n{}" + kGood,
       {{R::kBroken, kNoNumber}, {R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"a length of 18 nines",
       "Content-Length: 999999999999999999\r\n\r\n{}" + kGood,
       {{R::kBroken, kNoNumber}, {R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"a body of lines",
       "Content-Length: x\r\n\r\n{\n\"a\": 1\n}\n" + kGood,
       {{R::kBroken, kNoNumber}, {R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"a long body",
       "Content-Length: x\r\n\r\n" + std::string(5000, 'b') + kGood,
       {{R::kBroken, kNoNumber}, {R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"two lengths",
       "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" + kGood,
       {{R::kBroken, "two Content-Length headers"}, {R::kMessage, "{}"}, {R::kEnd, ""}}},
      {"the body cut short", "Content-Length: 10\r\n\r\nabc", {{R::kEnd, ""}}},
      {"the stream ends in the header", "Content-Len", {{R::kEnd, ""}}},
  };
  for (const Case& c : cases) {
    const std::vector<Read> got = ReadAll(c.bytes);
    ASSERT_EQ(got.size(), c.frames.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].result, c.frames[i].result) << c.name << ", frame " << i;
      EXPECT_EQ(got[i].body_or_why, c.frames[i].body_or_why) << c.name << ", frame " << i;
    }
  }
}

TEST(FrameTest, AFrameReadsBack) {
  const std::string body = "{\"a\":\"\xc3\xa9\"}";
  const std::vector<Read> got = ReadAll(lsp::Frame(body));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body_or_why, body);
}

}  // namespace
