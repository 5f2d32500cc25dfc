#include "platform/hosts/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kivo {
namespace {

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string nameOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

bool underProc(const std::string& path) { return path.rfind("/proc/", 0) == 0; }

// Where an output named path goes: the file its links lead to, and whether
// it must be written in place (it is not a regular file, or it names an
// open file through /proc, as /dev/stdout and /dev/fd/N do).
struct Target {
    std::string file;
    bool exists = false;
    bool inPlace = false;
    struct stat st {};
};

// 0, or the errno that keeps the path from being looked at.
int resolve(const std::string& path, Target& t) {
    t = Target{};
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat ls {};
        if (underProc(at)) break;
        if (::lstat(at.c_str(), &ls) != 0) {
            if (errno != ENOENT) return errno;
            t.file = at;
            return 0;
        }
        if (!S_ISLNK(ls.st_mode)) {
            t.file = at;
            t.exists = true;
            t.st = ls;
            t.inPlace = !S_ISREG(ls.st_mode);
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), link, sizeof link - 1);
        if (n < 0) return errno;
        const std::string to(link, static_cast<size_t>(n));
        at = to.front() == '/' ? to : folderOf(at) + "/" + to;
    }
    if (!underProc(at)) return ELOOP;
    // An open file: whatever it is, it is written where it is.
    t.file = path;
    t.inPlace = true;
    if (::stat(path.c_str(), &t.st) != 0) return errno;
    t.exists = true;
    return 0;
}

std::string cannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write " + path + ": " + reason;
}

// The mode a file made now gets: 0666 less the umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool checkOutput(const std::string& path, OutputKind kind, std::string& errorText) {
    auto refuse = [&](const std::string& reason) {
        errorText = cannotWrite(path, reason);
        return false;
    };
    Target t;
    if (const int error = resolve(path, t)) return refuse(std::strerror(error));
    if (t.exists && S_ISDIR(t.st.st_mode)) return refuse(std::strerror(EISDIR));
    if (kind == OutputKind::Picture && t.exists && !S_ISREG(t.st.st_mode))
        return refuse("not a regular file (a picture goes only to a file)");
    if (t.exists && ::access(t.file.c_str(), W_OK) != 0) return refuse(std::strerror(errno));
    // In place, or appended to a file that is there: the file alone.
    if (t.inPlace || (kind == OutputKind::Appended && t.exists)) return true;
    // A new file, or the temporary file beside it: its folder.
    const std::string folder = folderOf(t.file);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return refuse(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return refuse(std::strerror(ENOTDIR));
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return refuse(std::strerror(errno));
    return true;
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail(int error) {
    if (failure_.empty()) failure_ = error ? std::strerror(error) : "write failed";
}

bool OutputFile::open(const std::string& path, std::string& errorText) {
    abandon();
    path_ = path;
    failure_.clear();
    Target t;
    if (const int error = resolve(path, t)) {
        errorText = cannotWrite(path, std::strerror(error));
        return false;
    }
    target_ = t.file;
    if (t.inPlace) {
        // Added to what is there: a device or a pipe has no old contents to
        // lose, and an open file (/dev/stdout) keeps what came before.
        file_ = std::fopen(path.c_str(), "ab");
        if (!file_) errorText = cannotWrite(path, std::strerror(errno));
        return file_ != nullptr;
    }
    mode_ = t.exists ? (t.st.st_mode & 07777) : newFileMode();
    std::string name = folderOf(t.file) + "/." + nameOf(t.file) + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        errorText = cannotWrite(path, std::strerror(errno));
        return false;
    }
    temp_ = name;
    if (::fchmod(fd, mode_) != 0) mode_ = 0600;  // as mkstemp made it
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        errorText = cannotWrite(path, std::strerror(errno));
        ::close(fd);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    return true;
}

bool OutputFile::write(std::string_view data, bool flush) {
    if (!file_ || failed()) return false;
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), file_) != data.size() || (flush && std::fflush(file_) != 0))
        fail(errno);
    return !failed();
}

bool OutputFile::finish() {
    if (!file_) return !failed();
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) fail(errno);
    if (!temp_.empty()) {
        if (!failed() && ::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
        if (failed()) ::unlink(temp_.c_str());
        temp_.clear();
    }
    return !failed();
}

void OutputFile::abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool writeWholeFile(const std::string& path, const std::function<bool(std::FILE*, std::string&)>& fill,
                    std::string& reason) {
    OutputFile out;
    std::string error;
    if (!out.open(path, error)) {
        reason = error.substr(error.find(": ") + 2);
        return false;
    }
    errno = 0;
    if (!fill(out.stream(), reason)) {
        // A failed write says more than the writer's own words.
        if (errno != 0 && std::ferror(out.stream())) reason = std::strerror(errno);
        out.abandon();
        return false;
    }
    if (out.finish()) return true;
    reason = out.failure();
    return false;
}

bool appendWhole(const std::string& path, std::string_view text, std::string& reason) {
    bool made = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        made = fd >= 0;
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const off_t before = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    int error = 0;
    for (size_t done = 0; done < text.size() && !error;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR) error = errno;
        else if (n == 0) error = EIO;
    }
    // Back to what was there: the file cut to its old length, or gone again
    // when it was made just now.
    if (error && before >= 0 && ::ftruncate(fd, before) != 0) error = errno;
    if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
    if (!error) return true;
    if (made) ::unlink(path.c_str());
    reason = std::strerror(error);
    return false;
}

}  // namespace kivo
