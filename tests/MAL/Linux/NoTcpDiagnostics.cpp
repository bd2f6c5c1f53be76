// Preloaded into a program under test: the kernel's socket diagnostics answer every question
// "no such socket" (-ENOENT), as a kernel does that has no handler for TCP (no tcp_diag or
// inet_diag: some minimal or container kernels). A diagnostics socket is one end of a local
// pair; each request sent on it puts that answer at its other end, for poll and recv to find.
// With VANTREL_TEST_NO_TCP_DIAG_LOG set, each answer adds the process's id to that file, so
// that a test sees which programs asked.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <dlfcn.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kMostDescriptors = 65536;
// The other end of each diagnostics socket handed out, by descriptor (0: none).
int answerEnd[kMostDescriptors];

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool isDiagnostics(int fd) { return fd >= 0 && fd < kMostDescriptors && answerEnd[fd] > 0; }

void noteAnswer() {
  const char* path = getenv("VANTREL_TEST_NO_TCP_DIAG_LOG");
  if (path == nullptr) return;
  int log = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (log < 0) return;
  char line[32];
  int n = snprintf(line, sizeof line, "%d\n", static_cast<int>(getpid()));
  if (write(log, line, static_cast<size_t>(n)) < 0) {
    // Nothing to do: the test then sees no answer noted.
  }
  ::close(log);
}
}  // namespace

extern "C" int socket(int domain, int type, int protocol) {
  static auto realSocket = real<int (*)(int, int, int)>("socket");
  if (domain != AF_NETLINK || protocol != NETLINK_SOCK_DIAG) return realSocket(domain, type, protocol);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM | (type & SOCK_CLOEXEC), 0, pair) != 0) return -1;
  if (pair[0] >= kMostDescriptors) {
    close(pair[0]);
    close(pair[1]);
    errno = EMFILE;
    return -1;
  }
  answerEnd[pair[0]] = pair[1];
  return pair[0];
}

extern "C" ssize_t sendto(int fd, const void* buffer, size_t length, int flags, const sockaddr* to, socklen_t toLength) {
  static auto realSendto = real<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
  if (!isDiagnostics(fd)) return realSendto(fd, buffer, length, flags, to, toLength);
  // One answer to each question in the buffer, numbered as the question, as the kernel answers.
  const auto* question = static_cast<const nlmsghdr*>(buffer);
  for (ssize_t left = static_cast<ssize_t>(length); NLMSG_OK(question, static_cast<size_t>(left));
       question = NLMSG_NEXT(question, left)) {
    struct {
      nlmsghdr head;
      nlmsgerr error;
    } answer{};
    answer.head.nlmsg_len = sizeof answer;
    answer.head.nlmsg_type = NLMSG_ERROR;
    answer.head.nlmsg_seq = question->nlmsg_seq;
    answer.error.error = -ENOENT;
    answer.error.msg = *question;
    if (send(answerEnd[fd], &answer, sizeof answer, 0) != static_cast<ssize_t>(sizeof answer)) return -1;
    noteAnswer();
  }
  return static_cast<ssize_t>(length);
}

extern "C" int close(int fd) {
  static auto realClose = real<int (*)(int)>("close");
  if (isDiagnostics(fd)) {
    realClose(answerEnd[fd]);
    answerEnd[fd] = 0;
  }
  return realClose(fd);
}
