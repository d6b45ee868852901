// The DOS error codes that the files module reports.
#pragma once

namespace platform {

constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosAccessDenied = 5;
constexpr int kDosNoMoreFiles = 18;

}  // namespace platform
