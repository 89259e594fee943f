#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "commands/bodies.h"

namespace orvane::commands {

// Writes the page's export text where the user chose; never reported.
CommandTask write_file(CommandEnv, WriteFileArgs args) {
  namespace fs = std::filesystem;
  fs::path path(args.path);
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) co_return fail(OrvaneError(ErrorCode::InternalError, fmt::format("Failed to create directory: {}", ec.message())));
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    co_return fail(OrvaneError(ErrorCode::InternalError, fmt::format("Failed to write file: {}", std::strerror(errno))));
  size_t written = 0;
  while (written < args.content.size()) {
    ssize_t n = ::write(fd, args.content.data() + written, args.content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = std::strerror(errno);
      ::close(fd);
      co_return fail(OrvaneError(ErrorCode::InternalError, fmt::format("Failed to write file: {}", err)));
    }
    written += static_cast<size_t>(n);
  }
  if (::close(fd) != 0)
    co_return fail(OrvaneError(ErrorCode::InternalError, fmt::format("Failed to write file: {}", std::strerror(errno))));
  co_return Json();
}

}  // namespace orvane::commands
