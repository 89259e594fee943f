#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "commands/bodies.h"

namespace orvane {

Result<WritePiece> read_write_piece(const Json& v) {
  if (!v.is_string()) return fail(invalid_type(v, "enum WritePiece"));
  const auto& s = v.get_ref<const std::string&>();
  if (s == "first") return WritePiece::First;
  if (s == "next") return WritePiece::Next;
  if (s == "last") return WritePiece::Last;
  if (s == "discard") return WritePiece::Discard;
  return fail(unknown_variant(s, {"first", "next", "last", "discard"}));
}

namespace commands {

namespace {

namespace fs = std::filesystem;

OrvaneError write_error(std::string_view detail) {
  return OrvaneError(ErrorCode::InternalError, fmt::format("Failed to write file: {}", detail));
}

std::optional<OrvaneError> create_parent(const fs::path& path) {
  if (!path.has_parent_path()) return std::nullopt;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return OrvaneError(ErrorCode::InternalError, fmt::format("Failed to create directory: {}", ec.message()));
  return std::nullopt;
}

// Writes every byte of the content; `flags` say whether the file is created,
// truncated or added to.
std::optional<OrvaneError> put(const fs::path& path, std::string_view content, int flags) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
  if (fd < 0) return write_error(std::strerror(errno));
  size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = std::strerror(errno);
      ::close(fd);
      return write_error(err);
    }
    written += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return write_error(std::strerror(errno));
  return std::nullopt;
}

// The target itself is only ever replaced whole, so a failed or abandoned
// export leaves no partial file under the user's name.
fs::path pieces_path(const fs::path& path) {
  fs::path p = path;
  p += ".part";
  return p;
}

std::optional<OrvaneError> write_piece(const fs::path& path, std::string_view content, WritePiece piece) {
  fs::path part = pieces_path(path);
  std::optional<OrvaneError> err;
  switch (piece) {
    case WritePiece::First:
      err = create_parent(path);
      if (!err) err = put(part, content, O_CREAT | O_TRUNC);
      break;
    // Never created here: a piece after a failure or a discard must not
    // start a new file that lacks the beginning.
    case WritePiece::Next:
      err = put(part, content, O_APPEND);
      break;
    case WritePiece::Last:
      err = put(part, content, O_APPEND);
      if (!err && std::rename(part.c_str(), path.c_str()) != 0) err = write_error(std::strerror(errno));
      break;
    case WritePiece::Discard:
      break;
  }
  if (err || piece == WritePiece::Discard) {
    std::error_code ignored;
    fs::remove(part, ignored);
  }
  return err;
}

}  // namespace

// Writes the page's export text where the user chose; never reported.
CommandTask write_file(CommandEnv, WriteFileArgs args) {
  fs::path path(args.path);
  std::optional<OrvaneError> err;
  if (args.piece) err = write_piece(path, args.content, *args.piece);
  else if (!(err = create_parent(path))) err = put(path, args.content, O_CREAT | O_TRUNC);
  if (err) co_return fail(std::move(*err));
  co_return Json();
}

}  // namespace commands
}  // namespace orvane
