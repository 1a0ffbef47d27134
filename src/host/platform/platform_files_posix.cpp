// POSIX versions of the platform file services.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/platform/platform_files.hpp"

namespace veloria::host {
namespace {

Error errno_error(int code) { return make_error(std::strerror(code)); }

// Closes the descriptor on every way out of the reader; a negative one, from a failed open, is
// left alone. Error texts are built before this runs, so closing cannot disturb errno for them.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Result<FileContents> read_file_up_to(std::string_view path, std::uint64_t max_bytes) {
    // A string_view need not end in a null byte, which open requires.
    const std::string name(path);
    Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return errno_error(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return errno_error(errno);
    // Opening a directory read-only succeeds on POSIX, so it has to be turned away here.
    if (S_ISDIR(info.st_mode)) return errno_error(EISDIR);
    FileContents contents;
    contents.size = static_cast<std::uint64_t>(info.st_size);
    if (contents.size > max_bytes) return contents;
    contents.bytes.resize(static_cast<std::size_t>(contents.size));
    std::size_t done = 0;
    // A read may return fewer bytes than asked for, so it repeats from where it stopped; a signal
    // only causes another try, and 0 means the file ended early.
    while (done < contents.bytes.size()) {
        const ssize_t n = ::read(file.get(), contents.bytes.data() + done, contents.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno_error(errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    char extra;
    // Catches both directions: a file of 100 bytes that ends after 80 leaves done short, and one
    // that grew yields an extra byte.
    if (done != contents.bytes.size() || ::read(file.get(), &extra, 1) > 0)
        return make_error("it changed while being read");
    return contents;
}

Result<std::string> current_directory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        // ERANGE means the path did not fit, so the buffer doubles (256, 512, ...); other errors
        // end the loop.
        if (errno != ERANGE) return errno_error(errno);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace veloria::host
